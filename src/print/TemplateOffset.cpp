/*
 * Backs the offset window. It lists the enabled templates, loads one template by name as display
 * texts, and saves clamped placement values through TemplateRepository. offsetFieldValue is the
 * shared clamp used by save and stepped. hasPaperColumns lets older databases without paper-size
 * columns still load, with default sizes, and still save. Each method catches DbError and turns it
 * into an empty list, nullopt, false or Failed.
 */
#include "print/TemplateOffset.h"

#include "db/Database.h"
#include "templates/CheckTypeCatalog.h"
#include "templates/TemplateRepository.h"

#include <cstdlib>

int offsetFieldValue(const QString &text, int min, int max)
{
    bool ok = false;
    // ok is false for empty or non-numeric text; with range -3000..3000, "abc" gives -3000, "5000"
    // gives 3000 and " 12 " gives 12.
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        return min;
    return v < min ? min : (v > max ? max : v);
}

QString centimetreLabel(int tenthMm)
{
    // Divides by 100 because 100 tenths of a millimetre make one centimetre; the 'g' format drops
    // trailing zeros, so 200 gives "=2厘米".
    return QStringLiteral("=") + QString::number(std::abs(tenthMm) / 100.0, 'g', 15) + QStringLiteral("厘米");
}

TemplateOffset::TemplateOffset(DbConnection &db) : m_db(db) {}

QList<OffsetListEntry> TemplateOffset::enabledTemplates()
{
    QList<OffsetListEntry> list;
    try {
        const DbQuery q = m_db.query(
            QStringLiteral("select distinct TypeName, CheckTypeID from CKTypeTable where Visiable=:v order by TypeName"),
            {{QStringLiteral("v"), CatalogValue::Enabled}});
        for (int r = 0; r < q.recordCount(); ++r) {
            const QString name = q.text(r, 0);
            if (name.trimmed().isEmpty())
                continue;
            list.append({name, int(sqlValueToInt(q.rows().at(r).at(1)))});
        }
    } catch (const DbError &) {
        // Clearing discards rows appended before the error, so a partial list is never returned.
        list.clear(); // the list stays empty; the window still opens
    }
    return list;
}

bool TemplateOffset::hasPaperColumns()
{
    try {
        // Both columns must exist; a failing check also counts as absent.
        return m_db.columnExists(QStringLiteral("CKTypeTable"), QStringLiteral("PWidth"))
            && m_db.columnExists(QStringLiteral("CKTypeTable"), QStringLiteral("PHeight"));
    } catch (const DbError &) {
        return false;
    }
}

std::optional<OffsetTemplate> TemplateOffset::loadByTypeName(const QString &typeName)
{
    try {
        DbQuery q = m_db.query(QStringLiteral("select * from CKTypeTable where TypeName=:n"),
                               {{QStringLiteral("n"), typeName.trimmed()}});
        // If several rows share the name, the first row is used.
        if (q.isEmpty())
            return std::nullopt;
        q.first();
        OffsetTemplate t;
        t.checkTypeId = int(q.integer(QStringLiteral("CheckTypeID")));
        t.typeName = q.text(QStringLiteral("TypeName"));
        t.xMove = q.text(QStringLiteral("XMove"));
        t.yMove = q.text(QStringLiteral("YMove"));
        t.tHeight = q.text(QStringLiteral("THeight"));
        t.tWidth = q.text(QStringLiteral("TWidth"));
        // Checks the columns of this result itself, so one query answers both the values and
        // whether the paper columns exist.
        if (q.fieldIndex(QStringLiteral("PWidth")) >= 0 && q.fieldIndex(QStringLiteral("PHeight")) >= 0) {
            t.pHeight = q.text(QStringLiteral("PHeight"));
            t.pWidth = q.text(QStringLiteral("PWidth"));
        } else {
            t.pHeight = QString::number(PaperRange::kDefaultHeightTenthMm);
            t.pWidth = QString::number(PaperRange::kDefaultWidthTenthMm);
        }
        const QString hv = q.text(QStringLiteral("HVPrint"));
        // An empty HVPrint or "0" means portrait; any other text, such as "1", means landscape.
        t.landscape = !hv.isEmpty() && hv != QLatin1String("0");
        return t;
    } catch (const DbError &) {
        return std::nullopt;
    }
}

TemplateOffset::SaveResult TemplateOffset::save(int checkTypeId, const OffsetValues &v)
{
    using namespace OffsetRange;
    TemplateRepository::Placement p;
    // Going through text reuses the field clamp, e.g. an xMove of 3500 is stored as 3000 and a
    // tWidth of 100 as 300.
    p.xMoveTenthMm = offsetFieldValue(QString::number(v.xMoveTenthMm), kMoveMinTenthMm, kMoveMaxTenthMm);
    p.yMoveTenthMm = offsetFieldValue(QString::number(v.yMoveTenthMm), kMoveMinTenthMm, kMoveMaxTenthMm);
    p.tHeightPx = offsetFieldValue(QString::number(v.tHeightPx), kScreenMinHeightPx, kScreenMaxHeightPx);
    p.tWidthPx = offsetFieldValue(QString::number(v.tWidthPx), kScreenMinWidthPx, kScreenMaxWidthPx);
    p.landscape = v.landscape;
    try {
        // When withPaper is false the paper values are still computed, and the repository is told
        // whether the paper columns exist.
        p.withPaper = hasPaperColumns();
        p.pWidthTenthMm = offsetFieldValue(QString::number(v.pWidthTenthMm), PaperRange::kMinWidthTenthMm,
                                           PaperRange::kMaxWidthTenthMm);
        p.pHeightTenthMm = offsetFieldValue(QString::number(v.pHeightTenthMm), PaperRange::kMinHeightTenthMm,
                                            PaperRange::kMaxHeightTenthMm);
        const int rows = TemplateRepository(m_db).setPlacement(checkTypeId, p);
        // A negative row count means failure; zero rows, e.g. for an unknown id, means nothing
        // changed.
        if (rows < 0)
            return SaveResult::Failed;
        return rows > 0 ? SaveResult::Changed : SaveResult::Unchanged;
    } catch (const DbError &) {
        return SaveResult::Failed;
    }
}

int TemplateOffset::stepped(int valueTenthMm, int stepTenthMm)
{
    // A value of 2995 stepped by 10 gives 3005, which is clamped to 3000; stepping -3000 by -10
    // stays at -3000.
    return offsetFieldValue(QString::number(valueTenthMm + stepTenthMm), OffsetRange::kMoveMinTenthMm,
                            OffsetRange::kMoveMaxTenthMm);
}
