#include "templates/CheckTypeCatalog.h"

#include "db/Database.h"
#include "support/TestRunDir.h"
#include "base/Prompt.h"

#include <gtest/gtest.h>

namespace {

const QString NoDefaultMessage = QStringLiteral("没有设定默认的支票,请到【系统管理】-【模板管理】，设定!");
const QString NoEnabledMessage = QStringLiteral("没有找到任何启用的【支票】模板！");

struct Tpl {
    int id;
    QString first;
    QString last;
    QString visiable = CatalogValue::Enabled;
    QString isDefault = CatalogValue::NotDefault;
    QString isCommon = CatalogValue::NotCommon;
    QString typeName = QString(); // full name built from first and last when empty
    int xMove = 0;
    int yMove = 0;
};

class CatalogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(run.isValid());
        run.clearTemplates();
    }

    void add(const Tpl &t)
    {
        db.exec("insert into CKTypeTable (CheckTypeID, TypeName, TypeFirstName, TypeDescribe, Visiable, "
                "IsDefault, IsCommon, XMove, YMove, HVPrint) "
                "values (:id, :name, :first, :last, :vis, :def, :common, :x, :y, 1)",
                {{"id", t.id},
                 {"name", t.typeName.isEmpty() ? CheckTypeCatalog::fullTypeName(t.first, t.last) : t.typeName},
                 {"first", t.first},
                 {"last", t.last},
                 {"vis", t.visiable},
                 {"def", t.isDefault},
                 {"common", t.isCommon},
                 {"x", t.xMove},
                 {"y", t.yMove}});
    }
    void addLayout(int id, const QString &ctlName, int ctlX)
    {
        db.exec("insert into ckControl (CheckTypeID, CtlName, CtlX, CtlY) values (:id, :n, :x, 10)",
                {{"id", id}, {"n", ctlName}, {"x", ctlX}});
    }

    TestRunDir run;
    DbConnection db{run.connectionString()};
    CheckTypeCatalog cat{db};
    ScriptedPrompter prompts;
    PrompterGuard guard{&prompts};
};

TEST(CatalogNames, FirstNameFullNameAndTypeCode)
{
    const struct {
        QString typeName, first;
    } firstNames[] = {
        {"支票（某行）", "支票"},
        {"快递单(某公司)", "快递单"},
        {"进账单", "进账单"},
        {"电汇单（甲(乙)）", "电汇单"},
    };
    for (const auto &c : firstNames)
        EXPECT_EQ(CheckTypeCatalog::firstNameFromTypeName(c.typeName), c.first) << c.typeName.toStdString();

    EXPECT_EQ(CheckTypeCatalog::fullTypeName("支票", "某行"), "支票（某行）");

    const struct {
        QString first, code;
    } codes[] = {{"支票", "zp"}, {"承兑汇票", "cdhp"}, {"快递单", "kdd"}, {"发票及收据", "fpiv"},
                 {"国际货运发票", "ivIntel"}, {"定制单", "def"}, {"不存在的单据", ""}, {"", ""}};
    for (const auto &c : codes)
        EXPECT_EQ(CheckTypeCatalog::getTypeCodeByTypeName(c.first), c.code) << c.first.toStdString();
}

