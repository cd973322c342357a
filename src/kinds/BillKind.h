#pragma once

// What one bill kind is, as data: its names, history table, window texts,
// the option boxes it remembers, the boxes that hide items, and how its
// history columns map onto the controls of its window. The bill windows share
// one base that reads this description; a kind adds small overrides only
// where it behaves differently.

#include <QList>
#include <QPair>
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

// A remembered list whose text is the setting ("cfgJEDXFormat").
struct RememberedText {
    QString name;
    QString defaultText; // when the template stores none
};

// An option box that, while ticked, hides items (and so keeps them off the
// paper); unticked, the items get their template layout back.
struct HidingBox {
    QString box;
    QStringList controls;
};

// Tick boxes of which one answers a question ("对公"/"对私"): ticking one
// unticks the others; the column (when set) stores the caption of the ticked
// box; valueColumn, when set, stores the item that goes with that box (its
// identity number).
struct GroupBox {
    QString box;
    QString caption;
    QString valueItem;
};
struct BoxGroup {
    QString column;
    QList<GroupBox> boxes;
    QString valueColumn;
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
    Number,        // the control's figures without code or separators; read back as they are
    Group,         // a BoxGroup: caption of its first ticked box / the item that goes with it
};

struct BillColumn {
    QString column;  // history table column
    QString control; // control name (letter case ignored); empty for Status
    ColumnTransform transform = ColumnTransform::Text;
    // Written only while the control is not hidden; otherwise the stored
    // row keeps its value.
    bool onlyWhenVisible = false;
};

// How a kind shows its committed amount (figures, capitals, cells).
enum class AmountStyle {
    Cheque,       // figures and capitals with the cheque's money options
    Draft,        // "1,234.50"; capitals with 圆/人民币 options; a refused amount clears the bill's amount
    DepositSlip,  // code + "1,234.50" (0.00 when none), stub cells
    WireTransfer, // "1,234.50"; stub figures with the code, stub cells
    CashSlip,     // code + "1,234.50", currency name in zdMoney
    CustomBill,   // "1,234.50" and the capital digit cells
    Remittance,   // three amount parts and their total (see RemittanceRules)
    None,         // the kind's window renders its amount itself
};

// How a kind shows its date of issue.
enum class DateStyle {
    Cheque,       // face in figures or capitals, stub in figures
    Slip,         // as the cheque, with the two-digit year option
    DepositSlip,  // slip; the stub repeats the face as shown
    WireTransfer, // slip; the stub in figures and cgNianYueRi
    Waybill,      // year, two-digit month and day, never capitals
    Remittance,   // zdNianYueRi in the format chosen in cfgDateFormat
    None,         // the kind's window renders its dates itself
};

// The batch list that stored bills of a kind are picked into from its history.
enum class BatchList {
    None,
    Receivers, // the batch waybill list (ReceiverList): a waybill's receiver
    Drafts,    // the batch draft list (MultiPrintCDHP): the bill's columns
};

struct BillKind;
// Whether the box's items are hidden with the box in this state.
bool hidesItems(const BillKind &kind, const HidingBox &box, bool ticked);

struct BillKind {
    QString kindName;     // bill kind, NameDict.CheckTypeName and template first name
    QString typeCode;     // short latin code
    QString historyTable; // one of the fixed history tables
    QString windowName;   // object name of the window (user INI section in upper case)
    QString windowClass;  // class of the window ("TfmCheckZP")
    QString newBillCaption; // menu caption for a new bill
    QString historyCaption; // menu caption of the history window; empty when none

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
    // Title of a reopened bill, before the 流水号 ("历史快递单查看（流水号为："); empty:
    // the state's own wording.
    QString reopenedTitle;
    // Caption of the question at closing an unsaved bill.
    QString closeCaption = QStringLiteral("关闭票据");

    // Frame commands the toolbar runs (names under which they are registered).
    QString historyCommand;
    // Frame command that opens a new bill of the kind.
    QString newBillCommand;

    AmountStyle amountStyle = AmountStyle::Cheque;
    DateStyle dateStyle = DateStyle::Cheque;
    // The refusal text of an amount that is no number (the draft adds "  ！").
    QString amountNotNumberMessage;

    QList<RememberedBox> remembered;
    QList<RememberedText> rememberedTexts;
    QList<HidingBox> hiding;
    // Hiding boxes whose items hide while they are unticked ("打印日期").
    QStringList hidingWhenUnticked;
    // Stub items that repeat a face item as it is (face, stub).
    QList<QPair<QString, QString>> stubMirrors;
    QList<BillColumn> columns;
    QList<BoxGroup> boxGroups;

    // Flags.
    bool writesStatus = true;        // a save writes "已用" into 票据状态
    bool refusesVoided = true;       // a save onto a "作废" row is refused
    bool preEnteredNumbers = true;   // bill numbers entered in advance (票据编号, "未用")
    bool outBankByOptions = false;   // cfgPrintOutBank / cfgPrintOutBankAcct keep bank items off paper
    int cellWidthDefaultTenthMm = 36; // digit cell pitch when a template lacks zdQY or zdBY
    int maxCopies = 0;               // cap of a repeat print; 0 for none
    BatchList batchList = BatchList::Drafts; // where the history's batch pick sends stored bills
};

namespace BillStatus {
inline const QString Unused = QStringLiteral("未用");
inline const QString Used = QStringLiteral("已用");
inline const QString Voided = QStringLiteral("作废");
} // namespace BillStatus

// The eleven digit cells from 亿 down to 分.
const QStringList &amountCellNames();

// ---- The registry of bill kinds: every other place reads these facts.

// Every kind, in menu order: 承兑汇票, 快递单, 支票, 进账单, 电汇单, 缴款单,
// 境外汇款申请书, 定制单.
const QList<const BillKind *> &billKinds();
// The kind by its name ("支票") or type code ("zp", letters in any case);
// null for an unknown kind.
const BillKind *billKindByName(const QString &nameOrCode);
// The kind whose history table this is (letter case ignored); null when none.
const BillKind *billKindByTable(const QString &table);
// The history tables of every kind.
QStringList historyTables();
// True when the table is one of the bill history tables (the only names a
// bill store splices into its statements).
bool isHistoryTable(const QString &table);

// The cheque.
const BillKind &chequeKind();
// The acceptance draft (承兑汇票).
const BillKind &acceptanceDraftKind();
// The express waybill (快递单).
const BillKind &waybillKind();
// The overseas remittance application (境外汇款申请书).
const BillKind &remittanceKind();
