/*
 * Connects design mode to the frame. openDesignMode either switches a design window that is
 * already visible to the current template, or builds a new modal TfmCheckDesign.
 * registerDesignWindows binds openDesignMode to the nDesign command and gives the offset window a
 * print-preview opener. The new window is kept under one fixed tool-window name so that a later
 * call can find it.
 */
#include "ui/templates/DesignWindows.h"

#include "ui/app/MainMDI.h"
#include "ui/app/WindowRegistry.h"
#include "ui/bills/PrintPreview.h"
#include "ui/printer/PrintOffset.h"
#include "ui/templates/CheckDesign.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace {
const QString kDesignWindow = QStringLiteral("fmCheckDesign");
} // namespace

void openDesignMode(Tfm_Main &frame)
{
    AppServices &services = frame.services();
    if (auto *open = qobject_cast<TfmCheckDesign *>(frame.toolWindow(kDesignWindow)); open && open->isVisible()) {
        // Reached again from the offset window it opened: no second design window.
        open->switchTemplate(services.currentTemplateId);
        return;
    }
    const QList<QMdiSubWindow *> forms = frame.mdiArea()->subWindowList();
    if (!forms.isEmpty() && forms.first()->widget()) {
        // A missing tag converts to 0, and a tag of 0 or less leaves the current template
        // unchanged.
        const int tag = forms.first()->widget()->property("tag").toInt();
        if (tag > 0)
            services.currentTemplateId = tag;
    }
    QPointer<TfmCheckDesign> window = new TfmCheckDesign(&frame, services);
    frame.keepToolWindow(kDesignWindow, window);
    window->setTemplateId(services.currentTemplateId);
    window->openOffsetWindow = [&frame](int templateId) {
        QAction *item = frame.menuItem(QStringLiteral("mTemplateProperty"));
        if (!item)
            return;
        // The menu action carries the template id only while runCommand runs, and is reset to 0
        // afterwards.
        item->setData(templateId);
        frame.runCommand(QStringLiteral("mTemplateProperty"));
        item->setData(0);
    };
    window->exec();
    // Deleted through the QPointer once the modal loop returns; if the window was already
    // destroyed, data() is null and delete does nothing.
    delete window.data();
}

void registerDesignWindows()
{
    WindowRegistry::registerCommand(QStringLiteral("nDesign"), openDesignMode);
    TfrmPrintOffset::setPreviewOpener([](QWidget *parent, AppServices &services, int templateId) {
        Tfm_PrintPreview preview(parent, services, templateId);
        preview.exec();
    });
}