TEST_F(CatalogTest, NamesById)
{
    add({1, "支票", "某行"});
    add({2, "", "某公司", CatalogValue::Enabled, "0", "否", "快递单(某公司)"});
    add({3, "", "", CatalogValue::Enabled, "0", "否", "无括号名称"});

    EXPECT_EQ(cat.loadCheckTypeFirstNameByID(1), "支票");
    EXPECT_EQ(cat.loadCheckTypeFirstNameByID("2"), "快递单");
    EXPECT_EQ(cat.loadCheckTypeFirstNameByID(3), "无括号名称");
    EXPECT_EQ(cat.loadCheckTypeLastNameByID(" 1 "), "某行");
    EXPECT_EQ(cat.loadCheckTypeFullNameByID(2), "快递单(某公司)");
    EXPECT_EQ(cat.getHXPaperIn(1), "1");

    // Unknown and non-numeric ids (an id text is never spliced into a statement).
    for (const QString &id : {QString("99"), QString("1 or 1=1"), QString("abc"), QString()}) {
        EXPECT_EQ(cat.loadCheckTypeFirstNameByID(id), "") << id.toStdString();
        EXPECT_EQ(cat.loadCheckTypeLastNameByID(id), "");
        EXPECT_EQ(cat.loadCheckTypeFullNameByID(id), "");
    }
    EXPECT_EQ(cat.getHXPaperIn(99), "");
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(CatalogTest, IdsByName)
{
    // Renamed in TypeDescribe only: the full name still says 新名.
    add({4, "支票", "旧名", CatalogValue::Enabled, "0", "否", "支票（新名）"});
    add({5, "支票", "O'Neil行"});

    EXPECT_EQ(cat.loadCheckTypeIDByFirstAndLastName("支票", "旧名"), 4);
    EXPECT_EQ(cat.loadCheckTypeIDByFirstAndLastName("支票", "新名"), 4);
    EXPECT_EQ(cat.loadCheckTypeIDByFirstAndLastName("支票", "O'Neil行"), 5);
    EXPECT_EQ(cat.loadCheckTypeIDByFirstAndLastName("支票", "没有"), 0);
    EXPECT_EQ(cat.loadCheckTypeIDByTypeFullName("支票（新名）"), "4");
    EXPECT_EQ(cat.loadCheckTypeIDByTypeFullName("支票（O'Neil行）"), "5");
    EXPECT_EQ(cat.loadCheckTypeIDByTypeFullName("' or '1'='1"), "0");
}

TEST_F(CatalogTest, DefaultTemplateFallsBackWithMessages)
{
    const struct Case {
        const char *name;
        std::vector<Tpl> rows;
        int expectedId;
        QStringList expectedMessages;
    } cases[] = {
        {"hidden default still wins",
         {{7, "支票", "甲"}, {8, "支票", "乙", CatalogValue::Hidden, CatalogValue::Default}},
         8, {}},
        {"no default: lowest enabled id",
         {{9, "支票", "甲"}, {3, "支票", "乙"}, {2, "支票", "丙", CatalogValue::Hidden},
          {1, "进账单", "丁", CatalogValue::Enabled, CatalogValue::Default}},
         3, {NoDefaultMessage}},
        {"none default and none enabled",
         {{6, "支票", "甲", CatalogValue::Hidden}},
         -1, {NoDefaultMessage, NoEnabledMessage}},
        {"no template of the kind", {}, -1, {NoDefaultMessage, NoEnabledMessage}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        db.exec("delete from CKTypeTable");
        prompts.shown.clear();
        for (const Tpl &t : c.rows)
            add(t);
        EXPECT_EQ(cat.loadDefaultCheckTypeId("支票"), c.expectedId);
        EXPECT_EQ(cat.takeNotes(), c.expectedMessages);
        EXPECT_TRUE(prompts.shown.isEmpty()); // the window that asked shows the notes
    }
}

TEST_F(CatalogTest, CommonListPutsTheDefaultFirst)
{
    add({1, "快递单", "顺丰", CatalogValue::Enabled, "0", CatalogValue::Common});
    add({2, "快递单", "圆通", CatalogValue::Enabled, CatalogValue::Default, CatalogValue::Common});
    add({3, "快递单", "申通", CatalogValue::Enabled, "0", CatalogValue::Common});
    add({4, "快递单", "韵达", CatalogValue::Hidden, "0", CatalogValue::Common});
    add({5, "快递单", "邮政", CatalogValue::Enabled, "0", CatalogValue::NotCommon});
    add({6, "支票", "某行", CatalogValue::Enabled, "0", CatalogValue::Common});

    EXPECT_EQ(cat.loadCommonTypeLastNameList("快递单"), QStringList({"圆通", "顺丰", "申通"}));
    EXPECT_TRUE(cat.loadCommonTypeLastNameList("").isEmpty());
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(CatalogTest, ListsOfEnabledTemplates)
{
    add({1, "支票", "乙行"});
    add({2, "支票", "甲行"});
    add({3, "支票", "丙行", CatalogValue::Hidden});
    add({4, "进账单", "丁行"});
    db.exec("insert into NameDict (CheckTypeName, CtlName) values ('支票', 'ZDJE'), ('进账单', 'ZDJE'), "
            "('支票', 'ZDYT')");

    EXPECT_EQ(cat.loadCheckTypeLastNameList("支票"), QStringList({"乙行", "甲行"})); // sorted, hidden left out

    const QStringList all = cat.loadCheckTypeFullNameList();
    EXPECT_TRUE(all.contains("进账单（丁行）"));
    EXPECT_FALSE(all.contains("支票（丙行）"));
    EXPECT_EQ(cat.loadCheckTypeFullNameList("进账单"), QStringList({"进账单（丁行）"}));

    QStringList kinds = cat.loadCheckTypeFirstNameList();
    kinds.sort();
    EXPECT_EQ(kinds, QStringList({"支票", "进账单"}));
    EXPECT_EQ(cat.loadDefaultTypeFirstName(), "支票");
    EXPECT_TRUE(prompts.shown.isEmpty());

    EXPECT_TRUE(cat.loadCheckTypeLastNameList("").isEmpty());
    EXPECT_EQ(cat.takeNotes(), QStringList({"没有指定单据类型，无法调入确定的模板种类！"}));
}

TEST_F(CatalogTest, ExistenceAndNextId)
{
    EXPECT_EQ(cat.loadMaxNewCheckTypeId(), "1");

    add({4, "支票", "甲行"});
    add({5, "支票", "乙'行", CatalogValue::Hidden});
    EXPECT_TRUE(cat.CheckTypeExists("支票", "甲行"));
    EXPECT_TRUE(cat.CheckTypeExists("支票", "乙'行")); // hidden ones count
    EXPECT_FALSE(cat.CheckTypeExists("支票", "丙行"));
    EXPECT_FALSE(cat.CheckTypeExists("进账单", "甲行"));

    EXPECT_EQ(cat.loadMaxNewCheckTypeId(), "6");
    db.exec("delete from CKTypeTable where CheckTypeID=5");
    EXPECT_EQ(cat.loadMaxNewCheckTypeId(), "5");
}

TEST_F(CatalogTest, OffsetSeedTakesTheFirstRowByCommonThenDefault)
{
    int x = 111, y = 222;
    EXPECT_FALSE(cat.loadUserXYMoveByFirstName("快递单", x, y));
    EXPECT_EQ(x, 111);

    add({1, "快递单", "甲", CatalogValue::Enabled, CatalogValue::Default, CatalogValue::Common, {}, 10, 20});
    add({2, "快递单", "乙", CatalogValue::Enabled, "0", CatalogValue::NotCommon, {}, -30, 40});
    EXPECT_TRUE(cat.loadUserXYMoveByFirstName("快递单", x, y));
    EXPECT_EQ(x, -30);
    EXPECT_EQ(y, 40);
}

TEST_F(CatalogTest, CellsWidthComparesNamesWithoutCase)
{
    add({1, "支票", "甲"});
    addLayout(1, "ZDQY", 1200);
    addLayout(1, "ZDBY", 1164);
    addLayout(1, "ZDSY", 1194);
    addLayout(2, "ZDBY", 500); // another template

    const struct {
        int id;
        QString a, b;
        int def, expected;
    } cases[] = {
        {1, "zdQY", "zdBY", 35, 36},
        {1, "ZDBY", "ZDSY", 30, 30},
        {1, "zdQY", "zdWY", 36, 36}, // one of the two present: the default, not 0
        {2, "zdQY", "zdBY", 35, 35},
        {9, "zdQY", "zdBY", 35, 35},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cat.getCellsWidth(c.id, c.a, c.def, c.b), c.expected)
            << c.id << " " << c.a.toStdString() << "/" << c.b.toStdString();
}

TEST_F(CatalogTest, BillNumbersOnlyFromHistoryTablesAndTheirColumns)
{
    db.exec("insert into DataZPTable (票据编号, 票据状态) values ('A1', '未用'), ('A2', '已用'), ('A1', '未用'), "
            "('A3', '未用')");

    QStringList unused = cat.loadCheckNOList("DataZPTable", "未用", "票据编号");
    unused.sort();
    EXPECT_EQ(unused, QStringList({"A1", "A3"}));
    QStringList all = cat.loadCheckNOList("datazptable", "", "票据编号");
    all.sort();
    EXPECT_EQ(all, QStringList({"A1", "A2", "A3"}));
    EXPECT_EQ(cat.loadCheckNOList("DataZPTable", "' or '1'='1", "票据编号"), QStringList());

    EXPECT_TRUE(cat.loadCheckNOList("CKTypeTable", "", "TypeName").isEmpty());
    EXPECT_TRUE(cat.loadCheckNOList("DataZPTable", "", "票据编号 from DataZPTable; --").isEmpty());
    EXPECT_TRUE(cat.loadCheckNOList("DataZPTable", "", "没有此列").isEmpty());
}

TEST_F(CatalogTest, RowsReadBackWithUnits)
{
    add({12, "支票", "甲", CatalogValue::Enabled, CatalogValue::Default, CatalogValue::Common, {}, -15, 25});
    db.exec("insert into ckControl (CheckTypeID, CtlName, CtlX, CtlY, CtlLH, SrcX, SrcY, SrcW, SrcH, NeedPrint, "
            "NeedShow, CtlFontSize, Bold, FitParam, ShowOrd) "
            "values (12, 'ZDJE', 300, 400, 0, 55, 66, 77, 18, 1, 0, 12, 1, '45', 2), "
            "(12, 'ZDYT', 10, 20, 60, 1, 2, 3, 4, 0, 1, 9, 0, '', 1)");

    const auto t = cat.loadCheckTypeRecord(12);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->typeName, "支票（甲）");
    EXPECT_EQ(t->xMoveTenthMm, -15);
    EXPECT_EQ(t->yMoveTenthMm, 25);
    EXPECT_TRUE(t->landscape());
    EXPECT_TRUE(t->defaultTemplate() && t->common() && t->enabled());
    EXPECT_EQ(t->pictureFile(), CatalogValue::DefaultPicture);
    EXPECT_FALSE(cat.loadCheckTypeRecord(13).has_value());

    const QList<ItemLayout> items = cat.loadItemLayouts(12);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].ctlName, "ZDYT"); // ShowOrd order
    EXPECT_EQ(items[0].lineHeightTenthMm(), 60);
    EXPECT_EQ(items[0].fontName(), "宋体");
    const ItemLayout &je = items[1];
    EXPECT_EQ(je.ctlXTenthMm, 300);
    EXPECT_EQ(je.ctlYTenthMm, 400);
    EXPECT_EQ(je.lineHeightTenthMm(), 50); // 0 means the standard height
    EXPECT_EQ(je.srcXPx, 55);
    EXPECT_EQ(je.srcWPx, 77);
    EXPECT_TRUE(je.needPrint);
    EXPECT_FALSE(je.needShow);
    EXPECT_TRUE(je.bold);
    EXPECT_EQ(je.fitParam, "45");
}

