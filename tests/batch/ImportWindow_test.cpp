/*
 * Drives the import window end to end. A fixture is browsed to, its matched boxes are checked and
 * it is imported. A generated 7000-row CSV hits the 6000-row cap. An unreadable file is reported,
 * and unticked duplicate criteria ask for confirmation. The setup empties the address book, and
 * values and answers are queued on the scripted prompter before the call that asks for them.
 */
#include "ui/batch/ImportWindow.h"

#include "app/AppServices.h"
#include "base/IniFile.h"
#include "db/Database.h"
#include "support/TestRunDir.h"
#include "base/Prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>

#include <gtest/gtest.h>

namespace {

const QString Fixtures = QStringLiteral(SLIP_TEST_SOURCE_DIR "/batch/fixtures/");

class ImportWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(run.isValid());
        services.db().exec("delete from CKPersonalInfoTable");
    }
    TestRunDir run;
    AppServices services{run.runPath()};
    ScriptedPrompter prompts;
    PrompterGuard guard{&prompts};
};

TEST_F(ImportWindowTest, AFileIsMatchedAndImportedIntoTheAddressBook)
{
    TfrmImport window(nullptr, services, ContactImport::Scene::AddressBook);
    // The queued value answers the file dialog that btBrowseClick opens.
    prompts.values << Fixtures + "people.ods";
    window.btBrowseClick();
    EXPECT_EQ(window.box("cbName")->currentText(), "列1:单位全称");
    EXPECT_EQ(window.box("cbPhone")->currentText(), "列3:电话");
    EXPECT_EQ(window.box("cbZipCode")->currentText(), "列4:邮编");
    window.findChild<QCheckBox *>("ckReadLog")->setChecked(false);
    window.btStartClick();
    EXPECT_EQ(window.lastReport().written, 2);
    // The summary message ends with a newline.
    EXPECT_EQ(prompts.lastMessage(), "导入结束，共有 2 条导入成功！\n");
    EXPECT_EQ(services.db().scalarText("select 邮编 from CKPersonalInfoTable where 联系人='张三'"), "010020");
}

TEST_F(ImportWindowTest, SevenThousandRowsImportRowsTwoToSixThousandAndSaySo)
{
    const QString csv = run.path("七千行.csv");
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("单位全称,联系人,电话,地址\n");
        for (int r = 2; r <= 7001; ++r)
            f.write(r == 3 ? QByteArray(",,,只有地址\n") : QString("公司%1,O'Brien,%1,某地\n").arg(r).toUtf8());
    }
    TfrmImport window(nullptr, services, ContactImport::Scene::AddressBook);
    window.openFile(csv);
    window.findChild<QCheckBox *>("ckReadLog")->setChecked(false);
    window.btStartClick();
    EXPECT_TRUE(prompts.messages().contains("导入中止，一次最大行数为6000"));
    EXPECT_EQ(services.db().scalarText("select count(*) from CKPersonalInfoTable"), "5998");
    // A maximum of 6000 means sheet row 6000 was the last one written.
    EXPECT_EQ(services.db().scalarText("select max(cast(电话 as integer)) from CKPersonalInfoTable"), "6000");
    EXPECT_EQ(IniFile(window.logPath()).readString("LOG", "N3"), "无效行，联系人、电话、全称均为空！");
}

TEST_F(ImportWindowTest, UnreadableFilesAndUncheckedCriteriaAreTold)
{
    TfrmImport window(nullptr, services, ContactImport::Scene::AddressBook);
    // A file that cannot be read as a sheet is reported with this message prefix.
    window.openFile(Fixtures + "make_fixtures.py.xlw");
    EXPECT_TRUE(prompts.lastMessage().startsWith("EXCEL导入错误,")) << prompts.lastMessage().toStdString();

    window.openFile(Fixtures + "people-gbk.csv");
    window.findChild<QCheckBox *>("ckJudgeRepeated")->click(); // unticks all three criteria
    // Declining the confirmation means nothing is imported, so the table stays empty.
    prompts.answers << false;
    window.btStartClick();
    EXPECT_EQ(prompts.lastMessage(), "你未选择任何重复判断依据。这样将可能会插入重复记录。确认允许重复吗？");
    EXPECT_EQ(services.db().scalarText("select count(*) from CKPersonalInfoTable"), "0");
}

} // namespace
