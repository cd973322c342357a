#include "app/AppServices.h"
#include "db/Database.h"
#include "ui/refdata/Com.h"
#include "ui/refdata/DMConfig.h"
#include "ui/refdata/SsSet.h"
#include "base/Prompt.h"

#include "support/TestRunDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

class DictWindows : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(run.isValid()); }

    QStringList listTexts(const QListWidget *list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    QString scalar(const QString &sql, const SqlParams &params = {})
    {
        return services.db().scalarText(sql, params);
    }

    TestRunDir run;
    AppServices services{run.runPath()};
    ScriptedPrompter prompts;
    PrompterGuard guard{&prompts};
};

TEST_F(DictWindows, DictionaryWindowShowsSharedNamesAndStoresValues)
{
    DbConnection &db = services.db();
    db.exec("delete from DMTable"); // only the two shared names below
    db.exec("insert into CKTypeTable (CheckTypeID,TypeName,TypeFirstName,TypeDescribe,Visiable) values "
            "(901,'支票（测试行）','支票','测试行','启用')");
    db.exec("insert into CKTypeTable (CheckTypeID,TypeName,TypeFirstName,TypeDescribe,Visiable) values "
            "(902,'进账单（隐藏行）','进账单','隐藏行','停用隐藏')");
    db.exec("insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'用途','货款')");
    db.exec("insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'备注','加急')");

    QPointer<Tfm_DMConfig> w = new Tfm_DMConfig(nullptr, services, 901);
    auto *cbCheckType = w->findChild<QComboBox *>("cbCheckType");
    auto *lstDMName = w->findChild<QListWidget *>("lstDMName");
    auto *grid = w->findChild<QTableWidget *>("gridDM");
    auto *ckShowPublic = w->findChild<QCheckBox *>("ckShowPublic");
    ASSERT_TRUE(cbCheckType && lstDMName && grid && ckShowPublic);

    EXPECT_EQ(w->windowTitle(), "Veltra软件-字典管理");
    EXPECT_EQ(cbCheckType->itemText(0), "<适用所有单据>");
    EXPECT_EQ(cbCheckType->currentText(), "支票（测试行）");
    EXPECT_EQ(cbCheckType->findText("进账单（隐藏行）"), -1);

    // No names of its own: the shared ones, first selected, with their values.
    EXPECT_EQ(listTexts(lstDMName), QStringList({"备注", "用途"}));
    EXPECT_EQ(w->findChild<QLabel *>("lbDMValue")->text(), "3、[备注]已有字典内容：(\"单据号=0\"表示公用内容)");
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, Tfm_DMConfig::ColValue)->text(), "加急");
    EXPECT_EQ(grid->item(0, Tfm_DMConfig::ColTemplate)->text(), "0");

    ckShowPublic->setChecked(false);
    ASSERT_EQ(grid->rowCount(), 0);
    prompts.answers = {true};
    w->btDeleteClick();
    EXPECT_EQ(prompts.shown.at(0).text, "确认删除字典项目吗？");
    EXPECT_EQ(prompts.lastMessage(), "对不起，没有内容可删除！");

    // A value appended and typed in the grid is stored for this template.
    w->btAddClick();
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, Tfm_DMConfig::ColTemplate)->text(), "901");
    grid->item(0, Tfm_DMConfig::ColValue)->setText("现金");
    EXPECT_EQ(scalar("select DMValue from DMTable where CheckTypeID=901 and DMName='备注'"), "现金");
    grid->item(0, Tfm_DMConfig::ColValue)->setText("现金支票");
    w->btSaveClick();
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, Tfm_DMConfig::ColValue)->text(), "现金支票");

    // Now the template has a name of its own, and adding it again is refused.
    w->reloadNames();
    EXPECT_EQ(listTexts(lstDMName), QStringList({"备注"}));
    auto *cbNewDMName = w->findChild<QComboBox *>("cbNewDMName");
    cbNewDMName->setEditText(" 备注 ");
    w->btAddDMNameClick();
    EXPECT_EQ(prompts.lastMessage(), "字典项目【备注】已经存在");

    prompts.answers = {false};
    w->btDeleteClick();
    EXPECT_EQ(scalar("select count(*) from DMTable where CheckTypeID=901"), "1");
    prompts.answers = {true};
    w->btDeleteClick();
    EXPECT_EQ(scalar("select count(*) from DMTable where CheckTypeID=901"), "0");
    EXPECT_EQ(listTexts(lstDMName), QStringList({"备注", "用途"})); // back to the shared names

    cbCheckType->setCurrentIndex(0);
    w->cbCheckTypeChange();
    EXPECT_EQ(w->windowTitle(), "字典设置-<适用所有单据>(单据号=0)");
    EXPECT_EQ(w->templateId(), 0);

    // Shown with a dictionary preselected; closing destroys the window.
    w->setPreselectedName("用途");
    w->show();
    EXPECT_EQ(lstDMName->currentItem()->text(), "用途");
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
}

