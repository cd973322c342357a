/*
 * Builds the descriptions of the four slip kinds: the deposit slip, the wire transfer, the cash
 * slip and the custom bill. slipKind fills the base that all four share, with texts made from the
 * kind's own name. Each kind's function then adds its history command and caption, its amount and
 * date styles, its hiding groups and its own history columns after the common ones. Each
 * description is built once, on its function's first call, into a function-local static and is
 * returned by reference from then on. The stub and capital cell names are made from
 * amountCellNames() by swapping the first two characters for a new prefix.
 */
#include "kinds/KindSlips.h"

namespace SlipKindParts {

// Each name keeps everything after its first two characters behind "cg", so a face name such as
// "zdYY" gives "cgYY". The list is computed on the first call and cached in the static, keeping
// the order of amountCellNames().
const QStringList &stubCellNames()
{
    static const QStringList names = [] {
        QStringList out;
        for (const QString &face : amountCellNames())
            out << QStringLiteral("cg") + face.mid(2);
        return out;
    }();
    return names;
}

// Same derivation with the prefix "zdDX": a face name such as "zdYY" gives "zdDXYY". The list is
// built once and keeps the order of amountCellNames().
const QStringList &capitalCellNames()
{
    static const QStringList names = [] {
        QStringList out;
        for (const QString &face : amountCellNames())
            out << QStringLiteral("zdDX") + face.mid(2);
        return out;
    }();
    return names;
}

// A new list is built on every call, and each of the three options carries the OnlyOne rule.
// slipKind stores it as the kind's remembered options.
QList<RememberedBox> rememberedOptions()
{
    return {
        {QStringLiteral("cfgDateChinese"), RememberRule::OnlyOne},
        {QStringLiteral("cfgJEDXRMBChecked"), RememberRule::OnlyOne},
        {QStringLiteral("cfgMiniYear"), RememberRule::OnlyOne},
    };
}

// Each kind appends its own columns after these, so the common columns always come first in every
// kind's history table.
QList<BillColumn> commonColumns()
{
    using T = ColumnTransform;
    // Order matters when a row is read back: the currency before the amount.
    QList<BillColumn> columns = {
        {QStringLiteral("模板种类"), QStringLiteral("cbFirstTypeName"), T::TemplateName},
        {QStringLiteral("其他选项"), QString(), T::OptionTitles},
        {QStringLiteral("票据编号"), QStringLiteral("zdPJBH"), T::Text},
        {QStringLiteral("备注"), QStringLiteral("zdRemark"), T::Text},
        {QStringLiteral("币种"), QStringLiteral("cfgMoneyType"), T::Money},
        // The figures as the bill shows them ("￥1,234.50" on some kinds):
        // reading them back normalises them to a number first.
        {QStringLiteral("金额"), QStringLiteral("zdJEXX"), T::Amount},
        {QStringLiteral("出票日期"), QStringLiteral("SelDate"), T::Date},
    };
    // Adds five free-field columns, 自定义1 to 自定义5, bound to zdDef1 to zdDef5, with the fourth
    // member set to true for each.
    for (int n = 1; n <= 5; ++n)
        columns.append({QStringLiteral("自定义%1").arg(n), QStringLiteral("zdDef%1").arg(n), T::Text, true});
    return columns;
}

} // namespace SlipKindParts

