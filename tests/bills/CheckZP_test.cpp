/*
 * Drives the cheque window through ChequeFixture as a clerk would: it types amounts, ticks
 * options, picks parties, saves, prints and closes. It then checks the shown texts, the stored
 * DataZPTable rows, the prompts shown and what the recording device received. Each openCheque
 * replaces the previous window, but the database and the remembered options carry over within a
 * test, so later steps see earlier saves. Answers to questions come from the prompter's queues
 * (answers, choices, values), and each queue is filled before the action that asks.
 */
#include "ChequeFixture.h"

#include "templates/ConfigStore.h"
#include "base/IniFile.h"
#include "refdata/DMServices.h"

#include <QAbstractItemView>
#include <QFocusEvent>

namespace {

// Turns a QString into std::string so EXPECT_EQ compares and reports std::string values.
std::string s(const QString &q) { return q.toStdString(); }

// Sends a focus-out event, as tabbing away would; for a combo box the event goes to its line edit
// rather than to the combo itself.
void leave(QWidget *w)
{
    if (auto *c = qobject_cast<QComboBox *>(w))
        w = c->lineEdit();
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w, &out);
}

using ChequeWindow = ChequeFixture;

// Every case commits "8" first, so a refused input has a known prior state to compare against.
// Pasted cases put the whole string into the overlay at once and press Return; typed cases send
// one key per character. Cells hold eleven digits, with the currency sign just left of the highest
// digit: 1234.567 rounds to 1234.57, giving four blanks, ￥, then 1,2,3,4,5,7. For 999999999.99 all
// eleven cells hold digits and no sign fits.
TEST_F(ChequeWindow, TypedAmountShowsOneValueInFiguresCapitalsAndCells)
{
    openCheque();
    struct Case {
        QString input;
        bool pasted;
        QString message; // "" when none
        QString overlay, figures, capitals, cells;
    };
    // Marker meaning "must equal what the field showed before this case".
    const QString keep = QStringLiteral("(keep)");
    const std::vector<Case> cases = {
        {"1234.567", false, "", "1234.57", "￥1,234.57", "壹仟贰佰叁拾肆元伍角柒分", "||||￥|1|2|3|4|5|7"},
        {"０．５", true, "", "0.5", "￥0.50", "伍角整", "||||||||￥|5|0"},
        {"999,999,999.99", true, "", "999999999.99", "￥999,999,999.99", "玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分", "9|9|9|9|9|9|9|9|9|9|9"},
        // Refused amounts leave the bill as it was, the pending text included.
        {"1.2.3", true, AmountText::NotNumber, "8", keep, keep, keep},
        {"1000000000", false, AmountText::OutOfRange, "8", keep, keep, keep},
        {"12a", false, AmountText::KeyRefused, "12", "￥12.00", "壹拾贰元整", "||||||￥|1|2|0|0"},
        {"3５", false, AmountText::KeyRefused, "3", "￥3.00", "叁元整", "|||||||￥|3|0|0"},
        {"", false, "", "", "", "", "||||||||||"},
    };
    for (const Case &c : cases) {
        // Resets to a committed amount of 8 before each case, including after the empty case has
        // cleared everything.
        typeAmount(QStringLiteral("8"));
        // Snapshot of face figures, capitals and the joined cells, used wherever a case expects
        // keep.
        const QString before[] = {text("zdJEXX"), text("zdJEDX"), cells().join(u'|')};
        // Cleared so that only this case's messages are compared.
        prompts.shown.clear();
        if (c.pasted) {
            // Opens the amount overlay by entering the capitals box, as a click would.
            form->zdJEDXEnter(ctl(QStringLiteral("zdJEDX")));
            // The whole string arrives at once, so no per-key refusal applies and the committed
            // text is judged as a whole.
            overlay()->setText(c.input);
            QTest::keyClick(overlay(), Qt::Key_Return);
        } else {
            typeAmount(c.input);
        }
        SCOPED_TRACE(s(c.input));
        // Messages are joined with '/'; an empty expectation means no message was shown.
        EXPECT_EQ(s(prompts.messages().join(u'/')), s(c.message));
        // The overlay closes after Return even when the amount is refused.
        EXPECT_TRUE(overlay()->isHidden());
        if (c.overlay != keep) {
            EXPECT_EQ(s(overlay()->text()), s(c.overlay));
        }
        // Face figures (zdJEXX) and stub figures (cgJEXX) must agree in every case.
        EXPECT_EQ(s(text("zdJEXX")), s(c.figures == keep ? before[0] : c.figures));
        EXPECT_EQ(s(text("cgJEXX")), s(c.figures == keep ? before[0] : c.figures));
        EXPECT_EQ(s(text("zdJEDX")), s(c.capitals == keep ? before[1] : c.capitals));
        EXPECT_EQ(s(cells().join(u'|')), s(c.cells == keep ? before[2] : c.cells));
    }
}

