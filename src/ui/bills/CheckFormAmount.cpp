// The bill window's amount entry, currency and date of issue (rendered by its bill document).

#include "ui/bills/CheckForm.h"
#include <QSignalBlocker>

#include "ui/bills/CheckFormParts.h"

#include "app/AppServices.h"
#include "db/ErrorDisplay.h"
#include "base/IniFile.h"
#include "ui/app/FormConfig.h"
#include "ui/bills/BillFormHost.h"
#include "ui/app/WindowRegistry.h"
#include "print/CurrentPrinter.h"
#include "bills/PrintRun.h"
#include "ui/bills/BillBinder.h"
#include "templates/TemplateRepository.h"
#include "db/Database.h"
#include "refdata/DAOPerson.h"
#include "refdata/DMServices.h"
#include "ui/refdata/PersonInfo.h"
#include "ui/refdata/PersonManage.h"
#include "templates/CheckTypeCatalog.h"
#include "base/Functions.h"
#include "base/Prompt.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QDateTime>
#include <QToolButton>
#include <QVBoxLayout>

using namespace CheckFormParts;

// ================================================================ amount, currency, date

void TfmCheckForm::setMoneyName(const QString &name)
{
    const QString money = name.isEmpty() ? AmountText::Rmb : name;
    Quiet q(m_quiet);
    m_doc->setMoney(money, m_services.dict().getMoneyCodeByName(money));
}

QString TfmCheckForm::getMoneyCode()
{
    return m_doc->moneyCode();
}

// The document checks and stores the text itself; a non-empty message means it refused the text,
// and then no overflow alerts are shown.
void TfmCheckForm::setJEXX(const QString &amountText)
{
    const AmountCommit commit = m_doc->commitAmount(amountText);
    if (!commit.message.isEmpty()) {
        alert(commit.message, AmountText::Caption);
        return;
    }
    // One alert is shown for each digit the document could not place: with overflowDigits at 2,
    // the clerk sees two alerts one after the other.
    for (int i = 0; i < commit.overflowDigits; ++i)
        alert(AmountText::Overflow, AmountText::OverflowCaption, false, PromptIcon::Error);
}

void TfmCheckForm::WriteToJEGrid(const QString &moneyCode, double value)
{
    const QStringList &names = amountCellNames();
    // `!(value > 0)` catches zero, negatives and NaN alike; all of them blank every amount cell
    // and both whole-amount texts.
    if (!(value > 0)) {
        for (const QString &n : names)
            setText(n, QString());
        setText(QStringLiteral("cgJEXX"), QString());
        setText(QStringLiteral("zdJEXX"), QString());
        return;
    }
    // An empty code means the bill's current currency.
    const QString code = moneyCode.isEmpty() ? getMoneyCode() : moneyCode;
    int overflow = 0;
    // The loop below reads cells.at(i) for every name in amountCellNames(), so the split must
    // yield at least that many texts; the cfgNoPrtSheep tick is handed to the split.
    const QStringList cells = spreadOverCells(value, code, isChecked(QStringLiteral("cfgNoPrtSheep")), &overflow);
    for (int i = 0; i < names.size(); ++i)
        setText(names.at(i), cells.at(i));
    for (int i = 0; i < overflow; ++i)
        alert(AmountText::Overflow, AmountText::OverflowCaption, false, PromptIcon::Error);
}

void TfmCheckForm::zdJEDXEnter(QWidget *target)
{
    if (!target)
        return;
    // The covered box is remembered for commitAmount and tabFromAmount; as a QPointer it turns
    // null if the box is deleted.
    m_overlayTarget = target;
    m_overlay->setGeometry(target->geometry());
    m_overlay->show();
    m_overlay->raise();
    // The text is selected, so typing replaces the old amount.
    m_overlay->selectAll();
    m_overlay->setFocus(Qt::OtherFocusReason);
}

void TfmCheckForm::tabFromAmount(bool forward)
{
    // Taken before commitAmount, which hides the entry; the QPointer is null if the box went away
    // meanwhile.
    const QPointer<QWidget> target = m_overlayTarget;
    commitAmount();
    if (!target)
        return;
    {
        // The scope guard lowers the counter even if setFocus throws. Focusing the box first makes
        // focusNextPrevChild move on from the box, not from the hidden entry.
        ++m_passingAmount;
        const auto done = qScopeGuard([this] { --m_passingAmount; });
        target->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    }
    focusNextPrevChild(forward);
}

