/*
 * Builds the value-input dialog and enforces its value type in two layers: an event filter on the
 * combo box and its line edit refuses typed characters that don't fit the type and shows a
 * message, while a regular-expression validator on the line edit stops pasted text. setup()
 * prepares each question by resetting the value, the prompt, the offered values and the validator.
 * OK, by button or Enter, stores the trimmed text only when it is not empty. reject() clears it,
 * so value() is empty after Cancel, Escape or closing.
 */
#include "ui/common/InputValue.h"

#include "base/Prompt.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {
const QString kTypeInteger = QStringLiteral("INTEGER");
const QString kTypeDouble = QStringLiteral("DOUBLE");
const QString kTypeString = QStringLiteral("STRING");
// Seven digits at most, so an integer answer stays at or below 9,999,999.
constexpr int kIntegerMaxLength = 7;
} // namespace

TfrmInputValue::TfrmInputValue(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmInputValue"));
    setWindowTitle(QStringLiteral("用户输入"));

    m_lbPrompt = new QLabel(QStringLiteral("请输入:"), this);
    m_lbPrompt->setObjectName(QStringLiteral("lbPrompt"));
    m_lbMessage = new QLabel(this);
    m_lbMessage->setObjectName(QStringLiteral("lbMessage"));
    m_edtValue = new QComboBox(this);
    m_edtValue->setObjectName(QStringLiteral("edtValue"));
    m_edtValue->setEditable(true);
    // The list only offers values; typing must never add to it.
    m_edtValue->setInsertPolicy(QComboBox::NoInsert);
    m_btOK = new QPushButton(QStringLiteral("确 定(&Y)"), this);
    m_btOK->setObjectName(QStringLiteral("btOK"));
    m_btCancel = new QPushButton(QStringLiteral("取 消(&C)"), this);
    m_btCancel->setObjectName(QStringLiteral("btCancel"));
    // Enter anywhere means OK (in the edit the key filter handles it first).
    m_btOK->setDefault(true);
    // Keeps Cancel from becoming the default when it has focus, so Enter still means OK.
    m_btCancel->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btOK);
    buttons->addWidget(m_btCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_lbPrompt);
    layout->addWidget(m_edtValue);
    layout->addWidget(m_lbMessage);
    layout->addLayout(buttons);

    connect(m_btOK, &QPushButton::clicked, this, &TfrmInputValue::btOKClick);
    connect(m_btCancel, &QPushButton::clicked, this, &TfrmInputValue::reject);

    // Both the combo and its line edit are watched, because key presses and double clicks reach
    // the line edit when it has focus.
    m_edtValue->installEventFilter(this);
    m_edtValue->lineEdit()->installEventFilter(this);
    // Puts the dialog into a valid STRING state, with the default prompt and no value, before any
    // caller sets it up.
    setup(QString(), QString(), QString());
}

QString TfrmInputValue::normalizedValueType(const QString &valueType)
{
    // Example: " int " becomes "INT" and maps to INTEGER, while "Text" or "" falls through to
    // STRING.
    const QString t = valueType.trimmed().toUpper();
    if (t == QLatin1String("INT") || t == QLatin1String("INTEGER"))
        return kTypeInteger;
    if (t == QLatin1String("FLOAT") || t == QLatin1String("REAL") || t == QLatin1String("DOUBLE"))
        return kTypeDouble;
    return kTypeString;
}

