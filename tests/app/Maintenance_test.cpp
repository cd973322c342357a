#include "app/Maintenance.h"
#include "db/Database.h"
#include "support/TestRunDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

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
    db.exec("update CKTypeTable set IniFile='1.ini'");
    db.exec("insert into CKTypeTable (CheckTypeID, TypeName, TypeFirstName, ImgFile) "
            "values (9001, '旧票（甲）', '旧票', 'gone.jpg')");
    const QString usedPicture = db.scalarText("select ImgFile from CKTypeTable where ImgFile<>'' limit 1");
    ASSERT_FALSE(usedPicture.isEmpty());
    db.exec("insert into ckControl (CheckTypeID, CtlName) values (9002, 'ZDQY')");
    db.exec("insert into ckControl (CheckTypeID, CtlName) "
            "values ((select CheckTypeID from CKTypeTable limit 1), 'ZDNOSUCHITEM')");
    db.exec("insert into DMTable (CheckTypeID, DMName, DMValue) values (9003, 'cfgX', '1')");
    db.exec("insert into DMTable (CheckTypeID, DMName, DMValue) values (0, '用途', '货款')");
    const int shared = db.scalarText("select count(*) from DMTable where CheckTypeID=0").toInt();
    const int templates = db.scalarText("select count(*) from CKTypeTable").toInt();

    const QString image = run.path("Image/");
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
    EXPECT_TRUE(QFileInfo::exists(image + "notes.txt"));
    EXPECT_TRUE(r.picturesRemoved.contains("unused.jpg"));
}

// When the template pictures cannot be read, no picture is judged unused.
TEST(ClearCaches, FailureStopsAndKeepsEverything)
{
    TestRunDir run;
    DbConnection db(run.connectionString());
    touch(run.path("Image/unused.jpg"));
    db.exec("alter table CKTypeTable rename to CKTypeTableGone");
    const Maintenance::ClearReport r = Maintenance::clearCaches(db, run.runPath());
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(run.path("Image/unused.jpg")));
}

} // namespace
