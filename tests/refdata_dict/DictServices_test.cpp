#include "refdata/DMServices.h"

#include "support/TestRunDir.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

class DictDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(run.isValid());
        db.setConnectionString(run.connectionString());
        db.exec("delete from DMTable"); // each test builds the dictionaries it reads
    }
    void addValue(int templateId, const QString &name, const QString &value)
    {
        db.exec("insert into DMTable (CheckTypeID,DMName,DMValue) values (:t,:n,:v)",
                {{"t", templateId}, {"n", name}, {"v", value}});
    }
    int regionRows(const QString &province, const QString &city)
    {
        return int(db.query("select 1 from DMTable2 where 类型='省市' and 一级代码=:p and 二级代码=:c",
                            {{"p", province}, {"c", city}})
                       .recordCount());
    }

    TestRunDir run;
    DbConnection db;
};

// The delivered region codes: every province-level division, spelled the way
// the address parser hands provinces over, each with its cities.
TEST_F(DictDb, DeliveredRegionsHoldAllProvinceLevelDivisions)
{
    const QSet<QString> expected{
        "北京",   "天津",   "河北省", "山西省", "内蒙古", "辽宁省", "吉林省", "黑龙江省", "上海",
        "江苏省", "浙江省", "安徽省", "福建省", "江西省", "山东省", "河南省", "湖北省",   "湖南省",
        "广东省", "广西",   "海南省", "重庆",   "四川省", "贵州省", "云南省", "西藏",     "陕西省",
        "甘肃省", "青海省", "宁夏",   "新疆",   "香港",   "澳门",   "台湾省"};
    DictServices dict(db);
    const QStringList lookUp = dict.loadProvinces();
    EXPECT_EQ(QSet<QString>(lookUp.begin(), lookUp.end()), expected);
    RegionManage regions(db);
    const QStringList windowList = regions.provinces();
    EXPECT_EQ(QSet<QString>(windowList.begin(), windowList.end()), expected);
    EXPECT_EQ(windowList.first(), "北京"); // stored in division-code order

    for (const QString &p : expected)
        EXPECT_FALSE(dict.loadCitysByProvince(p).isEmpty()) << p.toStdString();

    struct Case {
        const char *province;
        const char *city;
    };
    const Case cases[] = {{"浙江省", "杭州市"}, {"上海", "浦东新区"}, {"广西", "桂林市"},
                          {"海南省", "三亚市"}, {"重庆", "城口县"},   {"香港", "油尖旺区"},
                          {"台湾省", "台北市"}, {"新疆", "石河子市"}};
    for (const Case &c : cases)
        EXPECT_TRUE(dict.loadCitysByProvince(QString(" ") + c.province + " ").contains(c.city))
            << c.province << " / " << c.city;
    EXPECT_TRUE(dict.loadCitysByProvince("   ").isEmpty());
}

TEST_F(DictDb, DictionaryListPutsTemplateValuesFirstAndKeepsDuplicates)
{
    addValue(0, "用途", "货款");
    addValue(0, "用途", "工资");
    addValue(12, "用途", "差旅费");
    addValue(12, "用途", "货款");
    addValue(12, "备注", "无关");
    addValue(13, "用途", "别的模板");
    DictServices dict(db);
    EXPECT_EQ(dict.loadDMListByName("用途", "12,0"), QStringList({"差旅费", "货款", "货款", "工资"}));
    EXPECT_EQ(dict.loadDMListByName("用途", "0"), QStringList({"货款", "工资"}));

    // Values and names travel as bound values, never as statement text.
    addValue(0, "O'Brien", "it's");
    EXPECT_EQ(dict.loadDMListByName("O'Brien", "0"), QStringList({"it's"}));
    for (const QString &ids : {QString(), QString("12,"), QString("0) or (1=1"), QString("a")})
        EXPECT_THROW(dict.loadDMListByName("用途", ids), DbError) << ids.toStdString();
}

TEST_F(DictDb, CurrencyLookUpsAndTheirFailures)
{
    DictServices dict(db);
    EXPECT_EQ(dict.getMoneyCodeByName("人民币"), "￥");
    EXPECT_EQ(dict.getMoneyNameByCode("USD"), "美元");
    EXPECT_EQ(dict.getMoneyCodeByName("火星币"), "");
    EXPECT_EQ(dict.getMoneyNameByCode("x'y"), "");
    const QStringList names = dict.loadMoneyTypeList();
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names.first(), "人民币");
    EXPECT_TRUE(names.contains("欧元"));

    // Without the table: the quiet look-ups answer empty, the code look-up reports.
    db.exec("drop table coins");
    EXPECT_EQ(dict.getMoneyCodeByName("人民币"), "");
    EXPECT_TRUE(dict.loadMoneyTypeList().isEmpty());
    EXPECT_THROW(dict.getMoneyNameByCode("￥"), DbError);
}

TEST_F(DictDb, DictionaryNamesHideSettingsAndFallBackToShared)
{
    addValue(0, "用途", "货款");
    addValue(0, "cfgNoPrtDate", "1");
    addValue(7, "CFGDateChinese", "1");
    addValue(8, "备注", "加急");
    DictManage dm(db);
    EXPECT_EQ(dm.loadNames(0), QStringList({"用途"}));
    EXPECT_EQ(dm.loadNames(7), QStringList({"用途"})); // only settings of its own: shared names
    EXPECT_EQ(dm.loadNames(8), QStringList({"备注"}));

    EXPECT_EQ(dm.addName(8, "  "), DictManage::AddNameResult::Empty);
    EXPECT_EQ(dm.addName(8, " 备注 "), DictManage::AddNameResult::Exists);
    EXPECT_EQ(dm.addName(8, " 物品内容 "), DictManage::AddNameResult::Added);
    const QList<DictManage::ValueRow> rows = dm.loadValues("物品内容", 8, false);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().value, "<空>");
    EXPECT_EQ(rows.first().templateId, 8);

    addValue(0, "物品内容", "文件");
    EXPECT_EQ(dm.loadValues("物品内容", 8, true).size(), 2);
    EXPECT_EQ(dm.loadValues("物品内容", 8, false).size(), 1);
}

TEST_F(DictDb, RegionRenameAndDelete)
{
    RegionManage regions(db);
    ASSERT_EQ(regionRows("浙江省", "杭州市"), 1);

    // The window hands the city over as listed, with a leading space.
    EXPECT_TRUE(regions.renameCity("浙江省", " 杭州市", "杭州"));
    EXPECT_EQ(regionRows("浙江省", "杭州市"), 0);
    EXPECT_EQ(regionRows("浙江省", "杭州"), 1);

    // Nothing to rename, even though the new name exists: not a success.
    EXPECT_FALSE(regions.renameCity("浙江省", " 不存在市", "宁波市"));

    EXPECT_TRUE(regions.addPair(" 浙江省", "新城 "));
    EXPECT_TRUE(regions.pairExists("浙江省", "新城"));
    EXPECT_TRUE(regions.deletePair("浙江省", " 新城"));
    EXPECT_FALSE(regions.pairExists("浙江省", "新城"));

    // No city chosen: nothing is deleted, yet the empty city "is gone".
    const int before = int(regions.cities("浙江省").size());
    EXPECT_TRUE(regions.deletePair("浙江省", ""));
    EXPECT_EQ(int(regions.cities("浙江省").size()), before);
}

} // namespace
