/*
 * Holds the fixed set of bill kinds and the lookups over it. Each kind is a function-local static
 * BillKind, filled once by a lambda on its first call. A kind ties its name and type code to its
 * history table, window, captions, messages, remembered options, hiding boxes and an ordered
 * column list. Each column entry names the table column, the window item it fills (none for 其他选项,
 * 票据状态 and Group columns) and the transform applied. billKinds lists the eight kinds, and every
 * lookup scans it in that order. The amount cell names are defined here as well, and the cell
 * indices used when spreading an amount follow their order.
 */
#include "kinds/BillKind.h"

#include "kinds/KindSlips.h"

// Eleven item names in cell order, 亿 down to 分. spreadOverCells and renderAmount index this list
// directly, with 元 at 8, 角 at 9 and 分 at 10, so reordering or resizing it moves every digit.
const QStringList &amountCellNames()
{
    static const QStringList names = {
        QStringLiteral("zdYY"), QStringLiteral("zdQW"), QStringLiteral("zdBW"), QStringLiteral("zdSW"),
        QStringLiteral("zdWY"), QStringLiteral("zdQY"), QStringLiteral("zdBY"), QStringLiteral("zdSY"),
        QStringLiteral("zdY"),  QStringLiteral("zdJ"),  QStringLiteral("zdF"),
    };
    return names;
}

// A box normally hides its items when ticked. A box listed in the kind's hidingWhenUnticked
// (compared without case) hides them when unticked instead. For example, the cheque's cfgNoPrtDate
// ticked hides its date items, while the waybill's date and time items are hidden when
// cfgWantPrintRQ is unticked.
bool hidesItems(const BillKind &kind, const HidingBox &box, bool ticked)
{
    return ticked != kind.hidingWhenUnticked.contains(box.box, Qt::CaseInsensitive);
}

// The eight kinds in a fixed order, each a pointer to a static built on first use. The lookups
// below return the first match in this order, and historyTables lists tables in it too.
const QList<const BillKind *> &billKinds()
{
    static const QList<const BillKind *> kinds = {
        &acceptanceDraftKind(), &waybillKind(),  &chequeKind(),    &depositSlipKind(),
        &wireTransferKind(),    &cashSlipKind(), &remittanceKind(), &customBillKind(),
    };
    return kinds;
}

const BillKind *billKindByName(const QString &nameOrCode)
{
    // Trimmed first; the kind name must match exactly, the type code in any case. So "ZP" and " 支票
    // " both find the cheque, and unknown text gives nullptr.
    const QString wanted = nameOrCode.trimmed();
    for (const BillKind *k : billKinds())
        if (k->kindName == wanted || k->typeCode.compare(wanted, Qt::CaseInsensitive) == 0)
            return k;
    return nullptr;
}

const BillKind *billKindByTable(const QString &table)
{
    // Compared without case, so a table name in any case finds its kind; nullptr when none
    // matches.
    for (const BillKind *k : billKinds())
        if (k->historyTable.compare(table, Qt::CaseInsensitive) == 0)
            return k;
    return nullptr;
}

// One table per kind, in billKinds order, rebuilt on every call.
QStringList historyTables()
{
    QStringList out;
    for (const BillKind *k : billKinds())
        out << k->historyTable;
    return out;
}

// Uses QStringList::contains with its default case-sensitive compare, unlike billKindByTable, and
// rebuilds the table list on each call.
bool isHistoryTable(const QString &table)
{
    return historyTables().contains(table);
}