TEST_F(DictWindows, CurrencyWindowAddsModifiesAndDeletes)
{
    TfrmCom w(nullptr, services);
    auto *lstCoin = w.findChild<QListWidget *>("lstCoin");
    auto *edtName = w.findChild<QLineEdit *>("edtCoinName");
    auto *edtCode = w.findChild<QLineEdit *>("edtCoinCode");
    ASSERT_TRUE(lstCoin && edtName && edtCode);
    EXPECT_EQ(w.windowTitle(), "币种设置");
    ASSERT_GT(lstCoin->count(), 1);
    EXPECT_EQ(lstCoin->item(0)->text(), "人民币");
    EXPECT_EQ(w.codes().first(), "￥");

    struct Case {
        const char *name, *code, *message, *caption;
    };
    const Case adds[] = {
        {" ", "R", "请填写要添加的币种名称！", "输入不完整"},
        {"卢布", " ", "请填写要添加的币种简码！", "输入不完整"},
        {"人民币", "R", "币种\"人民币\"已经存在！", "存在的币种"},
        {"卢布", "USD", "币种简码\"USD\"已经存在！", "存在的币种简码"},
        {" 卢布 ", "RUB", "新币种添加成功！", "成功"},
    };
    for (const Case &c : adds) {
        edtName->setText(c.name);
        edtCode->setText(c.code);
        w.btAddClick();
        ASSERT_FALSE(prompts.shown.isEmpty());
        EXPECT_EQ(prompts.shown.last().text, c.message) << c.name;
        EXPECT_EQ(prompts.shown.last().caption, c.caption) << c.name;
    }
    EXPECT_EQ(scalar("select count(*) from coins where 币种='人民币'"), "1");
    EXPECT_EQ(scalar("select 缩写 from coins where 币种='卢布'"), "RUB");
    const int row = int(listTexts(lstCoin).indexOf("卢布"));
    ASSERT_GE(row, 0);

    w.btModifyClick();
    EXPECT_EQ(prompts.lastMessage(), "请先选中要修改的币种名称！");

    lstCoin->setCurrentRow(row);
    EXPECT_EQ(edtName->text(), "卢布");
    EXPECT_EQ(edtCode->text(), "RUB");
    edtName->setText("卢布2");
    edtCode->setText("₽");
    w.btModifyClick();
    EXPECT_EQ(prompts.lastMessage(), "修改不能改变币种名称！");
    EXPECT_EQ(edtName->text(), "卢布");
    EXPECT_EQ(scalar("select 缩写 from coins where 币种='卢布'"), "RUB");
    w.btModifyClick();
    EXPECT_EQ(prompts.lastMessage(), "币种\"卢布\"修改成功！");
    EXPECT_EQ(scalar("select 缩写 from coins where 币种='卢布'"), "₽");
    EXPECT_EQ(w.codes().at(row), "₽");

    w.btDeleteClick();
    EXPECT_EQ(prompts.lastMessage(), "币种\"卢布\"删除成功！");
    EXPECT_EQ(scalar("select count(*) from coins where 币种='卢布'"), "0");
    EXPECT_FALSE(listTexts(lstCoin).contains("卢布"));
    EXPECT_TRUE(edtName->text().isEmpty() && edtCode->text().isEmpty());
    w.btDeleteClick();
    EXPECT_EQ(prompts.lastMessage(), "请先选中要删除的币种！");
}