// Changing display options re-renders the amount already committed, without retyping.
TEST_F(ChequeWindow, CurrencyAndAmountOptionsRenderAgain)
{
    openCheque();
    typeAmount(QStringLiteral("20"));
    // This option puts the currency name in front of the capitals: 20 becomes 人民币贰拾元整.
    tick(QStringLiteral("cfgJEDXRMBChecked"), true);
    EXPECT_EQ(s(text("zdJEDX")), "人民币贰拾元整");
    ctl<QComboBox>(QStringLiteral("cfgMoneyType"))->setCurrentText(QStringLiteral("美元"));
    // The expected code comes from the dictionary, so the test follows whatever code the store
    // holds for that name.
    const QString code = services.dict().getMoneyCodeByName(QStringLiteral("美元"));
    ASSERT_FALSE(code.isEmpty());
    EXPECT_EQ(s(form->getMoneyCode()), s(code));
    // With a non-yuan currency, the figures carry that code in front in place of ￥.
    EXPECT_EQ(s(text("zdJEXX")), s(code + QStringLiteral("20.00")));
    EXPECT_EQ(s(text("zdJEDX")), "美元贰拾元整");
    // With both options set, neither the figures nor the cells carry a currency mark: seven blank
    // cells, then 2,0,0,0.
    tick(QStringLiteral("cfgNoPrtSheep"), true);
    tick(QStringLiteral("cfgJEXXWithMoneyCode"), false);
    EXPECT_EQ(s(text("zdJEXX")), "20.00");
    EXPECT_EQ(s(cells().join(u'|')), "|||||||2|0|0|0");
}

TEST_F(ChequeWindow, DateOnTheFaceAndTheStub)
{
    openCheque();
    // The default month is plain digits with a leading zero.
    EXPECT_EQ(s(text("zdYue")), "05"); // capitals not remembered for this template
    tick(QStringLiteral("cfgDateChinese"), true);
    // Chinese date capitals spell each year digit separately and write a two-digit month or day as
    // 零 plus the number: month 5 gives 零伍, day 10 gives 零壹拾.
    EXPECT_EQ(s(text("zdNian")), "贰零贰陆");
    EXPECT_EQ(s(text("zdYue")), "零伍");
    EXPECT_EQ(s(text("zdRi")), "零壹拾");
    // Picking a new date re-renders at once; month ten becomes 零壹拾 on the face, while the stub
    // month stays numeric and zdNianYueRi holds the ISO form.
    ctl<QDateEdit>(QStringLiteral("SelDate"))->setDate(QDate(2026, 10, 1));
    EXPECT_EQ(s(text("zdYue")), "零壹拾");
    EXPECT_EQ(s(text("cgYue")), "10");
    EXPECT_EQ(s(text("zdNianYueRi")), "2026-10-01");
}

