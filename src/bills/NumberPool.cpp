/*
 * Keeps one courier number range per template in the WaybillNumberPool table and hands numbers out
 * of it. parseRange turns the typed first and last numbers into a Pool, and assign stores it
 * (creating the table first) while carrying over how far an overlapping old range had got. take
 * claims a block by advancing NextNo inside a transaction before any number is formatted. load and
 * remove return nullopt or skip the delete when the table does not exist yet.
 */
#include "bills/NumberPool.h"

#include "db/Database.h"

#include <QRegularExpression>

#include <algorithm>

namespace NumberPool {

QString Pool::text(qint64 n) const
{
    // Zero-padded to the range's digit count: prefix "SF", digits 4, n 7 gives "SF0007".
    return prefix + QStringLiteral("%1").arg(n, digits, 10, QLatin1Char('0'));
}

std::optional<Pool> parseRange(const QString &first, const QString &last, QString *why)
{
    // At most 18 digits, so every value fits a qint64 after toLongLong.
    static const QRegularExpression shape(QStringLiteral("^([A-Za-z]*)([0-9]{1,18})$"));
    const auto a = shape.match(first.trimmed());
    const auto b = shape.match(last.trimmed());
    auto fail = [why](const QString &text) {
        if (why)
            *why = text;
        return std::nullopt;
    };
    if (!a.hasMatch() || !b.hasMatch())
        return fail(QStringLiteral("单号段的首号和末号应为字母开头（可无）加数字，如SF1000000001"));
    // Letters compare without case and are stored upper-cased: "sf0001" and "SF0100" make prefix
    // "SF", digits 4, first 1, last 100, next 1.
    if (a.captured(1).compare(b.captured(1), Qt::CaseInsensitive) != 0 || a.captured(2).size() != b.captured(2).size())
        return fail(QStringLiteral("单号段的首号和末号字母和位数应相同"));
    Pool p;
    p.prefix = a.captured(1).toUpper();
    p.digits = int(a.captured(2).size());
    p.first = a.captured(2).toLongLong();
    p.last = b.captured(2).toLongLong();
    if (p.last < p.first)
        return fail(QStringLiteral("单号段的末号不能小于首号"));
    p.next = p.first;
    return p;
}

void ensureTable(DbConnection &db)
{
    if (!db.tableExists(Table)) {
        db.exec(QStringLiteral("create table if not exists WaybillNumberPool (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                               "CheckTypeID INTEGER, Prefix TEXT COLLATE NOCASE, Digits INTEGER, FirstNo INTEGER, "
                               "LastNo INTEGER, NextNo INTEGER)"));
        db.exec(QStringLiteral("create index if not exists WaybillNumberPool_CheckTypeID on WaybillNumberPool (CheckTypeID)"));
    }
}

namespace {

// The first row by ID stands for the template; assign keeps a single row for each.
std::optional<Pool> read(DbConnection &db, int templateId)
{
    const DbQuery q = db.query(QStringLiteral("select Prefix, Digits, FirstNo, LastNo, NextNo from WaybillNumberPool "
                                              "where CheckTypeID=:id order by ID limit 1"),
                               {{QStringLiteral("id"), templateId}});
    if (q.isEmpty())
        return std::nullopt;
    const QVector<QVariant> &r = q.rows().at(0);
    Pool p;
    p.templateId = templateId;
    p.prefix = r.at(0).toString();
    p.digits = r.at(1).toInt();
    p.first = r.at(2).toLongLong();
    p.last = r.at(3).toLongLong();
    p.next = r.at(4).toLongLong();
    return p;
}

} // namespace

std::optional<Pool> load(DbConnection &db, int templateId)
{
    if (!db.tableExists(Table))
        return std::nullopt;
    return read(db, templateId);
}

Pool assign(DbConnection &db, int templateId, const Pool &range)
{
    ensureTable(db);
    Pool p = range;
    p.templateId = templateId;
    p.next = range.first;
    DbTransaction tx(db);
    // Numbers the current range handed out stay out of the new one.
    if (const std::optional<Pool> old = read(db, templateId)) {
        const bool sameSeries = old->prefix == p.prefix && old->digits == p.digits;
        // Example: old SF 1..100 with next 41 and new SF 20..200 give next 41. A new SF 50..200
        // starts past 41 and keeps next 50. A new range ending before the old next, such as
        // 20..30, gets next 41, so left() is negative and take() reports none left.
        if (sameSeries && old->next > old->first && p.first < old->next && p.last >= old->first)
            p.next = std::max(p.first, old->next);
    }
    // One row a template.
    db.exec(QStringLiteral("delete from WaybillNumberPool where CheckTypeID=:id"), {{QStringLiteral("id"), templateId}});
    // The insert follows the delete inside the same transaction, which commits only after both.
    db.exec(QStringLiteral("insert into WaybillNumberPool (CheckTypeID, Prefix, Digits, FirstNo, LastNo, NextNo) "
                           "values (:id, :prefix, :digits, :first, :last, :next)"),
            {{QStringLiteral("id"), templateId},
             {QStringLiteral("prefix"), p.prefix},
             {QStringLiteral("digits"), p.digits},
             {QStringLiteral("first"), p.first},
             {QStringLiteral("last"), p.last},
             {QStringLiteral("next"), p.next}});
    tx.commit();
    return p;
}

void remove(DbConnection &db, int templateId)
{
    if (db.tableExists(Table))
        db.exec(QStringLiteral("delete from WaybillNumberPool where CheckTypeID=:id"), {{QStringLiteral("id"), templateId}});
}

QString usageWarning(const Pool &pool)
{
    if (!pool.nearlyUsed())
        return QString();
    // Integer percent: 95 of 100 used gives 95.
    return QStringLiteral("单号池已用%1%，剩余%2个单号，请及时向快递公司申请新的单号段！")
        .arg(pool.used() * 100 / pool.size())
        .arg(pool.left());
}

Taken take(DbConnection &db, int templateId, int count)
{
    Taken out;
    // No count or no table yields an empty Taken with no error, unlike a pool with too few
    // numbers.
    if (count <= 0 || !db.tableExists(Table))
        return out;
    // The where clause matches only when the whole block fits: next 41, last 100, count 5 checks
    // 45 <= 100 and moves NextNo to 46.
    DbTransaction tx(db);
    // The update claims the block; the row read after it, in the same
    // transaction, says which block that was.
    const int changed = db.exec(QStringLiteral("update WaybillNumberPool set NextNo=NextNo+:n "
                                               "where CheckTypeID=:id and NextNo+:n-1<=LastNo"),
                                {{QStringLiteral("n"), count}, {QStringLiteral("id"), templateId}});
    // The row is read even when nothing changed, to tell a template without a pool (empty result,
    // no error) from one with too few numbers left.
    const std::optional<Pool> pool = read(db, templateId);
    if (!pool) {
        tx.rollback();
        return out;
    }
    if (changed != 1) {
        tx.rollback();
        out.error = QStringLiteral("单号池剩余%1个单号，不够打印%2张，请先向快递公司申请新的单号段！")
                        .arg(qMax<qint64>(0, pool->left()))
                        .arg(count);
        return out;
    }
    tx.commit();
    // The claimed block ends just before the new next: 46 - 5 = 41, so numbers 41..45.
    for (qint64 n = pool->next - count; n < pool->next; ++n)
        out.numbers << pool->text(n);
    out.warning = usageWarning(*pool);
    return out;
}

} // namespace NumberPool
