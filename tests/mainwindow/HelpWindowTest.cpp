// The user manual and its help window: every chapter, link and picture the
// manual and the window table name exists, the window walk finds the chapter
// of the window around the focus, and the help window pages, goes back and
// forward and searches across chapters.

#include "ui/app/HelpWindow.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

const QString kManual = QStringLiteral(SLIP_MANUAL_DIR "/");

QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QStringList chapterFiles() { return QDir(kManual).entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name); }

// The first heading of a chapter, which the help window puts in its title.
QString headingOf(const QString &chapter)
{
    const QString text = readText(kManual + chapter);
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^# (.+)$"),
                                                         QRegularExpression::MultilineOption).match(text);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

} // namespace

// Every link and picture of every chapter leads to a file of the manual;
// every picture in images/ is used (the screenshot script makes only those);
// every chapter has a heading and is reached from the start page.
TEST(UserManual, LinksPicturesAndChaptersExist)
{
    const QStringList chapters = chapterFiles();
    ASSERT_TRUE(chapters.contains(QLatin1String(HelpManual::kStartPage)));
    const QRegularExpression target(QStringLiteral("\\]\\(([^)#\\s]+)\\)"));
    QSet<QString> picturesUsed;
    for (const QString &chapter : chapters) {
        SCOPED_TRACE(chapter.toStdString());
        EXPECT_FALSE(headingOf(chapter).isEmpty());
        const QString text = readText(kManual + chapter);
        for (auto it = target.globalMatch(text); it.hasNext();) {
            const QString link = it.next().captured(1);
            if (link.contains(QLatin1String("://")))
                continue;
            EXPECT_TRUE(QFile::exists(kManual + link)) << "names " << link.toStdString();
            if (link.startsWith(QLatin1String("images/")))
                picturesUsed.insert(link.mid(7));
        }
    }
    const QStringList pictures = QDir(kManual + QStringLiteral("images")).entryList(QDir::Files);
    EXPECT_FALSE(pictures.isEmpty());
    for (const QString &picture : pictures)
        EXPECT_TRUE(picturesUsed.contains(picture)) << picture.toStdString() << " is in no chapter";
    const QString start = readText(kManual + QLatin1String(HelpManual::kStartPage));
    for (const QString &chapter : chapters) {
        if (chapter != QLatin1String(HelpManual::kStartPage)) {
            EXPECT_TRUE(start.contains(QStringLiteral("](") + chapter + u')')) << chapter.toStdString();
        }
    }
    for (const auto &[window, chapter] : HelpManual::windowChapters())
        EXPECT_TRUE(chapters.contains(chapter)) << window.toStdString() << " → " << chapter.toStdString();
}

