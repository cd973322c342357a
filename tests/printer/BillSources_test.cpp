/*
 * Checks the table of bill kinds and the rebuilding of a printable bill from a stored history row.
 * A row loaded through BillStore becomes a bill document whose items, amount cells, capital amount
 * and date parts follow the row, the template and its saved options. A bad amount is reported
 * through the "said" list.
 */
#include "PrinterFixture.h"

#include "kinds/BillKind.h"
#include "bills/BillStore.h"
#include "bills/BillSources.h"
#include "templates/TemplateRepository.h"

// A kind is found by its name or code through billKindByName, and by its history table through
// billKindByTable.
TEST(BillKinds, FoundByNameCodeOrTable)
{
    EXPECT_EQ(billKindByName("CDHP")->historyTable, "DataCDHPTable");
    EXPECT_EQ(billKindByName("承兑汇票")->typeCode, "cdhp");
    EXPECT_EQ(billKindByName("缴款单")->noTemplateMessage, "请选择缴款单模板的类型!");
    // A table name is not a kind name, so billKindByName returns nothing for it.
    EXPECT_FALSE(billKindByName("DataZPTable"));
    // The table lookup ignores case and returns the very chequeKind object.
    EXPECT_EQ(billKindByTable("datazptable"), &chequeKind());
    // Every kind once, each with its own table and code.
    QStringList codes, tables;
    for (const BillKind *k : billKinds()) {
        codes << k->typeCode;
        tables << k->historyTable;
        EXPECT_FALSE(k->newBillCommand.isEmpty()) << qPrintable(k->kindName);
    }
    EXPECT_EQ(codes, (QStringList{"cdhp", "kdd", "zp", "jzd", "dhd", "jkd", "jwh", "def"}));
    // Eight kinds and eight distinct tables, so no two kinds share a table.
    EXPECT_EQ(QSet<QString>(tables.begin(), tables.end()).size(), 8);
}

using StoredBills = PrinterFixture;

// A stored 1234.50 fills the cells from 千 to 分 as 1,2,3,4,5,0, with the money sign in the 万 cell
// just above.
TEST_F(StoredBills, AcceptanceDraftRowGivesItemsAmountCellsAndDate)
{
    addTemplate(905, "工行", 0, 0, QStringLiteral("启用"), 2300, 1270, QStringLiteral("承兑汇票"));
    db().exec("insert into DataCDHPTable (模板种类, 出票人全称, 收款人全称, 承兑协议号, 金额, 币种, 出票日期) "
              "values ('工行', '甲公司', '乙公司', 'XY-7', '1234.50', '人民币', '2026-03-09 00:00:00')");
    const qint64 id = db().lastInsertRowId();
    const auto row = BillStore(db(), acceptanceDraftKind()).load(id);
    ASSERT_TRUE(row);
    QStringList said;
    // said stays empty when the row converts without a complaint.
    const auto bill = storedBillDocument(db(), acceptanceDraftKind(), *row, 905, &said);
    EXPECT_TRUE(said.isEmpty());
    EXPECT_EQ(bill->templateSettings().lastName, "工行");
    EXPECT_EQ(bill->value("zdOutComp"), "甲公司");
    EXPECT_EQ(bill->value("ZDINCOMP"), "乙公司");
    EXPECT_EQ(bill->value("zdCDXYBH"), "XY-7");
    EXPECT_EQ(bill->value("zdJEXX"), "1234.50");
    EXPECT_EQ(bill->value("zdJEDX"), "壹仟贰佰叁拾肆元伍角整");
    // 1 2 3 4 5 0 from 千 to 分, the sign in 万.
    const QStringList cells{"zdWY", "zdQY", "zdBY", "zdSY", "zdY", "zdJ", "zdF"};
    QStringList shown;
    for (const QString &c : cells)
        shown << bill->value(c);
    EXPECT_EQ(shown, (QStringList{bill->moneyCode(), "1", "2", "3", "4", "5", "0"}));
    EXPECT_FALSE(bill->moneyCode().isEmpty());
    // The stored date-time is split into year and two-digit month.
    EXPECT_EQ(bill->value("zdNian"), "2026");
    EXPECT_EQ(bill->value("zdYue"), "03");
    // An item the kind does not store is missing, so it prints nothing.
    EXPECT_EQ(bill->findControl("zdZFMM").kind, BillControl::Kind::Missing);

    // The template's remembered options shape the reprint: capitals in the
    // date and "人民币" before the capital amount.
    TemplateRepository(db()).setConfig(905, "cfgDateChinese", "1");
    TemplateRepository(db()).setConfig(905, "cfgJEDXRMBChecked", "1");
    const auto again = storedBillDocument(db(), acceptanceDraftKind(), *row, 905);
    EXPECT_EQ(again->value("zdNian"), "贰零贰陆");
    EXPECT_EQ(again->value("zdJEDX"), "人民币壹仟贰佰叁拾肆元伍角整");
}

// 20000000000 is above the 1,000,000,000 limit, so the message is added and both amount items stay
// empty.
TEST_F(StoredBills, UnreadableStoredAmountIsReportedAsTheWindowWould)
{
    addTemplate(906, "通用", 0, 0);
    QStringList said;
    const auto doc = storedBillDocument(db(), chequeKind(), BillRow{{"金额", "20000000000"}, {"模板种类", "通用"}}, 906,
                                        &said);
    EXPECT_EQ(said, QStringList{"金额值必须介于0~1,000,000,000之间！"});
    EXPECT_EQ(doc->value("zdJEXX"), "");
    EXPECT_EQ(doc->value("zdJEDX"), "");
}
