/*
 * Carries out the commands of the history windows on one HistoryKind's table through a
 * DbConnection: voiding, renumbering and remarking rows by their 流水号 key, filling numbers across
 * picked rows, registering a run of blank numbered bills, copying rows into the batch-print lists,
 * and deleting. Commands over many keys bind them as ":k0,:k1,..." in groups of 400 inside one
 * transaction. Commands over "every listed row" take the grid's own select statement as a subquery
 * and not a key list. The free helpers build the number sequences and the tracking link these
 * commands and their windows use.
 */
#include "history/HistoryActions.h"

#include "batch/WaybillBatch.h"

#include "base/Functions.h"

#include <QUrlQuery>

namespace {

// The same list appears in both the insert and the select of the batch copies, so values line up
// by position. Both tables must have every one of these columns.
const QString kBatchColumns = QStringLiteral(
    "模板种类,票据编号,出票日期,承兑协议号,币种,金额,汇票到期日,收款人全称,收款人账号,收款人开户行,"
    "出票人全称,出票人账号,付款行名称,付款行地址,付款行行号,自定义1,自定义2,自定义3,其他选项");

// Adds i to a text of ASCII digits, keeping at least its length.
QString addToDigits(const QString &digits, qint64 i)
{
    // Adds from the last digit leftwards with carry: "0099" + 2 gives "0101", and "99" + 1 grows
    // to "100". The input must hold ASCII digits only.
    QString out = digits;
    qint64 carry = i;
    for (int p = int(out.size()) - 1; p >= 0 && carry > 0; --p) {
        const qint64 sum = (out.at(p).unicode() - u'0') + carry;
        out[p] = QChar(u'0' + int(sum % 10));
        carry = sum / 10;
    }
    while (carry > 0) {
        out.prepend(QChar(u'0' + int(carry % 10)));
        carry /= 10;
    }
    return out;
}

QString asciiDigits(const QString &text)
{
    QString out = text;
    // Maps the full-width digits U+FF10 to U+FF19 to '0' to '9'; all other characters stay as they
    // are.
    for (QChar &c : out)
        if (c.unicode() >= 0xFF10 && c.unicode() <= 0xFF19)
            c = QChar(u'0' + (c.unicode() - 0xFF10));
    return out;
}

} // namespace

QString runNumberText(qint64 n, int width, const QString &prefix)
{
    QString digits = QString::number(n);
    // Keeps the lowest digits when the number is too long: 12345 at width 3 with prefix "AB" gives
    // "AB345", and 7 at width 4 gives "0007".
    if (digits.size() > width)
        digits = digits.right(width);
    return prefix + digits.rightJustified(width, u'0');
}

QStringList fillNumberSequence(const QString &start, int count)
{
    const QString text = asciiDigits(start.trimmed());
    const QString numeric = normalizeDigits(text);
    // The digits that count: the last run of digits of the numeric part.
    int end = int(numeric.size());
    while (end > 0 && !numeric.at(end - 1).isDigit())
        --end;
    int begin = end;
    while (begin > 0 && numeric.at(begin - 1).isDigit())
        --begin;
    if (begin == end)
        return {};
    // The numeric part is located back in the text so that anything before and after it is kept
    // around each generated number. When it is not found, no prefix or suffix is added.
    const int at = text.indexOf(numeric);
    const QString prefix = at >= 0 ? text.left(at) : QString();
    const QString suffix = at >= 0 ? text.mid(at + numeric.size()) : QString();
    // For "AB-0098X" the head is "AB-", the digits "0098" and the tail "X". A count of 3 then
    // yields "AB-0098X", "AB-0099X" and "AB-0100X".
    const QString head = numeric.left(begin), digits = numeric.mid(begin, end - begin), tail = numeric.mid(end);
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << prefix + head + addToDigits(digits, i) + tail + suffix;
    return out;
}

HistoryActions::HistoryActions(const HistoryKind &kind, DbConnection &db) : m_kind(kind), m_db(db) {}

// Each call appends :k0 up to :k(n-1) to params and returns the matching holder list. A new params
// per group lets the names restart at k0.
QString HistoryActions::keyList(const QVariantList &keys, SqlParams &params) const
{
    QStringList holders;
    for (int i = 0; i < keys.size(); ++i) {
        const QString name = QStringLiteral("k%1").arg(i);
        holders << u':' + name;
        params.append({name, keys.at(i)});
    }
    return holders.join(u',');
}

