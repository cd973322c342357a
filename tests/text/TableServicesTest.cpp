#include "support/TestRunDir.h"
#include "db/DataBuilder.h"
#include "db/Database.h"
#include "text/Prompt.h"
#include "text/TableServices.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class TableServices : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.setConnectionString(fileConnectionString(dir.path() + QStringLiteral("/EPData.ini")));
        db.open(true);
        db.exec(QStringLiteral("create table DataZPTable (流水号 integer primary key, 模板种类 text)"));
        db.exec(QStringLiteral("create table Secret (x text)"));
        for (const QVariant &name : {QVariant("工行"), QVariant("建行"), QVariant("工行"), QVariant()})
            db.exec(QStringLiteral("insert into DataZPTable (模板种类) values (:n)"), {{"n", name}});
    }
    QTemporaryDir dir;
    DbConnection db;
    ScriptedPrompter prompts;
    PrompterGuard guard{&prompts};
};

TEST_F(TableServices, CountTableAllRows)
{
    EXPECT_EQ(CountTableAllRows(db, "DataZPTable"), 4);
    EXPECT_EQ(CountTableAllRows(db, "datazptable"), 4);
    EXPECT_TRUE(prompts.shown.isEmpty());

    // A listed table that this database lacks: the engine's message after the prefix.
    EXPECT_EQ(CountTableAllRows(db, "coins"), 0);
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_TRUE(prompts.lastMessage().startsWith(QStringLiteral("计算表格总数失败:coins-")));
    EXPECT_GT(prompts.lastMessage().size(), QStringLiteral("计算表格总数失败:coins-").size());

    // Names outside the fixed list never reach a statement.
    for (const QString &bad : {QStringLiteral("Secret"), QStringLiteral("DataZPTable; drop table Secret"),
                               QStringLiteral("sqlite_master")}) {
        EXPECT_EQ(CountTableAllRows(db, bad), 0);
        EXPECT_TRUE(prompts.lastMessage().startsWith(QStringLiteral("计算表格总数失败:") + bad + u'-'));
    }
    EXPECT_TRUE(db.tableExists("Secret"));
}

TEST_F(TableServices, LoadHistoryTypeNameList)
{
    QStringList names = loadHistoryTypeNameList(db, "DataZPTable");
    names.sort();
    EXPECT_EQ(names, (QStringList{"", QStringLiteral("工行"), QStringLiteral("建行")}));
    EXPECT_TRUE(loadHistoryTypeNameList(db, "DataKDDTable").isEmpty()); // missing in this file
    EXPECT_TRUE(loadHistoryTypeNameList(db, "Secret").isEmpty());
    EXPECT_TRUE(prompts.shown.isEmpty());
}

// The fixed lists name the tables the shipped database and package really have.
TEST(TableServicesSchema, EveryListedTableCounts)
{
    ScriptedPrompter prompts;
    PrompterGuard guard(&prompts);
    TestRunDir run;
    DbConnection main(run.connectionString());
    for (const QString &table : mainTableNames())
        EXPECT_GE(CountTableAllRows(main, table), 0) << table.toStdString();

    DataBuilder::buildBlankPackage(run.path("Data/Template.a01"));
    DbConnection package(fileConnectionString(run.path("Data/Template.a01")));
    for (const QString &table : packageTableNames())
        EXPECT_GE(CountTableAllRows(package, table), 0) << table.toStdString();
    EXPECT_EQ(CountTableAllRows(package, "_Config"), 1); // the version row

    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join("\n").toStdString();
}

} // namespace
