#include "PrinterFixture.h"

#include "print/TemplateOffset.h"

TEST(OffsetFields, TextsBecomeNumbersWithinTheirRange)
{
    struct Case {
        QString text;
        int expected;
    };
    const std::vector<Case> cases = {
        {"-160", -160}, {" 25 ", 25}, {"", -3000}, {"abc", -3000}, {"1.5", -3000}, {"5000", 3000}, {"-9999", -3000},
    };
    for (const Case &c : cases)
        EXPECT_EQ(offsetFieldValue(c.text, -3000, 3000), c.expected) << c.text.toStdString();
}

TEST(OffsetFields, CentimetreLabelsUseTheShortestDecimal)
{
    EXPECT_EQ(centimetreLabel(-160), "=1.6厘米");
    EXPECT_EQ(centimetreLabel(-150), "=1.5厘米");
    EXPECT_EQ(centimetreLabel(2300), "=23厘米");
    EXPECT_EQ(centimetreLabel(5), "=0.05厘米");
    EXPECT_EQ(centimetreLabel(0), "=0厘米");
}

TEST(OffsetFields, ArrowsStayWithinTheOffsetRange)
{
    EXPECT_EQ(TemplateOffset::stepped(-160, 10), -150);
    EXPECT_EQ(TemplateOffset::stepped(0, -10), -10);
    EXPECT_EQ(TemplateOffset::stepped(2995, 10), 3000);
    EXPECT_EQ(TemplateOffset::stepped(-2995, -10), -3000);
}

using TemplateOffsetStore = PrinterFixture;

TEST_F(TemplateOffsetStore, ListsEnabledTemplatesByNameAndLoadsOne)
{
    addTemplate(11, "乙行", 5, 6);
    addTemplate(12, "甲行", -160, 0, "停用隐藏");
    addTemplate(13, "丙行", 0, 0, "启用", QVariant(), QVariant());
    TemplateOffset offset(db());

    const QList<OffsetListEntry> list = offset.enabledTemplates();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.at(0).typeName, "支票（丙行）");
    EXPECT_EQ(list.at(1).checkTypeId, 11);

    const auto loaded = offset.loadByTypeName(" 支票（乙行） ");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->checkTypeId, 11);
    EXPECT_EQ(loaded->xMove, "5");
    EXPECT_EQ(loaded->pHeight, "1270");
    EXPECT_FALSE(loaded->landscape);
    // A template without a paper size shows empty fields.
    EXPECT_EQ(offset.loadByTypeName("支票（丙行）")->pWidth, "");
    EXPECT_FALSE(offset.loadByTypeName("支票（没有）"));
}

TEST_F(TemplateOffsetStore, SaveStoresEverythingTogetherWithinTheRanges)
{
    addTemplate(21, "甲行", 0, 0);
    TemplateOffset offset(db());
    OffsetValues v;
    v.xMoveTenthMm = -150;
    v.yMoveTenthMm = 40;
    v.pWidthTenthMm = 2400;
    v.pHeightTenthMm = 3100; // taller than 30 cm: kept, as the designer allows it
    v.tWidthPx = 900;
    v.tHeightPx = 5000;      // beyond the screen range
    v.landscape = true;
    EXPECT_EQ(offset.save(21, v), TemplateOffset::SaveResult::Changed);
    EXPECT_EQ(column(21, "XMove"), "-150");
    EXPECT_EQ(column(21, "YMove"), "40");
    EXPECT_EQ(column(21, "PWidth"), "2400");
    EXPECT_EQ(column(21, "PHeight"), "3100");
    EXPECT_EQ(column(21, "TWidth"), "900");
    EXPECT_EQ(column(21, "THeight"), "900");
    EXPECT_EQ(column(21, "HVPrint"), "1");
    EXPECT_TRUE(offset.loadByTypeName("支票（甲行）")->landscape);

    EXPECT_EQ(offset.save(999, v), TemplateOffset::SaveResult::Unchanged);
}

TEST_F(TemplateOffsetStore, OlderDatabaseWithoutPaperColumnsStillStoresTheOffset)
{
    db().exec("drop table CKTypeTable");
    db().exec("create table CKTypeTable (CheckTypeID INTEGER, TypeName TEXT, XMove INTEGER, YMove INTEGER, "
              "THeight INTEGER, TWidth INTEGER, HVPrint INTEGER, Visiable TEXT)");
    db().exec("insert into CKTypeTable values (31, '支票（旧行）', 0, 0, 420, 780, 0, '启用')");
    TemplateOffset offset(db());

    const auto loaded = offset.loadByTypeName("支票（旧行）");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->pWidth, "2300");
    EXPECT_EQ(loaded->pHeight, "1270");

    OffsetValues v;
    v.xMoveTenthMm = 70;
    EXPECT_EQ(offset.save(31, v), TemplateOffset::SaveResult::Changed);
    EXPECT_EQ(column(31, "XMove"), "70");
}
