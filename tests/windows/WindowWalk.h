#pragma once

// Walking the program's windows as a clerk would on a small screen: the
// frame's commands are run one by one, every window they open (bill windows
// in the frame, modal tool windows, windows those open in turn) is caught,
// inspected and closed. Commands and windows are found from the frame itself,
// so windows registered later are walked without changing these tests.

#include "ui/app/MainMDI.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <functional>

namespace WindowWalk {

// What a 1024x768 screen leaves for windows under a window manager (its
// panel), and the title bar the manager puts on every top-level window.
inline const QRect kAvailable(0, 0, 1024, 740);
constexpr int kTitleBar = 24;

// Commands that leave the program or the desktop session; walking them would
// end the walk.
inline const QStringList kLeaveCommands = {QStringLiteral("ExitSystem"), QStringLiteral("mRestartMe"),
                                           QStringLiteral("CallCounter"), QStringLiteral("mLockDeskTop"),
                                           QStringLiteral("ToolButton6")};

inline QString describe(const QWidget *w)
{
    QString s = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        s += u'#' + w->objectName();
    if (const auto *b = qobject_cast<const QAbstractButton *>(w))
        s += QStringLiteral(" \"") + b->text() + u'"';
    else if (const auto *l = qobject_cast<const QLabel *>(w))
        s += QStringLiteral(" \"") + l->text().left(20) + u'"';
    return s;
}

// The controls a clerk operates: buttons, edits, lists, grids, tab bars. The
// parts of a composite control (a combo box's edit, a grid's viewport) are not
// counted on their own.
inline bool isOperated(const QWidget *w)
{
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w)
           || qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w)
           || qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QTextEdit *>(w)
           || qobject_cast<const QAbstractItemView *>(w) || qobject_cast<const QTabBar *>(w);
}

inline bool insideComposite(const QWidget *w, const QWidget *window)
{
    for (const QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (qobject_cast<const QComboBox *>(p) || qobject_cast<const QAbstractSpinBox *>(p)
            || qobject_cast<const QAbstractItemView *>(p) || qobject_cast<const QTabWidget *>(p)
            || qobject_cast<const QScrollBar *>(p) || qobject_cast<const QHeaderView *>(p))
            return true;
    return false;
}

inline QList<QWidget *> operatedControls(QWidget *window)
{
    QList<QWidget *> out;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window) || !isOperated(w) || insideComposite(w, window))
            continue;
        if (qobject_cast<QScrollBar *>(w->parentWidget()) || w->inherits("QScrollBar"))
            continue;
        // Buttons a scroll area or a tab bar makes for itself.
        if (qobject_cast<QToolButton *>(w) && qobject_cast<QTabBar *>(w->parentWidget()))
            continue;
        if (w->inherits("QMdiSubWindow") || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        out << w;
    }
    return out;
}

// The part of a widget that shows on the screen: its rectangle cut by every
// ancestor and by the available area, in global coordinates.
inline QRect shownPart(const QWidget *w, const QRect &area)
{
    QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        r &= QRect(p->mapToGlobal(QPoint(0, 0)), p->size());
    return r & area;
}

// True when the widget shows whole for some position of the scroll bars of
// the scroll areas around it (the clerk scrolls to it). Leaves the bars as found.
inline bool reachable(QWidget *w, const QRect &area)
{
    QList<QScrollBar *> bars;
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (auto *sa = qobject_cast<QAbstractScrollArea *>(p)) {
            if (sa->verticalScrollBar()->maximum() > sa->verticalScrollBar()->minimum())
                bars << sa->verticalScrollBar();
            if (sa->horizontalScrollBar()->maximum() > sa->horizontalScrollBar()->minimum())
                bars << sa->horizontalScrollBar();
        }
    QList<int> saved;
    for (QScrollBar *b : bars)
        saved << b->value();
    const QSize whole = w->size();
    auto shows = [&] {
        const QRect r = shownPart(w, area);
        return r.width() >= whole.width() - 1 && r.height() >= whole.height() - 1;
    };
    bool found = shows();
    // Try the positions of each bar in page steps, every combination (at most two levels deep).
    std::function<void(int)> walk = [&](int i) {
        if (found)
            return;
        if (i == bars.size()) {
            found = shows();
            return;
        }
        QScrollBar *b = bars[i];
        const int step = std::max(1, b->pageStep() / 2);
        for (int v = b->minimum();; v = std::min(v + step, b->maximum())) {
            b->setValue(v);
            walk(i + 1);
            if (found || v == b->maximum())
                break;
        }
    };
    if (!found && bars.size() <= 4)
        walk(0);
    for (int i = 0; i < bars.size(); ++i)
        bars[i]->setValue(saved[i]);
    return found;
}

// Words of Latin letters that a clerk may see: names the program and its
// paper forms use themselves.
inline const QStringList kAllowedWords = {QStringLiteral("ID"),     QStringLiteral("No"),
                                          QStringLiteral("Excel"),  QStringLiteral("Veltra"),
                                          QStringLiteral("Enter"),  QStringLiteral("USD"),
                                          QStringLiteral("Ctrl"),   QStringLiteral("Alt"),
                                          QStringLiteral("Shift"),  QStringLiteral("Tab"),
                                          QStringLiteral("Esc"),    QStringLiteral("PDF"),
                                          QStringLiteral("INI"),    QStringLiteral("IP"),
                                          QStringLiteral("WPS"),    QStringLiteral("CSV"),
                                          QStringLiteral("ABC")}; // a font's sample text