TEST_F(CatalogTest, MissingFirstNameColumnIsAddedAndFilled)
{
    add({1, "", "某行", CatalogValue::Enabled, "0", "否", "支票（某行）"});
    add({2, "", "", CatalogValue::Enabled, "0", "否", "无括号"});
    db.exec("drop index CKTypeTable_TypeFirstName");
    db.exec("alter table CKTypeTable drop column TypeFirstName");

    EXPECT_EQ(cat.loadCheckTypeFirstNameByID(1), ""); // this call repairs
    ASSERT_TRUE(db.columnExists("CKTypeTable", "TypeFirstName"));
    EXPECT_EQ(db.scalarText("select TypeFirstName from CKTypeTable where CheckTypeID=1"), "支票");
    EXPECT_EQ(db.scalarText("select TypeFirstName from CKTypeTable where CheckTypeID=2"), "");
    EXPECT_EQ(cat.loadCheckTypeFirstNameByID(1), "支票");
    EXPECT_EQ(cat.loadCheckTypeFirstNameByID(2), "无括号");
}

TEST_F(CatalogTest, MissingCommonColumnIsRepairedAndAsksForRestart)
{
    add({1, "支票", "甲", CatalogValue::Enabled, CatalogValue::Default});
    add({2, "支票", "乙"});
    db.exec("alter table CKTypeTable drop column IsCommon");

    EXPECT_TRUE(cat.loadCommonTypeLastNameList("支票").isEmpty());
    EXPECT_EQ(cat.takeNotes(), QStringList({"请尝试重新启动软件！"}));
    EXPECT_EQ(cat.loadCommonTypeLastNameList("支票"), QStringList({"甲"}));

    // With the upgrade window wired in, that runs instead.
    db.exec("alter table CKTypeTable drop column IsCommon");
    bool upgraded = false;
    cat.setSchemaUpgrade([&] { upgraded = true; });
    EXPECT_TRUE(cat.loadCommonTypeLastNameList("支票").isEmpty());
    EXPECT_TRUE(upgraded);
}

