#pragma once

// The item names of the bills (control names on the bill windows, CtlName
// in the template tables, compared without regard to letter case) under
// readable aliases, with the label the clerk sees. docs/NAMES.md explains the
// prefixes. Use these where code names an item; the windows build their
// controls under the same names.

#include <QString>

namespace Item {

// ---- Face items
inline const QString DrawerName = QStringLiteral("zdOutComp"); // 出票人全称
inline const QString DrawerAccount = QStringLiteral("zdOutBankAcct"); // 出票人账号
inline const QString DrawerBank = QStringLiteral("zdOutBank"); // 付款行名称
inline const QString DrawerBankNumber = QStringLiteral("zdOutBankNO"); // 付款行行号
inline const QString DrawerBankAddress = QStringLiteral("zdOutBankAddr"); // 付款行地址
inline const QString DrawerProvince = QStringLiteral("zdOutProv"); // 汇出行省
inline const QString DrawerCity = QStringLiteral("zdOutCity"); // 汇出行市县
inline const QString PayeeName = QStringLiteral("zdInComp"); // 收款人
inline const QString PayeeAccount = QStringLiteral("zdInBankAcct"); // 收款人账号
inline const QString PayeeBank = QStringLiteral("zdInBank"); // 收款人开户银行
inline const QString PayeeProvince = QStringLiteral("zdInProv"); // 汇入行省
inline const QString PayeeCity = QStringLiteral("zdInCity"); // 汇入行市县
inline const QString PayeeContact = QStringLiteral("zdInContactor"); // 缴款人
inline const QString Purpose = QStringLiteral("zdYT"); // 用途
inline const QString Remark = QStringLiteral("zdRemark"); // 备注
inline const QString BillNumber = QStringLiteral("zdPJBH"); // 票据编号
inline const QString PayPassword = QStringLiteral("zdZFMM"); // 支付密码
inline const QString AgreementNumber = QStringLiteral("zdCDXYBH"); // 承兑协议编号
inline const QString DueDate = QStringLiteral("zdTimeOutDate"); // 汇票到期日
inline const QString MoneyName = QStringLiteral("zdMoney"); // 币种
inline const QString AttachedKind = QStringLiteral("zdPJZL"); // 票据种类
inline const QString AttachedCount = QStringLiteral("zdPJZS"); // 票据张数
inline const QString AttachedNumbers = QStringLiteral("zdPJHM"); // 票据号码
inline const QString Free1 = QStringLiteral("zdDef1");
inline const QString Free2 = QStringLiteral("zdDef2");
inline const QString Free3 = QStringLiteral("zdDef3");
inline const QString Free4 = QStringLiteral("zdDef4");
inline const QString Free5 = QStringLiteral("zdDef5");

// ---- Amount
inline const QString AmountEntry = QStringLiteral("inputJEXX"); // 金额输入框
inline const QString AmountFigures = QStringLiteral("zdJEXX"); // 金额小写
inline const QString AmountCapitals = QStringLiteral("zdJEDX"); // 金额大写
inline const QString StubAmountFigures = QStringLiteral("cgJEXX"); // 存根金额
inline const QString CellYi = QStringLiteral("zdYY"); // 亿
inline const QString CellQianWan = QStringLiteral("zdQW"); // 千万
inline const QString CellBaiWan = QStringLiteral("zdBW"); // 百万
inline const QString CellShiWan = QStringLiteral("zdSW"); // 十万
inline const QString CellWan = QStringLiteral("zdWY"); // 万
inline const QString CellQian = QStringLiteral("zdQY"); // 千
inline const QString CellBai = QStringLiteral("zdBY"); // 百
inline const QString CellShi = QStringLiteral("zdSY"); // 十
inline const QString CellYuan = QStringLiteral("zdY"); // 元
inline const QString CellJiao = QStringLiteral("zdJ"); // 角
inline const QString CellFen = QStringLiteral("zdF"); // 分

// ---- Dates
inline const QString DatePicker = QStringLiteral("SelDate"); // 日期选择
inline const QString IssueYear = QStringLiteral("zdNian"); // 出票年
inline const QString IssueMonth = QStringLiteral("zdYue"); // 出票月
inline const QString IssueDay = QStringLiteral("zdRi"); // 出票日
inline const QString IssueDate = QStringLiteral("zdNianYueRi"); // 出票日期
inline const QString StubYear = QStringLiteral("cgNian"); // 存根年
inline const QString StubMonth = QStringLiteral("cgYue"); // 存根月
inline const QString StubDay = QStringLiteral("cgRi"); // 存根日
inline const QString StubDate = QStringLiteral("cgNianYueRi"); // 存根日期

// ---- Stub copies
inline const QString StubDrawerName = QStringLiteral("cgOutComp"); // 存根出票人全称
inline const QString StubDrawerAccount = QStringLiteral("cgOutBankAcct"); // 存根出票人账号
inline const QString StubDrawerBank = QStringLiteral("cgOutBank"); // 存根付款行名称
inline const QString StubPayeeName = QStringLiteral("cgInComp"); // 存根收款人
inline const QString StubPurpose = QStringLiteral("cgYT"); // 存根用途

// ---- Waybill
inline const QString SenderCompany = QStringLiteral("zdHKR"); // 寄件单位
inline const QString SenderContact = QStringLiteral("zdHKRLXR"); // 寄方联系人
inline const QString SenderAddress = QStringLiteral("zdHkrDZ"); // 寄方地址
inline const QString SenderPhone = QStringLiteral("zdhkrDH"); // 寄方电话
inline const QString SenderProvince = QStringLiteral("zdHKRS"); // 寄方省
inline const QString SenderCity = QStringLiteral("zdHKRXS"); // 寄方市县
inline const QString ReceiverCompany = QStringLiteral("zdSKR"); // 收件单位
inline const QString ReceiverContact = QStringLiteral("zdSKRLXR"); // 收方联系人
inline const QString ReceiverAddress = QStringLiteral("zdSkrDZ"); // 收件地址
inline const QString ReceiverPhone = QStringLiteral("zdskrDH"); // 收方电话
inline const QString ReceiverProvince = QStringLiteral("zdSKRS"); // 收方省
inline const QString ReceiverCity = QStringLiteral("zdSKRXS"); // 收方市县
inline const QString Contents = QStringLiteral("zdWPNR"); // 物品内容
inline const QString Volume = QStringLiteral("zdTiJi"); // 体积
inline const QString SendTime = QStringLiteral("zdTime"); // 寄出时

} // namespace Item