void TfmCheckForm::tabPast(QWidget *covered, bool forward)
{
    if (!covered)
        return;
    QWidget *w = covered;
    // The next box in the chain that Tab would stop at.
    for (int guard = 0; guard < 1000; ++guard) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == covered)
            return;
        // A stop must take Tab focus, be visible in this window, enabled, inside it, and carry no
        // focus proxy.
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(this) && w->isEnabled() && isAncestorOf(w)
            && !w->focusProxy()) {
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

void TfmCheckForm::layOver(QComboBox *overlay, QWidget *served)
{
    if (!overlay || !served)
        return;
    // Both are QPointers, so writeBack and tabFromOverlay act on the current pairing and see null
    // once a widget is gone.
    m_served = served;
    m_layOverBox = overlay;
    overlay->setGeometry(served->geometry());
    {
        // Copying the text in is no change of the bill.
        QSignalBlocker block(overlay);
        overlay->setEditText(controlText(served->objectName()));
    }
    overlay->show();
    overlay->raise();
    overlay->setFocus(Qt::OtherFocusReason);
}

void TfmCheckForm::writeBack(QComboBox *overlay)
{
    if (!overlay || !m_served)
        return;
    // The choice goes back by the served box's object name, through the same setter other windows
    // use.
    setControlText(m_served->objectName(), overlay->currentText());
}

bool TfmCheckForm::tabFromOverlay(QWidget *w, QEvent *event)
{
    // Only key presses on the drop-down that is laid over a box now are taken; everything else
    // returns false for normal handling.
    if (event->type() != QEvent::KeyPress || !w || !m_served || w != m_layOverBox)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
        return false;
    // Backtab, or Tab with Shift, moves backward; only plain Tab moves forward.
    tabPast(m_served, key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
    return true;
}

QWidget *TfmCheckForm::ownerOf(QObject *watched)
{
    auto *w = qobject_cast<QWidget *>(watched);
    // An editable combo box's line edit is its child, so events on it are reported for the combo
    // box, which carries the control name.
    if (w && qobject_cast<QComboBox *>(w->parentWidget()))
        return w->parentWidget();
    return w;
}

void TfmCheckForm::commitAmount()
{
    // A commit reached while another is running returns at once, so the amount is not committed
    // twice.
    if (m_committing)
        return;
    m_committing = true;
    const QString before = m_overlay->text();
    // The entry shows the normalised text before setJEXX runs, so what the clerk sees is what was
    // committed.
    const QString text = normalizeDigits(before);
    {
        Quiet q(m_quiet);
        m_overlay->setText(text);
    }
    try {
        setJEXX(text);
    } catch (...) {
        m_committing = false;
        m_overlay->hide();
        throw;
    }
    // Focus moves to the picture before the focused entry is hidden, so it does not land on an
    // arbitrary control.
    if (m_overlay->hasFocus())
        m_picture->setFocus(Qt::OtherFocusReason);
    m_overlay->hide();
    m_committing = false;
}

void TfmCheckForm::enterAmount(const QString &text)
{
    {
        Quiet q(m_quiet);
        m_overlay->setText(text);
    }
    commitAmount();
}

void TfmCheckForm::SelDateCloseUp()
{
    auto *picker = qobject_cast<QDateEdit *>(control(QStringLiteral("SelDate")));
    if (!picker)
        return;
    // Only the picker's date is taken; the document renders the capital date boxes, and the save
    // state counts it as an edit.
    m_doc->setIssueDate(picker->date());
    m_state.edited();
}

void TfmCheckForm::pictureClick()
{
    // Focus goes to the first that exists of the shown date picker, the shown type list and the
    // print button, and off the amount entry; the commit then hides that entry.
    QWidget *date = control(QStringLiteral("SelDate"));
    if (date && !date->isHidden())
        date->setFocus(Qt::MouseFocusReason);
    else if (!m_typeList->isHidden())
        m_typeList->setFocus(Qt::MouseFocusReason);
    else if (QWidget *print = control(QStringLiteral("btPrint1")))
        print->setFocus(Qt::MouseFocusReason);
    commitAmount();
}
