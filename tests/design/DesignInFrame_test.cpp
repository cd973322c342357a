// Design mode as a frame command: the buttons that need it are enabled, and
// the offset window it opens hands a template back to the open design window
// instead of opening a second one.

#include "bills/ChequeFixture.h"
#include "mainwindow/FrameFixture.h"

#include "ui/bills/PrintPreview.h"
#include "ui/printer/PrintOffset.h"
#include "ui/templates/CheckDesign.h"

#include <QAbstractButton>
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

namespace {

using DesignInFrame = FrameFixture;

template <class Window>
void onModal(std::function<void(Window &)> fn)
{
    QTimer::singleShot(0, [fn] {
        auto *w = qobject_cast<Window *>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        fn(*w);
        w->close();
    });
}

TEST_F(DesignInFrame, BillToolbarAndOffsetWindowReachDesignMode)
{
    registerProgramWindows();
    Tfm_Main &f = makeFrame();
    f.show();
    installChequeTemplates(f.services().db(), run.runPath());
    ASSERT_TRUE(f.openBillForm(WindowRegistry::kZP));
    auto *cheque = qobject_cast<TfmCheckZP *>(f.billForm(WindowRegistry::kZP));
    ASSERT_NE(cheque, nullptr);
    EXPECT_TRUE(cheque->control(QStringLiteral("btDesign"))->isEnabled());

    // The toolbar's 设计模式 opens design mode on the bill's template.
    int designed = 0;
    onModal<TfmCheckDesign>([&](TfmCheckDesign &w) { designed = w.templateId(); });
    qobject_cast<QAbstractButton *>(cheque->control(QStringLiteral("btDesign")))->click();
    EXPECT_EQ(designed, 901);

    // The offset window's single-item button and preview are enabled.
    onModal<TfrmPrintOffset>([](TfrmPrintOffset &w) {
        EXPECT_TRUE(w.findChild<QPushButton *>("btPrintItemSet")->isEnabled());
        EXPECT_TRUE(w.findChild<QPushButton *>("btPreviewIt")->isEnabled());
    });
    trigger("mTemplateProperty");
}

TEST_F(DesignInFrame, OffsetWindowSwitchesTheOpenDesignWindow)
{
    registerProgramWindows();
    Tfm_Main &f = makeFrame();
    f.show();
    installChequeTemplates(f.services().db(), run.runPath());
    f.services().currentTemplateId = 901;

    int before = 0, after = 0, windows = 0;
    onModal<TfmCheckDesign>([&](TfmCheckDesign &design) {
        before = design.templateId();
        // The tab "整体打印偏移" opens the offset window; there the clerk picks
        // the spare template and asks to adjust single items.
        QTimer::singleShot(0, [] {
            auto *offset = qobject_cast<TfrmPrintOffset *>(QApplication::activeModalWidget());
            ASSERT_NE(offset, nullptr);
            auto *list = offset->findChild<QListWidget *>("listCheckTypeName");
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->text() == QStringLiteral("支票（备用行）"))
                    list->setCurrentRow(i);
            offset->listCheckTypeNameClick();
            offset->btPrintItemSetClick();
        });
        design.findChild<QTabWidget *>("PageControl1")->setCurrentIndex(1);
        after = design.templateId();
        windows = int(f.findChildren<TfmCheckDesign *>().size());
    });
    trigger("nDesign");
    EXPECT_EQ(before, 901);
    EXPECT_EQ(after, 902);
    EXPECT_EQ(windows, 1);
}

} // namespace
