// Qt's own printer dialog, as the printer set-up command shows it, in Chinese.

#include "WindowWalk.h"
#include "ui/app/QtChineseTexts.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

using namespace WindowWalk;

// Passes only if every text the printer dialog shows, options section included, is Chinese, apart
// from the system's own printer names, types and locations.
TEST(PrinterDialog, ShowsNoEnglishWords)
{
    // A null translator means Qt's Chinese translations could not be loaded, so the check would be
    // meaningless.
    QTranslator *texts = installQtChineseTexts(*qApp);
    ASSERT_NE(texts, nullptr) << "Qt's Chinese translations are not installed";
    // The guard removes and deletes the translator on every exit, early ASSERT returns included,
    // so later tests get Qt untranslated.
    const auto removeTexts = qScopeGuard([texts] {
        QCoreApplication::removeTranslator(texts);
        delete texts;
    });
    QPrinter printer;
    QPrintDialog dialog(&printer);
    dialog.show();
    // Lets the dialog lay out and fill its widgets before it is walked.
    QCoreApplication::processEvents();
    // The options part too, as "选项 >>" opens it.
    for (QAbstractButton *b : dialog.findChildren<QAbstractButton *>())
        if (b->text().endsWith(QLatin1String(">>")))
            b->click();
    QCoreApplication::processEvents();
    // The printers' names, makes and places are the system's own words.
    QStringList systemWords;
    // The widgets come by object name, and their texts may be English without the program being at
    // fault.
    for (const char *name : {"printers", "type", "location"})
        if (QWidget *w = dialog.findChild<QWidget *>(QLatin1String(name))) {
            if (auto *l = qobject_cast<QLabel *>(w))
                systemWords << l->text();
            else if (auto *c = qobject_cast<QComboBox *>(w))
                for (int i = 0; i < c->count(); ++i)
                    systemWords << c->itemText(i);
        }
    QStringList english;
    // A text counts only if it is not a system word and contains at least one English word.
    for (const QString &text : shownTexts(&dialog))
        if (!systemWords.contains(text) && !englishWords(text).isEmpty())
            english << text;
    // With SLIPDECK_SHOTS set, a picture of the dialog is saved there.
    if (const QString dir = qEnvironmentVariable("SLIPDECK_SHOTS"); !dir.isEmpty())
        dialog.grab().save(dir + QStringLiteral("/QPrintDialog.png"));
    EXPECT_TRUE(english.isEmpty()) << english.join(u'\n').toStdString();
    dialog.reject();
}

} // namespace
