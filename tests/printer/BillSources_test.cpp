#include "PrinterFixture.h"

#include "printer/BillSources.h"

TEST(BillKinds, FoundByNameOrCode)
{
    EXPECT_EQ(billKindByName("CDHP")->table, "DataCDHPTable");
    EXPECT_EQ(billKindByName("承兑汇票")->typeCode, "cdhp");
    EXPECT_EQ(billKindByName("缴款单")->noTemplateMessage, "请选择缴款单模板的类型!");
    EXPECT_FALSE(billKindByName("DataZPTable"));
}

using StoredBills = PrinterFixture;

TEST_F(StoredBills, AcceptanceDraftRowGivesItemsAmountCellsAndDate)
{
    db().exec("insert into DataCDHPTable (模板种类, 出票人全称, 收款人全称, 承兑协议号, 金额, 币种, 出票日期) "
              "values ('工行', '甲公司', '乙公司', 'XY-7', '1234.50', '人民币', '2026-03-09 00:00:00')");
    const qint64 id = db().lastInsertRowId();
    StoredBillSource bill(db(), *billKindByName("cdhp"), id);
    ASSERT_TRUE(bill.found());
    EXPECT_EQ(bill.templateLastName(), "工行");
    EXPECT_EQ(bill.text("zdOutComp"), "甲公司");
    EXPECT_EQ(bill.text("ZDINCOMP"), "乙公司");
    EXPECT_EQ(bill.text("zdCDXYBH"), "XY-7");
    EXPECT_EQ(bill.text("zdJEXX"), "1234.50");
    EXPECT_EQ(bill.text("zdJEDX"), "壹仟贰佰叁拾肆元伍角整");
    // 1 2 3 4 5 0 from 千 to 分, the sign in 万.
    const QStringList cells{"zdWY", "zdQY", "zdBY", "zdSY", "zdY", "zdJ", "zdF"};
    QStringList shown;
    for (const QString &c : cells)
        shown << bill.text(c);
    EXPECT_EQ(shown, (QStringList{bill.moneyCode(), "1", "2", "3", "4", "5", "0"}));
    EXPECT_FALSE(bill.moneyCode().isEmpty());
    EXPECT_EQ(bill.text("zdNian"), "2026");
    EXPECT_EQ(bill.text("zdYue"), "03");
    // An item the kind does not store is missing, so it prints nothing.
    EXPECT_EQ(bill.findControl("zdZFMM").kind, BillControl::Kind::Missing);

    EXPECT_FALSE(StoredBillSource(db(), *billKindByName("cdhp"), id + 100).found());
}