namespace {

// The items every kind's cfgNoPrtDate group holds. The deposit slip adds its three stub date cells
// and the wire transfer adds cgNianYueRi.
QStringList dateItems()
{
    return {QStringLiteral("zdNian"), QStringLiteral("zdYue"), QStringLiteral("zdRi"), QStringLiteral("SelDate")};
}

// zdJEXX is followed by the amount cells in their order. The list is the cfgNoPrtJEXX group of the
// wire transfer, the cash slip and the custom bill, while the deposit slip adds its stub cells as
// well.
QStringList faceFigures()
{
    return QStringList{QStringLiteral("zdJEXX")} + amountCellNames();
}

// Texts, names and flags all four kinds share, with the kind's own words.
BillKind slipKind(const QString &kindName, const QString &code, const QString &table, const QString &window)
{
    // Every field set here is a default that the kind functions may overwrite. The cash slip
    // replaces the two save messages and newBillCaption, and the wire transfer clears titleWord
    // and turns the three status flags on.
    BillKind k;
    k.kindName = kindName;
    k.typeCode = code;
    k.historyTable = table;
    k.windowName = window;
    // The window class is the window name behind "T", so "fmCheckJZD" gives "TfmCheckJZD".
    k.windowClass = QStringLiteral("T") + window;
    k.newBillCaption = kindName;
    k.amountStyle = AmountStyle::None;
    k.dateStyle = DateStyle::Slip;
    // The messages are built from kindName. For "进账单" this gives "新进账单保存成功！ " with its trailing
    // space, and the update message repeats the name twice.
    k.savedNewMessage = QStringLiteral("新") + kindName + QStringLiteral("保存成功！ ");
    k.savedUpdateMessage = kindName + QStringLiteral("修改保存成功（要修改成新") + kindName
                           + QStringLiteral("请先点击【复制】按钮）！ ");
    k.voidedMessage = kindName + QStringLiteral("已经作废,保存失败！");
    k.closeQuestion = QStringLiteral("是否保存该") + kindName + QStringLiteral("？");
    k.noTemplateMessage = QStringLiteral("请选择") + kindName + QStringLiteral("模板的类型!");
    k.payeePrompt = QStringLiteral("单击我或红圈选择收款人...:)");
    k.titleWord = kindName;
    k.remembered = SlipKindParts::rememberedOptions();
    // The stub repeats the parties as the face shows them.
    k.stubMirrors = {{QStringLiteral("zdInComp"), QStringLiteral("cgInComp")},
                     {QStringLiteral("zdYT"), QStringLiteral("cgYT")},
                     {QStringLiteral("zdOutComp"), QStringLiteral("cgOutComp")}};
    // These two loops add eight mirrors to the three above, from zdInBankAcct→cgInBankAcct through
    // zdOutCity→cgOutCity, so every kind starts with eleven. The deposit slip appends six more.
    for (const char *side : {"In", "Out"})
        for (const char *field : {"BankAcct", "Bank", "Prov", "City"})
            k.stubMirrors.append({QStringLiteral("zd%1%2").arg(QLatin1String(side), QLatin1String(field)),
                                  QStringLiteral("cg%1%2").arg(QLatin1String(side), QLatin1String(field))});
    // The kinds append to this list with +=, so their own columns follow the common ones.
    k.columns = SlipKindParts::commonColumns();
    // Only the wire transfer keeps a status (and numbers entered in advance).
    k.writesStatus = false;
    k.refusesVoided = false;
    k.preEnteredNumbers = false;
    // A default of 3.6 mm. printJobFor copies it into the job, and SendCheckToPrinter passes it to
    // getCellsWidth as the width to fall back on and uses it as the key of the run's cell-width
    // cache.
    k.cellWidthDefaultTenthMm = 36;
    return k;
}

} // namespace

const BillKind &depositSlipKind()
{
    // Built once on the first call. Compared with the shared base, the deposit slip has the most
    // stub cells: date, bill type, count and number are mirrored, and the stub figures are hidden
    // with the face figures.
    static const BillKind kind = [] {
        BillKind k = slipKind(QStringLiteral("进账单"), QStringLiteral("jzd"), QStringLiteral("DataJZDTable"),
                              QStringLiteral("fmCheckJZD"));
        k.historyCommand = QStringLiteral("mJZDSearch");
        k.historyCaption = QStringLiteral("进帐单管理(&J) ");
        k.newBillCommand = QStringLiteral("m_new_jzd");
        k.amountStyle = AmountStyle::DepositSlip;
        k.dateStyle = DateStyle::DepositSlip;
        // Adds six mirrors, each zd name to the cg name with the same ending, from zdNian→cgNian
        // to zdPJHM→cgPJHM, for 17 in all.
        for (const char *field : {"Nian", "Yue", "Ri", "PJZL", "PJZS", "PJHM"})
            k.stubMirrors.append({QStringLiteral("zd") + QLatin1String(field), QStringLiteral("cg") + QLatin1String(field)});
        // The stub cells join the face figures, so ticking cfgNoPrtJEXX on a deposit slip also
        // keeps the stub's figures off the paper.
        QStringList figures = faceFigures() + SlipKindParts::stubCellNames();
        // This assignment replaces the whole hiding list; slipKind leaves it empty. The drawer
        // group holds the face's and the stub's company, account and bank, but no province or
        // city.
        k.hiding = {
            {QStringLiteral("cfgNoPrtDate"),
             dateItems() + QStringList{QStringLiteral("cgNian"), QStringLiteral("cgYue"), QStringLiteral("cgRi")}},
            {QStringLiteral("cfgNoPrtOutter"),
             {QStringLiteral("zdOutComp"), QStringLiteral("zdOutBankAcct"), QStringLiteral("zdOutBank"),
              QStringLiteral("cgOutComp"), QStringLiteral("cgOutBankAcct"), QStringLiteral("cgOutBank")}},
            {QStringLiteral("cfgNoPrtJEXX"), figures},
            {QStringLiteral("cfgNoPrtJEDX"), {QStringLiteral("zdJEDX")}},
        };
        using T = ColumnTransform;
        // Only the deposit slip has the three bill columns (票据种类, 票据张数, 票据号码), matching the three
        // PJ mirrors added above.
        k.columns += {
            {QStringLiteral("出票人全称"), QStringLiteral("zdOutComp"), T::Text},
            {QStringLiteral("出票人账号"), QStringLiteral("zdOutBankAcct"), T::Text},
            {QStringLiteral("付款行名称"), QStringLiteral("zdOutBank"), T::Text},
            {QStringLiteral("收款人全称"), QStringLiteral("zdInComp"), T::Payee},
            {QStringLiteral("收款人账号"), QStringLiteral("zdInBankAcct"), T::Text},
            {QStringLiteral("收款人开户行"), QStringLiteral("zdInBank"), T::Text},
            {QStringLiteral("票据种类"), QStringLiteral("zdPJZL"), T::Text},
            {QStringLiteral("票据张数"), QStringLiteral("zdPJZS"), T::Text},
            {QStringLiteral("票据号码"), QStringLiteral("zdPJHM"), T::Text},
        };
        return k;
    }();
    return kind;
}

