// The frame's two printer commands open their windows on what the frame holds.

#include "mainwindow/FrameFixture.h"

#include "app/AppServices.h"
#include "db/Database.h"
#include "ui/printer/LockPrinter.h"
#include "ui/printer/PrintOffset.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QTimer>

namespace {

using PrinterCommands = FrameFixture;

// Runs fn on the modal window the next command opens, then closes it.
template <class Window>
void onModal(std::function<void(Window &)> fn)
{
    // A zero-delay timer fires once the command's modal window runs its own event loop, so the
    // lambda sees that window as active.
    QTimer::singleShot(0, [fn] {
        auto *w = qobject_cast<Window *>(QApplication::activeModalWidget());
        // A failed assertion here returns only from the lambda, not from the test.
        ASSERT_NE(w, nullptr);
        fn(*w);
        w->close();
    });
}

TEST_F(PrinterCommands, OffsetWindowOpensOnTheMenuTagElseTheCurrentTemplate)
{
    registerProgramWindows();
    Tfm_Main &f = makeFrame();
    f.services().db().exec("insert into CKTypeTable (CheckTypeID, TypeName, TypeFirstName, TypeDescribe, Visiable) "
                           "values (9071, '支票（菜单行）', '支票', '菜单行', '启用'), "
                           "(9072, '支票（当前行）', '支票', '当前行', '启用')");
    f.services().currentTemplateId = 9072;

    int opened = 0;
    // onModal is set up before each trigger, since its timer fires inside the window that trigger
    // opens.
    onModal<TfrmPrintOffset>([&](TfrmPrintOffset &w) { opened = w.templateId(); });
    f.menuItem("mTemplateProperty")->setData(9071);
    trigger("mTemplateProperty");
    EXPECT_EQ(opened, 9071);

    onModal<TfrmPrintOffset>([&](TfrmPrintOffset &w) { opened = w.templateId(); });
    f.menuItem("mTemplateProperty")->setData(0);
    trigger("mTemplateProperty");
    EXPECT_EQ(opened, 9072);
}

TEST_F(PrinterCommands, LockWindowLocksAndSelectsThePrinterOfTheFrame)
{
    registerProgramWindows();
    // The frame is given two printers so the lock window can choose the second.
    Tfm_Main &f = makeFrame(environment({"PDF", "LQ-630K"}));
    onModal<TfmLockPrinter>([](TfmLockPrinter &w) {
        w.findChild<QComboBox *>("cbPrinters")->setCurrentText("LQ-630K");
        w.btLockClick();
    });
    trigger("mLockPrinter");
    // Locking saves DefaultPrinter and also updates the frame's current printer and its printer
    // list.
    EXPECT_EQ(f.services().config().getConfigByname("DefaultPrinter"), "LQ-630K");
    EXPECT_EQ(f.services().currentPrinterName(), "LQ-630K");
    EXPECT_EQ(f.printerList()->currentText(), "LQ-630K");
    EXPECT_EQ(prompts.lastMessage(), "默认票据打印机设置成功！");
}

} // namespace
