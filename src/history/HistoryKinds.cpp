/*
 * Builds the history-window table once: each kind starts from base(), which gives it the usual
 * numbering, payee filter, date and amount columns and descending key order, and then overrides
 * only the facts in which it differs. The list lives in a function-local static, and the
 * HistoryKind objects are made with new and never freed, so every pointer handed out stays valid
 * for the program's life. historyKindOf maps a code or name to a bill kind and then to that kind's
 * entry; the three named accessors dereference that result.
 */
#include "history/HistoryKinds.h"

#include "kinds/KindSlips.h"

namespace {

const QString kPayeeLabel = QStringLiteral("收款单位：");
const QString kPartners = QStringLiteral("往来单位");
const QString kOwn = QStringLiteral("我方单位");

HistoryTextFilter payeeFilter(const QString &column)
{
    return {kPayeeLabel, {column}, kPartners, QStringLiteral("选择收款单位")};
}

// The code names the window and the double-click setting: "ZP" gives TfmSearch_ZP, fmSearch_ZP and
// ZPView_DBLOPEN.
HistoryKind base(const BillKind &bill, const char *code, const QString &caption, const QString &word)
{
    HistoryKind h;
    h.bill = &bill;
    h.windowClass = QStringLiteral("TfmSearch_") + QLatin1String(code);
    h.windowName = QStringLiteral("fmSearch_") + QLatin1String(code);
    h.caption = caption;
    h.kindWord = word;
    h.numberControl = QStringLiteral("cb_PJBH");
    h.numberColumn = QStringLiteral("票据编号");
    h.payee = payeeFilter(QStringLiteral("收款人全称"));
    h.dateColumn = QStringLiteral("出票日期");
    h.amountColumn = QStringLiteral("金额");
    h.totalsLabel = QStringLiteral("金额汇总:￥");
    h.order = HistoryOrder::KeyDescending;
    h.doubleClickKey = QLatin1String(code) + QStringLiteral("View_DBLOPEN");
    return h;
}

const QList<const HistoryKind *> &all()
{
    // The lambda runs only on first use; C++ makes this static initialisation happen once even
    // with concurrent callers.
    static const QList<const HistoryKind *> kinds = [] {
        QList<const HistoryKind *> out;

        auto *zp = new HistoryKind(base(chequeKind(), "ZP", QStringLiteral("支票查询"), QStringLiteral("支票")));
        // The cheque's payer picker writes the account number (pickAccount true), and its rows are
        // unordered until a column title is clicked.
        zp->payer = {QStringLiteral("出票帐号："), {QStringLiteral("出票人账号")}, kOwn, QStringLiteral("选择支票账户"), true};
        zp->order = HistoryOrder::ToggleOnClick;
        zp->statusColours = zp->canVoid = zp->canChangeNumber = zp->numberRuns = true;
        zp->runBankColumn = QStringLiteral("付款行名称");
        zp->runPickTitle = QStringLiteral("选取支票账户");

        auto *jzd = new HistoryKind(base(depositSlipKind(), "JZD", QStringLiteral("进账单查询"), QStringLiteral("进账单")));
        jzd->payer = {QStringLiteral("出票单位："), {QStringLiteral("出票人全称")}, kOwn, QStringLiteral("选择出票单位")};

        auto *dhd = new HistoryKind(base(wireTransferKind(), "DHD", QStringLiteral("电汇单查询"), QStringLiteral("电汇单")));
        dhd->payer = {QStringLiteral("汇款/申请单位："), {QStringLiteral("出票人全称")}, kOwn, QStringLiteral("选择汇款或申请单位")};
        dhd->statusColours = dhd->canVoid = dhd->canChangeNumber = dhd->numberRuns = true;
        dhd->runBankColumn = QStringLiteral("出票人开户行");
        dhd->runPickTitle = QStringLiteral("选取单位账户");

        auto *jkd = new HistoryKind(base(cashSlipKind(), "JKD", QStringLiteral("现金缴款单查询"), QStringLiteral("缴款单")));
        jkd->numberControl = QStringLiteral("cb_CDXYBH");

        auto *cdhp = new HistoryKind(base(acceptanceDraftKind(), "CDHP", QStringLiteral("承兑汇票查询"), QStringLiteral("承兑汇票")));
        cdhp->numberControl = QStringLiteral("cb_CDXYBH");
        cdhp->payer = {QStringLiteral("出票单位："), {QStringLiteral("出票人全称")}, kOwn, QStringLiteral("选择付款单位")};
        // Clearing the label turns totals off for drafts; the window shows a row count instead.
        cdhp->totalsLabel.clear();
        cdhp->order = HistoryOrder::ChosenDirection;
        cdhp->statusColours = cdhp->canVoid = cdhp->draftExtras = true;

        // The form caption repeats the wire transfer's; the window title names the kind.
        auto *jwh = new HistoryKind(base(remittanceKind(), "JWH", QStringLiteral("境外汇款申请书查询"), QStringLiteral("境外汇款申请书")));
        jwh->payer = {QStringLiteral("汇款/申请单位："), {QStringLiteral("汇款人名称")}, kOwn, QStringLiteral("选择汇款或申请单位")};
        // The remittance stores its payee under 收款人名称, so base()'s 收款人全称 filter is replaced.
        jwh->payee = payeeFilter(QStringLiteral("收款人名称"));
        jwh->statusColours = jwh->canVoid = true;

        auto *def = new HistoryKind(base(customBillKind(), "DEF", QStringLiteral("定制单查询"), QStringLiteral("定制单")));
        def->payer = {QStringLiteral("出票单位："), {QStringLiteral("出票人全称")}, kOwn, QStringLiteral("选择出票单位")};

        auto *kdd = new HistoryKind(base(waybillKind(), "KDD", QStringLiteral("快递单查询"), QStringLiteral("快递单")));
        kdd->numberColumn = QStringLiteral("快递单号");
        // The sender's picker opens the partners, the receiver's our own companies.
        kdd->payer = {QStringLiteral("寄件人或单位："), {QStringLiteral("寄件单位"), QStringLiteral("寄件联系人")}, kPartners,
                      QStringLiteral("选择发件单位")};
        kdd->payee = {QStringLiteral("收件人或单位："), {QStringLiteral("收件单位"), QStringLiteral("收件联系人")}, kOwn,
                      QStringLiteral("选择寄件单位")};
        kdd->dateColumn = QStringLiteral("寄件日期");
        kdd->amountColumn = QStringLiteral("总费用");
        kdd->totalsLabel = QStringLiteral("总费用汇总:￥");
        kdd->waybillExtras = true;

        // Menu order of the kinds.
        for (const BillKind *k : billKinds())
            for (HistoryKind *h : {zp, jzd, dhd, jkd, cdhp, jwh, def, kdd})
                if (h->bill == k)
                    out << h;
        // The list follows the order of billKinds(); an entry whose bill is not among them is left
        // out.
        return out;
    }();
    return kinds;
}

} // namespace

const QList<const HistoryKind *> &historyKinds() { return all(); }

const HistoryKind *historyKindOf(const QString &codeOrName)
{
    // Every entry has a non-null bill, so an unknown name that yields a null bill kind matches
    // nothing and returns null.
    const BillKind *bill = billKindByName(codeOrName);
    for (const HistoryKind *h : all())
        if (h->bill == bill)
            return h;
    return nullptr;
}

// Each of these expects its kind to be present in the list built by all().
const HistoryKind &chequeHistory() { return *historyKindOf(chequeKind().typeCode); }
const HistoryKind &acceptanceDraftHistory() { return *historyKindOf(acceptanceDraftKind().typeCode); }
const HistoryKind &waybillHistory() { return *historyKindOf(waybillKind().typeCode); }
