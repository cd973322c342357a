#pragma once

// Undo and redo of template edits. Every edit is stored at once; the undo
// stack keeps the stored values before and after it, so undo writes the
// previous values back through the template repository (and so reloads every
// window that shows the template), and redo writes the new ones again.

#include <QList>
#include <QString>
#include <QStringList>
#include <QUndoCommand>
#include <QVariant>
#include <functional>

class DbConnection;

struct TemplateRowChange {
    enum class Table { Item, Template };
    Table table = Table::Item;
    QString name;        // upper-case item name (Item); "" for the template row
    QVariantHash before; // columns as stored before the edit
    QVariantHash after;  // and after it
};

class TemplateEditCommand : public QUndoCommand {
public:
    // Merge ids: consecutive edits with the same id on the same single item
    // become one step (arrow nudges, typing in one field).
    enum MergeId { NoMerge = -1, Nudge = 1, ScreenNudge = 2, FieldBase = 100 };

    TemplateEditCommand(DbConnection &db, int templateId, QList<TemplateRowChange> changes, const QString &text,
                        int mergeId = NoMerge);

    void undo() override;
    void redo() override;
    int id() const override { return m_mergeId; }
    bool mergeWith(const QUndoCommand *other) override;

    // Runs after every undo and redo (the window repaints).
    std::function<void()> afterApply;

private:
    void apply(bool after);

    DbConnection &m_db;
    int m_templateId;
    QList<TemplateRowChange> m_changes;
    int m_mergeId;
    bool m_stored = true; // the first redo (on push) finds the edit stored already
};

// Records one edit: reads the rows before, runs the write, reads them after,
// and hands back the command to push (null when nothing changed).
class TemplateEditRecorder {
public:
    TemplateEditRecorder(DbConnection &db, int templateId) : m_db(db), m_templateId(templateId) {}
    // items: upper-case item names the write touches; withTemplate: the
    // template row's paper size and option captions as well.
    TemplateEditCommand *record(const QStringList &items, bool withTemplate, const QString &text, int mergeId,
                                const std::function<void()> &write);

private:
    QVariantHash templateRow();
    DbConnection &m_db;
    int m_templateId;
};