const BillKind &wireTransferKind()
{
    // Built once on the first call. Of the four kinds, only this one writes a status, refuses
    // voided rows and takes pre-entered numbers, and its hiding groups include the stub's single
    // date cell.
    static const BillKind kind = [] {
        BillKind k = slipKind(QStringLiteral("电汇单"), QStringLiteral("dhd"), QStringLiteral("DataDHDTable"),
                              QStringLiteral("fmCheckDHD"));
        k.historyCommand = QStringLiteral("mDHDSearch");
        k.historyCaption = QStringLiteral("电汇单管理(&D)");
        k.newBillCommand = QStringLiteral("m_new_dhd");
        k.amountStyle = AmountStyle::WireTransfer;
        k.dateStyle = DateStyle::WireTransfer;
        // The wire transfer keeps the cheque's style of titles.
        k.titleWord.clear();
        // The drawer group hides the face's province and city too, but of the stub only its
        // company, account and bank, as the deposit slip does.
        k.hiding = {
            {QStringLiteral("cfgNoPrtDate"), dateItems() + QStringList{QStringLiteral("cgNianYueRi")}},
            {QStringLiteral("cfgNoPrtOutter"),
             {QStringLiteral("zdOutComp"), QStringLiteral("zdOutBank"), QStringLiteral("zdOutBankAcct"),
              QStringLiteral("zdOutProv"), QStringLiteral("zdOutCity"), QStringLiteral("cgOutComp"),
              QStringLiteral("cgOutBankAcct"), QStringLiteral("cgOutBank")}},
            {QStringLiteral("cfgNoPrtJEXX"), faceFigures()},
            {QStringLiteral("cfgNoPrtJEDX"), {QStringLiteral("zdJEDX")}},
        };
        using T = ColumnTransform;
        // The 票据状态 column has no control name; it is filled by the Status transform. The
        // receiver's and the drawer's province and city columns come after the shared columns.
        k.columns += {
            {QStringLiteral("票据状态"), QString(), T::Status},
            {QStringLiteral("用途"), QStringLiteral("zdYT"), T::Text},
            {QStringLiteral("收款人全称"), QStringLiteral("zdInComp"), T::Payee},
            {QStringLiteral("收款人账号"), QStringLiteral("zdInBankAcct"), T::Text},
            {QStringLiteral("收款人开户行"), QStringLiteral("zdInBank"), T::Text},
            {QStringLiteral("收款人省"), QStringLiteral("zdInProv"), T::Text},
            {QStringLiteral("收款人市县"), QStringLiteral("zdInCity"), T::Text},
            {QStringLiteral("出票人全称"), QStringLiteral("zdOutComp"), T::Text},
            {QStringLiteral("出票人账号"), QStringLiteral("zdOutBankAcct"), T::Text},
            {QStringLiteral("出票人开户行"), QStringLiteral("zdOutBank"), T::Text},
            {QStringLiteral("出票人省"), QStringLiteral("zdOutProv"), T::Text},
            {QStringLiteral("出票人市县"), QStringLiteral("zdOutCity"), T::Text},
            // The code the payment-code device gave for this bill: a reprint
            // needs it on the paper like the first print.
            {QStringLiteral("支付密码"), QStringLiteral("zdZFMM"), T::Text},
        };
        // A used pre-entered number must not come back in the list, and a
        // voided row must not be overwritten: the wire transfer keeps its
        // status as the cheque does.
        k.writesStatus = true;
        k.refusesVoided = true;
        k.preEnteredNumbers = true;
        return k;
    }();
    return kind;
}

