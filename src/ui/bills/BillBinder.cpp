#include "ui/bills/BillBinder.h"

#include "bills/BillDocument.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>

namespace {

// The controls a bill holds values in; everything else on the window
// (buttons, frames, the picture) is no item.
bool isValueControl(QWidget *w)
{
    return qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QPlainTextEdit *>(w)
           || qobject_cast<QDateEdit *>(w) || qobject_cast<QCheckBox *>(w) || qobject_cast<QLabel *>(w);
}


} // namespace

// Dates use the yyyy-MM-dd form that valueToControl parses back; check boxes fall through to empty
// text because their state travels through setChecked.
QString BillBinder::textOf(QWidget *w)
{
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentText();
    if (auto *m = qobject_cast<QPlainTextEdit *>(w))
        return m->toPlainText();
    if (auto *d = qobject_cast<QDateEdit *>(w))
        return d->date().toString(QStringLiteral("yyyy-MM-dd"));
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    return {};
}

// The document's signals are connected once here, so values set before any bind are not pushed to
// controls.
BillBinder::BillBinder(BillDocument &document, QObject *parent) : QObject(parent), m_doc(document)
{
    connect(&m_doc, &BillDocument::valueChanged, this, &BillBinder::valueToControl);
    connect(&m_doc, &BillDocument::checkedChanged, this, &BillBinder::checkedToControl);
    connect(&m_doc, &BillDocument::hiddenChanged, this, &BillBinder::hiddenToControl);
}

void BillBinder::bindChildren(QWidget *root)
{
    for (QWidget *w : root->findChildren<QWidget *>()) {
        // The edit inside a combo box or a date picker belongs to its owner.
        QWidget *owner = w->parentWidget();
        // Children without a name, internal "qt_" children and edits inside a combo box or spin
        // box, which is what a QDateEdit is, are skipped.
        if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_"))
            || qobject_cast<QComboBox *>(owner) || qobject_cast<QAbstractSpinBox *>(owner) || !isValueControl(w))
            continue;
        bind(w);
    }
}

QWidget *BillBinder::control(const QString &item) const
{
    // Look-ups ignore case because keys are upper-cased, so "edtAmount" and "EDTAMOUNT" find the
    // same control.
    return m_controls.value(item.toUpper());
}

void BillBinder::bind(QWidget *w)
{
    const QString name = w->objectName();
    const QString key = name.toUpper();
    // Binding the same widget again does nothing.
    if (name.isEmpty() || m_controls.value(key) == w)
        return;
    // The first control of a name wins, as a look-up by name finds it.
    if (m_controls.value(key))
        return;
    m_controls.insert(key, w);

    using K = BillControl::Kind;
    if (auto *b = qobject_cast<QCheckBox *>(w)) {
        m_doc.declare(name, K::CheckBox);
        connect(b, &QCheckBox::toggled, this, [this, b] { toDocument(b); });
    } else if (auto *l = qobject_cast<QLabel *>(w)) {
        // A label with a pixmap becomes a picture item, otherwise a text item; labels connect no
        // change signal and only take values from the document.
        m_doc.declare(name, l->pixmap().isNull() ? K::Text : K::Picture);
    } else {
        m_doc.declare(name, K::Text);
        if (auto *e = qobject_cast<QLineEdit *>(w))
            connect(e, &QLineEdit::textChanged, this, [this, e] { toDocument(e); });
        else if (auto *c = qobject_cast<QComboBox *>(w)) {
            // Both combo signals are connected: one fires for picks from the list, the other for
            // typing in an editable box.
            connect(c, &QComboBox::currentTextChanged, this, [this, c] { toDocument(c); });
            connect(c, &QComboBox::editTextChanged, this, [this, c] { toDocument(c); });
        } else if (auto *m = qobject_cast<QPlainTextEdit *>(w))
            connect(m, &QPlainTextEdit::textChanged, this, [this, m] { toDocument(m); });
        else if (auto *d = qobject_cast<QDateEdit *>(w))
            connect(d, &QDateEdit::dateChanged, this, [this, d] { toDocument(d); });
    }
    // After the connections, the control's present text or check state and its hidden flag are
    // copied into the document, so at bind time the control's content overrides the document.
    w->installEventFilter(this);
    toDocument(w);
    m_doc.setHidden(name, w->isHidden());
}

void BillBinder::toDocument(QWidget *w)
{
    if (m_pushing.contains(w))
        return;
    if (auto *b = qobject_cast<QCheckBox *>(w))
        m_doc.setChecked(w->objectName(), b->isChecked());
    else
        m_doc.setValue(w->objectName(), textOf(w));
}

bool BillBinder::eventFilter(QObject *watched, QEvent *event)
{
    // Only the control still bound under its name reports, and never while the document itself is
    // showing or hiding it.
    if (event->type() == QEvent::HideToParent || event->type() == QEvent::ShowToParent) {
        auto *w = static_cast<QWidget *>(watched);
        if (!m_pushing.contains(w) && m_controls.value(w->objectName().toUpper()) == w)
            m_doc.setHidden(w->objectName(), w->isHidden());
    }
    return QObject::eventFilter(watched, event);
}

void BillBinder::valueToControl(const QString &item)
{
    QWidget *w = control(item);
    if (!w)
        return;
    const QString text = m_doc.value(item);
    // When the texts already match, the control is left alone, which avoids extra signals and
    // cursor jumps.
    if (textOf(w) == text)
        return;
    m_pushing.insert(w);
    const auto done = qScopeGuard([this, w] { m_pushing.remove(w); });
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setText(text);
    else if (auto *c = qobject_cast<QComboBox *>(w)) {
        // A non-editable combo selects the matching item; an editable one, or text with no
        // matching item, goes through setCurrentText, which leaves a non-editable combo on its
        // present item.
        const int index = c->isEditable() ? -1 : c->findText(text);
        if (index >= 0)
            c->setCurrentIndex(index);
        else
            c->setCurrentText(text);
    } else if (auto *m = qobject_cast<QPlainTextEdit *>(w))
        m->setPlainText(text);
    else if (auto *d = qobject_cast<QDateEdit *>(w)) {
        // Text that does not parse as a yyyy-MM-dd date leaves the date edit unchanged.
        const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        if (date.isValid())
            d->setDate(date);
    } else if (auto *l = qobject_cast<QLabel *>(w))
        l->setText(text);
}

void BillBinder::checkedToControl(const QString &item)
{
    // Only button controls take a checked state; any other control bound under the item name is
    // ignored.
    auto *b = qobject_cast<QAbstractButton *>(control(item));
    if (!b || b->isChecked() == m_doc.isChecked(item))
        return;
    QWidget *w = b;
    m_pushing.insert(w);
    const auto done = qScopeGuard([this, w] { m_pushing.remove(w); });
    b->setChecked(m_doc.isChecked(item));
}

void BillBinder::hiddenToControl(const QString &item)
{
    QWidget *w = control(item);
    // Visibility changes only when it differs, and m_pushing keeps the resulting show or hide
    // event out of the event filter.
    if (!w || w->isHidden() == m_doc.isHidden(item))
        return;
    m_pushing.insert(w);
    const auto done = qScopeGuard([this, w] { m_pushing.remove(w); });
    w->setVisible(!m_doc.isHidden(item));
}
