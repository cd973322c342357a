#include "templates/TemplateUndo.h"

#include "db/Database.h"
#include "templates/TemplateRepository.h"

TemplateEditCommand::TemplateEditCommand(DbConnection &db, int templateId, QList<TemplateRowChange> changes,
                                         const QString &text, int mergeId)
    : QUndoCommand(text), m_db(db), m_templateId(templateId), m_changes(std::move(changes)), m_mergeId(mergeId)
{
}

void TemplateEditCommand::undo() { apply(false); }

void TemplateEditCommand::redo()
{
    if (m_stored) {
        m_stored = false;
        return;
    }
    apply(true);
}

void TemplateEditCommand::apply(bool after)
{
    TemplateRepository repo(m_db);
    DbTransaction tx(m_db);
    for (const TemplateRowChange &c : m_changes) {
        const QVariantHash &row = after ? c.after : c.before;
        if (row.isEmpty())
            continue; // a row that did not exist stays as it is
        if (c.table == TemplateRowChange::Table::Item) {
            repo.setItemColumns(m_templateId, c.name, row);
        } else {
            if (row.contains(QStringLiteral("PWidth")))
                repo.setPaperSize(m_templateId, row.value(QStringLiteral("PWidth")).toInt(),
                                  row.value(QStringLiteral("PHeight")).toInt());
            if (row.contains(QStringLiteral("CheckBoxs")))
                repo.setCheckBoxs(m_templateId, row.value(QStringLiteral("CheckBoxs")).toString());
        }
    }
    tx.commit();
    if (afterApply)
        afterApply();
}

bool TemplateEditCommand::mergeWith(const QUndoCommand *other)
{
    const auto *o = dynamic_cast<const TemplateEditCommand *>(other);
    if (!o || o->m_mergeId != m_mergeId || m_mergeId == NoMerge || o->m_templateId != m_templateId)
        return false;
    if (m_changes.size() != 1 || o->m_changes.size() != 1 || m_changes.at(0).name != o->m_changes.at(0).name
        || m_changes.at(0).table != o->m_changes.at(0).table)
        return false;
    m_changes[0].after = o->m_changes.at(0).after;
    return true;
}

QVariantHash TemplateEditRecorder::templateRow()
{
    const DbQuery q = m_db.query(
        QStringLiteral("select PWidth, PHeight, CheckBoxs from CKTypeTable where CheckTypeID=:id"),
        {{QStringLiteral("id"), m_templateId}});
    QVariantHash row;
    if (q.isEmpty())
        return row;
    row.insert(QStringLiteral("PWidth"), q.rows().at(0).at(0));
    row.insert(QStringLiteral("PHeight"), q.rows().at(0).at(1));
    row.insert(QStringLiteral("CheckBoxs"), q.rows().at(0).at(2));
    return row;
}

TemplateEditCommand *TemplateEditRecorder::record(const QStringList &items, bool withTemplate, const QString &text,
                                                  int mergeId, const std::function<void()> &write)
{
    TemplateRepository repo(m_db);
    QList<TemplateRowChange> changes;
    for (const QString &name : items)
        changes.append({TemplateRowChange::Table::Item, name.toUpper(), repo.itemRow(m_templateId, name), {}});
    if (withTemplate)
        changes.append({TemplateRowChange::Table::Template, QString(), templateRow(), {}});
    write();
    QList<TemplateRowChange> changed;
    for (TemplateRowChange &c : changes) {
        c.after = c.table == TemplateRowChange::Table::Item ? repo.itemRow(m_templateId, c.name) : templateRow();
        if (c.after != c.before)
            changed.append(c);
    }
    if (changed.isEmpty())
        return nullptr;
    return new TemplateEditCommand(m_db, m_templateId, changed, text, mergeId);
}
