// Opening an export, a log or the program's folder where the desktop has no
// opener: a text file comes up in the program's own viewer, anything else is
// named with its path; with an opener the desktop gets it and nothing shows.

#include "ui/common/OpenOrShow.h"

#include "base/Desktop.h"
#include "base/Prompt.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

QDialog *viewer()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("fmTextViewer") && w->isVisible())
            return qobject_cast<QDialog *>(w);
    return nullptr;
}

TEST(OpenOrShow, WithoutADesktopOpenerTheClerkStillSeesTheFileOrWhereItIs)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("导入日志.log"));
    {
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("第2行：收件人电话无效\n");
    }
    ScriptedPrompter prompts;
    PrompterGuard guard(&prompts);

    QStringList opened;
    const Desktop::Opener before = Desktop::setOpener([&opened](const QUrl &url) {
        opened << url.toString();
        return false; // no opener on this desktop
    });
    openOrShow(nullptr, log);
    QDialog *shown = viewer();
    ASSERT_NE(shown, nullptr) << "nothing came up for the log";
    EXPECT_TRUE(shown->findChild<QPlainTextEdit *>()->toPlainText().contains(QStringLiteral("收件人电话无效")));
    EXPECT_TRUE(prompts.shown.isEmpty());
    shown->close();

    openOrShow(nullptr, dir.path());
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_TRUE(prompts.lastMessage().contains(QDir::toNativeSeparators(dir.path()))) << prompts.lastMessage().toStdString();
    EXPECT_EQ(opened.size(), 2) << "the desktop was asked first each time";

    // With an opener the desktop takes it and the program shows nothing itself.
    Desktop::setOpener([](const QUrl &) { return true; });
    openOrShow(nullptr, log);
    EXPECT_EQ(viewer(), nullptr);
    EXPECT_EQ(prompts.shown.size(), 1);
    Desktop::setOpener(before);
}

} // namespace
