#pragma once

// The user manual inside the program: a help window that shows the Markdown
// chapters shipped with the program (search, back and forward), and the F1
// key of every window, which opens the chapter about the window that has the
// focus.

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <utility>

class QApplication;
class QLabel;
class QLineEdit;
class QTextBrowser;
class QToolButton;
class QUrl;

namespace HelpManual {

inline constexpr char kStartPage[] = "index.md";

// The folder holding the manual (index.md and the chapters), looked for
// beside the program (a build tree or a program folder: manual/) and in the
// installed tree (../share/doc/slipdeck/manual/); empty when there is none.
QString manualFolder();
QString manualFolder(const QString &programDir);

// Each window the manual describes (by object name, a name ending in "_"
// standing for every window whose name begins so) and its chapter file.
QList<std::pair<QString, QString>> windowChapters();

// The chapter file about a window, by the window's object name; empty for a
// window the manual does not describe.
QString chapterForName(const QString &windowName);
// The chapter about the window around w (its nearest ancestor the manual
// describes); the start page when none is.
QString chapterFor(const QWidget *w);

// Opens the help window (one for the program) at a chapter file, or at the
// start page when chapter is empty. False when the manual is not found.
bool showChapter(const QString &chapter);
// F1 in any window of the application opens the chapter about the window
// that has the focus.
void installHelpKey(QApplication &app);

} // namespace HelpManual

class TfrmHelp : public QWidget {
    Q_OBJECT
public:
    explicit TfrmHelp(const QString &folder, QWidget *parent = nullptr);

    void openChapter(const QString &chapter);
    QTextBrowser *browser() const { return m_browser; }
    QString currentChapter() const;

    // Looks for text from the cursor on, then in the chapters after this one,
    // the first chapter again last. False when no chapter has it.
    bool findText(const QString &text);

private:
    void pageChanged(const QUrl &page);
    void fitImages(const QUrl &page);

    QString m_folder;
    QTextBrowser *m_browser = nullptr;
    QLineEdit *m_search = nullptr;
    QLabel *m_found = nullptr;
    QToolButton *m_back = nullptr;
    QToolButton *m_forward = nullptr;
};