const BillKind &cashSlipKind()
{
    static const BillKind kind = [] {
        // Built once on the first call. The cash slip keeps the base's Slip date style, and its
        // hiding groups hold no stub cells.
        BillKind k = slipKind(QStringLiteral("缴款单"), QStringLiteral("jkd"), QStringLiteral("DataJKDTable"),
                              QStringLiteral("fmCheckJKD"));
        // The cash slip's texts end without the space of the other kinds.
        k.savedNewMessage = QStringLiteral("新缴款单保存成功!");
        k.savedUpdateMessage = QStringLiteral("缴款单修改保存成功（要修改成新缴款单请先点击【复制】按钮）！");
        k.historyCommand = QStringLiteral("mJKDSearch");
        k.historyCaption = QStringLiteral("现金缴款单管理");
        // The base sets newBillCaption to kindName; the cash slip shows the longer name 现金缴款单
        // instead.
        k.newBillCaption = QStringLiteral("现金缴款单");
        k.newBillCommand = QStringLiteral("m_new_JKD");
        k.amountStyle = AmountStyle::CashSlip;
        // The drawer group stays in the list with no items, so ticking cfgNoPrtOutter hides
        // nothing on this kind.
        k.hiding = {
            {QStringLiteral("cfgNoPrtDate"), dateItems()},
            {QStringLiteral("cfgNoPrtOutter"), {}}, // the slip has no drawer
            {QStringLiteral("cfgNoPrtJEXX"), faceFigures()},
            {QStringLiteral("cfgNoPrtJEDX"), {QStringLiteral("zdJEDX")}},
        };
        using T = ColumnTransform;
        // The only kind with a receiver contact column (收款人联系人, zdInContactor); it has no drawer
        // columns.
        k.columns += {
            {QStringLiteral("用途"), QStringLiteral("zdYT"), T::Text},
            {QStringLiteral("收款人联系人"), QStringLiteral("zdInContactor"), T::Text},
            {QStringLiteral("收款人全称"), QStringLiteral("zdInComp"), T::Payee},
            {QStringLiteral("收款人账号"), QStringLiteral("zdInBankAcct"), T::Text},
            {QStringLiteral("收款人开户行"), QStringLiteral("zdInBank"), T::Text},
        };
        return k;
    }();
    return kind;
}

const BillKind &customBillKind()
{
    static const BillKind kind = [] {
        // Built once on the first call. The custom bill keeps the Slip date style and the base's
        // status flags, all off.
        BillKind k = slipKind(QStringLiteral("定制单"), QStringLiteral("def"), QStringLiteral("DataDEFTable"),
                              QStringLiteral("fmCheckDef"));
        k.historyCommand = QStringLiteral("mDEFSearch");
        k.historyCaption = QStringLiteral("定制单管理");
        k.newBillCommand = QStringLiteral("m_new_Def");
        k.amountStyle = AmountStyle::CustomBill;
        // The drawer group holds only face items, because the custom bill has no stub drawer
        // cells.
        k.hiding = {
            {QStringLiteral("cfgNoPrtDate"), dateItems()},
            {QStringLiteral("cfgNoPrtOutter"),
             {QStringLiteral("zdOutComp"), QStringLiteral("zdOutBank"), QStringLiteral("zdOutBankAcct"),
              QStringLiteral("zdOutProv"), QStringLiteral("zdOutCity")}},
            {QStringLiteral("cfgNoPrtJEXX"), faceFigures()},
            {QStringLiteral("cfgNoPrtJEDX"), {QStringLiteral("zdJEDX")}},
        };
        using T = ColumnTransform;
        // The same columns as the wire transfer except the status column, including 支付密码 bound to
        // zdZFMM.
        k.columns += {
            {QStringLiteral("用途"), QStringLiteral("zdYT"), T::Text},
            {QStringLiteral("收款人全称"), QStringLiteral("zdInComp"), T::Payee},
            {QStringLiteral("收款人账号"), QStringLiteral("zdInBankAcct"), T::Text},
            {QStringLiteral("收款人开户行"), QStringLiteral("zdInBank"), T::Text},
            {QStringLiteral("收款人省"), QStringLiteral("zdInProv"), T::Text},
            {QStringLiteral("收款人市县"), QStringLiteral("zdInCity"), T::Text},
            {QStringLiteral("出票人全称"), QStringLiteral("zdOutComp"), T::Text},
            {QStringLiteral("出票人账号"), QStringLiteral("zdOutBankAcct"), T::Text},
            {QStringLiteral("出票人开户行"), QStringLiteral("zdOutBank"), T::Text},
            {QStringLiteral("出票人省"), QStringLiteral("zdOutProv"), T::Text},
            {QStringLiteral("出票人市县"), QStringLiteral("zdOutCity"), T::Text},
            {QStringLiteral("支付密码"), QStringLiteral("zdZFMM"), T::Text},
        };
        return k;
    }();
    return kind;
}
