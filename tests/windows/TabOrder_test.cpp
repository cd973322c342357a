// Tab on every bill window reaches each box the clerk fills once, in reading
// order: row by row from the top, left to right within a row; a waybill's
// sender side before its receiver side, a bank bill's drawer before its payee
// and its face before its stub.

#include "WindowWalk.h"
#include "ui/bills/CheckForm.h"
#include "mainwindow/FrameFixture.h"

#include <QDateEdit>
#include <QTest>
#include <algorithm>
#include <climits>

namespace {

using namespace WindowWalk;

// The boxes a clerk fills on the picture: shown, enabled, reached by Tab and
// not read-only. The amount is typed over its capitals (zdJEDX).
QList<QWidget *> fillable(TfmCheckForm &form)
{
    QWidget *picture = form.findChild<QWidget *>(QStringLiteral("pnlPicture"));
    QList<QWidget *> out;
    for (QWidget *w : picture->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!w->isVisibleTo(picture) || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        if (auto *e = qobject_cast<QLineEdit *>(w); e && e->isReadOnly())
            continue;
        if (w->objectName() == QLatin1String("inputJEXX"))
            continue;
        out << w;
    }
    return out;
}

// Reading order: two boxes are on one row when their middles are closer than
// half the lower one's height; rows from the top, boxes from the left.
QList<QWidget *> inReadingOrder(QList<QWidget *> boxes)
{
    std::sort(boxes.begin(), boxes.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
    QList<QList<QWidget *>> rows;
    for (QWidget *w : boxes) {
        const int mid = w->geometry().center().y();
        if (!rows.isEmpty()) {
            QWidget *first = rows.last().first();
            if (std::abs(first->geometry().center().y() - mid) < std::min(first->height(), w->height()) / 2 + 1) {
                rows.last() << w;
                continue;
            }
        }
        rows.append({w});
    }
    QList<QWidget *> out;
    for (QList<QWidget *> &row : rows) {
        std::sort(row.begin(), row.end(), [](QWidget *a, QWidget *b) { return a->x() < b->x(); });
        out += row;
    }
    return out;
}

// A waybill is filled side by side: the sender's boxes (left of the
// receiver's company, between the top and bottom of the two sides' postal
// fields), then the receiver's, each in reading order, where the first box
// of either side comes; the rest of the picture in reading order around them. A
// bank bill likewise takes the drawer's boxes (zdOut…) as one block and the
// payee's (zdIn…) as another, and its stub (cg…) after the whole face.
QList<QList<QWidget *>> blocksOf(TfmCheckForm &form, const QList<QWidget *> &boxes)
{
    QList<QWidget *> sides[2];
    QWidget *receiverCompany = form.control(QStringLiteral("zdSKR"));
    if (!receiverCompany) {
        for (QWidget *w : boxes) {
            if (w->objectName().startsWith(QLatin1String("zdOut"), Qt::CaseInsensitive))
                sides[0] << w;
            else if (w->objectName().startsWith(QLatin1String("zdIn"), Qt::CaseInsensitive))
                sides[1] << w;
        }
        return {sides[0], sides[1]};
    }
    int top = INT_MAX, bottom = INT_MIN;
    for (const char *name : {"zdHKR", "zdHKRLXR", "zdHKRS", "zdHKRXS", "edtFJRTown", "zdHkrDZ", "zdhkrDH", "hkrHandset",
                             "edtCountryFrom", "zdHKRYB", "zdSKR", "zdSKRLXR", "zdSKRS", "zdSKRXS", "edtSJRTown",
                             "zdSkrDZ", "zdskrDH", "skrHandset", "edtCountryDest", "zdSKRYB"})
        if (QWidget *w = form.control(QLatin1String(name)); w && !w->isHidden()) {
            top = std::min(top, w->geometry().top());
            bottom = std::max(bottom, w->geometry().bottom());
        }
    for (QWidget *w : boxes) {
        const QPoint middle = w->geometry().center();
        if (middle.y() >= top && middle.y() <= bottom)
            sides[middle.x() < receiverCompany->x() ? 0 : 1] << w;
    }
    return {sides[0], sides[1]};
}

QList<QWidget *> sideBySide(TfmCheckForm &form, const QList<QWidget *> &boxes)
{
    const QList<QList<QWidget *>> sides = blocksOf(form, boxes);
    QList<QWidget *> out;
    for (QWidget *w : inReadingOrder(boxes)) {
        if (out.contains(w))
            continue;
        if (sides[0].contains(w) || sides[1].contains(w))
            out += inReadingOrder(sides[0]) + inReadingOrder(sides[1]);
        else
            out << w;
    }
    std::stable_partition(out.begin(), out.end(), [](QWidget *w) {
        return !w->objectName().startsWith(QLatin1String("cg"), Qt::CaseInsensitive);
    });
    return out;
}

QStringList names(const QList<QWidget *> &widgets)
{
    QStringList out;
    for (QWidget *w : widgets)
        out << w->objectName();
    return out;
}

// The box that holds the focus: a combo box for its edit, the amount's
// capitals for the entry laid over them.
QString focusedBox(TfmCheckForm &form)
{
    QWidget *w = QApplication::focusWidget();
    if (!w)
        return QStringLiteral("<none>");
    // An entry laid over a box (the amount entry, a drop-down over an edit)
    // stands for the box it covers.
    QWidget *onPicture = w;
    for (QWidget *p = w; p && p != &form; p = p->parentWidget())
        if (p->parentWidget() && p->parentWidget()->objectName() == QLatin1String("pnlPicture"))
            onPicture = p;
    if (QWidget *picture = onPicture->parentWidget())
        for (QWidget *c : picture->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (c != onPicture && c->geometry() == onPicture->geometry() && c->isVisible())
                return c->objectName();
    return onPicture->objectName();
}

using TabOrder = FrameFixture;

// The boxes the clerk must be able to reach on each kind, besides "all of them".
struct MustReach {
    const char *window;
    QStringList boxes;
};

TEST_F(TabOrder, EveryBillWindowTabsThroughItsBoxesInReadingOrder)
{
    registerProgramWindows();
    Tfm_Main &f = makeFrame();
    f.setWindowState(Qt::WindowNoState);
    f.setGeometry(0, 0, 1280, 960);
    f.show();
    QApplication::setActiveWindow(&f);

    const QList<MustReach> mustReach = {
        {"fmCheckCDHP",
         {"zdPJBH", "zdTimeOutDate", "zdCDXYBH", "zdRemark", "zdOutComp", "zdInComp", "zdJEDX", "zdOutBankNO"}},
        {"fmCheckZP", {"zdOutComp", "zdInComp", "zdJEDX", "zdYT"}},
        {"fmCheckJZD", {"zdOutComp", "zdInComp", "zdJEDX", "zdPJZL", "zdPJHM"}},
    };

    int walked = 0;
    for (QAction *a : frameActions(f)) {
        // The bill commands: each opens one bill window.
        f.closeAllBillForms();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const bool visible = a->isVisible();
        a->setVisible(true);
        const int before = f.openChildCount();
        if (a->isEnabled() && !kLeaveCommands.contains(a->objectName()) && a->objectName().startsWith(u"m_new"))
            a->trigger();
        a->setVisible(visible);
        if (f.openChildCount() == before)
            continue;
        auto *form = qobject_cast<TfmCheckForm *>(billWindows(f).value(0)->widget());
        if (!form)
            continue; // a window of another family walks its own way
        ++walked;
        QCoreApplication::processEvents();
        const QString window = form->objectName();
        const QStringList expected = names(sideBySide(*form, fillable(*form)));
        ASSERT_FALSE(expected.isEmpty()) << window;

        sideBySide(*form, fillable(*form)).first()->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        // The date picker takes Tab through its year, month and day first.
        QStringList visited{focusedBox(*form)};
        for (int presses = 0; visited.size() < expected.size() && presses < 3 * expected.size(); ++presses) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCoreApplication::processEvents();
            if (focusedBox(*form) != visited.last())
                visited << focusedBox(*form);
        }
        EXPECT_EQ(visited, expected) << window.toStdString() << "\n visited: " << visited.join(u' ')
                                     << "\n expected: " << expected.join(u' ');
        // Never across the parties' columns, never from the face to the stub and back.
        qsizetype lastDrawer = -1, firstPayee = visited.size(), lastFace = -1, firstStub = visited.size();
        for (qsizetype i = 0; i < visited.size(); ++i) {
            const QString &n = visited.at(i);
            if (n.startsWith(QLatin1String("zdOut"), Qt::CaseInsensitive))
                lastDrawer = i;
            else if (n.startsWith(QLatin1String("zdIn"), Qt::CaseInsensitive))
                firstPayee = std::min(firstPayee, i);
            if (n.startsWith(QLatin1String("cg"), Qt::CaseInsensitive))
                firstStub = std::min(firstStub, i);
            else
                lastFace = i;
        }
        EXPECT_LT(lastDrawer, firstPayee) << window.toStdString() << ": " << visited.join(u' ').toStdString();
        EXPECT_LT(lastFace, firstStub) << window.toStdString() << ": " << visited.join(u' ').toStdString();
        for (const MustReach &m : mustReach) {
            if (window == QLatin1String(m.window)) {
                for (const QString &box : m.boxes)
                    EXPECT_TRUE(visited.contains(box)) << window << " never reaches " << box;
            }
        }
        // Shift+Tab goes back the same way.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCoreApplication::processEvents();
        EXPECT_EQ(focusedBox(*form), expected.value(expected.size() - 2)) << window;
        // and forth again, over the amount too.
        const int amount = int(expected.indexOf(QStringLiteral("zdJEDX")));
        if (amount > 0) {
            fillable(*form).value(0)->setFocus();
            for (QWidget *w : fillable(*form))
                if (w->objectName() == expected.at(amount - 1))
                    w->setFocus(Qt::TabFocusReason);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("inputJEXX")) << window;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            EXPECT_EQ(focusedBox(*form), expected.at(amount - 1)) << window;
        }
    }
    EXPECT_GE(walked, 6);
}

} // namespace
