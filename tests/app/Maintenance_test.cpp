/*
 * Checks the two maintenance actions on a real run folder. clearCaches empties every template's
 * recorded check INI name, deletes layout and setting rows the test treats as orphaned, and
 * removes unused pictures from Image/. checkDatabase reads the whole database and names the file
 * when it is damaged. Each test builds its own TestRunDir and DbConnection.
 */
#include "app/Maintenance.h"
#include "db/Database.h"
#include "support/TestRunDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Writing one byte gives each file real content; a failed open ends only this helper.
void touch(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

// Orphaned rows go, shared settings stay; unused pictures go, the program's
// own pictures and every picture a template uses stay.
TEST(ClearCaches, RemovesOrphansAndUnusedPicturesOnly)
{
    TestRunDir run;
    DbConnection db(run.connectionString());
    // Setting IniFile on every template lets the test show that clearCaches empties all of them.
    db.exec("update CKTypeTable set IniFile='1.ini'");
    db.exec("insert into CKTypeTable (CheckTypeID, TypeName, TypeFirstName, ImgFile) "
            "values (9001, '旧票（甲）', '旧票', 'gone.jpg')");
    const QString usedPicture = db.scalarText("select ImgFile from CKTypeTable where ImgFile<>'' limit 1");
    ASSERT_FALSE(usedPicture.isEmpty());
    // Template 9002 does not exist, so this row has no owner. The next row belongs to an existing
    // template but uses an item name the test expects to be removed.
    db.exec("insert into ckControl (CheckTypeID, CtlName) values (9002, 'ZDQY')");
    db.exec("insert into ckControl (CheckTypeID, CtlName) "
            "values ((select CheckTypeID from CKTypeTable limit 1), 'ZDNOSUCHITEM')");
    db.exec("insert into DMTable (CheckTypeID, DMName, DMValue) values (9003, 'cfgX', '1')");
    // Rows under CheckTypeID 0 are shared settings: they are counted first and must all remain
    // afterwards.
    db.exec("insert into DMTable (CheckTypeID, DMName, DMValue) values (0, '用途', '货款')");
    const int shared = db.scalarText("select count(*) from DMTable where CheckTypeID=0").toInt();
    const int templates = db.scalarText("select count(*) from CKTypeTable").toInt();

    const QString image = run.path("Image/");
    // The used picture appears both as stored and in lower case, and both copies must stay. The
    // other kept names are the program's own pictures, in mixed letter case.
    const QStringList kept{"Sys_boot.jpg", "sys_bg.jpg", "sys_exZX.jpg", "sys_PosExp.jpg", "dhd_default.jpg",
                           "my_SYS_note.jpg", usedPicture, usedPicture.toLower()};
    const QStringList removed{"gone.jpg", "unused.jpg"};
    for (const QString &name : kept + removed)
        touch(image + name);
    touch(image + "notes.txt");

    const Maintenance::ClearReport r = Maintenance::clearCaches(db, run.runPath());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(db.scalarText("select count(*) from CKTypeTable where IniFile<>''"), "0");
    EXPECT_EQ(db.scalarText("select count(*) from CKTypeTable").toInt(), templates - 1);
    EXPECT_EQ(db.scalarText("select count(*) from ckControl where CheckTypeID=9002 or CtlName='ZDNOSUCHITEM'"), "0");
    EXPECT_EQ(db.scalarText("select count(*) from DMTable where CheckTypeID=9003"), "0");
    EXPECT_EQ(db.scalarText("select count(*) from DMTable where CheckTypeID=0").toInt(), shared);
    for (const QString &name : kept)
        EXPECT_TRUE(QFileInfo::exists(image + name)) << name.toStdString();
    for (const QString &name : removed)
        EXPECT_FALSE(QFileInfo::exists(image + name)) << name.toStdString();
    // A file that is not a .jpg picture is left in the folder.
    EXPECT_TRUE(QFileInfo::exists(image + "notes.txt"));
    EXPECT_TRUE(r.picturesRemoved.contains("unused.jpg"));
}

// When the template pictures cannot be read, no picture is judged unused.
TEST(ClearCaches, FailureStopsAndKeepsEverything)
{
    // With CKTypeTable renamed, the pictures in use cannot be listed. clearCaches then reports
    // failure with a message and deletes nothing from Image/.
    TestRunDir run;
    DbConnection db(run.connectionString());
    touch(run.path("Image/unused.jpg"));
    db.exec("alter table CKTypeTable rename to CKTypeTableGone");
    const Maintenance::ClearReport r = Maintenance::clearCaches(db, run.runPath());
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(run.path("Image/unused.jpg")));
}

// The maintenance menu's check reads every page, whatever the last end was.
TEST(CheckDatabase, ReadsEveryPageAndNamesTheFileWhenDamaged)
{
    TestRunDir run;
    // A fresh database checks as sound and returns the fixed kDatabaseSound message.
    const Maintenance::DatabaseCheckReport sound = Maintenance::checkDatabase(run.runPath());
    EXPECT_TRUE(sound.sound);
    EXPECT_EQ(sound.message, Maintenance::kDatabaseSound);

    const QString path = run.path("Data/EPData.ini");
    {
        DbConnection db(run.connectionString());
        // DELETE journal mode keeps every committed page in the main file, so the overwrite below
        // lands on the database itself.
        db.exec("PRAGMA journal_mode=DELETE");
        DbTransaction tx(db);
        // The 3000 rows make the file many pages long, so a page near the end holds data that the
        // check has to read.
        for (int i = 0; i < 3000; ++i)
            db.exec("insert into DataKDDTable (收件单位, 收件地址) values (:u, :a)",
                    {{"u", QString("收件单位%1").arg(i)}, {"a", QString("广东省广州市天河区某路%1号").arg(i)}});
        tx.commit();
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // This seeks to the third-to-last 4096-byte page. For a 409600-byte file of 100 pages, that is
    // 97 * 4096 = 397312.
    ASSERT_TRUE(f.seek((f.size() / 4096 - 3) * 4096));
    f.write(QByteArray(4096, '\x5a'));
    f.close();
    const Maintenance::DatabaseCheckReport damaged = Maintenance::checkDatabase(run.runPath());
    EXPECT_FALSE(damaged.sound);
    EXPECT_TRUE(damaged.message.contains("备份")) << damaged.message.toStdString(); // the way out
    // The message names the file with native separators, so the damaged file can be found on disk.
    EXPECT_TRUE(damaged.message.contains(QDir::toNativeSeparators(path))) << damaged.message.toStdString();
}

} // namespace