// Option boxes of the bill windows and the template settings they are kept in.
namespace Option {
inline const QString DateInCapitals = QStringLiteral("cfgDateChinese"); // 大写日期
inline const QString RmbInCapitals = QStringLiteral("cfgJEDXRMBChecked"); // 大写带人民币
inline const QString CapitalsWithMoneyName = QStringLiteral("cfgJEDXWithMoneyName"); // 大写带币种名
inline const QString FiguresWithMoneyCode = QStringLiteral("cfgJEXXWithMoneyCode"); // 小写带币种符号
inline const QString YuanAsFormal = QStringLiteral("cfgJEDXYuan"); // 大写圆
inline const QString TwoDigitYear = QStringLiteral("cfgMiniYear"); // 2位年
inline const QString Currency = QStringLiteral("cfgMoneyType"); // 币种
inline const QString DefaultCurrency = QStringLiteral("cfgDefaultMoney"); // 默认币种（模板设置）
inline const QString NoIssueDate = QStringLiteral("cfgNoPrtDate"); // 不打印出票日期
inline const QString NoDrawer = QStringLiteral("cfgNoPrtOutter"); // 不打印出票人
inline const QString NoFigures = QStringLiteral("cfgNoPrtJEXX"); // 不打印小写格
inline const QString NoCapitals = QStringLiteral("cfgNoPrtJEDX"); // 不打印大写
inline const QString NoSignInCells = QStringLiteral("cfgNoPrtSheep"); // 不打印限位符￥
inline const QString PrintDrawerBank = QStringLiteral("cfgPrintOutBank"); // 打印付款行名称
inline const QString PrintDrawerAccount = QStringLiteral("cfgPrintOutBankAcct"); // 打印出票人账号
} // namespace Option
