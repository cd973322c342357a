#include "ChequeFixture.h"
#include "mainwindow/FrameFixture.h"

#include <QAbstractButton>
#include <QMenu>
#include <QTabBar>

namespace {

using ChequeInFrame = FrameFixture;

TEST_F(ChequeInFrame, OpensFromTheFrameOnlyWhenTheChequeHasATemplate)
{
    registerProgramWindows();
    Tfm_Main &f = makeFrame();
    f.show();
    ASSERT_TRUE(bool(WindowRegistry::billForm(WindowRegistry::kZP)));

    // Without a cheque template the window does not open; the frame copes.
    f.services().db().exec("delete from CKTypeTable where TypeFirstName='支票'");
    EXPECT_FALSE(f.openBillForm(WindowRegistry::kZP));
    EXPECT_EQ(f.billForm(WindowRegistry::kZP), nullptr);
    EXPECT_EQ(f.openChildCount(), 0);
    EXPECT_FALSE(prompts.messages().isEmpty());

    installChequeTemplates(f.services().db(), run.runPath());
    EXPECT_TRUE(f.openBillForm(WindowRegistry::kZP));
    auto *cheque = qobject_cast<TfmCheckZP *>(f.billForm(WindowRegistry::kZP));
    ASSERT_NE(cheque, nullptr);
    EXPECT_EQ(f.services().currentTemplateId, 901);
    EXPECT_EQ(cheque->property("tag").toInt(), 901);
    EXPECT_FALSE(f.popupMenu()->isEnabled());
    // "转进账单" follows whether the deposit slip has a window.
    EXPECT_EQ(cheque->control(QStringLiteral("bt2CheckJZD"))->isEnabled(),
              bool(WindowRegistry::billForm(WindowRegistry::kJZD)));

    f.closeAllBillForms();
    EXPECT_EQ(f.services().currentTemplateId, -1);
    EXPECT_TRUE(f.popupMenu()->isEnabled());
}

// A toolbar button or tab whose window does not exist yet is disabled, and
// follows once the window is registered.
TEST_F(ChequeInFrame, ButtonsForWindowsThatDoNotExistAreDisabled)
{
    registerProgramWindows();
    Tfm_Main &f = makeFrame();
    f.show();
    installChequeTemplates(f.services().db(), run.runPath());
    ASSERT_TRUE(f.openBillForm(WindowRegistry::kZP));
    auto *cheque = qobject_cast<TfmCheckZP *>(f.billForm(WindowRegistry::kZP));
    ASSERT_NE(cheque, nullptr);
    auto enabled = [cheque](const char *name) { return cheque->control(QLatin1String(name))->isEnabled(); };
    auto *tabs = cheque->findChild<QTabBar *>(QStringLiteral("tbcCheckTypeName"));
    ASSERT_NE(tabs, nullptr);
    auto configTabEnabled = [tabs] {
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == QStringLiteral("配置常用模板"))
                return tabs->isTabEnabled(i);
        ADD_FAILURE() << "no 配置常用模板 tab";
        return true;
    };
    const bool history = bool(WindowRegistry::command(QStringLiteral("mZPSearch")));
    const bool design = bool(WindowRegistry::command(QStringLiteral("nDesign")));
    const bool manager = bool(WindowRegistry::command(QStringLiteral("nTempManage")));
    EXPECT_EQ(enabled("btOpenCheck"), history);
    EXPECT_EQ(enabled("btDesign"), design);
    EXPECT_EQ(configTabEnabled(), manager);
    EXPECT_TRUE(enabled("btMoveXY")); // the offset window exists

    int designRuns = 0;
    WindowRegistry::registerCommand(QStringLiteral("nDesign"), [&designRuns](Tfm_Main &) { ++designRuns; });
    WindowRegistry::registerCommand(QStringLiteral("nTempManage"), [](Tfm_Main &) {});
    cheque->hide();
    cheque->show();
    EXPECT_TRUE(enabled("btDesign"));
    EXPECT_TRUE(configTabEnabled());
    qobject_cast<QAbstractButton *>(cheque->control(QStringLiteral("btDesign")))->click();
    EXPECT_EQ(designRuns, 1);
    f.closeAllBillForms();
}

} // namespace
