#pragma once

// The address parsing window (收发件人资料识别): text copied from a shop's
// order page goes in, the parsed party comes out in editable drop-downs and is
// handed to the open waybill window as sender or receiver, or added to the
// batch receiver list (list mode). Created at first use and kept: its boxes
// and options survive between openings; each opening parses the clipboard.

#include "batch/AddressParser.h"

#include <QDialog>
#include <functional>

class AppServices;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabBar;
class TfmCheckForm;

struct MatchAddrHooks {
    // The open waybill window; null when none is open (nothing is handed over).
    std::function<TfmCheckForm *()> waybillWindow;
};

class TfrmMatchAddr : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Taobao, Ebay, Paipai, Other };

    TfrmMatchAddr(QWidget *parent, AppServices &services, MatchAddrHooks hooks = {});

    // Set by each opener: list mode adds rows to the batch list ("2.1" off,
    // "2.0" shown); otherwise the waybill window receives the party.
    void setListMode(bool on);
    bool listMode() const { return m_listMode; }
    // Shows the window modally; showing takes the clipboard and parses it.
    int openModal(bool listMode);

    // Handlers, public so that the tests can drive them.
    void btPasteClipboordClick(); // "1.1 粘贴剪切板并识别"
    void btMatchClick();          // "1.2 只识别以上内容>>"
    void btAdjustStrClick();      // normalisation of the memo
    void btDoMatchClick();        // the parse
    void pasteClick(QPushButton *button); // "2.0", "2.1", "2.2"
    void btSampleClick();         // "示例地址格式"
    void btSaveRemarkClick();     // "存为附注>>"
    void edtNameExit();           // leaving the contact box
    void addressRule();           // the street address and "含省市"
    void setMode(Mode mode);

    QComboBox *box(const QString &objectName) const;
    QPlainTextEdit *memo() const { return m_memo; }
    QPlainTextEdit *remark() const { return m_remark; }
    QListWidget *remarkList() const { return m_remarkList; }
    QTabBar *remarkTabs() const { return m_tabs; }
    // The boxes' current texts.
    AddressFields fields() const;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    QString sourceText() const;
    void showBoxes(const AddressBoxes &boxes);
    AddressBoxes boxesFromWidgets() const;
    void loadRemarkTab(int index);
    void optionClicked(QCheckBox *box, const QString &setting);
    static QString sampleText(Mode mode);

    AppServices &m_services;
    MatchAddrHooks m_hooks;
    std::unique_ptr<AddressParser> m_parser;
    bool m_listMode = false;
    Mode m_mode = Mode::Taobao;
    QString m_normalized; // the memo text after normalisation, lines joined with CR LF

    QPlainTextEdit *m_memo = nullptr;
    QPlainTextEdit *m_remark = nullptr;
    QLabel *m_explain = nullptr;
    QCheckBox *m_containPC = nullptr;
    QCheckBox *m_wpnr = nullptr;
    QCheckBox *m_ckRemark = nullptr;
    QPushButton *m_toFJR = nullptr;
    QPushButton *m_toSJR = nullptr;
    QPushButton *m_noClose = nullptr;
    QTabBar *m_tabs = nullptr;
    QListWidget *m_remarkList = nullptr;
    QList<QStringList> m_tabLists;
    QList<bool> m_tabLoaded;
    QList<QRadioButton *> m_modes;
};