TEST_F(DictWindows, RegionWindowAddsRenamesAndDeletes)
{
    TfrmSsSet w(nullptr, services);
    w.show();
    auto *lstProvince = w.findChild<QListWidget *>("lstProvince");
    auto *lstCity = w.findChild<QListWidget *>("lstCity");
    auto *edtProvince = w.findChild<QLineEdit *>("edtProvince");
    auto *edtCity = w.findChild<QLineEdit *>("edtCity");
    ASSERT_TRUE(lstProvince && lstCity && edtProvince && edtCity);
    EXPECT_EQ(w.windowTitle(), "省市代码设置");
    EXPECT_EQ(lstProvince->count(), 34);
    EXPECT_EQ(lstProvince->currentItem()->text(), "北京");
    EXPECT_TRUE(listTexts(lstCity).contains(" 东城区"));

    lstProvince->setCurrentItem(lstProvince->findItems("浙江省", Qt::MatchExactly).first());
    ASSERT_TRUE(listTexts(lstCity).contains(" 杭州市"));

    w.btModifyClick();
    EXPECT_EQ(prompts.lastMessage(), "请先选中要修改的市(县)！");
    EXPECT_EQ(prompts.shown.last().caption, "提示");

    // Renaming the listed (space-led) city works.
    lstCity->setCurrentRow(int(listTexts(lstCity).indexOf(" 杭州市")));
    EXPECT_EQ(w.findChild<QLabel *>("lbCurrent")->text(), "当前选中： 杭州市");
    w.btModifyClick();
    ASSERT_TRUE(w.editing());
    EXPECT_FALSE(lstProvince->isEnabled());
    EXPECT_EQ(edtProvince->text(), "浙江省");
    EXPECT_EQ(edtCity->text(), "杭州市");
    edtCity->setText(" 杭州 ");
    w.btOkClick();
    EXPECT_EQ(prompts.lastMessage(), "修改成功！");
    EXPECT_FALSE(w.editing());
    EXPECT_TRUE(lstProvince->isEnabled());
    EXPECT_EQ(lstProvince->currentItem()->text(), "浙江省");
    EXPECT_TRUE(listTexts(lstCity).contains(" 杭州"));
    EXPECT_FALSE(listTexts(lstCity).contains(" 杭州市"));

    struct Case {
        const char *city, *message;
    };
    const Case adds[] = {{"  ", "省和市输入不能为空！"},
                         {"宁波市", "\"浙江省--宁波市\" 已经存在，不需要添加！"},
                         {"新城", "\"浙江省--新城\"代码添加成功！"}};
    for (const Case &c : adds) {
        w.btAddClick();
        EXPECT_EQ(edtProvince->text(), "浙江省");
        EXPECT_TRUE(edtCity->text().isEmpty());
        edtCity->setText(c.city);
        w.btOkClick();
        EXPECT_EQ(prompts.lastMessage(), c.message) << c.city;
        w.btCancelClick();
    }
    EXPECT_EQ(lstProvince->currentItem()->text(), "浙江省");
    EXPECT_EQ(scalar("select count(*) from DMTable2 where 一级代码='浙江省' and 二级代码='宁波市'"), "1");
    ASSERT_TRUE(listTexts(lstCity).contains(" 新城"));

    // Nothing selected: nothing deleted, reported as done.
    const int cities = lstCity->count();
    lstCity->setCurrentRow(-1);
    w.btDeleteClick();
    EXPECT_EQ(prompts.lastMessage(), "删除成功！");
    EXPECT_EQ(lstCity->count(), cities);

    lstCity->setCurrentRow(int(listTexts(lstCity).indexOf(" 新城")));
    w.btDeleteClick();
    EXPECT_EQ(prompts.lastMessage(), "删除成功！");
    EXPECT_FALSE(listTexts(lstCity).contains(" 新城"));
    EXPECT_EQ(scalar("select count(*) from DMTable2 where 二级代码='新城'"), "0");
}

} // namespace
