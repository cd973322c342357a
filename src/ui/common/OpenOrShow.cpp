/*
 * Opens a path with the desktop's opener and falls back in two steps. A small text file, judged by
 * suffix and size, is read and shown in a read-only viewer window. Anything else is reported to
 * the clerk with its full native path.
 */
#include "ui/common/OpenOrShow.h"

#include "base/Desktop.h"
#include "base/Prompt.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

bool isText(const QFileInfo &file)
{
    static const QStringList suffixes{QStringLiteral("txt"), QStringLiteral("log"), QStringLiteral("csv"),
                                      QStringLiteral("ini")};
    // A file with suffix txt, log, csv or ini in any letter case, at most kViewerMaxBytes; folders
    // and larger files go to the path message.
    return file.isFile() && suffixes.contains(file.suffix().toLower()) && file.size() <= kViewerMaxBytes;
}

void showText(QWidget *parent, const QFileInfo &file, const QString &text)
{
    // Parented to the caller's top-level window and deleted on close, so the modeless viewer stays
    // after this call returns.
    auto *viewer = new QDialog(parent ? parent->window() : nullptr);
    viewer->setObjectName(QStringLiteral("fmTextViewer"));
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->setWindowTitle(file.fileName() + QStringLiteral(" — ") + QDir::toNativeSeparators(file.absolutePath()));
    auto *layout = new QVBoxLayout(viewer);
    auto *page = new QPlainTextEdit(viewer);
    page->setObjectName(QStringLiteral("edtText"));
    page->setReadOnly(true);
    page->setPlainText(text);
    layout->addWidget(page);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, viewer);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭"));
    QObject::connect(buttons, &QDialogButtonBox::rejected, viewer, &QDialog::close);
    layout->addWidget(buttons);
    viewer->resize(720, 480);
    viewer->show();
}

} // namespace

void openOrShow(QWidget *parent, const QString &path)
{
    // An empty path does nothing, and a successful desktop open ends the call.
    if (path.isEmpty() || Desktop::BrowseURL(path))
        return;
    const QFileInfo file(path);
    if (isText(file)) {
        QFile f(file.absoluteFilePath());
        if (f.open(QIODevice::ReadOnly)) {
            // The bytes are read as UTF-8 whatever their encoding; a file that fails to open falls
            // through to the path message.
            showText(parent, file, QString::fromUtf8(f.readAll()));
            return;
        }
    }
    alert(QStringLiteral("本机没有可以打开它的程序（桌面的打开方式没有设置）。它在：\n")
              + QDir::toNativeSeparators(file.absoluteFilePath()),
          QStringLiteral("提示"));
}