// The cheque, built once by the lambda below and shared by every caller through the returned
// reference. Its 金额 column is filled from inputJEXX, whereas the draft's is filled from zdJEXX.
// Among the kinds defined here, only the cheque sets outBankByOptions and cellWidthDefaultTenthMm.
const BillKind &chequeKind()
{
    static const BillKind kind = [] {
        BillKind k;
        k.kindName = QStringLiteral("支票");
        k.typeCode = QStringLiteral("zp");
        k.historyTable = QStringLiteral("DataZPTable");
        k.windowName = QStringLiteral("fmCheckZP");
        k.windowClass = QStringLiteral("TfmCheckZP");
        k.newBillCaption = QStringLiteral("支票");
        k.historyCaption = QStringLiteral("支票管理(&Z)");
        k.newBillCommand = QStringLiteral("m_new_zp");
        // The cheque has its own amount and date styles; the acceptance draft reuses this date
        // style.
        k.amountStyle = AmountStyle::Cheque;
        k.dateStyle = DateStyle::Cheque;
        k.savedNewMessage = QStringLiteral("新支票保存成功！ ");
        k.savedUpdateMessage = QStringLiteral("支票修改保存成功（要修改成新支票请先点击【复制】按钮）！ ");
        k.voidedMessage = QStringLiteral("支票已经作废,保存失败！");
        k.closeQuestion = QStringLiteral("是否保存该支票？");
        k.noTemplateMessage = QStringLiteral("请选择支票模板的类型!");
        k.payeePrompt = QStringLiteral("单击我或红圈选择收款人...:)");
        k.historyCommand = QStringLiteral("mZPSearch");

        // Option boxes kept between bills, each under a RememberRule. The two money-text options
        // use UnlessZero; the other four use OnlyOne.
        k.remembered = {
            {QStringLiteral("cfgDateChinese"), RememberRule::OnlyOne},
            {QStringLiteral("cfgPrintOutBankAcct"), RememberRule::OnlyOne},
            {QStringLiteral("cfgPrintOutBank"), RememberRule::OnlyOne},
            {QStringLiteral("cfgJEDXRMBChecked"), RememberRule::OnlyOne},
            {QStringLiteral("cfgJEDXWithMoneyName"), RememberRule::UnlessZero},
            {QStringLiteral("cfgJEXXWithMoneyCode"), RememberRule::UnlessZero},
        };

        // cfgNoPrtJEXX hides the figures together with all eleven amount cells, so its list is
        // zdJEXX followed by amountCellNames().
        QStringList figures{QStringLiteral("zdJEXX")};
        figures += amountCellNames();
        // Each entry maps an option box to the items it hides (see hidesItems). The cheque's date
        // box also hides the cg date items.
        k.hiding = {
            {QStringLiteral("cfgNoPrtDate"),
             {QStringLiteral("zdNian"), QStringLiteral("zdYue"), QStringLiteral("zdRi"), QStringLiteral("SelDate"),
              QStringLiteral("cgNian"), QStringLiteral("cgYue"), QStringLiteral("cgRi")}},
            {QStringLiteral("cfgNoPrtOutter"),
             {QStringLiteral("zdOutComp"), QStringLiteral("zdOutBank"), QStringLiteral("zdOutBankAcct")}},
            {QStringLiteral("cfgNoPrtJEXX"), figures},
            {QStringLiteral("cfgNoPrtJEDX"), {QStringLiteral("zdJEDX")}},
        };

        using T = ColumnTransform;
        // Order matters when a row is read back: the currency before the amount.
        k.columns = {
            {QStringLiteral("模板种类"), QStringLiteral("cbFirstTypeName"), T::TemplateName},
            {QStringLiteral("其他选项"), QString(), T::OptionTitles},
            {QStringLiteral("票据编号"), QStringLiteral("zdPJBH"), T::Text},
            {QStringLiteral("票据状态"), QString(), T::Status},
            {QStringLiteral("备注"), QStringLiteral("zdRemark"), T::Text},
            {QStringLiteral("币种"), QStringLiteral("cfgMoneyType"), T::Money},
            {QStringLiteral("金额"), QStringLiteral("inputJEXX"), T::Amount},
            {QStringLiteral("出票日期"), QStringLiteral("SelDate"), T::Date},
            {QStringLiteral("收款人全称"), QStringLiteral("zdInComp"), T::Payee},
            {QStringLiteral("出票人全称"), QStringLiteral("zdOutComp"), T::Text},
            {QStringLiteral("出票人账号"), QStringLiteral("zdOutBankAcct"), T::Text},
            {QStringLiteral("付款行名称"), QStringLiteral("zdOutBank"), T::Text},
            {QStringLiteral("支付密码"), QStringLiteral("zdZFMM"), T::Text},
            {QStringLiteral("用途"), QStringLiteral("zdYT"), T::Text},
            {QStringLiteral("自定义1"), QStringLiteral("zdDef1"), T::Text, true},
            {QStringLiteral("自定义2"), QStringLiteral("zdDef2"), T::Text, true},
            {QStringLiteral("自定义3"), QStringLiteral("zdDef3"), T::Text, true},
            {QStringLiteral("自定义4"), QStringLiteral("zdDef4"), T::Text, true},
            {QStringLiteral("自定义5"), QStringLiteral("zdDef5"), T::Text, true},
        };
        // Pairs zdInComp and zdYT with their cg items. In the columns above, only the five 自定义
        // entries set the fourth value, to true; 收款人全称 is the Payee column.
        k.stubMirrors = {{QStringLiteral("zdInComp"), QStringLiteral("cgInComp")},
                         {QStringLiteral("zdYT"), QStringLiteral("cgYT")}};
        k.outBankByOptions = true;
        k.cellWidthDefaultTenthMm = 35;
        return k;
    }();
    return kind;
}

