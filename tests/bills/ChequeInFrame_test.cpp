#include "ChequeFixture.h"
#include "mainwindow/FrameFixture.h"

#include <QMenu>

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

} // namespace
