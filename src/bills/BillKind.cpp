#include "bills/BillKind.h"

const QStringList &amountCellNames()
{
    static const QStringList names = {
        QStringLiteral("zdYY"), QStringLiteral("zdQW"), QStringLiteral("zdBW"), QStringLiteral("zdSW"),
        QStringLiteral("zdWY"), QStringLiteral("zdQY"), QStringLiteral("zdBY"), QStringLiteral("zdSY"),
        QStringLiteral("zdY"),  QStringLiteral("zdJ"),  QStringLiteral("zdF"),
    };
    return names;
}

bool isHistoryTable(const QString &table)
{
    static const QStringList tables = {
        QStringLiteral("DataZPTable"),  QStringLiteral("DataJZDTable"),  QStringLiteral("DataDHDTable"),
        QStringLiteral("DataJKDTable"), QStringLiteral("DataCDHPTable"), QStringLiteral("DataJWHTable"),
        QStringLiteral("DataDEFTable"), QStringLiteral("DataKDDTable"),
    };
    return tables.contains(table);
}

const BillKind &chequeKind()
{
    static const BillKind kind = [] {
        BillKind k;
        k.kindName = QStringLiteral("支票");
        k.typeCode = QStringLiteral("zp");
        k.historyTable = QStringLiteral("DataZPTable");
        k.windowName = QStringLiteral("fmCheckZP");
        k.savedNewMessage = QStringLiteral("新支票保存成功！ ");
        k.savedUpdateMessage = QStringLiteral("支票修改保存成功（要修改成新支票请先点击【复制】按钮）！ ");
        k.voidedMessage = QStringLiteral("支票已经作废,保存失败！");
        k.closeQuestion = QStringLiteral("是否保存该支票？");
        k.noTemplateMessage = QStringLiteral("请选择支票模板的类型!");
        k.payeePrompt = QStringLiteral("单击我或红圈选择收款人...:)");
        k.historyCommand = QStringLiteral("mZPSearch");

        k.remembered = {
            {QStringLiteral("cfgDateChinese"), RememberRule::OnlyOne},
            {QStringLiteral("cfgPrintOutBankAcct"), RememberRule::OnlyOne},
            {QStringLiteral("cfgPrintOutBank"), RememberRule::OnlyOne},
            {QStringLiteral("cfgJEDXRMBChecked"), RememberRule::OnlyOne},
            {QStringLiteral("cfgJEDXWithMoneyName"), RememberRule::UnlessZero},
            {QStringLiteral("cfgJEXXWithMoneyCode"), RememberRule::UnlessZero},
        };

        QStringList figures{QStringLiteral("zdJEXX")};
        figures += amountCellNames();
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
        k.outBankByOptions = true;
        k.cellWidthDefaultTenthMm = 35;
        return k;
    }();
    return kind;
}

const BillKind &acceptanceDraftKind()
{
    static const BillKind kind = [] {
        BillKind k;
        k.kindName = QStringLiteral("承兑汇票");
        k.typeCode = QStringLiteral("cdhp");
        k.historyTable = QStringLiteral("DataCDHPTable");
        k.windowName = QStringLiteral("fmCheckCDHP");
        k.savedNewMessage = QStringLiteral("新承兑汇票保存成功！ ");
        k.savedUpdateMessage = QStringLiteral("承兑汇票修改保存成功（要修改成新承兑汇票请先点击【复制】按钮）！ ");
        k.voidedMessage = QStringLiteral("承兑汇票已经作废,保存失败！");
        k.closeQuestion = QStringLiteral("是否保存该承兑汇票？");
        k.noTemplateMessage = QStringLiteral("请选择承兑汇票模板的类型!");
        k.payeePrompt = QStringLiteral("单击我或红圈选择收款人...:)");
        k.titleWord = QStringLiteral("承兑汇票");
        k.historyCommand = QStringLiteral("mCDHPSearch");

        k.remembered = {
            {QStringLiteral("cfgDateChinese"), RememberRule::OnlyOne},
            {QStringLiteral("cfgJEDXRMBChecked"), RememberRule::OnlyOne},
            {QStringLiteral("cfgJEDXYuan"), RememberRule::OnlyOne},
        };

        QStringList figures{QStringLiteral("zdJEXX")};
        figures += amountCellNames();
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
        k.preEnteredNumbers = false;
        return k;
    }();
    return kind;
}
