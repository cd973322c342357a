#pragma once

// The history windows of the bill kinds as data: one window design, one row
// of this table per kind (its table, texts, filters, order and extras). The
// window and the search read only this, so a kind differs from another in
// exactly the facts listed here.

#include "kinds/BillKind.h"

#include <QList>
#include <QString>
#include <QStringList>

// How a history orders its rows.
enum class HistoryOrder {
    ToggleOnClick,   // none until a title is clicked; then that column, the direction flipping on every search
    KeyDescending,   // the clicked column or 流水号, always descending
    ChosenDirection, // the clicked column or 流水号, direction from "排序方式"
};

// One text filter of the search form: an edit with a label, matched against
// one column or (either of) two.
struct HistoryTextFilter {
    QString label;      // "收款单位：" ; empty when the window has no such filter
    QStringList columns;
    QString pickGroup;  // address-book group of its "选" button
    QString pickTitle;  // title of the picker
    bool pickAccount = false; // the picker writes the account number, not the full name
    bool present() const { return !label.isEmpty(); }
};

struct HistoryKind {
    const BillKind *bill = nullptr;
    QString windowClass; // "TfmSearch_ZP"
    QString windowName;  // "fmSearch_ZP": user INI section (upper case) of its size and columns
    QString caption;     // the form caption ("支票查询")
    QString kindWord;    // "支票": deletes, export title
    QString numberControl; // "cb_PJBH" or "cb_CDXYBH"
    QString numberColumn;  // 票据编号 / 快递单号
    HistoryTextFilter payer; // second filter
    HistoryTextFilter payee; // third filter
    QString dateColumn;      // 出票日期 / 寄件日期
    QString amountColumn;    // 金额 / 总费用
    QString totalsLabel;     // "金额汇总:￥"; empty: no totals (count in the status bar)
    HistoryOrder order = HistoryOrder::KeyDescending;
    QString doubleClickKey;  // "ZPView_DBLOPEN" in Config.ini [Config]

    bool statusColours = false; // rows coloured by 票据状态
    bool canVoid = false;       // "作废选中"
    bool canChangeNumber = false; // "【修改编号】"
    bool numberRuns = false;    // "登记联号票据"
    QString runBankColumn;      // column of the bank name in a number run
    QString runPickTitle;       // title of the run panel's picker
    bool draftExtras = false;   // due dates, fill numbers, due lists, batch pick, guarded deletes
    bool waybillExtras = false; // template filter, after-entries, online tracking

    // The frame command that lists the kind's history (the menu item).
    const QString &command() const { return bill->historyCommand; }
    const QString &table() const { return bill->historyTable; }
    // "支票历史开票"; the export adds today's date.
    QString exportTitle() const { return kindWord + QStringLiteral("历史开票"); }
};

namespace HistoryColumn {
inline const QString Key = QStringLiteral("流水号");
inline const QString TemplateName = QStringLiteral("模板种类");
inline const QString Status = QStringLiteral("票据状态");
inline const QString DueDate = QStringLiteral("到期日期");
inline const QString Remark = QStringLiteral("备注");
} // namespace HistoryColumn

// The seven history windows, in menu order of their kinds.
const QList<const HistoryKind *> &historyKinds();
// By type code ("zp") or kind name ("支票"); null when the kind has no history window.
const HistoryKind *historyKindOf(const QString &codeOrName);
const HistoryKind &chequeHistory();
const HistoryKind &acceptanceDraftHistory();
const HistoryKind &waybillHistory();