int HistoryActions::voidRows(const QVariantList &keys)
{
    if (keys.isEmpty())
        return 0;
    int changed = 0;
    DbTransaction tx(m_db);
    // Groups of a few hundred keep within the engine's limit on bound values.
    for (int from = 0; from < keys.size(); from += 400) {
        // Every group binds the same :status alongside its own keys, and all groups share one
        // transaction that commits only after the last.
        SqlParams params{{QStringLiteral("status"), BillStatus::Voided}};
        const QString list = keyList(keys.mid(from, 400), params);
        changed += m_db.exec(QStringLiteral("update ") + m_kind.table() + QStringLiteral(" set 票据状态=:status where 流水号 in (")
                                 + list + u')',
                             params);
    }
    tx.commit();
    return changed;
}

int HistoryActions::changeNumber(const QVariant &key, const QString &number)
{
    return m_db.exec(QStringLiteral("update ") + m_kind.table() + QStringLiteral(" set ")
                         + DbConnection::checkedName(m_kind.numberColumn) + QStringLiteral("=:number where 流水号=:key"),
                     {{QStringLiteral("number"), number}, {QStringLiteral("key"), key}});
}

HistoryActions::Renumbered HistoryActions::renumber(const QVariant &key, const QString &number)
{
    const QString table = DbConnection::checkedName(m_kind.table());
    const QString column = DbConnection::checkedName(m_kind.numberColumn);
    // One statement: no other program can take the number between the look and the write.
    Renumbered r;
    // The "not exists" test excludes the row's own key, so giving a row the number it already has
    // still counts as a change.
    r.changed = m_db.exec(QStringLiteral("update %1 set %2=:number where 流水号=:key and not exists "
                                         "(select 1 from %1 where %2=:number and 流水号<>:key)")
                              .arg(table, column),
                          {{QStringLiteral("number"), number}, {QStringLiteral("key"), key}});
    // When nothing changed, the count tells the two causes apart: taken means another row holds
    // the number; otherwise no row has this key.
    if (r.changed == 0)
        r.taken = m_db.scalarText(QStringLiteral("select count(*) from %1 where %2=:number and 流水号<>:key").arg(table, column),
                                  {{QStringLiteral("number"), number}, {QStringLiteral("key"), key}})
                      .toLongLong()
                  > 0;
    return r;
}

int HistoryActions::changeRemark(const QVariant &key, const QString &remark)
{
    return m_db.exec(QStringLiteral("update ") + m_kind.table() + QStringLiteral(" set 备注=:remark where 流水号=:key"),
                     {{QStringLiteral("remark"), remark}, {QStringLiteral("key"), key}});
}

int HistoryActions::fillNumbers(const QVariantList &keys, const QString &start)
{
    const QStringList numbers = fillNumberSequence(start, int(keys.size()));
    // A start without any digit yields no numbers, and then nothing is written.
    if (numbers.size() != keys.size())
        return 0;
    int changed = 0;
    DbTransaction tx(m_db);
    for (int i = 0; i < keys.size(); ++i)
        changed += changeNumber(keys.at(i), numbers.at(i));
    tx.commit();
    return changed;
}

NumberRunResult HistoryActions::recordNumberRun(const NumberRun &run, const std::function<void(const QString &)> &status)
{
    NumberRunResult r;
    bool okStart = false, okEnd = false;
    const qint64 start = run.start.trimmed().toLongLong(&okStart);
    const qint64 end = run.end.trimmed().toLongLong(&okEnd);
    if (!okStart || !okEnd || start < 0 || end < 0) {
        r.error = QStringLiteral("请输入合法的编号范围，只能是数字！");
        return r;
    }
    // The size check comes before the order check, so when end is below start the count is not
    // positive and passes, and the next test rejects it.
    if (end - start + 1 > 100) {
        r.error = QStringLiteral("一次不能导入超过100张！");
        return r;
    }
    if (end < start) {
        r.error = QStringLiteral("编号范围输入错误！");
        return r;
    }
    // The width is clamped to 1–20 digits and the prefix to its first 3 characters before each
    // number is built by runNumberText.
    const int width = qBound(1, run.width, 20);
    const QString prefix = run.prefix.trimmed().left(3);
    const QString table = m_kind.table();
    const QString bankColumn = DbConnection::checkedName(m_kind.runBankColumn.isEmpty() ? QStringLiteral("付款行名称")
                                                                                        : m_kind.runBankColumn);
    for (qint64 n = start; n <= end; ++n) {
        const QString number = runNumberText(n, width, prefix);
        if (status)
            status(QStringLiteral("登记编号为：") + number + QStringLiteral("的票据!"));
        // Each number is checked and inserted on its own. A taken number is raised as a DbError so
        // that it lands in failed like an engine error, and the run goes on with the next number.
        try {
            const bool taken = !m_db.scalarText(QStringLiteral("select 1 from ") + table
                                                    + QStringLiteral(" where 票据编号=:n limit 1"),
                                                {{QStringLiteral("n"), number}})
                                    .isEmpty();
            if (taken)
                throw DbError(QStringLiteral("票据编号已存在"));
            m_db.exec(QStringLiteral("insert into ") + table
                          + QStringLiteral(" (票据编号,票据状态,模板种类,出票人全称,出票人账号,") + bankColumn
                          + QStringLiteral(",金额) values (:n,:status,:tmpl,:company,:account,:bank,'0')"),
                      {{QStringLiteral("n"), number},
                       {QStringLiteral("status"), BillStatus::Unused},
                       {QStringLiteral("tmpl"), run.templateName},
                       {QStringLiteral("company"), run.company},
                       {QStringLiteral("account"), run.account},
                       {QStringLiteral("bank"), run.bank}});
            r.recorded << number;
        } catch (const DbError &e) {
            r.failed << number;
            r.failureMessages << QStringLiteral("登记票据“") + number + QStringLiteral("”失败！可能该票据号码已经登记过了！")
                                     + e.message();
        }
    }
    return r;
}

