#include "templates/TemplateCatalogWriter.h"

#include "db/Database.h"
#include "support/TestRunDir.h"
#include "templates/CheckTypeCatalog.h"
#include "templates/TemplateRepository.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using Tab = TemplateCatalogWriter::Tab;

class WriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(run.isValid());
        db.exec("delete from CKTypeTable where TypeFirstName='支票'");
        add(1, "甲行", "默认", "是", "启用", "zp1.jpg");
        add(2, "乙行", "0", "否", "停用隐藏", "zp2.jpg");
        add(3, "丙行", "0", "是", "启用", "shared.jpg");
        add(4, "丁行", "0", "否", "启用", "shared.jpg");
        for (int id : {1001, 1002, 1003, 1004})
            for (const char *item : {"ZDQY", "ZDYEAR"})
                db.exec("insert into ckControl (CheckTypeID, CtlName, CtlX, CtlY, CtlFontSize) values (:id,:n,10,20,9)",
                        {{"id", id}, {"n", item}});
        for (const char *f : {"zp1.jpg", "zp2.jpg", "shared.jpg", "dhd_default.jpg"})
            touch(f);
    }
    void add(int id, const QString &last, const QString &def, const QString &common, const QString &vis,
             const QString &img)
    {
        db.exec("insert into CKTypeTable (CheckTypeID, TypeName, TypeFirstName, TypeDescribe, IsDefault, IsCommon, "
                "Visiable, ImgFile, XMove, PWidth) values (:id,:full,'支票',:last,:def,:common,:vis,:img,5,2000)",
                {{"id", id + 1000},
                 {"full", CheckTypeCatalog::fullTypeName("支票", last)},
                 {"last", last},
                 {"def", def},
                 {"common", common},
                 {"vis", vis},
                 {"img", img}});
    }
    void touch(const QString &file)
    {
        QFile f(run.path("Image/" + file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("picture of " + file.toUtf8());
    }
    QString field(int id, const QString &column)
    {
        return db.scalarText("select " + column + " from CKTypeTable where CheckTypeID=:id", {{"id", id}});
    }
    QStringList listed(Tab tab, const QString &kind = TemplateCatalogWriter::allKinds(), const QString &key = {})
    {
        return writer.list(tab, kind, key).columnTexts(1);
    }

    TestRunDir run;
    DbConnection db{run.connectionString()};
    TemplateCatalogWriter writer{db, run.runPath()};
};

TEST_F(WriterTest, TabsKindsAndKeyWordsListTheRightTemplates)
{
    EXPECT_EQ(listed(Tab::Hidden, "支票"), QStringList{"支票（乙行）"});
    EXPECT_EQ(listed(Tab::Defaults, "支票"), QStringList{"支票（甲行）"});
    EXPECT_EQ(listed(Tab::Common, "支票").size(), 2);
    db.exec("update CKTypeTable set TypeName='支票（ABC银行）' where CheckTypeID=1004");
    EXPECT_EQ(listed(Tab::All, TemplateCatalogWriter::allKinds(), "abc"), QStringList{"支票（ABC银行）"});
    // Key words are text, never patterns or statement text.
    EXPECT_TRUE(listed(Tab::All, TemplateCatalogWriter::allKinds(), "%").isEmpty());
    EXPECT_TRUE(listed(Tab::All, TemplateCatalogWriter::allKinds(), "' or '1'='1").isEmpty());
    EXPECT_EQ(writer.list(Tab::All, "支票", {}).fieldNames(),
              (QStringList{"编号", "模板种类", "默认", "常用", "是否启用", "TypeFirstName", "底图"}));
}

TEST_F(WriterTest, MakingAHiddenTemplateDefaultEnablesItAndResetsTheOldDefault)
{
    QSignalSpy changes(&TemplateChanges::instance(), &TemplateChanges::changed);
    const auto r = writer.makeDefault(1002);
    EXPECT_EQ(r.message, "默认【支票票据】模板设置成功！");
    EXPECT_EQ(field(1002, "Visiable"), "启用");
    EXPECT_EQ(field(1002, "IsCommon"), "是");
    EXPECT_EQ(field(1002, "IsDefault"), "默认");
    EXPECT_EQ(field(1001, "IsDefault"), "0");
    EXPECT_FALSE(changes.isEmpty());
}

TEST_F(WriterTest, TakingADefaultOutOfTheCommonListIsRefusedForThatRowOnly)
{
    const auto r = writer.removeFromCommon({1001, 1003});
    EXPECT_EQ(r.notices, QStringList{"默认模板不能从常用模板移出！"});
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(r.message, "共从常用模板移出 1 个模板为普通模板！");
    EXPECT_EQ(field(1003, "IsCommon"), "否");
    EXPECT_EQ(field(1001, "IsCommon"), "是");
}

TEST_F(WriterTest, CloneCopiesRowLayoutsAndPictureUnderTheCleanedName)
{
    const auto r = writer.cloneTemplate(1001, "新行 (2)");
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.message, "克隆模板成功，已新增一个同类模板~");
    const int newId = db.scalarText("select CheckTypeID from CKTypeTable where TypeName='支票（新行2）'").toInt();
    ASSERT_GT(newId, 1004);
    EXPECT_EQ(field(newId, "ImgFile"), QString("zp%1.jpg").arg(newId));
    EXPECT_EQ(field(newId, "IsDefault"), "0");
    EXPECT_EQ(field(newId, "PWidth"), "2000");
    EXPECT_EQ(db.scalarText("select count(*) from ckControl where CheckTypeID=:id", {{"id", newId}}), "2");
    QFile copy(run.path(QString("Image/zp%1.jpg").arg(newId)));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("picture of zp1.jpg"));

    // Same name again, and names with nothing left.
    EXPECT_EQ(writer.cloneTemplate(1001, "新行2").message,
              "模板名字已经存在,请确认是否输入了重复的名字或该模版正被隐藏。");
    EXPECT_EQ(writer.cloneTemplate(1001, "（'%*?）").message, "输入了无效的字符(引号\\?\\*\\(\\)\\%)!");
    EXPECT_FALSE(writer.cloneTemplate(1001, "甲行").ok); // the proposal itself: nothing to do
}

