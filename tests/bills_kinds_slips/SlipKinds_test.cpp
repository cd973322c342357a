/*
 * Drives each slip window through the fixture and checks what its controls show, store and print,
 * and how it reads the address book. Table-driven tests loop over the kind codes, reopen a fresh
 * window for each case and compare control texts, rows read back from the kind's history table and
 * the strings on the recording device. btSaveCheck saves, and btSaveAs turns the shown bill into a
 * new one before the next save. One test calls SlipRules directly, and the last reloads a stored
 * row through BillStore and storedBillDocument.
 */
#include "SlipFixture.h"

#include "bills/BillSources.h"
#include "base/Functions.h"
#include "kinds/KindRules.h"

#include <QFocusEvent>

namespace {

using SlipWindows = SlipFixture;

TEST_F(SlipWindows, EachKindShowsTheAmountInItsOwnFormats)
{
    // The expected capitals come from getChineseAmount itself, so the cases check where the
    // capitals appear and with what prefix, not how they are spelled.
    const QString cap = getChineseAmount(1234.5);
    // Eleven face cells, right aligned: for 1234.5 the last six hold 1,2,3,4,5,0, both decimals
    // included, ￥ sits just before the first digit and the four cells to its left stay blank.
    const QString faceCells = QStringLiteral("||||￥|1|2|3|4|5|0");
    struct Case {
        const char *code;
        QString figures, stubFigures; // zdJEXX, cgJEXX ("-": the kind has none)
        QString stubCells;            // cgYY .. cgF ("-": none)
        QString extra, extraValue;    // one more control and its text
        QString clearedFigures, clearedStub;
    };
    const QString none = QStringLiteral("-");
    // The figures differ by kind: jzd and jkd add ￥ and separators, dhd keeps plain figures on the
    // face but puts ￥ on its stub, and def stays plain; only jzd clears to 0.00.
    const std::vector<Case> cases = {
        {"jzd", "￥1,234.50", "￥1,234.50", faceCells, "cgJEXX", "￥1,234.50", "0.00", "0.00"},
        {"dhd", "1234.50", "￥1234.50", faceCells, "cgJEXX", "￥1234.50", "", ""},
        {"jkd", "￥1,234.50", none, none, "zdMoney", "人民币", "", none},
        {"def", "1234.50", none, none, "zdDXYY", "零", "", none},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        open(c.code);
        // Unticked first so zdJEDX holds the bare capitals; the prefix is checked after the box is
        // ticked again.
        tick(QStringLiteral("cfgJEDXRMBChecked"), false);
        typeAmount(QStringLiteral("1234.5"));
        EXPECT_EQ(s(text("zdJEXX")), s(c.figures));
        if (c.stubFigures != none) {
            EXPECT_EQ(s(text("cgJEXX")), s(c.stubFigures));
        }
        EXPECT_EQ(s(text("zdJEDX")), s(cap)); // 人民币 only when asked for
        // The face cells are the same for every kind, even though the figures are not.
        EXPECT_EQ(s(cells(amountCellNames()).join(u'|')), s(faceCells));
        if (c.stubCells != none) {
            EXPECT_EQ(s(cells(SlipKindParts::stubCellNames()).join(u'|')), s(c.stubCells));
        }
        EXPECT_EQ(s(text(c.extra)), s(c.extraValue));
        if (QLatin1String(c.code) == QLatin1String("def")) {
            // The custom bill also spells each cell in capitals and pads the left with 零 where the
            // face cells stay blank.
            EXPECT_EQ(s(cells(SlipKindParts::capitalCellNames()).join(u'|')), "零|零|零|零|零|壹|贰|叁|肆|伍|零");
        }

        tick(QStringLiteral("cfgJEDXRMBChecked"), true);
        EXPECT_EQ(s(text("zdJEDX")), s(QStringLiteral("人民币") + cap));
        // With cfgNoPrtSheep ticked, zdWY is empty, so the box is unticked again before the
        // currency check reads zdWY.
        tick(QStringLiteral("cfgNoPrtSheep"), true);
        EXPECT_EQ(s(text("zdWY")), "");
        tick(QStringLiteral("cfgNoPrtSheep"), false);
        // Another currency: its name leads the capitals, its code the figures.
        ctl<QComboBox>(QStringLiteral("cfgMoneyType"))->setCurrentText(QStringLiteral("美元"));
        EXPECT_EQ(s(text("zdJEDX")), s(QStringLiteral("美元") + cap));
        EXPECT_EQ(s(text("zdWY")), "USD");
        // Back to 人民币, so the later checks expect that prefix.
        ctl<QComboBox>(QStringLiteral("cfgMoneyType"))->setCurrentText(QStringLiteral("人民币"));

        // Cleared after an amount was entered.
        typeAmount(QString());
        // Clearing resets every amount control: jzd's figures fall back to 0.00 while the other
        // kinds empty them.
        EXPECT_EQ(s(text("zdJEXX")), s(c.clearedFigures));
        if (c.clearedStub != none) {
            EXPECT_EQ(s(text("cgJEXX")), s(c.clearedStub));
        }
        EXPECT_EQ(s(text("zdJEDX")), "");
        EXPECT_EQ(s(cells(amountCellNames()).join(QString())), "");
        if (c.stubCells != none) {
            EXPECT_EQ(s(cells(SlipKindParts::stubCellNames()).join(QString())), "");
        }
        if (QLatin1String(c.code) == QLatin1String("def")) {
            EXPECT_EQ(s(cells(SlipKindParts::capitalCellNames()).join(QString())), "");
        }

        // A refused key is dropped without a message.
        prompts.shown.clear();
        // Only messages raised by this entry count: the a is refused and the rest is kept, so the
        // amount becomes 12, prefixed because the box is still ticked.
        typeAmount(QStringLiteral("1a2"));
        EXPECT_TRUE(prompts.shown.isEmpty());
        EXPECT_EQ(s(text("zdJEDX")), s(QStringLiteral("人民币") + getChineseAmount(12)));
    }
}

TEST_F(SlipWindows, DateOnTheFaceAndItsStubForms)
{
    struct Case {
        const char *code;
        bool capitals, shortYear;
        QString year, stubYear, stubMonth, stubFull; // "-": the kind has no such stub
    };
    const QString none = QStringLiteral("-");
    // Capitals win over the short year: jzd with both boxes ticked shows the four-digit year in
    // capitals. dhd's stub year stays four digits in figures, and its cgNianYueRi carries the full
    // date whatever the face shows.
    const std::vector<Case> cases = {
        {"jzd", false, true, "26", "26", "05", none},
        {"jzd", true, true, "贰零贰陆", "贰零贰陆", "零伍", none},
        {"dhd", true, false, "贰零贰陆", "2026", "05", "2026年05月10日"},
        {"dhd", false, true, "26", "2026", "05", "2026年05月10日"},
        {"jkd", false, true, "26", none, none, none},
        {"def", false, true, "26", none, none, none},
    };
    for (const Case &c : cases) {
        // The trace names the options, because a kind appears more than once.
        SCOPED_TRACE(std::string(c.code) + (c.capitals ? " capitals" : "") + (c.shortYear ? " short" : ""));
        open(c.code);
        // Each case opens a fresh window, so tick() starts from the form's opening state.
        tick(QStringLiteral("cfgMiniYear"), c.shortYear);
        tick(QStringLiteral("cfgDateChinese"), c.capitals);
        EXPECT_EQ(s(text("zdNian")), s(c.year));
        if (c.stubYear != none) {
            EXPECT_EQ(s(text("cgNian")), s(c.stubYear));
            EXPECT_EQ(s(text("cgYue")), s(c.stubMonth));
        }
        if (c.stubFull != none) {
            EXPECT_EQ(s(text("cgNianYueRi")), s(c.stubFull));
        }
    }

    // The deposit slip's stub follows what the clerk writes on the face.
    open("jzd");
    // Set through typeInto, the way a clerk's typing reaches the window, not through
    // setControlText.
    typeInto(QStringLiteral("zdRi"), QStringLiteral("壹拾"));
    EXPECT_EQ(s(text("cgRi")), "壹拾");
}

// Every stored column of every kind goes into its row and comes back into
// the window over a different bill.
TEST_F(SlipWindows, SaveWritesEveryColumnAndReopeningRestoresThem)
{
    struct Case {
        const char *code;
        QString storedAmount, savedNew, savedAgain;
    };
    // jzd and jkd store the amount with the currency code and separators, while dhd and def store
    // plain figures; each kind has its own first-save and modify messages.
    const std::vector<Case> cases = {
        {"jzd", "USD1,234.50", "新进账单保存成功！ ", "进账单修改保存成功（要修改成新进账单请先点击【复制】按钮）！ "},
        {"dhd", "1234.50", "新电汇单保存成功！ ", "电汇单修改保存成功（要修改成新电汇单请先点击【复制】按钮）！ "},
        // The cash slip's texts end without a space.
        {"jkd", "USD1,234.50", "新缴款单保存成功!", "缴款单修改保存成功（要修改成新缴款单请先点击【复制】按钮）！"},
        {"def", "1234.50", "新定制单保存成功！ ", "定制单修改保存成功（要修改成新定制单请先点击【复制】按钮）！ "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        const BillKind &kind = slipKind(c.code).kind();
        open(c.code);
        // Read before anything is filled; it must come back in 模板种类, and it is used again to
        // reopen the stored bill.
        const QString templateName = text(QStringLiteral("cbFirstTypeName"));
        // Writes the tag plus the column name into each Text or Payee column, so every stored
        // value shows which column it came from; the 甲' tag carries a single quote that must
        // survive storage.
        auto fillAll = [&](const QString &tag, const QString &money, const QString &amount, const QDate &date) {
            for (const BillColumn &col : kind.columns)
                if (col.transform == ColumnTransform::Text || col.transform == ColumnTransform::Payee)
                    form->setControlText(col.control, tag + col.column);
            ctl<QComboBox>(QStringLiteral("cfgMoneyType"))->setCurrentText(money);
            typeAmount(amount);
            ctl<QDateEdit>(QStringLiteral("SelDate"))->setDate(date);
        };
        fillAll(QStringLiteral("甲'"), QStringLiteral("美元"), QStringLiteral("1234.5"), QDate(2026, 4, 3));
        click(QStringLiteral("btSaveCheck"));
        EXPECT_EQ(s(prompts.lastMessage()), s(c.savedNew));

        // Only one row exists, so the unfiltered query reads the bill just saved.
        DbQuery row = db().query(QStringLiteral("select * from ") + kind.historyTable);
        ASSERT_EQ(row.recordCount(), 1);
        // The row's 流水号 reopens it later and appears in the window title.
        const qint64 id = row.integer("流水号");
        for (const BillColumn &col : kind.columns)
            if (col.transform == ColumnTransform::Text || col.transform == ColumnTransform::Payee) {
                // A column marked onlyWhenVisible is stored empty when its control is hidden;
                // every other Text or Payee column keeps its value.
                const bool shown = !form->control(col.control)->isHidden();
                EXPECT_EQ(s(row.text(col.column)), shown || !col.onlyWhenVisible ? s(QStringLiteral("甲'") + col.column) : "")
                    << s(col.column);
            }
        EXPECT_EQ(s(row.text("金额")), s(c.storedAmount));
        EXPECT_EQ(s(row.text("币种")), "美元");
        // The date edit's day is stored with a midnight time part.
        EXPECT_EQ(s(row.text("出票日期")), "2026-04-03 00:00:00");
        EXPECT_EQ(s(row.text("模板种类")), s(templateName));
        if (kind.writesStatus) {
            EXPECT_EQ(s(row.text("票据状态")), "已用");
        }

        // With no status column, a second save modifies the same row and shows savedAgain; the
        // remark is then set back to its tag and saved, so the row matches the first fill.
        if (!kind.writesStatus) {
            form->setControlText(QStringLiteral("zdRemark"), QStringLiteral("改"));
            click(QStringLiteral("btSaveCheck"));
            EXPECT_EQ(s(prompts.lastMessage()), s(c.savedAgain));
            form->setControlText(QStringLiteral("zdRemark"), QStringLiteral("甲'备注"));
            click(QStringLiteral("btSaveCheck"));
        }

        // Another bill in the window, then the stored one over it.
        click(QStringLiteral("btNewCheck"));
        // The new bill gets other values in every column, currency, amount and date, so reopening
        // has to overwrite each one.
        fillAll(QStringLiteral("乙"), QStringLiteral("人民币"), QStringLiteral("7"), QDate(2026, 1, 2));
        // Loads the stored row by template name and 流水号 over the unsaved bill.
        form->BrowseOldCheck(templateName, QString::number(id));
        for (const BillColumn &col : kind.columns)
            if (col.transform == ColumnTransform::Text || col.transform == ColumnTransform::Payee) {
                // The expected text comes from the row itself, so hidden onlyWhenVisible columns
                // expect empty.
                const QString stored = db().query(QStringLiteral("select * from ") + kind.historyTable).text(col.column);
                EXPECT_EQ(s(text(col.control)), s(stored)) << s(col.column);
            }
        EXPECT_EQ(s(text("zdJEXX")), s(c.storedAmount));
        EXPECT_EQ(s(text("cfgMoneyType")), "美元");
        EXPECT_EQ(ctl<QDateEdit>(QStringLiteral("SelDate"))->date(), QDate(2026, 4, 3));
        // A kind without titleWord uses the history title with the template name and id; the other
        // kinds append the id to titleWord.
        if (kind.titleWord.isEmpty())
            EXPECT_EQ(s(form->windowTitle()), s(QStringLiteral("电汇单(%1)-ID=%2[历史]").arg(templateName).arg(id)));
        else
            EXPECT_EQ(s(form->windowTitle()), s(kind.titleWord + QStringLiteral("（流水号为：%1)").arg(id)));

        // Copy: a new bill with the same values, stored as a second row.
        if (!kind.writesStatus) { // reopened as an unsaved bill: stored again first
            click(QStringLiteral("btSaveCheck"));
            EXPECT_EQ(s(prompts.lastMessage()), s(c.savedAgain));
        }
        // btSaveAs makes the shown bill a new one, so the next save adds a second row and shows
        // the first-save message.
        click(QStringLiteral("btSaveAs"));
        if (!kind.titleWord.isEmpty()) {
            EXPECT_EQ(s(form->windowTitle()), "已复制保存过的单据为一张新单~");
        }
        click(QStringLiteral("btSaveCheck"));
        EXPECT_EQ(s(prompts.lastMessage()), s(c.savedNew));
        EXPECT_EQ(db().query(QStringLiteral("select 金额 from ") + kind.historyTable).recordCount(), 2);
    }
}

TEST_F(SlipWindows, StoredFiguresWithSignAndSeparatorsStillTotal)
{
    open("jzd");
    // btSaveAs after each save makes the next save insert a new row instead of modifying the last
    // one.
    for (const char *amount : {"1234.5", "10", "1000000"}) {
        typeAmount(QString::fromLatin1(amount));
        click(QStringLiteral("btSaveCheck"));
        click(QStringLiteral("btSaveAs"));
    }
    DbQuery stored = db().query("select 金额 from DataJZDTable order by 流水号");
    ASSERT_EQ(stored.recordCount(), 3);
    // Third row, first column: one million is stored with ￥ and separators.
    EXPECT_EQ(s(stored.text(2, 0)), "￥1,000,000.00");
    // Even so, sum(val(金额)) must add the figures: 1234.5 + 10 + 1000000 = 1001244.5.
    DbQuery total = db().query("select sum(val(金额)) from DataJZDTable");
    EXPECT_DOUBLE_EQ(total.value(0).toDouble(), 1001244.5);
}

TEST_F(SlipWindows, PrintPutsEachKindsFormsOnPaper)
{
    struct Case {
        const char *code;
        QStringList printed;
    };
    // The strings each kind must draw for 1234.5: jzd its formatted figures and capitals, dhd
    // plain and ￥ figures plus its full date, jkd the currency name, and def single capital cells.
    const std::vector<Case> cases = {
        {"jzd", {"￥1,234.50", "壹仟贰佰叁拾肆元伍角"}},
        {"dhd", {"1234.50", "￥1234.50", "2026年05月10日"}},
        {"jkd", {"￥1,234.50", "人民币"}},
        {"def", {"1234.50", "肆", "伍"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        // Every item of the kind on paper (the delivered forms leave some off).
        db().exec("update ckControl set NeedShow=1, NeedPrint=1 where CheckTypeID in "
                  "(select CheckTypeID from CKTypeTable where TypeFirstName=:k)",
                  {{"k", slipKind(c.code).kind().kindName}});
        // Opened after the update, so the new flags are in place when the window opens.
        open(c.code);
        tick(QStringLiteral("cfgJEDXRMBChecked"), false);
        // A plain payee name whose presence shows the face was printed.
        form->setControlText(QStringLiteral("zdInComp"), QStringLiteral("收款公司"));
        typeAmount(QStringLiteral("1234.5"));
        // The baseline is read after clear, so the check asks for exactly one more finished
        // document, whatever clear does to the count.
        device.clear();
        const int ended = device.documentsEnded;
        EXPECT_TRUE(form->btPrint1Click());
        const QStringList texts = device.textStrings();
        // Each wanted text passes if it was printed as a whole string or appears inside the
        // '|'-joined texts.
        for (const QString &want : c.printed)
            EXPECT_TRUE(texts.contains(want) || texts.join(u'|').contains(want)) << s(want) << " in " << s(texts.join(u'|'));
        EXPECT_TRUE(texts.contains(QStringLiteral("收款公司")));
        EXPECT_EQ(device.documentsEnded, ended + 1);
    }
}

TEST_F(SlipWindows, WireTransferNumbersEnteredInAdvance)
{
    // Two pre-entered numbers, one 未用 and one 作废, each with drawer details and a remark but no
    // amount.
    for (const char *row : {"'A001', '未用'", "'A002', '作废'"})
        db().exec(QStringLiteral("insert into DataDHDTable (票据编号, 票据状态, 出票人全称, 出票人开户行, 出票人账号, 备注) "
                                 "values (%1, '预录公司', '预录银行', '6222', '原备注')")
                      .arg(QString::fromUtf8(row)));
    open("dhd");
    auto *numbers = ctl<QComboBox>(QStringLiteral("zdPJBH"));
    // Only the unused number is offered, at index 0; the voided one is left out.
    ASSERT_EQ(numbers->findText(QStringLiteral("A001")), 0);
    EXPECT_EQ(numbers->findText(QStringLiteral("A002")), -1);

    numbers->setCurrentText(QStringLiteral("A001"));
    // The selection handler is called directly after the text is set; it fills the drawer fields
    // from the pre-entered row.
    form->zdPJBHSelect(QStringLiteral("A001"));
    EXPECT_EQ(s(text("zdOutComp")), "预录公司");
    EXPECT_EQ(s(text("zdOutBank")), "预录银行");
    EXPECT_EQ(s(text("cgOutBankAcct")), "6222");
    typeAmount(QStringLiteral("50"));
    click(QStringLiteral("btSaveCheck"));
    // Saving over a pre-entered number modifies that row, marks it 已用 and drops it from the list,
    // so a fresh window offers no numbers.
    EXPECT_EQ(s(prompts.lastMessage()), "电汇单修改保存成功（要修改成新电汇单请先点击【复制】按钮）！ ");
    EXPECT_EQ(s(db().query("select 票据状态 from DataDHDTable where 票据编号='A001'").text(0)), "已用");
    EXPECT_EQ(numbers->findText(QStringLiteral("A001")), -1);
    open("dhd");
    EXPECT_EQ(ctl<QComboBox>(QStringLiteral("zdPJBH"))->count(), 0);

    // A voided row is left alone.
    ctl<QComboBox>(QStringLiteral("zdPJBH"))->setCurrentText(QStringLiteral("A002"));
    // The voided number is typed in, since the list never offered it.
    form->zdPJBHSelect(QStringLiteral("A002"));
    typeAmount(QStringLiteral("60"));
    click(QStringLiteral("btSaveCheck"));
    // The save is refused, and the row keeps its status, its empty amount and its original remark.
    EXPECT_EQ(s(prompts.lastMessage()), "电汇单已经作废,保存失败！");
    DbQuery voided = db().query("select 票据状态, 金额, 备注 from DataDHDTable where 票据编号='A002'");
    EXPECT_EQ(s(voided.text(0)), "作废");
    EXPECT_EQ(s(voided.text(1)), "");
    EXPECT_EQ(s(voided.text(2)), "原备注");
}

TEST_F(SlipWindows, NamesAndAccountsFromTheAddressBook)
{
    // One own company and three customers, two of whom share account 2002 at different banks.
    person(QStringLiteral("出票公司"), QStringLiteral("出票银行"), QStringLiteral("1001"), PersonText::Own);
    person(QStringLiteral("甲公司"), QStringLiteral("甲银行"), QStringLiteral("2002"), PersonText::Customer);
    person(QStringLiteral("乙公司"), QStringLiteral("乙银行"), QStringLiteral("2002"), PersonText::Customer);
    person(QStringLiteral("丙公司"), QStringLiteral("丙银行"), QStringLiteral("3003"), PersonText::Customer);
    open("jzd");

    // The trailing space is ignored: the drawer's bank and account fill in, on the face and on the
    // stub.
    typeInto(QStringLiteral("zdOutComp"), QStringLiteral("出票公司 "));
    EXPECT_EQ(s(text("zdOutBank")), "出票银行");
    EXPECT_EQ(s(text("zdOutBankAcct")), "1001");
    EXPECT_EQ(s(text("cgOutBankAcct")), "1001");
    EXPECT_EQ(s(text("cgOutComp")), s(text("zdOutComp")));

    form->setControlText(QStringLiteral("zdInBank"), QStringLiteral("手写银行"));
    // An account held at two banks brings a message and leaves the hand-written bank in place; the
    // account itself is shown trimmed.
    typeInto(QStringLiteral("zdInBankAcct"), QStringLiteral(" 2002"));
    EXPECT_EQ(s(prompts.lastMessage()), "异常：查询到账号中同一个账号对应两个银行的错误数据,2002");
    EXPECT_EQ(s(text("zdInBank")), "手写银行");
    EXPECT_EQ(s(text("zdInBankAcct")), "2002");
    typeInto(QStringLiteral("zdInBankAcct"), QStringLiteral("3003"));
    EXPECT_EQ(s(text("zdInBank")), "丙银行");
    EXPECT_EQ(s(text("cgInBank")), "丙银行");
    // An unknown account clears the bank.
    typeInto(QStringLiteral("zdInBankAcct"), QStringLiteral("9999"));
    EXPECT_EQ(s(text("zdInBank")), "");

    // Picked from the address book: name, bank and account.
    picked = std::make_unique<TPerson>();
    picked->fullName = QStringLiteral("丙公司");
    picked->bank = QStringLiteral("丙银行");
    picked->account = QStringLiteral("3003");
    // pickPayee takes the person returned by the pickPerson hook, here a copy of picked.
    form->pickPayee();
    EXPECT_EQ(s(text("cgInComp")), "丙公司");
    EXPECT_EQ(s(text("zdInBankAcct")), "3003");

    // "交换收款单位和出票单位".
    click(QStringLiteral("cfgChangeInOuter"));
    // The swap moves payee and drawer between the two sides, stub fields included.
    EXPECT_EQ(s(text("zdOutComp")), "丙公司");
    EXPECT_EQ(s(text("zdOutBank")), "丙银行");
    EXPECT_EQ(s(text("zdInComp")), "出票公司");
    EXPECT_EQ(s(text("zdInBankAcct")), "1001");
    EXPECT_EQ(s(text("cgInBankAcct")), "1001");

    // "存收款人" hands the payee's bank and account along, trimmed.
    form->setControlText(QStringLiteral("zdInBank"), QStringLiteral(" 新银行 "));
    // The offered person carries the swapped payee's name, the trimmed bank and the account, with
    // 往来单位 as its type.
    click(QStringLiteral("btSaveSKRen"));
    ASSERT_TRUE(offered);
    EXPECT_EQ(s(offered->fullName), "出票公司");
    EXPECT_EQ(s(offered->bank), "新银行");
    EXPECT_EQ(s(offered->account), "1001");
    EXPECT_EQ(s(offered->companyType), "往来单位");
}

// The wire transfer prints "省" and "市/县" after its place boxes: the lists
// and a payee from the address book give the names without those words.
TEST(SlipRules, PlaceNamesAsTheFormTakesThem)
{
    // Province names lose 省, 市, 特别行政区 or an autonomous-region suffix with its qualifier, so
    // 广西壮族自治区 becomes 广西; short names pass through, and surrounding spaces are trimmed.
    const struct {
        const char *full, *province;
    } provinces[] = {{"广东省", "广东"},         {"广西壮族自治区", "广西"}, {"内蒙古自治区", "内蒙古"},
                     {"新疆维吾尔自治区", "新疆"}, {"北京市", "北京"},       {"香港特别行政区", "香港"},
                     {"广东", "广东"},           {" 浙江省 ", "浙江"}};
    for (const auto &p : provinces)
        EXPECT_EQ(s(SlipRules::provinceOnForm(QString::fromUtf8(p.full))), p.province) << p.full;
    // Only a trailing 市 is removed, and not from 沙市; prefecture names and 地区 names are kept whole.
    const struct {
        const char *full, *city;
    } cities[] = {{"深圳市", "深圳"}, {"沙市", "沙市"}, {"阿坝藏族羌族自治州", "阿坝藏族羌族自治州"}, {"大兴安岭地区", "大兴安岭地区"}};
    for (const auto &c : cities)
        EXPECT_EQ(s(SlipRules::cityOnForm(QString::fromUtf8(c.full))), c.city) << c.full;
}

TEST_F(SlipWindows, WireTransferPlacesComeFromTheAddressBookAndTheListWithoutTheFormsWords)
{
    open("dhd");
    picked = std::make_unique<TPerson>();
    picked->fullName = QStringLiteral("丁公司");
    picked->province = QStringLiteral("广东省");
    picked->city = QStringLiteral("深圳市");
    // The picked payee's full province and city names arrive in their short forms.
    form->pickPayee();
    EXPECT_EQ(s(text("zdInProv")), "广东");
    EXPECT_EQ(s(text("zdInCity")), "深圳");

    auto *province = ctl<QComboBox>(QStringLiteral("zdOutProv"));
    // A focus-in on the combo's line edit fills its list: more than twenty provinces, none ending
    // in 省.
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(province->lineEdit(), &in);
    ASSERT_GT(province->count(), 20);
    for (int i = 0; i < province->count(); ++i)
        EXPECT_FALSE(province->itemText(i).endsWith(u'省')) << s(province->itemText(i));
    // The city list follows the short name too.
    form->setControlText(QStringLiteral("zdOutProv"), QStringLiteral("广东"));
    auto *city = ctl<QComboBox>(QStringLiteral("zdOutCity"));
    QCoreApplication::sendEvent(city->lineEdit(), &in);
    EXPECT_GE(city->findText(QStringLiteral("深圳")), 0);
}

// Choosing the drawer from its list brings the drawer's account and bank;
// merely opening the list brings nobody's.
TEST_F(SlipWindows, DrawerChosenFromTheListFillsItsAccountAndBank)
{
    person(QStringLiteral("甲出票"), QStringLiteral("甲银行"), QStringLiteral("111"), PersonText::Own);
    person(QStringLiteral("乙出票"), QStringLiteral("乙银行"), QStringLiteral("222"), PersonText::Own);
    for (const char *code : {"dhd", "def", "jzd"}) { // the cash slip has no drawer
        SCOPED_TRACE(code);
        open(code);
        auto *drawer = ctl<QComboBox>(QStringLiteral("zdOutComp"));
        // Emptied first, so any account or bank that appears must come from the list choice.
        form->setControlText(QStringLiteral("zdOutComp"), QString());
        form->setControlText(QStringLiteral("zdOutBankAcct"), QString());
        form->setControlText(QStringLiteral("zdOutBank"), QString());
        QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
        QCoreApplication::sendEvent(drawer->lineEdit(), &in);
        // Opening the list loads both own companies but fills nothing.
        ASSERT_EQ(drawer->count(), 2);
        EXPECT_EQ(s(text("zdOutBankAcct")), "");

        const int index = drawer->findText(QStringLiteral("乙出票"));
        ASSERT_GE(index, 0);
        drawer->setCurrentIndex(index);
        // setCurrentIndex does not emit textActivated, which Qt sends only on a user's activation,
        // so the signal is emitted by hand, as a clerk's choice would emit it.
        emit drawer->textActivated(drawer->itemText(index));
        EXPECT_EQ(s(text("zdOutBankAcct")), "222");
        EXPECT_EQ(s(text("zdOutBank")), "乙银行");
        // Only kinds with a cgOutComp control copy the drawer to a stub.
        if (form->control(QStringLiteral("cgOutComp"))) {
            EXPECT_EQ(s(text("cgOutComp")), "乙出票");
        }
    }
}

} // namespace

namespace {

// The command-line reprint reads a stored bill with the kind's own columns.
TEST_F(SlipWindows, StoredBillReprintsWithTheKindsColumns)
{
    open("dhd");
    form->setControlText(QStringLiteral("zdInProv"), QStringLiteral("广东"));
    form->setControlText(QStringLiteral("zdOutBank"), QStringLiteral("汇出行"));
    typeAmount(QStringLiteral("1234.5"));
    click(QStringLiteral("btSaveCheck"));
    // The id comes from the form's save state, not from a query.
    const qint64 id = form->saveState().billId();
    // The kind is found by its code and the row is loaded through BillStore, apart from the open
    // window.
    const BillKind *kind = billKindByName(QStringLiteral("dhd"));
    ASSERT_TRUE(kind);
    const auto row = BillStore(db(), *kind).load(id);
    ASSERT_TRUE(row);
    // storedBillDocument rebuilds the control values from the row and the form's template, so
    // texts typed in the window come back by control name.
    const auto stored = storedBillDocument(db(), *kind, *row, form->formTemplateId());
    EXPECT_EQ(s(stored->value(QStringLiteral("zdInProv"))), "广东");
    EXPECT_EQ(s(stored->value(QStringLiteral("zdOutBank"))), "汇出行");
    EXPECT_EQ(s(stored->value(QStringLiteral("zdJEXX"))), "1234.50");
    EXPECT_EQ(s(stored->value(QStringLiteral("zdY"))), "4");
}

} // namespace
