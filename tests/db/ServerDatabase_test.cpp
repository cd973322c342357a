// The office's shared database on a server: building it, moving a data
// folder into it, a server that is down, and a connection that breaks while
// a bill is saved. Runs on the test cluster `make test` starts.

#include "bills/BillStore.h"
#include "cli/PrintCommand.h"
#include "db/Database.h"
#include "kinds/BillKind.h"
#include "support/TestRunDir.h"
#include "support/TestServer.h"
#include "templates/CheckTypeCatalog.h"
#include "templates/DataBuilder.h"
#include "templates/ServerData.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>

namespace {

QStringList templateNames(DbConnection &db)
{
    return db.query("select TypeName from CKTypeTable order by CheckTypeID").columnTexts();
}

TEST(OnServerData, MkdataBuildsTheDeliveredContentAndRefusesADatabaseThatIsNotEmpty)
{
    SKIP_WITHOUT_TEST_SERVER();
    TestServerDatabase target;
    DbConnection server(target.uri());
    ServerData::buildDelivered(server);
    EXPECT_EQ(DataBuilder::checkServerDatabase(target.uri()).state, DataBuilder::DatabaseCheck::State::Sound)
        << DataBuilder::checkServerDatabase(target.uri()).problem.toStdString();

    // The same templates, items and settings as a new program folder.
    TestRunDir folder;
    DbConnection file(folder.connectionString());
    EXPECT_EQ(templateNames(server), templateNames(file));
    for (const char *table : {"ckControl", "NameDict", "DMTable", "DMTable2", "coins", "configtable"})
        EXPECT_EQ(server.scalarText(QStringLiteral("select count(*) from %1").arg(table)),
                  file.scalarText(QStringLiteral("select count(*) from %1").arg(table)))
            << table;
    // Every template's picture is kept by the server, as a readable JPEG.
    for (const QString &name : server.query("select distinct ImgFile from CKTypeTable").columnTexts()) {
        const QByteArray jpeg = ServerData::picture(server, name);
        EXPECT_TRUE(jpeg.startsWith("\xFF\xD8")) << name.toStdString();
    }

    // A second build would write over an office's work: refused, nothing changed.
    server.exec("update CKTypeTable set TypeDescribe='改过' where CheckTypeID=1");
    try {
        ServerData::buildDelivered(server);
        FAIL() << "a database that is not empty must be refused";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains("不是空的")) << e.message().toStdString();
    }
    EXPECT_EQ(server.scalarText("select TypeDescribe from CKTypeTable where CheckTypeID=1"), "改过");
}

TEST(OnServerData, AFolderNamingTheServerListsAndPrintsItsTemplatesAndCachesThePictures)
{
    SKIP_WITHOUT_TEST_SERVER();
    TestRunDir run(TestEngine::Server);
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    ASSERT_EQ(PrintCommand::run({"--list-templates"}, run.runPath(), nullptr, out, err), PrintCommand::kOk)
        << errText.toStdString();
    out.flush();
    EXPECT_TRUE(outText.contains("支票（通用）")) << outText.toStdString();

    const QString pdf = run.path("sample.pdf");
    ASSERT_EQ(PrintCommand::run({"--template", "1", "--pdf", pdf}, run.runPath(), nullptr, out, err),
              PrintCommand::kOk)
        << errText.toStdString();
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5).startsWith("%PDF"));

    // The start on this machine fills its picture cache from the server, and
    // a picture changed at another desk is fetched again.
    DataBuilder::DataFilesReport report = DataBuilder::prepareDataFiles(run.runPath());
    ASSERT_TRUE(report.damaged.isEmpty()) << report.damaged.toStdString();
    DbConnection db(run.connectionString());
    const QString name = db.scalarText("select ImgFile from CKTypeTable where CheckTypeID=1");
    QFile cached(run.path("Image/" + name));
    ASSERT_TRUE(cached.open(QIODevice::ReadOnly)) << name.toStdString();
    EXPECT_EQ(cached.readAll(), ServerData::picture(db, name));
    cached.close();
    const QByteArray changed = ServerData::picture(db, name) + QByteArray("changed elsewhere");
    ServerData::storePicture(db, name, changed);
    EXPECT_EQ(ServerData::refreshPictureCache(db, run.path("Image")), QStringList{name});
    ASSERT_TRUE(cached.open(QIODevice::ReadOnly));
    EXPECT_EQ(cached.readAll(), changed);
}

