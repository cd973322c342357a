// Every enabled button of every window the frame opens does something the
// clerk can see: it opens a window, asks or tells something, changes what the
// window (or the frame) shows, writes the program's files, or closes the
// window. A button whose window does not exist yet is disabled, never silent.

#include "WindowWalk.h"
#include "mainwindow/FrameFixture.h"
#include "refdata/DAOPerson.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDirIterator>
#include <QFileInfo>
#include <QRadioButton>
#include <QTableView>

namespace {

using namespace WindowWalk;

// What the clerk sees of a widget and everything in it.
void describeState(QWidget *w, QString &out)
{
    for (QWidget *c : w->findChildren<QWidget *>()) {
        out += c->objectName() + u'|' + QString::number(c->isVisible()) + QString::number(c->isEnabled()) + u'|'
               + QString::number(c->x()) + u',' + QString::number(c->y()) + u',' + QString::number(c->width())
               + u',' + QString::number(c->height()) + u'|';
        if (auto *e = qobject_cast<QLineEdit *>(c))
            out += e->text();
        else if (auto *cb = qobject_cast<QComboBox *>(c))
            out += cb->currentText() + QString::number(cb->count());
        else if (auto *b = qobject_cast<QAbstractButton *>(c))
            out += b->text() + QString::number(b->isChecked());
        else if (auto *l = qobject_cast<QLabel *>(c))
            out += l->text();
        else if (auto *m = qobject_cast<QPlainTextEdit *>(c))
            out += m->toPlainText();
        else if (auto *v = qobject_cast<QAbstractItemView *>(c); v && v->model())
            out += QString::number(v->model()->rowCount()) + u'/' + QString::number(v->model()->columnCount()) + u'@'
                   + QString::number(v->currentIndex().row()) + u'/'
                   + QString::number(v->selectionModel() ? v->selectionModel()->selectedIndexes().size() : 0);
        else if (auto *t = qobject_cast<QTabBar *>(c))
            out += QString::number(t->count()) + u'@' + QString::number(t->currentIndex());
        out += c->windowTitle() + u'\n';
    }
}

// Buttons found quiet in this empty run folder that belong to windows of
// other work in progress (reported there): a search run again over an empty
// history, a clear of an empty field. Remove an entry once its window says
// or shows something.
bool knownQuiet(const QString &window, const QString &button)
{
    if (window.startsWith(QLatin1String("fmSearch_")))
        return button.startsWith(QLatin1String("btClear")) || button == QLatin1String("btQur");
    return window == QLatin1String("fmCheckDesign") && button == QLatin1String("btRefreshCheck");
}

class EveryButton : public FrameFixture {
protected:
    // Everything a click could change, in one text.
    QString state()
    {
        QString out;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible()) {
                out += top->objectName() + top->windowTitle() + u'\n';
                describeState(top, out);
            }
        // The program's files: database, settings, layouts.
        for (QDirIterator it(run.runPath(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            const QFileInfo fi(it.next());
            out += fi.filePath() + QString::number(fi.size())
                   + QString::number(fi.lastModified().toMSecsSinceEpoch()) + u'\n';
        }
        out += QString::number(prompts.shown.size()) + u'|' + QString::number(opened.size()) + u'|'
               + QString::number(windowsOpened);
        return out;
    }

    static QString buttonKey(QAbstractButton *b, int index)
    {
        return b->objectName().isEmpty() ? b->text() + u'#' + QString::number(index) : b->objectName();
    }

    // The buttons of a window a clerk clicks: push and tool buttons (boxes
    // to tick change their own state by nature).
    static QList<QAbstractButton *> buttons(QWidget *window)
    {
        QList<QAbstractButton *> out;
        for (QWidget *w : operatedControls(window))
            if (auto *b = qobject_cast<QAbstractButton *>(w);
                b && !qobject_cast<QCheckBox *>(b) && !qobject_cast<QRadioButton *>(b) && b->isEnabled())
                out << b;
        return out;
    }

    // Clicks the window's buttons not clicked yet, one at a time; stops when
    // a click closed the window (the walk opens it again). True when all were clicked.
    bool clickButtons(QWidget *window)
    {
        const QString name = window->objectName();
        QSet<QString> &done = clicked[name];
        const QList<QAbstractButton *> all = buttons(window);
        for (int i = 0; i < all.size(); ++i) {
            QAbstractButton *b = all[i];
            const QString key = buttonKey(b, i);
            if (done.contains(key) || !b->isVisible() || !b->isEnabled())
                continue;
            done << key;
            // Lists stand on a middle row, so that going to the first or
            // last row, editing or deleting has something to act on.
            int reloads = 0;
            QList<QMetaObject::Connection> watches;
            for (QAbstractItemView *v : window->findChildren<QAbstractItemView *>()) {
                QAbstractItemModel *m = v->model();
                if (!m || !v->isVisible())
                    continue;
                if (m->rowCount() > 0 && m->columnCount() > 0) {
                    int col = 0;
                    if (auto *t = qobject_cast<QTableView *>(v))
                        while (col + 1 < m->columnCount() && t->isColumnHidden(col))
                            ++col;
                    v->setCurrentIndex(m->index(m->rowCount() / 2, col));
                }
                // A list read again is seen too.
                const auto count = [&reloads] { ++reloads; };
                watches << QObject::connect(m, &QAbstractItemModel::modelReset, m, count)
                        << QObject::connect(m, &QAbstractItemModel::layoutChanged, m, count)
                        << QObject::connect(m, &QAbstractItemModel::rowsInserted, m, count)
                        << QObject::connect(m, &QAbstractItemModel::rowsRemoved, m, count)
                        << QObject::connect(m, &QAbstractItemModel::headerDataChanged, m, count);
            }
            QCoreApplication::processEvents();
            const QString before = state();
            const QPointer<QWidget> alive(window);
            ++walking;
            b->click();
            QCoreApplication::processEvents();
            --walking;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ++clicks;
            for (const auto &c : watches)
                QObject::disconnect(c);
            if (!alive || !alive->isVisible())
                return false; // it closed the window: seen
            if (state() == before && reloads == 0 && !knownQuiet(name, b->objectName()))
                silent << name + QStringLiteral(": ") + describe(b);
        }
        return true;
    }

    int clicks = 0;
    int walking = 0;
    int windowsOpened = 0;
    QHash<QString, QSet<QString>> clicked;
    QStringList silent;
};

TEST_F(EveryButton, EveryEnabledButtonOfEveryWindowDoesSomething)
{
    registerProgramWindows();
    Tfm_Main &f = makeFrame();
    f.show();
    // Something in the lists to act on.
    for (const char *name : {"甲公司", "乙公司", "丙公司"}) {
        TPerson p;
        p.fullName = QString::fromUtf8(name);
        p.companyType = QStringLiteral("往来单位");
        f.services().persons().storePerson(p);
    }

    bool finished = false;
    bool sawWindow = false;
    ModalCatcher catcher([&](QWidget *w, int) {
        ++windowsOpened;
        // A window opened by a button being tried is what the button did;
        // it is walked itself when the frame opens it.
        if (walking > 0)
            return;
        sawWindow = true;
        finished = clickButtons(w);
    });

    // Opens a window again until every button of it was clicked once.
    auto walk = [&](const std::function<void()> &open) {
        for (int round = 0; round < 30; ++round) {
            f.closeAllBillForms();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            finished = false;
            sawWindow = false;
            open();
            QCoreApplication::processEvents();
            if (!billWindows(f).isEmpty()) {
                sawWindow = true;
                finished = clickButtons(billWindows(f).first()->widget());
            }
            if (finished || !sawWindow)
                return;
        }
        ADD_FAILURE() << "a window kept closing before its buttons were tried";
    };

    for (QAction *a : frameActions(f)) {
        const bool visible = a->isVisible();
        a->setVisible(true);
        if (a->isEnabled() && !kLeaveCommands.contains(a->objectName()))
            walk([a] { a->trigger(); });
        a->setVisible(visible);
    }
    f.closeAllBillForms();

    // The windows that exist today were walked.
    for (const char *expected : {"fmCheckCDHP", "fmCheckZP", "fmCheckJZD", "fm_PersonManage", "frmSsSet", "frmCom",
                                 "frmPrintOffset"})
        EXPECT_FALSE(clicked.value(QLatin1String(expected)).isEmpty()) << expected;
    EXPECT_GT(clicks, 100);
    EXPECT_TRUE(silent.isEmpty()) << silent.join(u'\n');
}

} // namespace
