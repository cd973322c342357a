#pragma once

// Keeps the controls of a bill window and its BillDocument in step: a
// control's edits go into the document under the control's name, and what
// the document derives (capitals, cells, dates, stub copies, hidden items)
// comes back into the controls. Controls are found by object name without
// regard to letter case, once, in one hash.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

class BillDocument;
class QWidget;

class BillBinder : public QObject {
    Q_OBJECT
public:
    explicit BillBinder(BillDocument &document, QObject *parent = nullptr);

    // Binds every named control below root (root itself excluded).
    void bindChildren(QWidget *root);
    // Binds one control under its object name; the document takes the
    // control's present state.
    void bind(QWidget *control);
    // The text a control holds (edit, combo box, memo, date picker as
    // "yyyy-MM-dd", label); empty for anything else or null.
    static QString textOf(QWidget *control);
    // The bound control of an item; null when none.
    QWidget *control(const QString &item) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void toDocument(QWidget *w);
    void valueToControl(const QString &item);
    void checkedToControl(const QString &item);
    void hiddenToControl(const QString &item);

    BillDocument &m_doc;
    QHash<QString, QPointer<QWidget>> m_controls; // by upper-case name
    QSet<QWidget *> m_pushing; // controls the document is writing into
};