TEST(OnServerData, ACopiedFolderKeepsEveryRowKeyAndPictureAndRefusesATargetThatIsNotEmpty)
{
    SKIP_WITHOUT_TEST_SERVER();
    TestRunDir folder;
    DbConnection file(folder.connectionString());
    // Bills of every kind with gaps in their keys, an address book row, an
    // edited template and its picture.
    for (const BillKind *kind : billKinds()) {
        BillStore store(file, *kind);
        for (int i = 0; i < 5; ++i)
            store.write(-1, {{kind->columns.last().column, QStringLiteral("第%1张 O'Neil").arg(i)}});
        file.exec(QStringLiteral("delete from %1 where 流水号=2").arg(kind->historyTable));
    }
    file.exec("insert into CKPersonalInfoTable (全称, 助记码, 排序) values ('甲方贸易有限公司', 'JFMY', 3)");
    file.exec("update ckControl set CtlX=CtlX+37 where CheckTypeID=1");
    const QString picture = file.scalarText("select ImgFile from CKTypeTable where CheckTypeID=1");
    QFile jpeg(folder.path("Image/" + picture));
    ASSERT_TRUE(jpeg.open(QIODevice::WriteOnly));
    jpeg.write("\xFF\xD8 edited picture");
    jpeg.close();

    TestServerDatabase target;
    DbConnection server(target.uri());
    const ServerData::CopyReport r = ServerData::copyFolder(server, folder.runPath());
    EXPECT_TRUE(r.problems.isEmpty());
    EXPECT_GE(r.pictures, 1);
    for (const BillKind *kind : billKinds()) {
        const QString sql = QStringLiteral("select * from %1 order by 流水号").arg(kind->historyTable);
        const DbQuery a = file.query(sql), b = server.query(sql);
        ASSERT_EQ(a.recordCount(), 4) << kind->historyTable.toStdString();
        ASSERT_EQ(b.recordCount(), a.recordCount()) << kind->historyTable.toStdString();
        for (int row = 0; row < a.recordCount(); ++row)
            for (int c = 0; c < a.fieldCount(); ++c)
                EXPECT_EQ(b.text(row, a.fieldNames().at(c)), a.text(row, c)) << kind->historyTable.toStdString();
        // New bills follow the copied keys.
        BillStore store(server, *kind);
        EXPECT_EQ(store.write(-1, {}).billId, 6) << kind->historyTable.toStdString();
    }
    EXPECT_EQ(server.scalarText("select 助记码 from CKPersonalInfoTable where 全称='甲方贸易有限公司'"), "JFMY");
    EXPECT_EQ(server.query("select CtlX from ckControl where CheckTypeID=1 order by ID").columnTexts(),
              file.query("select CtlX from ckControl where CheckTypeID=1 order by ID").columnTexts());
    EXPECT_EQ(ServerData::picture(server, picture), QByteArray("\xFF\xD8 edited picture"));

    // Not a second time onto the same database.
    EXPECT_THROW(ServerData::copyFolder(server, folder.runPath()), DbError);
    EXPECT_EQ(server.scalarText("select count(*) from DataZPTable"), "5");
}

TEST(OnServerConnection, AServerThatIsDownIsNamedWithItsHostAndNeverWithThePassword)
{
    QTemporaryDir run;
    QFile config(run.path() + "/Config.ini");
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("[Database]\nServer=postgresql://slipdeck:s3cret@127.0.0.1:1/office?connect_timeout=2\n");
    config.close();
    const QString cs = mainConnectionString(run.path() + "/");
    ASSERT_TRUE(isServerConnectionString(cs));
    DbConnection db(cs);
    try {
        db.query("select 1");
        FAIL() << "nothing listens on port 1";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.isServerLost());
        EXPECT_TRUE(e.message().contains("无法连接数据库服务器 127.0.0.1")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("~/.pgpass")) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains("s3cret")) << e.message().toStdString();
    }
    const DataBuilder::DataFilesReport report = DataBuilder::prepareDataFiles(run.path() + "/");
    EXPECT_TRUE(report.damaged.contains("127.0.0.1")) << report.damaged.toStdString();
    EXPECT_FALSE(report.damaged.contains("s3cret"));
}

TEST(OnServerConnection, AConnectionLostWhileSavingKeepsTheBillUnsavedAndTheNextSaveReconnects)
{
    SKIP_WITHOUT_TEST_SERVER();
    TestRunDir run(TestEngine::Server);
    DbConnection db(run.connectionString());
    BillStore store(db, chequeKind());
    store.write(-1, {{QStringLiteral("收款人全称"), QStringLiteral("第一张")}});
    const QString pid = db.scalarText("select pg_backend_pid()");

    // The administrator restarts the server (or the network drops) between
    // two saves.
    DbConnection admin(run.connectionString());
    admin.query("select pg_terminate_backend(:pid)", {{"pid", pid.toLongLong()}});
    try {
        store.write(-1, {{QStringLiteral("收款人全称"), QStringLiteral("第二张")}});
        FAIL() << "the save cannot have gone through";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.isServerLost()) << e.message().toStdString();
        EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(kServerLostText))) << e.message().toStdString();
    }
    EXPECT_EQ(admin.scalarText("select count(*) from DataZPTable where 收款人全称='第二张'"), "0");
    // Saving again connects again.
    store.write(-1, {{QStringLiteral("收款人全称"), QStringLiteral("第二张")}});
    EXPECT_EQ(admin.scalarText("select count(*) from DataZPTable where 收款人全称='第二张'"), "1");
    EXPECT_NE(db.scalarText("select pg_backend_pid()"), pid);
}

} // namespace
