// Every window the frame opens, on a 1024x768 screen under a window manager:
// it fits or scrolls, every control can be brought into view, and nothing on
// it is in English.

#include "WindowWalk.h"

#include "ui/app/WindowRegistry.h"
#include "mainwindow/FrameFixture.h"

#include <QDir>
#include <QImage>

namespace {

using namespace WindowWalk;

class SmallScreen : public FrameFixture {
protected:
    // The frame maximised on the available area, below its title bar.
    Tfm_Main &smallFrame()
    {
        registerProgramWindows();
        Tfm_Main &f = makeFrame(environment({}, kAvailable.height()));
        f.show();
        // Maximised on this screen, as the window manager would.
        f.setWindowState(Qt::WindowNoState);
        f.setGeometry(clientArea());
        QCoreApplication::processEvents();
        return f;
    }
    static QRect clientArea() { return kAvailable.adjusted(0, kTitleBar, 0, 0); }

    // A top-level window placed as the window manager would: at the top left
    // of the available area, below its title bar.
    void place(QWidget *window)
    {
        window->move(clientArea().topLeft());
        QCoreApplication::processEvents();
    }

    void inspect(QWidget *window, const QString &name)
    {
        ++inspected;
        names << name;
        for (QWidget *c : operatedControls(window))
            if (!reachable(c, clientArea()))
                problems << name + QStringLiteral(": out of reach: ") + describe(c);
        for (const QString &text : shownTexts(window))
            if (const QStringList words = englishWords(text); !words.isEmpty())
                english << name + QStringLiteral(": \"") + text + u'"';
        saveShot(window, name);
    }

    // With SLIPDECK_SHOTS set, a picture of each window goes there for a look.
    static void saveShot(QWidget *window, const QString &name)
    {
        const QString dir = qEnvironmentVariable("SLIPDECK_SHOTS");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        QWidget *shown = window->isWindow() ? window : window->window();
        shown->grab().save(dir + u'/' + name + QStringLiteral(".png"));
    }

    int inspected = 0;
    QStringList names;
    QStringList problems;
    QStringList english;
};

TEST_F(SmallScreen, EveryWindowFitsOrScrollsAndSpeaksChinese)
{
    Tfm_Main &f = smallFrame();
    ModalCatcher catcher([this](QWidget *w, int) {
        place(w);
        inspect(w, w->objectName().isEmpty() ? w->windowTitle() : w->objectName());
    });

    auto run = [&](const QString &name, const std::function<void()> &trigger) {
        f.closeAllBillForms();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        trigger();
        QCoreApplication::processEvents();
        for (QMdiSubWindow *sub : billWindows(f))
            inspect(sub->widget(), sub->widget()->objectName());
        Q_UNUSED(name);
    };
    inspect(&f, QStringLiteral("fm_Main"));
    // Hidden commands too: their windows are complete, only this
    // configuration hides them (and a hidden item is disabled).
    for (QAction *a : frameActions(f)) {
        const bool visible = a->isVisible();
        a->setVisible(true);
        if (a->isEnabled() && !kLeaveCommands.contains(a->objectName()))
            run(a->objectName(), [a] { a->trigger(); });
        a->setVisible(visible);
    }
    for (QToolButton *b : frameButtons(f))
        if (b->isEnabled() && !kLeaveCommands.contains(b->objectName()) && !b->menu())
            run(b->objectName(), [b] { b->click(); });
    // A window the waybill window opens with its own button.
    run(QStringLiteral("btMultiPrintS"), [&f] {
        if (QWidget *form = f.createBillForm(WindowRegistry::kKDD))
            if (auto *b = form->findChild<QToolButton *>(QStringLiteral("btMultiPrintS")); b && b->isEnabled())
                b->click();
    });
    f.closeAllBillForms();

    // The windows that exist today are among those walked.
    for (const char *expected : {"fmCheckCDHP", "fmCheckJZD", "fmCheckDef", "fmCheckZP", "fm_PersonManage",
                                 "frmSsSet", "frmCom", "frmPrintOffset", "frmMutiPrint"})
        EXPECT_TRUE(names.contains(QLatin1String(expected))) << expected << " not walked: " << names.join(u' ');
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n');
    EXPECT_TRUE(english.isEmpty()) << english.join(u'\n');
}

} // namespace
