/*
 * Keeps window-side settings in INI files. FormFaceSave and FormFaceLoad store and restore a
 * form's width and height under a section named after the form. They act only while the form is in
 * its normal state, and loading clips the size to the screen. setFormControlsPosition asks the
 * configuration for the item names of a bill kind and passes each one to
 * setFormCtlPositionFromIni. That function finds the control of that name, places or hides it from
 * the INI, and may put an initial value into it.
 */
#include "ui/app/FormConfig.h"

#include "templates/ConfigStore.h"
#include "base/IniFile.h"
#include "db/Database.h"
#include "base/Prompt.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <QWidget>

namespace {

// For example, a form named "frmHelp" gets section "FRMHELP"; a form with no object name falls
// back to its class name, so TfrmHelp would give "TFRMHELP".
QString formSection(const QWidget *form)
{
    QString name = form->objectName();
    if (name.isEmpty())
        name = QString::fromLatin1(form->metaObject()->className());
    return name.toUpper();
}

// Maximized, minimized or full-screen sizes are neither saved nor applied, so the stored size is
// always a normal-state size.
bool inNormalState(const QWidget *form)
{
    return !(form->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
}

} // namespace

void FormFaceSave(ConfigStore &config, QWidget *form)
{
    if (!form || !inNormalState(form))
        return;
    IniFile &ini = config.userIni();
    const QString section = formSection(form);
    ini.writeInteger(section, QStringLiteral("FormWidth"), form->width());
    ini.writeInteger(section, QStringLiteral("FormHeight"), form->height());
    ini.updateFile();
}

void FormFaceLoad(ConfigStore &config, QWidget *form)
{
    if (!form || !inNormalState(form))
        return;
    const IniFile &ini = config.userIni();
    const QString section = formSection(form);
    // The current size is the default, so a form with no stored entry keeps its size; stored
    // values of zero or less fall back to it as well.
    int w = ini.readInteger(section, QStringLiteral("FormWidth"), form->width());
    int h = ini.readInteger(section, QStringLiteral("FormHeight"), form->height());
    if (w <= 0)
        w = form->width();
    if (h <= 0)
        h = form->height();
    QScreen *screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        // The work area (without panels), less the window's own frame and
        // title bar, which are not known before it is shown.
        const QSize frame = form->isVisible() ? form->frameGeometry().size() - form->size() : QSize(8, 32);
        const QSize limit = screen->availableGeometry().size() - frame;
        w = qMin(w, limit.width());
        h = qMin(h, limit.height());
    }
    form->resize(w, h);
}

QWidget *findControlByName(QWidget *form, const QString &name)
{
    if (!form || name.isEmpty())
        return nullptr;
    // findChildren searches the whole subtree; when two controls share the name, the first one in
    // that list wins.
    const QList<QWidget *> children = form->findChildren<QWidget *>();
    for (QWidget *w : children)
        if (w->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return w;
    return nullptr;
}

void setFormCtlPositionFromIni(const QString &name, const IniFile *ini, QWidget *form)
{
    if (!ini)
        return;
    QWidget *ctl = findControlByName(form, name);
    if (!ctl)
        return;

    // Each value has its own section and is keyed by the item name plus a suffix. Visibility
    // defaults to 0, so an item with no entry is hidden.
    const int x = ini->readInteger(QStringLiteral("viewx"), name + QStringLiteral(".x"), 30);
    const int y = ini->readInteger(QStringLiteral("viewy"), name + QStringLiteral(".y"), 25);
    const int w = ini->readInteger(QStringLiteral("vieww"), name + QStringLiteral(".w"), 45);
    const int h = ini->readInteger(QStringLiteral("viewh"), name + QStringLiteral(".h"), 18);
    const int v = ini->readInteger(QStringLiteral("viewv"), name + QStringLiteral(".v"), 0);
    const QString initial = ini->readString(QStringLiteral("viewdv"), name + QStringLiteral(".dv"), QString());

    if (v != 0) {
        ctl->setGeometry(x, y, w, h);
        ctl->show();
    } else {
        ctl->hide();
    }

    if (initial.isEmpty())
        return;
    // Only the first matching widget type gets the value; a button is checked whatever the text
    // says.
    if (auto *e = qobject_cast<QLineEdit *>(ctl))
        e->setText(initial);
    else if (auto *c = qobject_cast<QComboBox *>(ctl))
        c->setCurrentText(initial);
    else if (auto *t = qobject_cast<QTextEdit *>(ctl))
        t->setPlainText(initial);
    else if (auto *p = qobject_cast<QPlainTextEdit *>(ctl))
        p->setPlainText(initial);
    else if (auto *l = qobject_cast<QLabel *>(ctl))
        l->setText(initial);
    else if (auto *b = qobject_cast<QAbstractButton *>(ctl))
        b->setChecked(true);
}

void setFormControlsPosition(ConfigStore &config, const IniFile *ini, QWidget *form, const QString &kindName)
{
    if (!ini || !form)
        return;
    QStringList names;
    // Only DbError is turned into the message; any other exception passes to the caller.
    try {
        names = config.itemNamesOfKind(kindName);
    } catch (const DbError &e) {
        alert(QStringLiteral("调入项目参数失败!") + e.message(), QStringLiteral("错误"), false, PromptIcon::Error);
        return;
    }
    for (const QString &name : names)
        setFormCtlPositionFromIni(name, ini, form);
}
