#pragma once

// The value-input dialog behind giveMeAnValue(): a prompt, a drop-down edit
// edtValue holding the default value, OK and Cancel. Typed keys are filtered
// by the value type; OK refuses an empty value. Cancel, Escape and closing the
// window leave the value empty.

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QPushButton;
class QValidator;

class TfrmInputValue : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInputValue(QWidget *parent = nullptr);

    // "INT"/"INTEGER" -> "INTEGER", "FLOAT"/"REAL"/"DOUBLE" -> "DOUBLE",
    // anything else "STRING" (trimmed, any letter case).
    static QString normalizedValueType(const QString &valueType);

    // Prepares the dialog for one question; title "" keeps "请输入:".
    void setup(const QString &title, const QString &defaultValue, const QString &valueType);

    const QString &valueType() const { return m_valueType; }
    // The trimmed value after OK; "" after Cancel or close.
    const QString &value() const { return m_value; }

    QComboBox *edtValue() const { return m_edtValue; }

public slots:
    void btOKClick();
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // True when the typed text may enter the edit; otherwise shows why.
    bool acceptsTypedText(const QString &text);
    void showMessage(const QString &message);

    QLabel *m_lbPrompt = nullptr;
    QLabel *m_lbMessage = nullptr;
    QComboBox *m_edtValue = nullptr;
    QPushButton *m_btOK = nullptr;
    QPushButton *m_btCancel = nullptr;
    QValidator *m_integerValidator = nullptr;
    QValidator *m_doubleValidator = nullptr;
    QString m_valueType = QStringLiteral("STRING");
    QString m_value;
};
