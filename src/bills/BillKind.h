#pragma once

// What one bill kind is, as data: its names, history table, window texts,
// the option boxes it remembers, the boxes that hide items, and how its
// history columns map onto the controls of its window. The bill windows share
// one base that reads this description; a kind adds small overrides only
// where it behaves differently.

#include <QList>
#include <QString>
#include <QStringList>

// How a remembered option box reads its stored value.
enum class RememberRule {
    OnlyOne,    // ticked only when the stored value is "1"
    UnlessZero, // ticked unless the stored value is "0"
};

struct RememberedBox {
    QString name;
    RememberRule rule = RememberRule::OnlyOne;
};

// An option box that, while ticked, hides items (and so keeps them off the
// paper); unticked, the items get their template layout back.
struct HidingBox {
    QString box;
    QStringList controls;
};

// How a history column is written from, and read back into, the window.
enum class ColumnTransform {
    Text,          // the control's text
    TemplateName,  // the template's last name; written only
    OptionTitles,  // captions of the ticked option boxes joined with ","
    Money,         // currency name; reading it back also sets the money name
    Amount,        // the control's text (the entry or the figures); reading it back renders it
    Date,          // the date picker, stored as "yyyy-MM-dd hh:mm:ss"
    Payee,         // payee text; the prompt text counts as empty
    Status,        // the bill status; written as "已用", read back by the state logic
    Custom,        // written and read back by the kind's own window
};

struct BillColumn {
    QString column;  // history table column
    QString control; // control name (letter case ignored); empty for Status
    ColumnTransform transform = ColumnTransform::Text;
    // Written only while the control is not hidden; otherwise the stored
    // row keeps its value.
    bool onlyWhenVisible = false;
};

struct BillKind {
    QString kindName;     // bill kind, NameDict.CheckTypeName and template first name
    QString typeCode;     // short latin code
    QString historyTable; // one of the fixed history tables
    QString windowName;   // object name of the window (user INI section in upper case)

    // Window texts.
    QString savedNewMessage;     // first save of a bill
    QString savedUpdateMessage;  // saving over its stored row
    QString voidedMessage;       // refused save onto a voided row
    QString closeQuestion;       // unsaved bill at closing
    QString noTemplateMessage;   // print without a chosen template
    QString payeePrompt;         // initial text of the payee field
    // Word that begins the titles of the kinds with the "K（template）-ID=" style
    // of titles; empty for the cheque's "K(template)-ID=n[note]" style.
    QString titleWord;

    // Frame commands the toolbar runs (names under which they are registered).
    QString historyCommand;

    QList<RememberedBox> remembered;
    QList<HidingBox> hiding;
    QList<BillColumn> columns;

    // Flags.
    bool writesStatus = true;        // a save writes "已用" into 票据状态
    bool refusesVoided = true;       // a save onto a "作废" row is refused
    bool preEnteredNumbers = true;   // bill numbers entered in advance (票据编号, "未用")
    bool outBankByOptions = false;   // cfgPrintOutBank / cfgPrintOutBankAcct keep bank items off paper
    int cellWidthDefaultTenthMm = 36; // digit cell pitch when a template lacks zdQY or zdBY
};

namespace BillStatus {
inline const QString Unused = QStringLiteral("未用");
inline const QString Used = QStringLiteral("已用");
inline const QString Voided = QStringLiteral("作废");
} // namespace BillStatus

// The eleven digit cells from 亿 down to 分.
const QStringList &amountCellNames();

// The cheque.
const BillKind &chequeKind();

// True when the table is one of the bill history tables (the only names a
// bill store splices into its statements).
bool isHistoryTable(const QString &table);

// The acceptance draft (承兑汇票).
const BillKind &acceptanceDraftKind();
