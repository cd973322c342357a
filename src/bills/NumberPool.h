#pragma once

// Waybill numbers from the range a courier assigned to a template (the
// number pool: first, last and next number). A number is taken in a
// committed transaction before the label that carries it is printed, so no
// number is ever handed out twice, not even after a crash or by a second
// program on the same database: a label lost on the way costs its number.
//
// A range is the courier's first and last number as printed on its labels:
// the same letters (or none) before a run of digits of one length, such as
// "SF1000000001" .. "SF1000009999".

#include <QString>
#include <QStringList>
#include <optional>

class DbConnection;

namespace NumberPool {

inline const QString Table = QStringLiteral("WaybillNumberPool");

struct Pool {
    int templateId = 0;
    QString prefix;  // the letters before the digits
    int digits = 0;  // the digits' count, leading zeros kept
    qint64 first = 0;
    qint64 last = 0;
    qint64 next = 0; // the next number to hand out; last + 1 when all are used

    qint64 size() const { return last - first + 1; }
    qint64 used() const { return next - first; }
    qint64 left() const { return last - next + 1; }
    // At least 90 % of the range handed out.
    bool nearlyUsed() const { return used() * 10 >= size() * 9; }
    // Number n of the range as printed.
    QString text(qint64 n) const;
};

// The range from its first and last number; nullopt with why when they are
// no range (different letters or lengths, no digits, last before first).
std::optional<Pool> parseRange(const QString &first, const QString &last, QString *why);

// Creates the table where a database of an earlier release lacks it.
void ensureTable(DbConnection &db);

// The template's pool; nullopt when it has none. Raises DbError.
std::optional<Pool> load(DbConnection &db, int templateId);

// Gives the template a new range (replacing its old one) that starts at its
// first number, or after the last number the old range handed out when the
// two overlap: a number once handed out is never handed out again. Returns
// the pool as stored. Raises DbError.
Pool assign(DbConnection &db, int templateId, const Pool &range);
// Drops the template's pool. Raises DbError.
void remove(DbConnection &db, int templateId);

struct Taken {
    QStringList numbers; // in order; empty with error when none could be taken
    QString error;       // the pool has fewer numbers left than asked
    QString warning;     // 90 % or more of the pool is used
};
// Takes the next count numbers of the template's pool in one committed
// transaction. Without a pool, or with too few numbers left, nothing is
// taken. Raises DbError.
Taken take(DbConnection &db, int templateId, int count);

// "单号池已用90%，剩余100个单号，请及时向快递公司申请新的单号段！" for a
// pool 90 % used or more; "" otherwise.
QString usageWarning(const Pool &pool);

} // namespace NumberPool