// The acceptance draft: a static built once like the cheque, with the drawer's bank address and
// number, the agreement number and a due date added to its columns. It gives a titleWord and its
// own not-a-number wording, which the cheque leaves unset.
const BillKind &acceptanceDraftKind()
{
    static const BillKind kind = [] {
        BillKind k;
        k.kindName = QStringLiteral("承兑汇票");
        k.typeCode = QStringLiteral("cdhp");
        k.historyTable = QStringLiteral("DataCDHPTable");
        k.windowName = QStringLiteral("fmCheckCDHP");
        k.windowClass = QStringLiteral("TfmCheckCDHP");
        k.newBillCaption = QStringLiteral("承兑汇票");
        k.historyCaption = QStringLiteral("承兑汇票管理");
        k.newBillCommand = QStringLiteral("m_new_cdhp");
        // An amount style of its own, but the date style is the cheque's.
        k.amountStyle = AmountStyle::Draft;
        k.dateStyle = DateStyle::Cheque;
        // A kind-specific wording of the not-a-number message; the cheque and the remittance leave
        // it unset.
        k.amountNotNumberMessage = QStringLiteral("金额只能为数值，例如：123.50  ！");
        k.savedNewMessage = QStringLiteral("新承兑汇票保存成功！ ");
        k.savedUpdateMessage = QStringLiteral("承兑汇票修改保存成功（要修改成新承兑汇票请先点击【复制】按钮）！ ");
        k.voidedMessage = QStringLiteral("承兑汇票已经作废,保存失败！");
        k.closeQuestion = QStringLiteral("是否保存该承兑汇票？");
        k.noTemplateMessage = QStringLiteral("请选择承兑汇票模板的类型!");
        k.payeePrompt = QStringLiteral("单击我或红圈选择收款人...:)");
        k.titleWord = QStringLiteral("承兑汇票");
        k.historyCommand = QStringLiteral("mCDHPSearch");

        // Remembers cfgJEDXYuan, which the cheque does not. The cheque's bank, account and
        // money-text options are not remembered here.
        k.remembered = {
            {QStringLiteral("cfgDateChinese"), RememberRule::OnlyOne},
            {QStringLiteral("cfgJEDXRMBChecked"), RememberRule::OnlyOne},
            {QStringLiteral("cfgJEDXYuan"), RememberRule::OnlyOne},
        };

        QStringList figures{QStringLiteral("zdJEXX")};
        figures += amountCellNames();
        // The same figures-and-cells rule as the cheque. The date box, however, hides no cg items,
        // and the drawer box also hides the bank's address and number.
        k.hiding = {
            {QStringLiteral("cfgNoPrtDate"),
             {QStringLiteral("zdNian"), QStringLiteral("zdYue"), QStringLiteral("zdRi"), QStringLiteral("SelDate")}},
            {QStringLiteral("cfgNoPrtOutter"),
             {QStringLiteral("zdOutComp"), QStringLiteral("zdOutBank"), QStringLiteral("zdOutBankAcct"),
              QStringLiteral("zdOutBankAddr"), QStringLiteral("zdOutBankNO")}},
            {QStringLiteral("cfgNoPrtJEXX"), figures},
            {QStringLiteral("cfgNoPrtJEDX"), {QStringLiteral("zdJEDX")}},
        };

        using T = ColumnTransform;
        // Order matters when a row is read back: the currency before the
        // amount, the issue date before the due date.
        k.columns = {
            {QStringLiteral("模板种类"), QStringLiteral("cbFirstTypeName"), T::TemplateName},
            {QStringLiteral("其他选项"), QString(), T::OptionTitles},
            {QStringLiteral("票据编号"), QStringLiteral("zdPJBH"), T::Text},
            {QStringLiteral("票据状态"), QString(), T::Status},
            {QStringLiteral("备注"), QStringLiteral("zdRemark"), T::Text},
            {QStringLiteral("币种"), QStringLiteral("cfgMoneyType"), T::Money},
            {QStringLiteral("金额"), QStringLiteral("zdJEXX"), T::Amount},
            {QStringLiteral("出票日期"), QStringLiteral("SelDate"), T::Date},
            {QStringLiteral("收款人全称"), QStringLiteral("zdInComp"), T::Payee},
            {QStringLiteral("收款人账号"), QStringLiteral("zdInBankAcct"), T::Text},
            {QStringLiteral("收款人开户行"), QStringLiteral("zdInBank"), T::Text},
            {QStringLiteral("出票人全称"), QStringLiteral("zdOutComp"), T::Text},
            {QStringLiteral("出票人账号"), QStringLiteral("zdOutBankAcct"), T::Text},
            {QStringLiteral("付款行名称"), QStringLiteral("zdOutBank"), T::Text},
            {QStringLiteral("付款行行号"), QStringLiteral("zdOutBankNO"), T::Text},
            {QStringLiteral("付款行地址"), QStringLiteral("zdOutBankAddr"), T::Text},
            {QStringLiteral("承兑协议号"), QStringLiteral("zdCDXYBH"), T::Text},
            {QStringLiteral("汇票到期日"), QStringLiteral("zdTimeOutDate"), T::Text},
            {QStringLiteral("到期日期"), QStringLiteral("zdTimeOutDate"), T::Custom},
            {QStringLiteral("自定义1"), QStringLiteral("zdDef1"), T::Text, true},
            {QStringLiteral("自定义2"), QStringLiteral("zdDef2"), T::Text, true},
            {QStringLiteral("自定义3"), QStringLiteral("zdDef3"), T::Text, true},
            {QStringLiteral("自定义4"), QStringLiteral("zdDef4"), T::Text, true},
            {QStringLiteral("自定义5"), QStringLiteral("zdDef5"), T::Text, true},
        };
        // In the columns above, 汇票到期日 and 到期日期 are both tied to zdTimeOutDate, one as Text and one
        // as Custom. Both come after 出票日期, as the order note requires. The stub pairs are the
        // cheque's.
        k.stubMirrors = {{QStringLiteral("zdInComp"), QStringLiteral("cgInComp")},
                         {QStringLiteral("zdYT"), QStringLiteral("cgYT")}};
        // False here, as for the waybill and the remittance; the cheque leaves the default.
        k.preEnteredNumbers = false;
        return k;
    }();
    return kind;
}