// F1 looks up from the focus to the nearest window the manual describes.
TEST(UserManual, ChapterOfTheWindowAroundTheFocus)
{
    QWidget frame;
    frame.setObjectName(QStringLiteral("fm_Main"));
    auto *form = new QWidget(&frame);
    form->setObjectName(QStringLiteral("fmCheckCDHP"));
    auto *box = new QWidget(form);
    box->setObjectName(QStringLiteral("zdInComp"));
    auto *loose = new QWidget(&frame);
    QWidget history;
    history.setObjectName(QStringLiteral("fmSearch_KDD"));
    QWidget unknown;
    unknown.setObjectName(QStringLiteral("fmSomethingNew"));
    // A frame with a bill window in its MDI area, the focus on the frame's
    // own controls or on the bill window's frame.
    QWidget mdiFrame;
    mdiFrame.setObjectName(QStringLiteral("fm_Main"));
    auto *toolbarButton = new QWidget(&mdiFrame);
    auto *area = new QMdiArea(&mdiFrame);
    auto *waybill = new QWidget;
    waybill->setObjectName(QStringLiteral("fmCheckKDD"));
    QMdiSubWindow *sub = area->addSubWindow(waybill);
    mdiFrame.show();
    sub->show();
    area->setActiveSubWindow(sub);

    const struct {
        const char *what;
        const QWidget *focus;
        const char *chapter;
    } cases[] = {
        {"a box of the draft", box, "02-bills.md"},
        {"the frame itself", loose, "index.md"},
        {"a history of any kind", &history, "04-history.md"},
        {"a window the manual does not know", &unknown, "index.md"},
        {"no focus", nullptr, "index.md"},
        {"the frame, a waybill open", toolbarButton, "03-waybill.md"},
        {"the bill window's frame", sub, "03-waybill.md"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HelpManual::chapterFor(c.focus), QLatin1String(c.chapter)) << c.what;
}

// The help window finds the manual beside the program (a build's run folder)
// and in the installed tree, and nothing where neither is.
TEST(UserManual, ManualFolderBesideOrInstalled)
{
    QTemporaryDir root;
    const QString base = root.path();
    QDir(base).mkpath(QStringLiteral("run/manual"));
    QDir(base).mkpath(QStringLiteral("usr/bin"));
    QDir(base).mkpath(QStringLiteral("usr/share/doc/slipdeck/manual"));
    QDir(base).mkpath(QStringLiteral("empty"));
    for (const QString &dir : {QStringLiteral("/run/manual/"), QStringLiteral("/usr/share/doc/slipdeck/manual/")}) {
        QFile f(base + dir + QLatin1String(HelpManual::kStartPage));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(HelpManual::manualFolder(base + QStringLiteral("/run")), base + QStringLiteral("/run/manual/"));
    EXPECT_EQ(HelpManual::manualFolder(base + QStringLiteral("/usr/bin")),
              base + QStringLiteral("/usr/share/doc/slipdeck/manual/"));
    EXPECT_TRUE(HelpManual::manualFolder(base + QStringLiteral("/empty")).isEmpty());
}

// Pages, back and forward, and a search that goes on into later chapters.
TEST(UserManual, HelpWindowPagesAndSearches)
{
    TfrmHelp help(kManual);
    help.openChapter(QLatin1String(HelpManual::kStartPage));
    EXPECT_EQ(help.windowTitle(), QStringLiteral("使用说明 - ") + headingOf(QStringLiteral("index.md")));
    EXPECT_TRUE(help.width() <= 1024 && help.height() <= 768);
    // The start page's screenshot (as wide as the screen) fits the page.
    int pictures = 0;
    for (QTextBlock b = help.browser()->document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                ++pictures;
                const double width = it.fragment().charFormat().toImageFormat().width();
                EXPECT_TRUE(width > 0 && width < help.width()) << width;
            }
    EXPECT_GT(pictures, 0);

    help.openChapter(QStringLiteral("04-history.md"));
    EXPECT_EQ(help.currentChapter(), QStringLiteral("04-history.md"));
    EXPECT_EQ(help.windowTitle(), QStringLiteral("使用说明 - ") + headingOf(QStringLiteral("04-history.md")));
    help.browser()->backward();
    EXPECT_EQ(help.currentChapter(), QStringLiteral("index.md"));
    help.browser()->forward();
    EXPECT_EQ(help.currentChapter(), QStringLiteral("04-history.md"));

    // A text only the batch chapter has is found from the history chapter.
    const QString onlyInBatch = QStringLiteral("【批量打印选中】条目");
    for (const QString &chapter : chapterFiles())
        ASSERT_EQ(readText(kManual + chapter).contains(onlyInBatch), chapter == QLatin1String("08-batch.md"))
            << chapter.toStdString();
    EXPECT_TRUE(help.findText(onlyInBatch));
    EXPECT_EQ(help.currentChapter(), QStringLiteral("08-batch.md"));
    EXPECT_EQ(help.browser()->textCursor().selectedText(), onlyInBatch);
    EXPECT_FALSE(help.findText(QStringLiteral("无此文字的查找")));
}