TEST(CatalogFailures, UnreadableDatabase)
{
    TestRunDir run;
    DbConnection db(mainConnectionString(run.path("nowhere/")));
    CheckTypeCatalog cat(db);
    ScriptedPrompter prompts;
    PrompterGuard guard(&prompts);

    // Look-ups answer empty and silently.
    EXPECT_EQ(cat.loadDefaultCheckTypeId("支票"), -1);
    EXPECT_EQ(cat.getCellsWidth(1, "zdQY", 35, "zdBY"), 0);
    EXPECT_EQ(cat.getHXPaperIn(1), "");
    EXPECT_EQ(cat.loadCheckTypeIDByTypeFullName("支票（甲）"), "0");
    EXPECT_TRUE(cat.loadCommonTypeLastNameList("支票").isEmpty());
    EXPECT_TRUE(prompts.shown.isEmpty());

    // The services of clone and import pass the failure on with their prefix.
    const auto failsWith = [](const char *prefix, const std::function<void()> &call) {
        try {
            call();
            ADD_FAILURE() << prefix << " did not fail";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(prefix))) << e.message().toStdString();
        }
    };
    int x = 0, y = 0;
    failsWith("CheckTypeExists:", [&] { cat.CheckTypeExists("支票", "甲"); });
    failsWith("NewMaxCheckTypeId:", [&] { cat.loadMaxNewCheckTypeId(); });
    failsWith("用户常用单据偏移参数获取失败!:", [&] { cat.loadUserXYMoveByFirstName("支票", x, y); });
}

} // namespace