// The waybill: sender and receiver details, sites, fees and a send time rather than an amount and
// bank fields. It has its own date style, a copy limit and a box that hides items when unticked.
const BillKind &waybillKind()
{
    static const BillKind kind = [] {
        BillKind k;
        k.kindName = QStringLiteral("快递单");
        k.typeCode = QStringLiteral("kdd");
        // Only the waybill sets a batch list among these kinds, a list of receivers.
        k.batchList = BatchList::Receivers;
        k.historyTable = QStringLiteral("DataKDDTable");
        k.windowName = QStringLiteral("fmCheckKDD");
        k.windowClass = QStringLiteral("TfmCheckKDD");
        k.newBillCaption = QStringLiteral("填写快递单");
        k.historyCaption = QStringLiteral("快递单管理");
        k.newBillCommand = QStringLiteral("m_new_kdd");
        k.historyCommand = QStringLiteral("mKDDSearch");
        k.savedNewMessage = QStringLiteral("新快递单保存成功！ ");
        k.savedUpdateMessage = QStringLiteral("快递单修改保存成功（要修改成新快递单请先点击【复制】按钮）！ ");
        k.closeQuestion = QStringLiteral("是否保存该快递单？");
        k.closeCaption = QStringLiteral("关闭快递单");
        k.noTemplateMessage = QStringLiteral("请选择快递单的类型!");
        k.payeePrompt = QStringLiteral("单击我或红圈选择收件人...:)");
        k.titleWord = QStringLiteral("快递单");
        k.reopenedTitle = QStringLiteral("历史快递单查看（流水号为：");
        // No amount style; its fee and money columns below are all plain Text, and it fills no
        // amount cells.
        k.amountStyle = AmountStyle::None;
        k.dateStyle = DateStyle::Waybill;
        // Writes no status and refuses no voided bill. Its column list has no 票据状态 column, and it
        // sets no voided message.
        k.writesStatus = false;
        k.refusesVoided = false;
        k.preEnteredNumbers = false;
        // A repeat print of a waybill never runs away with the paper.
        k.maxCopies = 50;
        // Remembered boxes, all under OnlyOne, including the cfgWantPrintRQ box that governs the
        // date items.
        k.remembered = {
            {QStringLiteral("cfgDestSiteIsCity"), RememberRule::OnlyOne},
            {QStringLiteral("ckHandset2Phone"), RememberRule::OnlyOne},
            {QStringLiteral("cfgWantPrintRQ"), RememberRule::OnlyOne},
        };
        // One text option, cfgJEDXFormat, kept paired with the text "打印小写金额".
        k.rememberedTexts = {{QStringLiteral("cfgJEDXFormat"), QStringLiteral("打印小写金额")}};
        // Because cfgWantPrintRQ is listed here, it hides its date and time items when unticked.
        // The two boxes below hide when ticked. ckPrintFJROnly hides the 收件 items (zdSKR, zdskrDH,
        // zdSkrDZ and the rest). ckPrintSJROnly hides the 寄件 items, plus the account code, the
        // start site and the sign item.
        k.hidingWhenUnticked = {QStringLiteral("cfgWantPrintRQ")};
        k.hiding = {
            {QStringLiteral("cfgWantPrintRQ"),
             {QStringLiteral("zdNian"), QStringLiteral("zdYue"), QStringLiteral("zdRi"), QStringLiteral("zdTime"),
              QStringLiteral("SelDate")}},
            {QStringLiteral("ckPrintFJROnly"),
             {QStringLiteral("zdSKR"), QStringLiteral("zdSKRLXR"), QStringLiteral("zdSKRS"), QStringLiteral("zdSKRXS"),
              QStringLiteral("zdskrDH"), QStringLiteral("zdSKRYB"), QStringLiteral("zdSkrDZ"),
              QStringLiteral("edtSJRTown"), QStringLiteral("skrHandset"), QStringLiteral("edtCountryDest"),
              QStringLiteral("cbDestSite")}},
            {QStringLiteral("ckPrintSJROnly"),
             {QStringLiteral("zdHKR"), QStringLiteral("zdHKRLXR"), QStringLiteral("zdHKRS"), QStringLiteral("zdHKRXS"),
              QStringLiteral("zdhkrDH"), QStringLiteral("zdHKRYB"), QStringLiteral("zdHkrDZ"),
              QStringLiteral("edtFJRTown"), QStringLiteral("hkrHandset"), QStringLiteral("edtCountryFrom"),
              QStringLiteral("zdJFKHBM"), QStringLiteral("cbFromSite"), QStringLiteral("zdSign")}},
        };
        using T = ColumnTransform;
        // Every column of the table, reopened as it was stored.
        k.columns = {
            {QStringLiteral("模板种类"), QStringLiteral("cbFirstTypeName"), T::TemplateName},
            {QStringLiteral("其他选项"), QString(), T::OptionTitles},
            {QStringLiteral("寄件单位"), QStringLiteral("zdHKR"), T::Text},
            {QStringLiteral("寄件联系人"), QStringLiteral("zdHKRLXR"), T::Text},
            {QStringLiteral("寄件地址"), QStringLiteral("zdHkrDZ"), T::Text},
            {QStringLiteral("寄件电话"), QStringLiteral("zdhkrDH"), T::Text},
            {QStringLiteral("寄方手机"), QStringLiteral("hkrHandset"), T::Text},
            {QStringLiteral("寄件国家"), QStringLiteral("edtCountryFrom"), T::Text},
            {QStringLiteral("寄件省"), QStringLiteral("zdHKRS"), T::Text},
            {QStringLiteral("寄件市县"), QStringLiteral("zdHKRXS"), T::Text},
            {QStringLiteral("寄件镇区"), QStringLiteral("edtFJRTown"), T::Text},
            {QStringLiteral("寄方邮编"), QStringLiteral("zdHKRYB"), T::Text},
            {QStringLiteral("始发站"), QStringLiteral("cbFromSite"), T::Text},
            {QStringLiteral("收件单位"), QStringLiteral("zdSKR"), T::Payee},
            {QStringLiteral("收件联系人"), QStringLiteral("zdSKRLXR"), T::Text},
            {QStringLiteral("收件地址"), QStringLiteral("zdSkrDZ"), T::Text},
            {QStringLiteral("收件电话"), QStringLiteral("zdskrDH"), T::Text},
            {QStringLiteral("收方手机"), QStringLiteral("skrHandset"), T::Text},
            {QStringLiteral("收件国家"), QStringLiteral("edtCountryDest"), T::Text},
            {QStringLiteral("收件省"), QStringLiteral("zdSKRS"), T::Text},
            {QStringLiteral("收件市县"), QStringLiteral("zdSKRXS"), T::Text},
            {QStringLiteral("收件镇区"), QStringLiteral("edtSJRTown"), T::Text},
            {QStringLiteral("收方邮编"), QStringLiteral("zdSKRYB"), T::Text},
            {QStringLiteral("目的站"), QStringLiteral("cbDestSite"), T::Text},
            {QStringLiteral("寄件日期"), QStringLiteral("SelDate"), T::Date},
            {QStringLiteral("寄件时间"), QStringLiteral("zdTime"), T::Text},
            {QStringLiteral("快递单号"), QStringLiteral("zdPJBH"), T::Text},
            {QStringLiteral("快递帐号"), QStringLiteral("zdUserCode"), T::Text},
            {QStringLiteral("物品内容"), QStringLiteral("zdWPNR"), T::Text},
            {QStringLiteral("件数"), QStringLiteral("edtAmount"), T::Text},
            {QStringLiteral("重量"), QStringLiteral("edtWeight"), T::Text},
            {QStringLiteral("体积"), QStringLiteral("zdTiJi"), T::Text},
            {QStringLiteral("总费用"), QStringLiteral("edtMoney"), T::Text},
            {QStringLiteral("运费"), QStringLiteral("zdYunFee"), T::Text},
            {QStringLiteral("包装费"), QStringLiteral("zdBaoZFee"), T::Text},
            {QStringLiteral("送货费"), QStringLiteral("zdSongHFee"), T::Text},
            {QStringLiteral("加急费"), QStringLiteral("zdJiaJiFee"), T::Text},
            {QStringLiteral("其他费"), QStringLiteral("zdQiTaFee"), T::Text},
            {QStringLiteral("手续费"), QStringLiteral("zdShouxuFee"), T::Text},
            {QStringLiteral("保价费"), QStringLiteral("zdBJFee"), T::Text},
            {QStringLiteral("保价金额"), QStringLiteral("zdBJJE"), T::Text},
            {QStringLiteral("代收金额"), QStringLiteral("zdDaisJE"), T::Text},
            {QStringLiteral("金额大写1"), QStringLiteral("zdJEDX1"), T::Text},
            {QStringLiteral("备注"), QStringLiteral("zdBz"), T::Text},
        };
        // The waybill writes its free fields whether shown or not.
        for (int n = 1; n <= 5; ++n)
            k.columns.append({QStringLiteral("自定义%1").arg(n), QStringLiteral("zdDef%1").arg(n), T::Text});
        // The five 自定义 columns are appended without the fourth value that the cheque, draft and
        // remittance set to true, so they take the field's default. 收件单位 is the Payee column.
        return k;
    }();
    return kind;
}