inline QStringList englishWords(QString text)
{
    // Rich text shows without its tags; folder names are the clerk's own.
    static const QRegularExpression tag(QStringLiteral("<[^>]*>|&[a-z]+;"));
    static const QRegularExpression path(QStringLiteral("(^|[\\s：:])(/|[A-Za-z]:\\\\)\\S*"));
    static const QRegularExpression pattern(QStringLiteral("\\*\\.\\w+")); // file patterns ("*.vpk")
    // Date and time format codes the clerk picks from ("YYYY-MM-DD", "YYYYMMDD hh:nn").
    static const QRegularExpression dateCode(QStringLiteral("\\b(Y{2,4}|M{1,2}|D{1,2}|h{1,2}|n{1,2}|s{1,2})+\\b"));
    text.remove(tag);
    text.remove(path);
    text.remove(pattern);
    text.remove(dateCode);
    QStringList out;
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QString w = it.next().captured();
        if (!kAllowedWords.contains(w, Qt::CaseInsensitive))
            out << w;
    }
    return out;
}

// The texts of a window that show on the screen (title, captions, labels,
// tabs, column titles, list entries).
inline QStringList shownTexts(QWidget *window)
{
    QStringList texts{window->windowTitle()};
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window))
            continue;
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            texts << b->text();
        else if (auto *l = qobject_cast<QLabel *>(w))
            texts << l->text();
        else if (auto *g = qobject_cast<QGroupBox *>(w))
            texts << g->title();
        else if (auto *t = qobject_cast<QTabBar *>(w))
            for (int i = 0; i < t->count(); ++i)
                texts << t->tabText(i);
        else if (auto *h = qobject_cast<QHeaderView *>(w); h && h->model()) {
            for (int i = 0; i < h->count(); ++i)
                if (!h->isSectionHidden(i))
                    texts << h->model()->headerData(i, h->orientation()).toString();
        } else if (qobject_cast<QFontComboBox *>(w)) {
            // font names are the fonts' own
        } else if (auto *c = qobject_cast<QComboBox *>(w)) {
            // so are the names of installed fonts in any list
            static const QStringList fonts = QFontDatabase::families();
            for (int i = 0; i < c->count(); ++i)
                if (!fonts.contains(c->itemText(i)))
                    texts << c->itemText(i);
        }
    }
    return texts;
}

// Runs f whenever a modal window is in front that is not being handled
// already: f inspects it, and the catcher closes it afterwards (the clerk
// leaves it). Windows opened from a window being inspected are caught too.
class ModalCatcher : public QObject {
public:
    using Inspect = std::function<void(QWidget *window, int depth)>;
    explicit ModalCatcher(Inspect inspect) : m_inspect(std::move(inspect))
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start();
    }
    QStringList caught; // object names (or titles) of the windows caught, in order

private:
    void poll()
    {
        QWidget *m = QApplication::activeModalWidget();
        if (!m || m_handling.contains(m))
            return;
        if (++m_attempts[m] > 3)
            return; // it will not close; the test times out on it
        m_handling << m;
        caught << (m->objectName().isEmpty() ? m->windowTitle() : m->objectName());
        const QPointer<QWidget> guard(m);
        // A timer is not re-entered while its own tick runs: windows opened
        // during this inspection are caught by a timer of their own.
        QTimer nested;
        nested.setInterval(10);
        connect(&nested, &QTimer::timeout, this, [this] { poll(); });
        nested.start();
        m_inspect(m, int(m_handling.size()));
        nested.stop();
        if (guard && guard->isVisible()) {
            if (auto *d = qobject_cast<QDialog *>(guard.data()))
                d->reject();
            if (guard && guard->isVisible())
                guard->close();
        }
        m_handling.removeAll(m);
        if (!guard || !guard->isVisible())
            m_attempts.remove(m);
    }

    Inspect m_inspect;
    QTimer m_timer;
    QList<QWidget *> m_handling;
    QHash<QWidget *, int> m_attempts;
};

// Every menu item of the frame with a name, in menu order (submenus walked).
inline QList<QAction *> frameActions(Tfm_Main &frame)
{
    QList<QAction *> out;
    std::function<void(QMenu *)> walk = [&](QMenu *menu) {
        for (QAction *a : menu->actions()) {
            if (a->menu())
                walk(a->menu());
            else if (!a->objectName().isEmpty() && !a->isSeparator())
                out << a;
        }
    };
    for (QAction *top : frame.menuBar()->actions()) {
        if (top->menu())
            walk(top->menu());
        else if (!top->objectName().isEmpty())
            out << top;
    }
    return out;
}

// The frame's toolbar buttons that run something of their own.
inline QList<QToolButton *> frameButtons(Tfm_Main &frame)
{
    QList<QToolButton *> out;
    for (QToolButton *b : frame.toolBarMain()->findChildren<QToolButton *>())
        if (!b->objectName().isEmpty() && !b->objectName().startsWith(QLatin1String("qt_")))
            out << b;
    return out;
}

// The bill windows in the frame, as their child windows.
inline QList<QMdiSubWindow *> billWindows(Tfm_Main &frame) { return frame.mdiArea()->subWindowList(); }

} // namespace WindowWalk