int HistoryActions::addToBatch(const QVariantList &keys, const QString &group)
{
    // Stored waybills give their receivers to the batch waybill list.
    if (m_kind.bill->batchList == BatchList::Receivers) {
        try {
            return WaybillBatch::addFromHistory(m_db, keys);
        } catch (const DbError &) {
            return 0; // one transaction: nothing was added
        }
    }
    int added = 0;
    const QString sql = QStringLiteral("insert into MultiPrintCDHP (") + kBatchColumns + QStringLiteral(",批打分组) select ")
                        + kBatchColumns + QStringLiteral(",:grp from ") + m_kind.table() + QStringLiteral(" where 流水号=:key");
    for (const QVariant &key : keys) {
        try {
            added += m_db.exec(sql, {{QStringLiteral("grp"), group}, {QStringLiteral("key"), key}});
        } catch (const DbError &) {
            // A row that cannot be copied is left out and not counted.
        }
    }
    return added;
}

int HistoryActions::addListedToBatch(const QString &selectSql, const SqlParams &params, const QString &group)
{
    if (m_kind.bill->batchList == BatchList::Receivers)
        return WaybillBatch::addListedFromHistory(m_db, selectSql, params);
    SqlParams all = params;
    // The group is bound as :batchGroup next to the caller's own parameters, so selectSql must not
    // use that placeholder name.
    all.append({QStringLiteral("batchGroup"), group});
    return m_db.exec(QStringLiteral("insert into MultiPrintCDHP (") + kBatchColumns + QStringLiteral(",批打分组) select ")
                         + kBatchColumns + QStringLiteral(",:batchGroup from (") + selectSql + QStringLiteral(")"),
                     all);
}

int HistoryActions::deleteListed(const QString &selectSql, const SqlParams &params)
{
    // The grid's statement is wrapped twice so that any select, including joins, can supply the
    // keys. Only its 流水号 column is used.
    return m_db.exec(QStringLiteral("delete from ") + m_kind.table() + QStringLiteral(" where 流水号 in (select 流水号 from (")
                         + selectSql + QStringLiteral("))"),
                     params);
}

int HistoryActions::deleteKeys(const QVariantList &keys)
{
    // An empty key list runs no statement, commits the empty transaction and returns 0.
    int deleted = 0;
    DbTransaction tx(m_db);
    for (int from = 0; from < keys.size(); from += 400) {
        SqlParams params;
        const QString list = keyList(keys.mid(from, 400), params);
        deleted += m_db.exec(QStringLiteral("delete from ") + m_kind.table() + QStringLiteral(" where 流水号 in (") + list + u')',
                             params);
    }
    tx.commit();
    return deleted;
}

// Deletes every row of the kind's table without a condition; the return is the engine's count of
// rows deleted.
int HistoryActions::clearAll() { return m_db.exec(QStringLiteral("delete from ") + m_kind.table()); }

QUrl waybillTrackingUrl(const QString &templateName, const QString &waybillNumber)
{
    QUrl url(QStringLiteral("http://www.veltra.com.cn/help/kddsearch"));
    // QUrlQuery encodes the template name and number as the typekey and kddno query items.
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("typekey"), templateName);
    query.addQueryItem(QStringLiteral("kddno"), waybillNumber);
    url.setQuery(query);
    return url;
}