// The foreign remittance application: grouped tick boxes, three funding amounts with their
// accounts, and customs, contract and transaction fields. A date format column governs how the
// date is shown.
const BillKind &remittanceKind()
{
    static const BillKind kind = [] {
        BillKind k;
        k.kindName = QStringLiteral("境外汇款申请书");
        k.typeCode = QStringLiteral("jwh");
        k.historyTable = QStringLiteral("DataJWHTable");
        k.windowName = QStringLiteral("fmCheckJWH");
        k.windowClass = QStringLiteral("TfmCheckJWH");
        k.newBillCaption = QStringLiteral("境外汇款申请");
        k.historyCaption = QStringLiteral("境外汇款申请书管理");
        k.newBillCommand = QStringLiteral("m_new_JWH");
        k.historyCommand = QStringLiteral("mJWHSearch");
        k.savedNewMessage = QStringLiteral("新境外汇款申请书保存成功!");
        k.savedUpdateMessage =
            QStringLiteral("境外汇款申请书修改保存成功（要修改成新境外汇款申请书请先点击【复制】按钮）！");
        k.voidedMessage = QStringLiteral("境外汇款申请书已经作废,保存失败！");
        k.closeQuestion = QStringLiteral("是否保存该境外汇款申请书？");
        k.noTemplateMessage = QStringLiteral("请选择境外汇款申请书模板的类型!");
        k.payeePrompt = QStringLiteral("单击我或红圈选择收款人...:)");
        k.titleWord = QStringLiteral("境外汇款申请书");
        k.remembered = {
            {QStringLiteral("cfgDateChinese"), RememberRule::OnlyOne},
            {QStringLiteral("cfgJEDXRMBChecked"), RememberRule::OnlyOne},
            {QStringLiteral("cfgMiniYear"), RememberRule::OnlyOne},
        };
        // Only the date box hides items: zdNianYueRi and the date picker.
        k.hiding = {
            {QStringLiteral("cfgNoPrtDate"), {QStringLiteral("zdNianYueRi"), QStringLiteral("SelDate")}},
        };
        // Its own amount and date styles. It writes a status, but refusesVoided is false here, as
        // for the waybill.
        k.amountStyle = AmountStyle::Remittance;
        k.dateStyle = DateStyle::Remittance;
        k.writesStatus = true;
        k.refusesVoided = false;
        k.preEnteredNumbers = false;
        // Each group is a title, its boxes (box name, caption and an optional third name) and an
        // optional last name. Only 汇款人类型 fills the third names and the last name, 汇款人身份编号, which
        // the columns below also hold as a Group column. Every group title is itself a Group
        // column.
        k.boxGroups = {
            {QStringLiteral("汇款人类型"),
             {{QStringLiteral("CK_DUIG"), QStringLiteral("对公"), QStringLiteral("DUIGIDENTITY")},
              {QStringLiteral("CK_DUIS"), QStringLiteral("对私"), QStringLiteral("DUISIDENTITY")}},
             QStringLiteral("汇款人身份编号")},
            {QStringLiteral("费用承担"),
             {{QStringLiteral("CK_FEE_OUR"), QStringLiteral("汇款人付"), QString()},
              {QStringLiteral("CK_FEE_BEN"), QStringLiteral("收款人付"), QString()},
              {QStringLiteral("CK_FEE_SHA"), QStringLiteral("共同付"), QString()}},
             QString()},
            {QStringLiteral("收款类型"),
             {{QStringLiteral("CK_PAY_AP"), QStringLiteral("预付货款"), QString()},
              {QStringLiteral("CK_PAY_PAD"), QStringLiteral("货到付款"), QString()},
              {QStringLiteral("CK_PAY_R"), QStringLiteral("退款"), QString()},
              {QStringLiteral("CK_PAY_O"), QStringLiteral("其他"), QString()}},
             QString()},
            {QStringLiteral("进口核销项下付款"),
             {{QStringLiteral("CK_HEXIAO_NO"), QStringLiteral("非核销下付款"), QString()},
              {QStringLiteral("CK_HEXIAO_YES"), QStringLiteral("核销下付款"), QString()}},
             QString()},
            {QStringLiteral("居民类型"),
             {{QStringLiteral("CK_DUIS_CHINESE"), QStringLiteral("中国居民"), QString()},
              {QStringLiteral("CK_DUIS_NOCHINESE"), QStringLiteral("非中国居民"), QString()}},
             QString()},
        };
        using T = ColumnTransform;
        // Order matters when a row is read back: the currency before the
        // amounts, a group before the item that goes with it.
        k.columns = {
            {QStringLiteral("模板种类"), QStringLiteral("cbFirstTypeName"), T::TemplateName},
            {QStringLiteral("其他选项"), QString(), T::OptionTitles},
            {QStringLiteral("票据编号"), QStringLiteral("zdPJBH"), T::Text},
            {QStringLiteral("票据状态"), QString(), T::Status},
            {QStringLiteral("币种"), QStringLiteral("cfgMoneyType"), T::Money},
            // The format before the date: the date is shown in it on reading.
            {QStringLiteral("日期格式"), QStringLiteral("cfgDateFormat"), T::Text},
            {QStringLiteral("出票日期"), QStringLiteral("SelDate"), T::Date},
            {QStringLiteral("汇款人名称"), QStringLiteral("OuterComp"), T::Text},
            {QStringLiteral("汇款人地址"), QStringLiteral("OUTERCOMPADDR"), T::Text},
            {QStringLiteral("汇款人类型"), QString(), T::Group},
            {QStringLiteral("汇款人身份编号"), QString(), T::Group},
            {QStringLiteral("居民类型"), QString(), T::Group},
            {QStringLiteral("收款人名称"), QStringLiteral("InnerComp"), T::Text},
            {QStringLiteral("收款人地址"), QStringLiteral("InnerAddr"), T::Text},
            {QStringLiteral("收款人开户行"), QStringLiteral("InnerBank"), T::Text},
            {QStringLiteral("收款人开户行地址"), QStringLiteral("InnerBankAddr"), T::Text},
            {QStringLiteral("收款人账号"), QStringLiteral("InnerBankAcct"), T::Text},
            {QStringLiteral("收款人代理行"), QStringLiteral("INNERAGENTBANK"), T::Text},
            {QStringLiteral("收款人代理行地址"), QStringLiteral("INNERAGENTBANKAddr"), T::Text},
            {QStringLiteral("收款人代理行账号"), QStringLiteral("INNERAGENTBANKAcct"), T::Text},
            {QStringLiteral("收款人国家或地区"), QStringLiteral("INNERCOUNTRY"), T::Text},
            {QStringLiteral("收款人区域编码"), QStringLiteral("INNERCOUNTRYCODE"), T::Text},
            {QStringLiteral("现汇金额"), QStringLiteral("XIANHJE"), T::Number},
            {QStringLiteral("购汇金额"), QStringLiteral("GOUHJE"), T::Number},
            {QStringLiteral("其他金额"), QStringLiteral("QITAJE"), T::Number},
            {QStringLiteral("金额"), QStringLiteral("TOTALJEXX"), T::Number},
            {QStringLiteral("现汇账号"), QStringLiteral("XianHACCT"), T::Text},
            {QStringLiteral("购汇账号"), QStringLiteral("GouHACCT"), T::Text},
            {QStringLiteral("其他账号"), QStringLiteral("QitaACCT"), T::Text},
            {QStringLiteral("费用承担"), QString(), T::Group},
            {QStringLiteral("收款类型"), QString(), T::Group},
            {QStringLiteral("进口核销项下付款"), QString(), T::Group},
            {QStringLiteral("汇款附言"), QStringLiteral("HuiKRRemark"), T::Text},
            {QStringLiteral("最迟装运日期"), QStringLiteral("ZUICZYDATE"), T::Text},
            {QStringLiteral("交易编码1"), QStringLiteral("JIAOYCODE1"), T::Text},
            {QStringLiteral("交易编码2"), QStringLiteral("JIAOYCODE2"), T::Text},
            {QStringLiteral("交易金额1"), QStringLiteral("JIAOYJE1"), T::Text},
            {QStringLiteral("交易金额2"), QStringLiteral("JIAOYJE2"), T::Text},
            {QStringLiteral("交易附言1"), QStringLiteral("JIAOYREMARK1"), T::Text},
            {QStringLiteral("交易附言2"), QStringLiteral("JIAOYREMARK2"), T::Text},
            {QStringLiteral("报关单号"), QStringLiteral("BGDNO"), T::Text},
            {QStringLiteral("报关单币种金额"), QStringLiteral("BGDJE"), T::Text},
            {QStringLiteral("报关核注金额"), QStringLiteral("BGDHZJE"), T::Text},
            {QStringLiteral("合同号"), QStringLiteral("HETNO"), T::Text},
            {QStringLiteral("发票号"), QStringLiteral("FAPNO"), T::Text},
            {QStringLiteral("外汇局批备号"), QStringLiteral("WAIHJPJBANO"), T::Text},
            {QStringLiteral("报关单经营单位代码"), QStringLiteral("BGDJYDWDM"), T::Text},
            {QStringLiteral("申请人姓名"), QStringLiteral("SHENQRNAME"), T::Text},
            {QStringLiteral("申请人电话"), QStringLiteral("OUTERPHONE"), T::Text},
        };
        // In the columns above, the four amounts use Number rather than Amount. 日期格式 comes before
        // 出票日期, so the date can be shown in that format when read. The five 自定义 columns are
        // appended with the fourth value true, as in the cheque and the draft.
        for (int n = 1; n <= 5; ++n)
            k.columns.append({QStringLiteral("自定义%1").arg(n), QStringLiteral("zdDef%1").arg(n), T::Text, true});
        return k;
    }();
    return kind;
}