TEST_F(WriterTest, CloneWithoutAPictureWorksAndAMissingPictureFileStopsIt)
{
    db.exec("update CKTypeTable set ImgFile=NULL where CheckTypeID=1003");
    auto r = writer.cloneTemplate(1003, "无图");
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(db.scalarText("select ifnull(ImgFile,'') from CKTypeTable where TypeName='支票（无图）'"), "");

    QFile::remove(run.path("Image/zp1.jpg"));
    const int before = db.scalarText("select count(*) from CKTypeTable").toInt();
    r = writer.cloneTemplate(1001, "缺图");
    EXPECT_TRUE(r.message.startsWith("修改失败，错误=")) << r.message.toStdString();
    EXPECT_EQ(db.scalarText("select count(*) from CKTypeTable").toInt(), before);
}

TEST_F(WriterTest, DeleteRemovesAPictureOnlyWhenNothingElseUsesIt)
{
    EXPECT_TRUE(writer.remove(1003).ok);
    EXPECT_TRUE(QFile::exists(run.path("Image/shared.jpg"))); // 丁行 still uses it
    EXPECT_TRUE(writer.remove(1004).ok);
    EXPECT_FALSE(QFile::exists(run.path("Image/shared.jpg")));
    EXPECT_EQ(db.scalarText("select count(*) from ckControl where CheckTypeID in (1003,1004)"), "0");

    db.exec("update CKTypeTable set ImgFile='dhd_default.jpg' where CheckTypeID=1002");
    EXPECT_TRUE(writer.remove(1002).ok);
    EXPECT_TRUE(QFile::exists(run.path("Image/dhd_default.jpg")));
    // A name from the database never leaves Image/.
    db.exec("update CKTypeTable set ImgFile='../Data/EPData.ini' where CheckTypeID=1001");
    EXPECT_TRUE(writer.remove(1001).ok);
    EXPECT_TRUE(QFile::exists(run.dbPath()));

    add(9, "x", "0", "否", "启用", "");
    db.exec("update CKTypeTable set TypeName='无括号' where CheckTypeID=1009");
    EXPECT_EQ(writer.remove(1009).message, "获取单据类型失败：无括号");
    EXPECT_EQ(field(1009, "TypeName"), "无括号");
}

TEST_F(WriterTest, RenameChangesTheThreeNamesTogether)
{
    EXPECT_EQ(writer.renameProposal(1003), "丙行");
    const auto r = writer.renameTemplate(1003, "O'Neil 行");
    EXPECT_EQ(r.message, "重名名成功~");
    EXPECT_EQ(field(1003, "TypeName"), "支票（ONeil行）");
    EXPECT_EQ(field(1003, "TypeDescribe"), "ONeil行");
    EXPECT_EQ(writer.renameTemplate(1003, "甲行").message,
              "模板名字已经存在,请确认是否输入了重复的名字或者改模版正被隐藏。");
}

TEST(WriterButtons, EachTabOffersItsButtons)
{
    using B = TemplateCatalogWriter::Buttons;
    struct Case { Tab tab; bool def, common, hide, show, remove, noCommon; };
    const Case cases[] = {{Tab::All, true, true, true, false, true, false},
                          {Tab::Common, true, false, true, false, true, true},
                          {Tab::Defaults, false, false, false, false, false, false},
                          {Tab::Hidden, true, true, false, true, true, false}};
    for (const Case &c : cases) {
        const B b = TemplateCatalogWriter::buttonsFor(c.tab);
        EXPECT_EQ(b.setDefault, c.def);
        EXPECT_EQ(b.setCommon, c.common);
        EXPECT_EQ(b.hide, c.hide);
        EXPECT_EQ(b.show, c.show);
        EXPECT_EQ(b.remove, c.remove);
        EXPECT_EQ(b.noCommon, c.noCommon);
    }
}

} // namespace
