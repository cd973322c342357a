#include "DraftFixture.h"

#include "templates/ConfigStore.h"
#include "refdata/DMServices.h"

#include <QAbstractItemView>
#include <QFocusEvent>

namespace {

using DraftWindow = DraftFixture;

TEST_F(DraftWindow, AmountShowsInTheDraftsOwnFormat)
{
    openDraft();
    const QString usd = QStringLiteral("美元");
    const QString usdCode = services.dict().getMoneyCodeByName(usd);
    struct Case {
        QString input;
        QString money;
        bool yuan, rmb;
        QString message; // "" when none
        QString figures, capitals, cells;
    };
    const QString notNumber = QStringLiteral("金额只能为数值，例如：123.50  ！");
    const std::vector<Case> cases = {
        {"1234.5", "人民币", false, false, "", "1234.50", "壹仟贰佰叁拾肆元伍角整", "||||￥|1|2|3|4|5|0"},
        {"1,234.567", "人民币", true, false, "", "1234.57", "壹仟贰佰叁拾肆圆伍角柒分", "||||￥|1|2|3|4|5|7"},
        {"100", "人民币", false, true, "", "100.00", "人民币壹佰元整", "|||||￥|1|0|0|0|0"},
        // The money name goes in front of other currencies, and with the
        // box ticked "人民币" still goes in front of that.
        {"20", usd, false, false, "", "20.00", usd + QStringLiteral("贰拾元整"), "||||||" + usdCode + "|2|0|0|0"},
        // "大写圆" turns every 元, the one of the currency name included.
        {"20", usd, true, true, "", "20.00", QStringLiteral("人民币美圆贰拾圆整"),
         "||||||" + usdCode + "|2|0|0|0"},
        // Refused or empty amounts leave no amount on the draft.
        {"1.2.3", "人民币", false, false, notNumber, "", "", "||||||||||"},
        {"1000000000", "人民币", false, false, AmountText::OutOfRange, "", "", "||||||||||"},
        {"", "人民币", false, false, "", "", "", "||||||||||"},
    };
    ASSERT_FALSE(usdCode.isEmpty());
    for (const Case &c : cases) {
        SCOPED_TRACE(s(c.input + u' ' + c.money));
        ctl<QComboBox>(QStringLiteral("cfgMoneyType"))->setCurrentText(c.money);
        tick(QStringLiteral("cfgJEDXYuan"), c.yuan);
        tick(QStringLiteral("cfgJEDXRMBChecked"), c.rmb);
        enterAmount(QStringLiteral("8"));
        prompts.shown.clear();
        enterAmount(c.input);
        EXPECT_EQ(s(prompts.messages().join(u'/')), s(c.message));
        if (!c.message.isEmpty()) {
            EXPECT_EQ(s(prompts.shown.last().caption), "金额输入");
        }
        EXPECT_EQ(s(text("zdJEXX")), s(c.figures));
        EXPECT_EQ(s(text("zdJEDX")), s(c.capitals));
        EXPECT_EQ(s(cells()), s(c.cells));
    }

    // The options render the committed amount again.
    ctl<QComboBox>(QStringLiteral("cfgMoneyType"))->setCurrentText(QStringLiteral("人民币"));
    tick(QStringLiteral("cfgJEDXYuan"), false);
    tick(QStringLiteral("cfgJEDXRMBChecked"), false);
    enterAmount(QStringLiteral("5"));
    tick(QStringLiteral("cfgJEDXYuan"), true);
    EXPECT_EQ(s(text("zdJEDX")), "伍圆整");
    tick(QStringLiteral("cfgNoPrtSheep"), true);
    EXPECT_EQ(s(cells()), "||||||||5|0|0");

    // A key in a digit cell sends the clerk to the capitals.
    prompts.shown.clear();
    QTest::keyClick(ctl(QStringLiteral("zdY")), Qt::Key_1);
    EXPECT_EQ(s(prompts.lastMessage()), "金额输入方式：大写金额里面输入小写数字按回车键！");
    EXPECT_FALSE(overlay()->isHidden());
    EXPECT_EQ(overlay()->geometry(), ctl(QStringLiteral("zdJEDX"))->geometry());
}

TEST_F(DraftWindow, DueDateTypedAsADateOrAsDaysAfterIssue)
{
    openDraft();
    EXPECT_EQ(s(text("zdNian")), "贰零贰肆"); // the delivered templates remember capital dates
    struct Case {
        QString typed, shown, message;
    };
    const QString refused = QStringLiteral(
        "请输入正确的日期格式(如：2009.12.15 或 2009-12-15 ),若是出票后的多少天，请输入如：+180 .");
    const std::vector<Case> cases = {
        {"+180", "贰零贰肆年零柒月壹拾叁日", ""},
        {"+30", "贰零贰肆年零贰月壹拾肆日", ""},
        {"2015.10.10", "贰零壹伍年零壹拾月零壹拾日", ""},
        {"2015/1/5", "贰零壹伍年零壹月零伍日", ""},
        {"2016-02-29", "贰零壹陆年零贰月贰拾玖日", ""},
        {"2015-02-30", "2015-02-30", refused},
        {"+x", "+x", refused},
        {"下个月", "下个月", refused},
        {"2099年", "2099年", ""}, // already capitals: left alone
        {"+100", "贰零贰肆年零肆月贰拾肆日", ""},
        {"2027.1.5", "贰零贰柒年零壹月零伍日", ""},
        {"2027-01-05", "贰零贰柒年零壹月零伍日", ""},
        {"2027/1/5", "贰零贰柒年零壹月零伍日", ""},
        {"abc", "abc", refused},
        {"2027/13/01", "2027/13/01", refused},
    };
    auto *box = ctl<QComboBox>(QStringLiteral("zdTimeOutDate"));
    for (const bool byEnter : {true, false})
        for (const Case &c : cases) {
            SCOPED_TRACE(s(c.typed) + (byEnter ? " Enter" : " leaving"));
            prompts.shown.clear();
            if (byEnter) {
                enterDueDate(c.typed);
            } else {
                box->setEditText(c.typed);
                QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
                QCoreApplication::sendEvent(box->lineEdit(), &out);
            }
            EXPECT_EQ(s(text("zdTimeOutDate")), s(c.shown));
            EXPECT_EQ(s(prompts.messages().join(u'/')), s(c.message));
        }

    // Choosing from the list converts as well, from the issue date picked.
    ctl<QDateEdit>(QStringLiteral("SelDate"))->setDate(QDate(2024, 3, 1));
    const int index = box->findText(QStringLiteral("+90"));
    ASSERT_GE(index, 0);
    box->setCurrentIndex(index);
    emit box->textActivated(box->itemText(index));
    EXPECT_EQ(s(text("zdTimeOutDate")), "贰零贰肆年零伍月零叁拾日");
}

TEST(DraftDueDate, ReadBackForStoring)
{
    struct Case {
        QString box, stored;
        bool error;
    };
    const std::vector<Case> cases = {
        {"贰零贰肆年零柒月壹拾叁日", "2024-07-13 00:00:00", false},
        {"贰零贰肆年壹拾贰月叁拾壹日", "2024-12-31 00:00:00", false},
        {"2024年7月13日", "2024-07-13 00:00:00", false},
        {"", "", false},
        {"贰零贰肆年零贰月叁拾日", "", true},
        {"+180", "", true},
    };
    for (const Case &c : cases) {
        QString error;
        EXPECT_EQ(s(TfmCheckCDHP::dueDateForStore(c.box, &error)), s(c.stored)) << s(c.box);
        EXPECT_EQ(!error.isEmpty(), c.error) << s(c.box);
    }
}

TEST_F(DraftWindow, FilledPrintedSavedReopenedAndCopied)
{
    person(QStringLiteral("出票公司"), QStringLiteral("出票银行"), QStringLiteral("1001"), PersonText::Own,
           QStringLiteral("cpgs"));
    picks.push_back(person(QStringLiteral("收款公司"), QStringLiteral("收款银行"), QStringLiteral("2002"),
                           PersonText::Customer));
    openDraft();
    form->show();

    // The drawer by quick code and Enter; the payee from the address book.
    auto *drawer = ctl<QComboBox>(QStringLiteral("zdOutComp"));
    drawer->setEditText(QStringLiteral("cpgs"));
    QTest::keyClick(drawer->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(s(text("zdOutComp")), "出票公司");
    EXPECT_EQ(s(text("zdOutBank")), "出票银行");
    EXPECT_EQ(s(text("zdOutBankAcct")), "1001");
    emit ctl<BillPickFrame>(QStringLiteral("shpskr"))->clicked();
    EXPECT_EQ(s(text("zdInComp")), "收款公司");
    EXPECT_EQ(s(text("zdInBank")), "收款银行");
    EXPECT_EQ(s(text("zdInBankAcct")), "2002");

    typeInto(QStringLiteral("zdOutBankNO"), QStringLiteral("102581000013"));
    typeInto(QStringLiteral("zdOutBankAddr"), QStringLiteral("O'Neil路1号"));
    typeInto(QStringLiteral("zdCDXYBH"), QStringLiteral("CD-7"));
    typeInto(QStringLiteral("zdPJBH"), QStringLiteral("3130"));
    typeInto(QStringLiteral("zdRemark"), QStringLiteral("货款'; --"));
    enterAmount(QStringLiteral("123456.78"));
    enterDueDate(QStringLiteral("+180"));

    EXPECT_TRUE(form->btPrint1Click());
    const QStringList printed = device.textStrings();
    for (const char *expected : {"出票公司", "出票银行", "1001", "102581000013", "收款公司", "2002", "CD-7",
                                 "￥", "壹拾贰万叁仟肆佰伍拾陆元柒角捌分", "贰零贰肆年零柒月壹拾叁日"})
        EXPECT_TRUE(printed.contains(QString::fromUtf8(expected))) << expected;

    device.clear();
    tick(QStringLiteral("cfgNoPrtOutter"), true);
    EXPECT_TRUE(form->btPrint1Click());
    for (const char *hidden : {"出票公司", "出票银行", "1001", "102581000013"})
        EXPECT_FALSE(device.textStrings().contains(QString::fromUtf8(hidden))) << hidden;
    tick(QStringLiteral("cfgNoPrtOutter"), false);

    click(QStringLiteral("btSaveCheck"));
    EXPECT_EQ(s(prompts.lastMessage()), "新承兑汇票保存成功！ ");
    DbQuery row = rows();
    ASSERT_EQ(row.recordCount(), 1);
    const qint64 id = row.integer("流水号");
    const std::vector<std::pair<const char *, const char *>> stored = {
        {"模板种类", nullptr}, {"票据编号", "3130"}, {"票据状态", "已用"}, {"备注", "货款'; --"},
        {"币种", "人民币"}, {"金额", "123456.78"}, {"出票日期", "2024-01-15 00:00:00"},
        {"收款人全称", "收款公司"}, {"收款人账号", "2002"}, {"收款人开户行", "收款银行"},
        {"出票人全称", "出票公司"}, {"出票人账号", "1001"}, {"付款行名称", "出票银行"},
        {"付款行行号", "102581000013"}, {"付款行地址", "O'Neil路1号"}, {"承兑协议号", "CD-7"},
        {"汇票到期日", "贰零贰肆年零柒月壹拾叁日"}, {"到期日期", "2024-07-13 00:00:00"},
    };
    for (const auto &[column, value] : stored)
        EXPECT_EQ(s(row.text(QString::fromUtf8(column))), value ? value : s(templateName)) << column;
    EXPECT_EQ(s(form->windowTitle()), s(QStringLiteral("承兑汇票(%1)-ID=%2").arg(templateName).arg(id)));

    // Another draft window, holding values of its own, reads the bill back:
    // every stored column replaces what it held.
    openDraft();
    EXPECT_EQ(s(form->windowTitle()), s(QStringLiteral("承兑汇票（%1）-ID=-1").arg(templateName)));
    typeInto(QStringLiteral("zdInBankAcct"), QStringLiteral("leftover"));
    typeInto(QStringLiteral("zdOutBankNO"), QStringLiteral("leftover"));
    db().exec("update DataCDHPTable set 付款行行号='' where 流水号=:id", {{"id", id}});
    form->BrowseOldCheck(QString(), QString::number(id));
    EXPECT_EQ(form->saveState().phase(), BillSaveState::Phase::History);
    EXPECT_EQ(s(form->windowTitle()), s(QStringLiteral("历史票据查看（流水号为：%1)").arg(id)));
    const std::vector<std::pair<const char *, const char *>> shown = {
        {"zdOutComp", "出票公司"}, {"zdOutBankAcct", "1001"}, {"zdOutBank", "出票银行"}, {"zdOutBankNO", ""},
        {"zdOutBankAddr", "O'Neil路1号"}, {"zdInComp", "收款公司"}, {"zdInBankAcct", "2002"},
        {"zdInBank", "收款银行"}, {"zdCDXYBH", "CD-7"}, {"zdPJBH", "3130"}, {"zdRemark", "货款'; --"},
        {"zdJEXX", "123456.78"}, {"zdJEDX", "壹拾贰万叁仟肆佰伍拾陆元柒角捌分"},
        {"zdTimeOutDate", "贰零贰肆年零柒月壹拾叁日"}, {"zdNian", "贰零贰肆"},
    };
    for (const auto &[name, value] : shown)
        EXPECT_EQ(s(text(QString::fromLatin1(name))), value) << name;

    // Copy: a new draft, stored as a second row.
    click(QStringLiteral("btSaveAs"));
    EXPECT_EQ(s(form->windowTitle()), "已复制保存过的单据为一张新单~");
    click(QStringLiteral("btSaveCheck"));
    EXPECT_EQ(s(prompts.lastMessage()), "新承兑汇票保存成功！ ");
    DbQuery both = rows();
    ASSERT_EQ(both.recordCount(), 2);
    EXPECT_EQ(s(both.text(1, "金额")), "123456.78");
    EXPECT_EQ(s(both.text(1, "票据编号")), "");

    // New: payee, amount go; the drawer stays.
    click(QStringLiteral("btNewCheck"));
    EXPECT_EQ(s(form->windowTitle()), "新承兑汇票-ID=-1");
    EXPECT_EQ(s(text("zdInComp")), "");
    EXPECT_EQ(s(text("zdInBankAcct")), "");
    EXPECT_EQ(s(text("zdJEDX")), "");
    EXPECT_EQ(s(text("zdOutComp")), "出票公司");
}

TEST_F(DraftWindow, UnusedRowReopensAsNewAndIsUpdated)
{
    db().exec("insert into DataCDHPTable (票据编号, 票据状态, 金额) values ('P1', '未用', '88')");
    const qint64 pre = db().lastInsertRowId();
    openDraft();
    form->BrowseOldCheck(QString(), QString::number(pre));
    EXPECT_EQ(s(form->windowTitle()), s(QStringLiteral("承兑汇票（流水号为：%1)").arg(pre)));
    EXPECT_EQ(s(text("zdJEDX")), "捌拾捌元整");
    typeInto(QStringLiteral("zdRemark"), QStringLiteral("used now"));
    click(QStringLiteral("btSaveCheck"));
    EXPECT_EQ(s(prompts.lastMessage()), "承兑汇票修改保存成功（要修改成新承兑汇票请先点击【复制】按钮）！ ");
    DbQuery row = rows();
    ASSERT_EQ(row.recordCount(), 1);
    EXPECT_EQ(s(row.text("票据状态")), "已用");
    EXPECT_EQ(s(row.text("金额")), "88.00");
}

TEST_F(DraftWindow, SaveOntoAVoidedRowIsRefused)
{
    openDraft();
    enterAmount(QStringLiteral("10"));
    typeInto(QStringLiteral("zdRemark"), QStringLiteral("first"));
    click(QStringLiteral("btSaveCheck"));
    db().exec("update DataCDHPTable set 票据状态='作废'");
    typeInto(QStringLiteral("zdRemark"), QStringLiteral("changed"));
    click(QStringLiteral("btSaveCheck"));
    EXPECT_EQ(s(prompts.lastMessage()), "承兑汇票已经作废,保存失败！");
    EXPECT_EQ(s(rows().text("备注")), "first");
    EXPECT_FALSE(form->saveState().saved());
}

TEST_F(DraftWindow, DueDateTypedAndSavedAtOnceIsStoredAsADate)
{
    struct Case {
        QString typed, capitals, stored;
    };
    const std::vector<Case> cases = {
        {"+100", "贰零贰肆年零肆月贰拾肆日", "2024-04-24 00:00:00"},
        {"2027.1.5", "贰零贰柒年零壹月零伍日", "2027-01-05 00:00:00"},
        {"2027-01-05", "贰零贰柒年零壹月零伍日", "2027-01-05 00:00:00"},
        {"2027/1/5", "贰零贰柒年零壹月零伍日", "2027-01-05 00:00:00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(s(c.typed));
        db().exec("delete from DataCDHPTable");
        openDraft();
        enterAmount(QStringLiteral("100"));
        // Typed, not confirmed: the save button converts it.
        ctl<QComboBox>(QStringLiteral("zdTimeOutDate"))->setEditText(c.typed);
        click(QStringLiteral("btSaveCheck"));
        DbQuery row = rows();
        ASSERT_EQ(row.recordCount(), 1);
        EXPECT_EQ(s(row.text("汇票到期日")), s(c.capitals));
        EXPECT_EQ(s(row.text("到期日期")), s(c.stored));
        EXPECT_TRUE(form->saveState().saved());
    }
}

TEST_F(DraftWindow, UnreadableDueDateRefusesTheSaveAndThePrint)
{
    const QString refused = QStringLiteral(
        "请输入正确的日期格式(如：2009.12.15 或 2009-12-15 ),若是出票后的多少天，请输入如：+180 .");
    struct Case {
        QString typed, message;
    };
    const std::vector<Case> cases = {
        {"abc", refused},
        {"2027/13/01", refused},
        {"2024-02-30", refused},
        // Written with "年" it is kept as typed, yet cannot be read back.
        {"2024年春", "到期日期保存失败,可能影响到期提醒,“2024年春”不是有效的日期"},
    };
    openDraft();
    enterAmount(QStringLiteral("10"));
    enterDueDate(QStringLiteral("+30"));
    click(QStringLiteral("btSaveCheck"));
    ASSERT_EQ(rows().recordCount(), 1);
    const QString stored = rows().text("汇票到期日");
    typeInto(QStringLiteral("zdRemark"), QStringLiteral("changed"));
    for (const Case &c : cases) {
        SCOPED_TRACE(s(c.typed));
        ctl<QComboBox>(QStringLiteral("zdTimeOutDate"))->setEditText(c.typed);
        prompts.shown.clear();
        click(QStringLiteral("btSaveCheck"));
        EXPECT_EQ(s(prompts.messages().join(u'/')), s(c.message));
        DbQuery row = rows();
        ASSERT_EQ(row.recordCount(), 1);
        EXPECT_EQ(s(row.text("汇票到期日")), s(stored)); // nothing of the refused save is stored
        EXPECT_EQ(s(row.text("到期日期")), "2024-02-14 00:00:00");
        EXPECT_EQ(s(row.text("备注")), "");
        EXPECT_FALSE(form->saveState().saved());
    }
    device.clear();
    ctl<QComboBox>(QStringLiteral("zdTimeOutDate"))->setEditText(QStringLiteral("abc"));
    EXPECT_FALSE(form->btPrint1Click());
    EXPECT_EQ(device.documentsEnded, 0);
}

TEST_F(DraftWindow, StoredAmountsTotalWithValWhateverTheirFormat)
{
    openDraft();
    enterAmount(QStringLiteral("1234.5"));
    click(QStringLiteral("btSaveCheck"));
    // Rows from older versions and imports carry signs and separators.
    db().exec("insert into DataCDHPTable (票据状态, 金额) values ('已用', '￥1,234.50')");
    db().exec("insert into DataCDHPTable (票据状态, 金额) values ('已用', '0.5')");
    DbQuery total = db().query("select sum(val(金额)) from DataCDHPTable");
    EXPECT_DOUBLE_EQ(sqlValueToDouble(total.value(0)), 2469.5);
}

TEST_F(DraftWindow, RememberedOptionsAndHidingBoxes)
{
    openDraft();
    tick(QStringLiteral("cfgJEDXYuan"), true);
    tick(QStringLiteral("cfgDateChinese"), false);
    ctl<QComboBox>(QStringLiteral("cfgMoneyType"))->setCurrentText(QStringLiteral("美元"));
    click(QStringLiteral("btRmember"));
    EXPECT_EQ(s(prompts.lastMessage()), "打印勾选及选项已记住！");

    openDraft();
    EXPECT_TRUE(form->isChecked(QStringLiteral("cfgJEDXYuan")));
    EXPECT_FALSE(form->isChecked(QStringLiteral("cfgDateChinese")));
    EXPECT_EQ(s(form->moneyName()), "美元");
    EXPECT_EQ(s(text("zdNian")), "2024");

    for (const char *name : {"zdOutComp", "zdOutBankNO", "zdOutBankAddr"})
        ASSERT_FALSE(ctl(QString::fromLatin1(name))->isHidden()) << name;
    tick(QStringLiteral("cfgNoPrtOutter"), true);
    for (const char *name : {"zdOutComp", "zdOutBankNO", "zdOutBankAddr"})
        EXPECT_TRUE(ctl(QString::fromLatin1(name))->isHidden()) << name;
    tick(QStringLiteral("cfgNoPrtOutter"), false);
    EXPECT_FALSE(ctl(QStringLiteral("zdOutBankAddr"))->isHidden());
}

TEST_F(DraftWindow, AccountLooksItsBankUp)
{
    person(QStringLiteral("A公司"), QStringLiteral("甲银行"), QStringLiteral("555"), PersonText::Own);
    person(QStringLiteral("B公司"), QStringLiteral("乙银行"), QStringLiteral("555"), PersonText::Own);
    person(QStringLiteral("C公司"), QStringLiteral("丙银行"), QStringLiteral("777"), PersonText::Customer);
    openDraft();
    struct Case {
        const char *account;
        const char *bankBefore, *bankAfter, *message;
    };
    const std::vector<Case> cases = {
        {"777", "x", "丙银行", ""},
        {" 777 ", "x", "丙银行", ""},
        {"999", "x", "", ""},
        {"555", "x", "x", "异常：查询到账号中同一个账号对应两个银行的错误数据,555"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.account);
        typeInto(QStringLiteral("zdInBank"), QString::fromUtf8(c.bankBefore));
        prompts.shown.clear();
        ctl<QComboBox>(QStringLiteral("zdInBankAcct"))->setEditText(QString::fromUtf8(c.account));
        EXPECT_EQ(s(text("zdInBank")), c.bankAfter);
        EXPECT_EQ(s(prompts.messages().join(u'/')), c.message);
    }
}

} // namespace

namespace {

using DraftParties = DraftFixture;

void focusInto(QComboBox *box)
{
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(box->lineEdit(), &in);
}

TEST_F(DraftParties, NoAccountComesFromAPartyNobodyChose)
{
    person(QStringLiteral("乙公司"), QStringLiteral("乙银行"), QStringLiteral("222"), PersonText::Customer);
    person(QStringLiteral("甲公司"), QStringLiteral("甲银行"), QStringLiteral("111"), PersonText::Customer);
    person(QStringLiteral("丙公司"), QStringLiteral("丙银行"), QStringLiteral("333"), PersonText::Customer);
    person(QStringLiteral("本公司"), QStringLiteral("本银行"), QStringLiteral("000"), PersonText::Own);
    openDraft();
    auto *payee = ctl<QComboBox>(QStringLiteral("zdInComp"));
    auto *drawer = ctl<QComboBox>(QStringLiteral("zdOutComp"));
    const QString prompt = payee->currentText();
    ASSERT_FALSE(prompt.isEmpty());

    // Clicking into the prompt and into the empty drawer fills their lists, nothing else.
    focusInto(payee);
    focusInto(drawer);
    EXPECT_EQ(payee->count(), 3);
    EXPECT_EQ(drawer->count(), 1);
    EXPECT_EQ(s(payee->currentText()), s(prompt));
    EXPECT_EQ(s(drawer->currentText()), "");
    for (const char *name : {"zdInBankAcct", "zdInBank", "zdOutBankAcct", "zdOutBank"})
        EXPECT_EQ(s(text(QLatin1String(name))), "") << name;
    enterAmount(QStringLiteral("100"));
    EXPECT_TRUE(form->btPrint1Click());
    for (const char *other : {"000", "111", "222", "333", "本银行", "甲银行", "乙银行", "丙银行"})
        EXPECT_FALSE(device.textStrings().contains(QString::fromUtf8(other))) << other;

    // The list opened and closed with Esc, then a new name typed.
    payee->showPopup();
    QTest::keyClick(payee->view(), Qt::Key_Escape);
    payee->setEditText(QStringLiteral("NewCo"));
    click(QStringLiteral("btSaveCheck"));
    DbQuery row = rows();
    ASSERT_EQ(row.recordCount(), 1);
    EXPECT_EQ(s(row.text("收款人全称")), "NewCo");
    EXPECT_EQ(s(row.text("收款人账号")), "");
    EXPECT_EQ(s(row.text("收款人开户行")), "");
    EXPECT_EQ(s(row.text("出票人账号")), "");

    // A name chosen from the list brings its own account and bank.
    const int index = payee->findText(QStringLiteral("甲公司"));
    ASSERT_GE(index, 0);
    payee->setCurrentIndex(index);
    emit payee->textActivated(payee->itemText(index));
    EXPECT_EQ(s(text("zdInBankAcct")), "111");
    EXPECT_EQ(s(text("zdInBank")), "甲银行");
}

} // namespace
