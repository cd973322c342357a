// The region window and the address book as a clerk reads them: names in
// pinyin order, the chosen city named, the caption following deletions.

#include "app/AppServices.h"
#include "db/Database.h"
#include "ui/history/DbGrid.h"
#include "refdata/DAOPerson.h"
#include "refdata/DMServices.h"
#include "ui/refdata/PersonManage.h"
#include "ui/refdata/SsSet.h"
#include "support/TestRunDir.h"
#include "base/Functions.h"
#include "base/Prompt.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Each test gets its own run directory, services on it, and a scripted prompter, so message boxes
// are recorded and answered rather than shown.
class ReferenceWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a run directory the services have nowhere to keep their data, so the test stops
        // here.
        ASSERT_TRUE(run.isValid());
        DbConnection &db = services.db();
        // The region table is cleared and refilled with five known rows of type '省市', stored in
        // the order 上海, 云南省, 内蒙古, 北京, 北京; any order the tests see beyond that comes from sorting.
        db.exec("delete from DMTable2");
        for (const char *pair : {"上海,黄浦区", "云南省,昆明市", "内蒙古,呼和浩特市", "北京,朝阳区", "北京,东城区"}) {
            // Each pair splits at the comma: the province goes to :p and the city to :c.
            const QStringList p = QString::fromUtf8(pair).split(u',');
            db.exec(QStringLiteral("insert into DMTable2 (类型,一级代码,二级代码) values ('省市',:p,:c)"),
                    {{QStringLiteral("p"), p[0]}, {QStringLiteral("c"), p[1]}});
        }
    }

    // Members are built in declaration order: services need run's path, and guard takes the
    // address of prompts; they are destroyed in reverse, so the guard goes before the prompter.
    TestRunDir run;
    AppServices services{run.runPath()};
    ScriptedPrompter prompts;
    PrompterGuard guard{&prompts};
};

TEST_F(ReferenceWindows, ProvincesAndCitiesListInPinyinOrder)
{
    const QStringList provinces{QStringLiteral("北京"), QStringLiteral("内蒙古"), QStringLiteral("上海"),
                                QStringLiteral("云南省")};
    // Pinyin initials give B (北京), N (内蒙古), S (上海), Y (云南省); the dictionary and DAOPerson must
    // both return this order.
    EXPECT_EQ(services.dict().loadProvinces(), provinces);
    EXPECT_EQ(DAOPerson(services.db()).loadProvinces(), provinces);
    // 朝阳区 (Chaoyang) before 东城区 (Dongcheng), since C sorts before D.
    EXPECT_EQ(services.dict().loadCitysByProvince(QStringLiteral("北京")),
              (QStringList{QStringLiteral("朝阳区"), QStringLiteral("东城区")}));

    // The region window keeps the provinces in the order they were stored
    // (the delivered list: division-code order); its cities in pinyin order.
    TfrmSsSet window(nullptr, services);
    window.show();
    auto *list = window.findChild<QListWidget *>(QStringLiteral("lstProvince"));
    list->setCurrentItem(list->findItems(QStringLiteral("北京"), Qt::MatchExactly).first());
    auto *cities = window.findChild<QListWidget *>(QStringLiteral("lstCity"));
    ASSERT_EQ(cities->count(), 2);
    // The city list shows each name with a leading space, so the expected text carries it too.
    EXPECT_EQ(cities->item(0)->text(), QStringLiteral(" 朝阳区"));

    // The address book's regions too.
    for (const QString &p : {QStringLiteral("云南省"), QStringLiteral("北京"), QStringLiteral("上海")}) {
        // The persons are stored in the order 云南省, 北京, 上海, yet their province list must come back
        // in pinyin order.
        TPerson person;
        person.fullName = p + QStringLiteral("公司");
        person.province = p;
        services.persons().storePerson(person);
    }
    EXPECT_EQ(services.persons().loadPersonTableProvinceList(),
              (QStringList{QStringLiteral("北京"), QStringLiteral("上海"), QStringLiteral("云南省")}));
}

TEST_F(ReferenceWindows, RegionWindowNamesTheChosenCityAndEnterConfirmsTheEntry)
{
    TfrmSsSet window(nullptr, services);
    window.show();
    // The window must be active, or the simulated click and Return key never reach it.
    QApplication::setActiveWindow(&window);
    auto *cities = window.findChild<QListWidget *>(QStringLiteral("lstCity"));
    auto *current = window.findChild<QLabel *>(QStringLiteral("lbCurrent"));
    ASSERT_GT(cities->count(), 0);
    // The click goes to the centre of the first city's row, so the selection comes through a real
    // mouse press that updates lbCurrent.
    const QRect at = cities->visualItemRect(cities->item(0));
    QTest::mouseClick(cities->viewport(), Qt::LeftButton, {}, at.center());
    EXPECT_EQ(current->text(), QStringLiteral("当前选中：") + cities->item(0)->text());

    // btAdd opens the entry panel; Return in edtCity confirms the city, which is reported as
    // "province--city" and closes the panel.
    window.findChild<QPushButton *>(QStringLiteral("btAdd"))->click();
    auto *city = window.findChild<QLineEdit *>(QStringLiteral("edtCity"));
    ASSERT_TRUE(city->isVisible());
    city->setText(QStringLiteral("海淀区"));
    QTest::keyClick(city, Qt::Key_Return);
    const QString province = window.findChild<QListWidget *>(QStringLiteral("lstProvince"))->currentItem()->text();
    EXPECT_EQ(prompts.lastMessage(), u'"' + province + QStringLiteral("--海淀区\"代码添加成功！"));
    EXPECT_FALSE(city->isVisible()) << "the entry panel stays open";
}

TEST_F(ReferenceWindows, AddressBookCaptionForgetsADeletedEntry)
{
    TPerson p;
    // The apostrophe and ampersand must reach the caption unchanged.
    p.fullName = QStringLiteral("O'Neil & Co");
    p.companyType = QStringLiteral("往来单位");
    services.persons().storePerson(p);
    Tfm_PersonManage window(services.db(), nullptr);
    window.show();
    auto *grid = window.findChild<DbGrid *>(QStringLiteral("DBGrid1"));
    ASSERT_EQ(window.model()->rowCount(), 1);
    grid->clickRow(0);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("单位、客户管理-当前选中:O'Neil & Co"));
    // The queued answer says yes to the delete confirmation.
    prompts.answers << true;
    window.deleteSelected();
    EXPECT_EQ(window.model()->rowCount(), 0);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("单位及客户资料管理"));

    // The group tree shows its names whole.
    auto *tree = window.findChild<QTreeWidget *>(QStringLiteral("tvGroups"));
    const QFontMetrics fm(tree->font());
    // The tree must be at least as wide as its longest label plus one indent step, so no group
    // name is cut.
    EXPECT_GE(tree->width(), fm.horizontalAdvance(QStringLiteral("[按地区分组]")) + tree->indentation());
}

} // namespace