void TfrmInputValue::setup(const QString &title, const QString &defaultValue, const QString &valueType)
{
    m_valueType = normalizedValueType(valueType);
    m_value.clear();
    m_lbPrompt->setText(title.isEmpty() ? QStringLiteral("请输入:") : title);
    m_lbMessage->clear();

    QLineEdit *edit = m_edtValue->lineEdit();
    // Drops the items of a previous question, so each setup starts from an empty list.
    m_edtValue->clear();
    // The validators only stop pasted text; typed keys are filtered (with a
    // message) before they reach the edit.
    edit->setValidator(nullptr);
    // Restores the line edit's default length limit, which a previous integer question may have
    // lowered to seven.
    edit->setMaxLength(32767);
    // The validators are made once, owned by the dialog, and reused by later questions.
    if (!m_integerValidator) {
        // The pattern also accepts empty text, so clearing the edit is allowed; the empty case is
        // refused by OK instead.
        m_integerValidator = new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[0-9]*")), this);
        // Only the characters are checked, digits and dots, not the form of the number.
        m_doubleValidator = new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[0-9.]*")), this);
    }
    if (m_valueType == kTypeInteger) {
        m_edtValue->addItems({QStringLiteral("2"), QStringLiteral("5"), QStringLiteral("10"),
                              QStringLiteral("20"), QStringLiteral("25"), QStringLiteral("30"),
                              QStringLiteral("50"), QStringLiteral("100"), QStringLiteral("200"),
                              QStringLiteral("500"), QStringLiteral("1000")});
        edit->setMaxLength(kIntegerMaxLength);
        edit->setValidator(m_integerValidator);
    } else if (m_valueType == kTypeDouble) {
        edit->setValidator(m_doubleValidator);
    }
    // Set after the items are added, so the default shows even when it is not in the list;
    // NoInsert keeps it out of the list.
    m_edtValue->setEditText(defaultValue);
    m_edtValue->setFocus();
}

void TfrmInputValue::btOKClick()
{
    // Trimmed, so spaces alone count as empty and " 12 " is stored as "12".
    const QString v = m_edtValue->currentText().trimmed();
    if (v.isEmpty()) {
        showMessage(QStringLiteral("请输入正确的值，不能为空"));
        return;
    }
    m_value = v;
    accept();
}

void TfrmInputValue::reject()
{
    m_value.clear();
    // Escape and closing the window also end here, so every way out without OK leaves value()
    // empty.
    QDialog::reject();
}

void TfrmInputValue::showMessage(const QString &message)
{
    m_lbMessage->setText(message);
    // The message stays in the label and also pops up as a box, which the clerk must dismiss
    // before typing on.
    alert(message, QStringLiteral("提示"));
}

bool TfrmInputValue::acceptsTypedText(const QString &text)
{
    // A STRING question takes every character.
    if (m_valueType == kTypeString)
        return true;
    // The first character that doesn't fit stops the check and shows that type's message; for
    // example "1a" in an INTEGER question fails at 'a'.
    for (const QChar c : text) {
        const bool digit = c >= u'0' && c <= u'9';
        if (m_valueType == kTypeInteger && !digit) {
            showMessage(QStringLiteral("提示：只能输入数字,谢谢！"));
            return false;
        }
        if (m_valueType == kTypeDouble && !digit && c != u'.') {
            showMessage(QStringLiteral("提示:只能输入数字及点(如: 12.5 )！"));
            return false;
        }
    }
    return true;
}

bool TfrmInputValue::eventFilter(QObject *watched, QEvent *event)
{
    // A double click selects the whole value and is swallowed, so the next keys replace all of it.
    if (watched == m_edtValue->lineEdit() && event->type() == QEvent::MouseButtonDblClick) {
        m_edtValue->lineEdit()->selectAll();
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);

    auto *key = static_cast<QKeyEvent *>(event);
    // Enter is taken here before the edit sees it, so it goes through OK's empty check.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        btOKClick();
        return true;
    }
    // Backspace, Escape, cursor keys and shortcuts (copy, paste, ...) pass;
    // only keys that would type a character are checked.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return QDialog::eventFilter(watched, event);
    const QString text = key->text();
    // Keys whose text doesn't start with a printable character type nothing and are not checked.
    if (text.isEmpty() || !text.at(0).isPrint())
        return QDialog::eventFilter(watched, event);
    // Returning true eats the key, so the refused character never reaches the edit.
    if (!acceptsTypedText(text))
        return true;
    return QDialog::eventFilter(watched, event);
}