TEST_F(ChequeWindow, DrawerAndPayeeFromTheAddressBookAndASaveThatReadsBack)
{
    // Single quotes in the drawer's name and bank check that they are stored and read back
    // unchanged.
    person(QStringLiteral("O'Neil Ltd"), QStringLiteral("Bank of 'Quotes'"), QStringLiteral("6222-01"),
           PersonText::Own);
    // Queued for the person picker, which the payee pick frame consults later; its quick code is
    // lower case.
    picks.push_back(person(QStringLiteral("收款公司"), QStringLiteral("收款行"), QStringLiteral("999"),
                           PersonText::Customer, QStringLiteral("skgs")));
    // One purpose entry in the dictionary, which the purpose box should list first.
    db().exec("insert into DMTable (CheckTypeID, DMName, DMValue) values (0, '用途', '货款')");
    openCheque();

    // A quick code typed into the payee, then Enter.
    auto *payee = ctl<QComboBox>(QStringLiteral("zdInComp"));
    // The quick code is typed in upper case against a stored lower-case code, and Enter must still
    // resolve it to the full name.
    payee->setEditText(QStringLiteral("SKGS"));
    QTest::keyClick(payee->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(s(text("cgInComp")), "收款公司");
    // Cleared again so that the later pick frame fills an empty payee.
    typeInto(QStringLiteral("zdInComp"), QString());

    // Entering the purpose fills its list from the dictionary.
    auto *purpose = ctl<QComboBox>(QStringLiteral("zdYT"));
    // The purpose list is loaded on focus-in, so the event goes to the line edit before the list
    // is checked.
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(purpose->lineEdit(), &in);
    EXPECT_EQ(purpose->findText(QStringLiteral("货款")), 0);

    // Typing an own-company name and leaving the box fills its bank and account from the address
    // book.
    typeInto(QStringLiteral("zdOutComp"), QStringLiteral("O'Neil Ltd"));
    leave(ctl(QStringLiteral("zdOutComp")));
    EXPECT_EQ(s(text("zdOutBank")), "Bank of 'Quotes'");
    EXPECT_EQ(s(text("zdOutBankAcct")), "6222-01");

    // The pick frame asks the picker for the 往来单位 type and fills both face and stub payee from the
    // queued person.
    emit ctl<BillPickFrame>(QStringLiteral("shpskr"))->clicked();
    EXPECT_EQ(s(pickedTypes.join(u',')), "往来单位");
    EXPECT_EQ(s(text("zdInComp")), "收款公司");
    EXPECT_EQ(s(text("cgInComp")), "收款公司");

    // Double and single quotes, a newline, a semicolon and a double dash must all survive the
    // round trip through the row.
    const QString remark = QStringLiteral("He said \"it's\"\nline 2; --\n'x'");
    typeInto(QStringLiteral("zdRemark"), remark);
    // Ticking the second option box stores its caption, 背书, in 其他选项.
    tick(QStringLiteral("DEFCHECK1"), true);
    // Typed but not committed: the save button commits it.
    typeAmount(QStringLiteral("1234.5"), false);

    // The first save inserts a row. The amount is stored as the plain number rather than the
    // formatted figures, and the bill date comes from the fixture's fixed today.
    click(QStringLiteral("btSaveCheck"));
    EXPECT_EQ(s(prompts.lastMessage()), "新支票保存成功！ ");
    DbQuery row = rows();
    ASSERT_EQ(row.recordCount(), 1);
    EXPECT_EQ(s(row.text("出票人全称")), "O'Neil Ltd");
    EXPECT_EQ(s(row.text("付款行名称")), "Bank of 'Quotes'");
    EXPECT_EQ(s(row.text("收款人全称")), "收款公司");
    EXPECT_EQ(s(row.text("金额")), "1234.5");
    EXPECT_EQ(s(row.text("备注")), s(remark));
    EXPECT_EQ(s(row.text("票据状态")), "已用");
    EXPECT_EQ(s(row.text("出票日期")), "2026-05-10 00:00:00");
    EXPECT_EQ(s(row.text("模板种类")), "测试行");
    EXPECT_EQ(s(row.text("其他选项")), "背书");
    EXPECT_EQ(s(row.text("币种")), "人民币");
    const qint64 id = row.integer("流水号");
    // The window adopts the new row's 流水号 as its bill id and shows it in the title.
    EXPECT_EQ(form->saveState().billId(), id);
    EXPECT_EQ(s(form->windowTitle()), s(QStringLiteral("支票(测试行)-ID=%1").arg(id)));

    // Nothing changed since the last save, so no write happens.
    click(QStringLiteral("btSaveCheck"));
    EXPECT_EQ(s(prompts.lastMessage()), "没有改动,无需保存~");

    // A change to an already saved bill updates the same row rather than inserting another.
    typeInto(QStringLiteral("zdZFMM"), QStringLiteral("4321"));
    click(QStringLiteral("btSaveCheck"));
    EXPECT_EQ(s(prompts.lastMessage()), "支票修改保存成功（要修改成新支票请先点击【复制】按钮）！ ");
    EXPECT_EQ(rows().recordCount(), 1);

    // Another window reads the same bill back.
    openCheque();
    // A second window loads the row by template name and id; a used row opens in the History
    // phase.
    form->BrowseOldCheck(QStringLiteral("测试行"), QString::number(id));
    EXPECT_EQ(s(text("zdRemark")), s(remark));
    EXPECT_EQ(s(text("zdOutComp")), "O'Neil Ltd");
    EXPECT_EQ(s(text("zdZFMM")), "4321");
    EXPECT_EQ(s(text("zdJEXX")), "￥1,234.50");
    EXPECT_EQ(s(form->getItemCheckTitle()), "背书");
    EXPECT_EQ(form->saveState().phase(), BillSaveState::Phase::History);
}

TEST_F(ChequeWindow, UsedBillReopensAsHistoryAndIsStoredAsANewRow)
{
    // A used bill written straight into the table, dated before the fixture's today.
    db().exec("insert into DataZPTable (模板种类, 金额, 收款人全称, 出票日期, 票据状态, 币种) "
              "values ('测试行', '88', 'A公司', '2026-04-01 00:00:00', '已用', '人民币')");
    const qint64 old = db().lastInsertRowId();
    openCheque();
    // An empty template name still finds the row by id alone.
    form->BrowseOldCheck(QString(), QString::number(old));
    EXPECT_EQ(form->saveState().phase(), BillSaveState::Phase::History);
    EXPECT_TRUE(s(form->windowTitle()).find("[历史]") != std::string::npos);
    EXPECT_EQ(s(text("zdJEDX")), "捌拾捌元整");
    // The day shows as plain digits because Chinese date capitals are off here.
    EXPECT_EQ(s(text("zdRi")), "01");
    EXPECT_TRUE(ctl(QStringLiteral("btSaveAs"))->isEnabled());

    // A History bill cannot be saved in place.
    click(QStringLiteral("btSaveCheck"));
    EXPECT_EQ(s(prompts.lastMessage()), "历史单据不能保存，请点击[复制]后,再保存为新单据！");

    // Change the amount and close: store it as a new bill dated today.
    typeAmount(QStringLiteral("99"));
    // Three yes answers: save on close, store the history bill as a new one, and move its date to
    // today. The last four messages are these three questions in that order, then the success
    // notice.
    prompts.answers = {true, true, true};
    form->close();
    const QStringList asked = prompts.messages();
    ASSERT_GE(asked.size(), 3);
    EXPECT_EQ(s(asked.at(asked.size() - 4)), "是否保存该支票？");
    EXPECT_EQ(s(asked.at(asked.size() - 3)), "该单据来自历史单据，历史单据不能修改！\r另存为新单据吗？");
    EXPECT_EQ(s(asked.at(asked.size() - 2)), "票据的日期与当前日期不符！\r修正为当前日期吗？(修正后日期：2026-05-10)");
    EXPECT_EQ(s(asked.last()), "新支票保存成功！ ");
    // The history row keeps 88; the new row has 99 and today's date.
    DbQuery all = rows();
    ASSERT_EQ(all.recordCount(), 2);
    EXPECT_EQ(s(all.text(0, "金额")), "88");
    EXPECT_EQ(s(all.text(1, "金额")), "99");
    EXPECT_EQ(s(all.text(1, "出票日期")), "2026-05-10 00:00:00");

    // Copy: the next save inserts.
    openCheque();
    form->BrowseOldCheck(QString(), QString::number(old));
    // Copy turns the loaded history bill into a New one, so the next save inserts a third row.
    click(QStringLiteral("btSaveAs"));
    EXPECT_EQ(form->saveState().phase(), BillSaveState::Phase::New);
    EXPECT_EQ(s(form->titleNote()), "已复制保存过的单据为一张新单");
    click(QStringLiteral("btSaveCheck"));
    EXPECT_EQ(rows().recordCount(), 3);

    // New: payee, amount and remark go, the drawer stays.
    typeInto(QStringLiteral("zdOutComp"), QStringLiteral("我方"));
    click(QStringLiteral("btNewCheck"));
    EXPECT_EQ(form->saveState().phase(), BillSaveState::Phase::New);
    EXPECT_EQ(s(text("zdInComp")), "");
    EXPECT_EQ(s(text("zdJEDX")), "");
    EXPECT_EQ(s(text("zdOutComp")), "我方");
    EXPECT_FALSE(ctl(QStringLiteral("btSaveAs"))->isEnabled());
    prompts.shown.clear();
    // With nothing typed since New, closing asks no question.
    form->close(); // nothing to save: no question
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(ChequeWindow, PreEnteredNumberBecomesUsedAndLeavesTheList)
{
    // One unused and one used pre-entered number; only unused numbers are offered in the list.
    db().exec("insert into DataZPTable (票据编号, 票据状态, 付款行名称, 出票人账号, 模板种类, 自定义3) "
              "values ('A001', '未用', 'PreBank', '123', '备用行', 'kept')");
    const qint64 pre = db().lastInsertRowId();
    db().exec("insert into DataZPTable (票据编号, 票据状态) values ('A002', '已用')");
    openCheque();
    auto *numbers = ctl<QComboBox>(QStringLiteral("zdPJBH"));
    ASSERT_EQ(numbers->count(), 1);
    EXPECT_EQ(s(numbers->itemText(0)), "A001");

    numbers->setCurrentIndex(0);
    // Choosing the number loads that row's bank, account and template, and adopts its id as the
    // bill id.
    form->zdPJBHSelect(QStringLiteral("A001"));
    EXPECT_EQ(s(text("zdOutBank")), "PreBank");
    EXPECT_EQ(s(text("zdOutBankAcct")), "123");
    EXPECT_EQ(s(text("cbFirstTypeName")), "备用行");
    EXPECT_EQ(form->saveState().billId(), pre);

    typeAmount(QStringLiteral("50"));
    // Selecting A001 switched to the spare template, whose layout hides the free fields, so this
    // typed text must not reach 自定义3.
    typeInto(QStringLiteral("zdDef3"), QStringLiteral("hidden by this template"));
    // The save updates the pre-entered row in place and marks it used.
    click(QStringLiteral("btSaveCheck"));
    EXPECT_EQ(s(prompts.lastMessage()), "支票修改保存成功（要修改成新支票请先点击【复制】按钮）！ ");
    DbQuery row = rows(QStringLiteral("票据编号='A001'"));
    ASSERT_EQ(row.recordCount(), 1);
    EXPECT_EQ(row.integer("流水号"), pre);
    EXPECT_EQ(s(row.text("票据状态")), "已用");
    EXPECT_EQ(s(row.text("金额")), "50");
    EXPECT_EQ(s(row.text("自定义3")), "kept");
    // A number that is now used drops out of the list.
    EXPECT_EQ(numbers->findText(QStringLiteral("A001")), -1);

    // Reopening an unused row: a new bill that keeps its row.
    db().exec("insert into DataZPTable (票据编号, 票据状态) values ('A003', '未用')");
    const qint64 unused = db().lastInsertRowId();
    // Opening an unused row gives an Edited bill that will update that row; Copy stays disabled.
    form->BrowseOldCheck(QString(), QString::number(unused));
    EXPECT_EQ(form->saveState().phase(), BillSaveState::Phase::Edited);
    EXPECT_EQ(s(form->titleNote()), "新");
    EXPECT_FALSE(ctl(QStringLiteral("btSaveAs"))->isEnabled());
}

TEST_F(ChequeWindow, SaveOntoAVoidedRowIsRefused)
{
    openCheque();
    typeAmount(QStringLiteral("10"));
    typeInto(QStringLiteral("zdRemark"), QStringLiteral("first"));
    click(QStringLiteral("btSaveCheck"));
    // The row is voided behind the window's back, so the next save must be refused and leave the
    // stored remark as it was.
    db().exec("update DataZPTable set 票据状态='作废'");
    typeInto(QStringLiteral("zdRemark"), QStringLiteral("changed"));
    click(QStringLiteral("btSaveCheck"));
    EXPECT_EQ(s(prompts.lastMessage()), "支票已经作废,保存失败！");
    EXPECT_EQ(s(rows().text("备注")), "first");
    EXPECT_FALSE(form->saveState().saved());
}

TEST_F(ChequeWindow, RememberedOptionsComeBackOnTheNextWindow)
{
    openCheque();
    tick(QStringLiteral("cfgDateChinese"), true);
    tick(QStringLiteral("cfgJEXXWithMoneyCode"), false);
    ctl<QComboBox>(QStringLiteral("cfgMoneyType"))->setCurrentText(QStringLiteral("美元"));
    tick(QStringLiteral("cfgNoPrtDate"), true); // hiding boxes are not remembered
    // Stores the ticked options and the currency for this template.
    click(QStringLiteral("btRmember"));
    EXPECT_EQ(s(prompts.lastMessage()), "打印勾选及选项已记住！");

    openCheque();
    EXPECT_TRUE(form->isChecked(QStringLiteral("cfgDateChinese")));
    EXPECT_FALSE(form->isChecked(QStringLiteral("cfgJEXXWithMoneyCode")));
    EXPECT_FALSE(form->isChecked(QStringLiteral("cfgNoPrtDate")));
    EXPECT_EQ(s(form->moneyName()), "美元");
    // The new window uses the remembered currency: capitals get its name, and figures get no code
    // because cfgJEXXWithMoneyCode was off.
    typeAmount(QStringLiteral("5"));
    EXPECT_EQ(s(text("zdJEXX")), "5.00");
    EXPECT_EQ(s(text("zdJEDX")), "美元伍元整");

    // "1"-only boxes and unless-"0" boxes read other values differently.
    ConfigStore &config = services.config();
    // Stored values are written directly: "yes" for a box that is on only for "1", and empty for a
    // box that is on unless "0". The option file is rebuilt afterwards, and openCheque comes after
    // both.
    config.setCheckConfigByName(MainTemplate, QStringLiteral("cfgDateChinese"), QStringLiteral("yes"));
    config.setCheckConfigByName(MainTemplate, QStringLiteral("cfgJEXXWithMoneyCode"), QString());
    config.buildCheckIniFile(MainTemplate);
    openCheque();
    EXPECT_FALSE(form->isChecked(QStringLiteral("cfgDateChinese")));
    EXPECT_TRUE(form->isChecked(QStringLiteral("cfgJEXXWithMoneyCode")));
}

// What the template look-ups and the option store have to say reaches the
// clerk through the window, and a failed remember is never reported done.
TEST_F(ChequeWindow, CatalogNotesAndRememberFailuresReachTheClerk)
{
    // With no default cheque template, opening the window must say so.
    db().exec("update CKTypeTable set IsDefault=:no where TypeFirstName='支票'",
              {{QStringLiteral("no"), CatalogValue::NotDefault}});
    openCheque();
    EXPECT_TRUE(prompts.messages().contains("没有设定默认的支票,请到【系统管理】-【模板管理】，设定!"))
        << s(prompts.messages().join('|'));

    // Dropping the dictionary table makes remembering fail, so an error is shown and no success
    // notice appears.
    db().exec("drop table DMTable");
    click(QStringLiteral("btRmember"));
    EXPECT_TRUE(prompts.lastMessage().contains("设置模板参数错误:")) << s(prompts.lastMessage());
    EXPECT_FALSE(prompts.messages().contains("打印勾选及选项已记住！"));
}

TEST_F(ChequeWindow, TemplateSwitchReloadsOptionBoxesAndLayouts)
{
    openCheque();
    auto *tabs = ctl<QTabBar>(QStringLiteral("tbcCheckTypeName"));
    QStringList tabTexts;
    for (int i = 0; i < tabs->count(); ++i)
        tabTexts << tabs->tabText(i);
    // One tab per cheque template in ShowOrd order, then the tab that runs the template manager.
    EXPECT_EQ(s(tabTexts.join(u',')), "测试行,备用行,配置常用模板");
    // The default template's comma list 加急,背书 gives two option boxes.
    ASSERT_EQ(form->optionBoxes().size(), 2);
    EXPECT_EQ(s(form->optionBoxes().at(1)->text()), "背书");
    EXPECT_FALSE(ctl(QStringLiteral("DEFCHECK0"))->isHidden());
    EXPECT_FALSE(ctl(QStringLiteral("zdDef1"))->isHidden());
    // On-screen geometry comes straight from the layout's SrcX/SrcY/SrcW/SrcH.
    EXPECT_EQ(ctl(QStringLiteral("zdInComp"))->geometry(), QRect(330, 104, 260, 18));
    EXPECT_EQ(services.currentTemplateId, MainTemplate);

    // Switching tabs switches the window's template and the services' current template together;
    // the spare template hides the free fields.
    form->tbcCheckTypeNameChange(1);
    EXPECT_EQ(form->formTemplateId(), SpareTemplate);
    EXPECT_EQ(services.currentTemplateId, SpareTemplate);
    // The spare template has no box list, yet one box with empty text remains.
    ASSERT_EQ(form->optionBoxes().size(), 1); // an empty list still gives one box
    EXPECT_EQ(s(form->optionBoxes().at(0)->text()), "");
    EXPECT_TRUE(ctl(QStringLiteral("zdDef1"))->isHidden());
    // The unsaved bill shows id -1 in the title.
    EXPECT_EQ(s(form->windowTitle()), "支票(备用行)-ID=-1");

    // The last tab only runs the template manager command and keeps the spare template selected.
    form->tbcCheckTypeNameChange(2);
    EXPECT_EQ(s(commands.join(u',')), "nTempManage");
    EXPECT_EQ(form->formTemplateId(), SpareTemplate);

    form->setItemCheckTitle(QString());
    // Hiding the figures also hides the amount cells, with zdQY checked as a sample; unticking
    // shows them again at their layout place.
    tick(QStringLiteral("cfgNoPrtJEXX"), true);
    EXPECT_TRUE(ctl(QStringLiteral("zdJEXX"))->isHidden());
    EXPECT_TRUE(ctl(QStringLiteral("zdQY"))->isHidden());
    tick(QStringLiteral("cfgNoPrtJEXX"), false);
    EXPECT_FALSE(ctl(QStringLiteral("zdQY"))->isHidden());
    EXPECT_EQ(ctl(QStringLiteral("zdQY"))->geometry(), QRect(670, 132, 16, 22));
}

TEST_F(ChequeWindow, PrintsWhatIsShownFromAWindowThatIsNotOnScreen)
{
    picks.push_back(person(QStringLiteral("收款公司"), QString(), QString(), PersonText::Customer));
    openCheque();
    typeInto(QStringLiteral("zdOutBank"), QStringLiteral("付款银行"));
    // Fills the payee from the queued person.
    form->pickPayee();
    // A pending amount is committed by the print button itself.
    typeAmount(QStringLiteral("1234.5"), false);
    // With this option off, the drawer's bank is left off the printout.
    tick(QStringLiteral("cfgPrintOutBank"), false);
    // Returns true when the document was printed and ended.
    EXPECT_TRUE(form->btPrint1Click());
    QStringList printed = device.textStrings();
    EXPECT_TRUE(printed.contains(QStringLiteral("收款公司")));
    EXPECT_EQ(printed.count(QStringLiteral("￥1,234.50")), 2); // face and stub
    EXPECT_FALSE(printed.contains(QStringLiteral("付款银行")));
    EXPECT_EQ(device.documentsEnded, 1);
    // The print button is enabled again after printing.
    EXPECT_TRUE(ctl(QStringLiteral("btPrint1"))->isEnabled());

    device.clear();
    tick(QStringLiteral("cfgNoPrtJEXX"), true);
    // Hiding the face figures leaves only the stub's, and the ticked option box prints as a check
    // mark.
    tick(QStringLiteral("DEFCHECK0"), true);
    click(QStringLiteral("btPrint1"));
    printed = device.textStrings();
    EXPECT_EQ(printed.count(QStringLiteral("￥1,234.50")), 1); // the stub only
    EXPECT_TRUE(printed.contains(QStringLiteral("√")));

    // The copy count comes from the prompter's value queue: 3 sets three copies, and a non-number
    // is refused with a message.
    prompts.values = {QStringLiteral("3")};
    click(QStringLiteral("btMultiPrintF"));
    EXPECT_EQ(device.lastDocumentCopies, 3);
    prompts.values = {QStringLiteral("x")};
    click(QStringLiteral("btMultiPrintF"));
    EXPECT_EQ(s(prompts.lastMessage()), "输入错误的数字！");
}

TEST_F(ChequeWindow, PrintAndSaveStoresOnlyWhatWasPrinted)
{
    openCheque();
    typeAmount(QStringLiteral("77"));
    typeInto(QStringLiteral("zdPJBH"), QStringLiteral("N1"));

    // With no printer installed, nothing is stored, the button comes back and save messages are on
    // again.
    printers.clear();
    click(QStringLiteral("btPrintAndSave"));
    EXPECT_EQ(s(prompts.lastMessage()), "你需要安装打印机才能打印！");
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_TRUE(ctl(QStringLiteral("btPrintAndSave"))->isEnabled());
    EXPECT_TRUE(form->saveMessages());

    // The printer set-up dialog cancelled: nothing printed, nothing stored.
    printers = {QStringLiteral("Recorder")};
    // The fixture forces the printer set-up dialog and has it cancelled.
    services.popPrinterSetup = true;
    hooks.printerSetup = [] { return PrinterSetupResult::Cancelled; };
    openCheque();
    typeAmount(QStringLiteral("77"));
    typeInto(QStringLiteral("zdPJBH"), QStringLiteral("N1"));
    click(QStringLiteral("btPrintAndSave"));
    EXPECT_EQ(device.documentsEnded, 0);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_TRUE(ctl(QStringLiteral("btPrintAndSave"))->isEnabled());

    // The printer fails as the document ends (a spooler out of room): the
    // clerk is told and the bill is not stored as printed.
    services.popPrinterSetup = false;
    // The recording device fails when the document ends.
    device.failOn = QStringList{QStringLiteral("end")};
    click(QStringLiteral("btPrintAndSave"));
    EXPECT_EQ(s(prompts.lastMessage()), "打印出错，请检查打印机是否可用！");
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_TRUE(ctl(QStringLiteral("btPrintAndSave"))->isEnabled());
    device.failOn.clear();

    prompts.shown.clear();
    // Each press prints and stores without any message. The first row keeps number N1; after
    // storing, the window becomes a New copy with the number cleared and the amount kept, so the
    // second row has an empty number and 77.
    click(QStringLiteral("btPrintAndSave"));
    click(QStringLiteral("btPrintAndSave"));
    EXPECT_TRUE(prompts.shown.isEmpty()); // no save messages in between
    EXPECT_EQ(device.documentsEnded, 2);
    DbQuery all = rows();
    ASSERT_EQ(all.recordCount(), 2);
    EXPECT_EQ(s(all.text(0, "票据编号")), "N1");
    EXPECT_EQ(s(all.text(1, "票据编号")), "");
    EXPECT_EQ(s(all.text(1, "金额")), "77");
    EXPECT_EQ(form->saveState().phase(), BillSaveState::Phase::New);
    EXPECT_EQ(s(form->titleNote()), "已复制保存过的单据为一张新单");
    EXPECT_FALSE(ctl(QStringLiteral("btSaveAs"))->isEnabled());
    EXPECT_TRUE(ctl(QStringLiteral("btPrintAndSave"))->isEnabled());
    EXPECT_TRUE(form->saveMessages());

    // What was printed is stored: closing asks nothing and stores nothing more.
    prompts.shown.clear();
    // Answers are queued, but none should be asked because the printed bill is already stored.
    prompts.answers = {true, true};
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(prompts.shown.isEmpty()) << s(prompts.lastMessage());
    EXPECT_EQ(rows().recordCount(), 2);
}

TEST_F(ChequeWindow, ClosingAsksAboutAnyTypedValueAndCanBeCalledOff)
{
    // Nothing typed: nothing to ask.
    openCheque();
    // A freshly opened window has no unsaved changes, so closing asks nothing.
    EXPECT_FALSE(form->hasUnsavedChanges());
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(prompts.shown.isEmpty());

    // One typed value, no payee and no amount: the bill still counts.
    for (const char *box : {"zdRemark", "zdZFMM", "zdOutBank"}) {
        SCOPED_TRACE(box);
        openCheque();
        typeInto(QString::fromLatin1(box), QStringLiteral("8842"));
        prompts.shown.clear();
        // Cancel on the three-way question keeps the window open and the typed value in place.
        prompts.choices = {PromptChoice::Cancel};
        EXPECT_FALSE(form->close()) << "取消 closes the window";
        ASSERT_EQ(prompts.shown.size(), 1);
        EXPECT_EQ(s(prompts.shown.first().kind), "ask3");
        EXPECT_EQ(s(prompts.shown.first().text), "是否保存该支票？");
        EXPECT_EQ(s(prompts.shown.first().caption), "关闭票据");
        EXPECT_EQ(s(text(QString::fromLatin1(box))), "8842");

        // No closes the window without storing anything.
        prompts.choices = {PromptChoice::No};
        EXPECT_TRUE(form->close());
        EXPECT_TRUE(rows().isEmpty());
    }

    // 是 stores it once; a stored bill reopened and printed again is no change.
    openCheque();
    typeAmount(QStringLiteral("12"));
    // Yes stores the bill once when closing.
    prompts.choices = {PromptChoice::Yes};
    EXPECT_TRUE(form->close());
    ASSERT_EQ(rows().recordCount(), 1);
    openCheque();
    // A stored bill reopened and printed again counts as unchanged, so closing asks nothing and
    // adds no row.
    form->BrowseOldCheck(QString(), rows().text(0, "流水号"));
    click(QStringLiteral("btPrint1"));
    EXPECT_EQ(device.documentsEnded, 1);
    prompts.shown.clear();
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(prompts.shown.isEmpty()) << s(prompts.lastMessage());
    EXPECT_EQ(rows().recordCount(), 1);
}

TEST_F(ChequeWindow, VoidedBillSaysSoAndIsPrintedAgainOnlyWhenMeant)
{
    // A voided bill written straight into the table.
    db().exec("insert into DataZPTable (模板种类, 金额, 收款人全称, 出票日期, 票据状态, 币种) "
              "values ('测试行', '88', 'A公司', '2026-04-01 00:00:00', '作废', '人民币')");
    const qint64 voided = db().lastInsertRowId();
    openCheque();
    form->BrowseOldCheck(QString(), QString::number(voided));
    EXPECT_TRUE(s(form->windowTitle()).find("已作废") != std::string::npos) << s(form->windowTitle());

    // Printing a voided bill asks first: no prints nothing, yes prints one document.
    prompts.answers = {false};
    click(QStringLiteral("btPrint1"));
    EXPECT_EQ(s(prompts.lastMessage()), "该支票已作废，确定还要打印吗？");
    EXPECT_EQ(device.documentsEnded, 0);
    prompts.answers = {true};
    click(QStringLiteral("btPrint1"));
    EXPECT_EQ(device.documentsEnded, 1);

    // A fresh bill is no voided one.
    click(QStringLiteral("btNewCheck"));
    EXPECT_TRUE(s(form->windowTitle()).find("已作废") == std::string::npos);
}

TEST_F(ChequeWindow, ToolbarPlaceAndPositionAreRemembered)
{
    openCheque();
    // Shown so the toolbar and tab panel get real positions to compare.
    form->show();
    auto *upDown = ctl<QToolButton>(QStringLiteral("btUpOrDown"));
    // The button text is expected to go 下, 下, 上 over the first two clicks. After three clicks the
    // toolbar is at the bottom, and that place and the window position are written to the user ini
    // when the window closes.
    EXPECT_EQ(s(upDown->text()), "下");
    EXPECT_FALSE(form->toolbarAtBottom());
    click(QStringLiteral("btUpOrDown"));
    EXPECT_TRUE(form->toolbarAtBottom());
    EXPECT_EQ(s(upDown->text()), "下");
    EXPECT_GT(ctl(QStringLiteral("toolBarCheck"))->y(), ctl(QStringLiteral("panelTab"))->y());
    click(QStringLiteral("btUpOrDown"));
    EXPECT_EQ(s(upDown->text()), "上");
    click(QStringLiteral("btUpOrDown"));
    form->move(40, 30);
    form->close();
    EXPECT_EQ(s(services.config().userIni().readString("FMCHECKZP", "PositionBar")), "bottom");

    // The next window starts with the toolbar at the bottom, the button reading 上, and the saved
    // position.
    openCheque();
    form->show();
    EXPECT_TRUE(form->toolbarAtBottom());
    EXPECT_EQ(s(ctl<QToolButton>(QStringLiteral("btUpOrDown"))->text()), "上");
    EXPECT_EQ(form->pos(), QPoint(40, 30));
}

} // namespace

namespace {

TEST_F(ChequeWindow, NoAccountComesFromAPartyNobodyChose)
{
    // Several customers and an own company exist, so any party chosen without the clerk would show
    // up in the boxes or on print.
    person(QStringLiteral("乙公司"), QStringLiteral("乙银行"), QStringLiteral("222"), PersonText::Customer);
    person(QStringLiteral("甲公司"), QStringLiteral("甲银行"), QStringLiteral("111"), PersonText::Customer);
    person(QStringLiteral("丙公司"), QStringLiteral("丙银行"), QStringLiteral("333"), PersonText::Customer);
    person(QStringLiteral("本公司"), QStringLiteral("本银行"), QStringLiteral("000"), PersonText::Own);
    openCheque();
    auto *payee = ctl<QComboBox>(QStringLiteral("zdInComp"));
    auto *drawer = ctl<QComboBox>(QStringLiteral("zdOutComp"));
    // The payee box starts with non-empty text, which merely entering and leaving it must not
    // replace.
    const QString prompt = payee->currentText();
    ASSERT_FALSE(prompt.isEmpty());
    // Focus moves in and out of both boxes without choosing anything; neither the drawer nor its
    // bank or account may be filled.
    for (QComboBox *box : {payee, drawer}) {
        QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
        QCoreApplication::sendEvent(box->lineEdit(), &in);
        leave(box);
    }
    EXPECT_EQ(s(payee->currentText()), s(prompt));
    EXPECT_EQ(s(drawer->currentText()), "");
    EXPECT_EQ(s(text("zdOutBankAcct")), "");
    EXPECT_EQ(s(text("zdOutBank")), "");

    // Opening the list and escaping chooses nothing.
    payee->showPopup();
    QTest::keyClick(payee->view(), Qt::Key_Escape);
    payee->setEditText(QStringLiteral("NewCo"));
    typeAmount(QStringLiteral("100"));
    EXPECT_TRUE(form->btPrint1Click());
    // None of the stored banks or accounts may appear on the printout.
    for (const char *other : {"000", "111", "222", "333", "本银行", "甲银行", "乙银行", "丙银行"})
        EXPECT_FALSE(device.textStrings().contains(QString::fromUtf8(other))) << other;
    // The stored row keeps only what was typed: payee NewCo and empty drawer fields.
    click(QStringLiteral("btSaveCheck"));
    DbQuery row = rows();
    ASSERT_EQ(row.recordCount(), 1);
    EXPECT_EQ(s(row.text("收款人全称")), "NewCo");
    EXPECT_EQ(s(row.text("出票人全称")), "");
    EXPECT_EQ(s(row.text("出票人账号")), "");
    EXPECT_EQ(s(row.text("付款行名称")), "");
}

} // namespace
