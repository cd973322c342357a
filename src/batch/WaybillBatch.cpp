/*
 * Turns rows of ReceiverList into the pages of a batch print, and adds rows to that list.
 * printRows first checks the template's number pool against labelsWithoutNumber. It then hands the
 * printer a callback into Pages::page. Each page is a fresh copy of the window's bill, filled by
 * fillWaybill in columnItems order from a slice of up to 256 rows. That slice is read whenever the
 * asked index leaves the current one. readSlice also takes pool numbers for the slice's unnumbered
 * labels, keyed by page index. The add functions insert receivers with an empty batch group, from
 * waybill history through historyColumns or from the address book.
 */
#include "batch/WaybillBatch.h"

#include "kinds/BillKind.h"
#include "kinds/KindRules.h"
#include "db/DbCursor.h"
#include "bills/NumberPool.h"

namespace WaybillBatch {

namespace {

// Rows are read this many at a time while pages are made.
constexpr int kSlice = 256;

// Row and shownColumns both turn the alias title into this one, so a list titled either way fills
// cbDestSite.
const QString kDestColumn = QStringLiteral("目的站");
const QString kDestAlias = QStringLiteral("目的地"); // the station's other column title
const QString kCapitalsColumn = QStringLiteral("金额大写1");

// Stored waybill column -> list column, for rows taken from the history.
const QList<QPair<QString, QString>> &historyColumns()
{
    // historyInsertHead builds its column list and its select list from these pairs in the same
    // order, so each stored column lands in the list column beside it.
    static const QList<QPair<QString, QString>> pairs = {
        {QStringLiteral("收件单位"), QStringLiteral("全称")},   {QStringLiteral("收件联系人"), QStringLiteral("联系人")},
        {QStringLiteral("收件电话"), QStringLiteral("电话")},   {QStringLiteral("收方手机"), QStringLiteral("手机")},
        {QStringLiteral("收件国家"), QStringLiteral("国家")},   {QStringLiteral("收件省"), QStringLiteral("省")},
        {QStringLiteral("收件市县"), QStringLiteral("市")},     {QStringLiteral("收件镇区"), QStringLiteral("镇区")},
        {QStringLiteral("收件地址"), QStringLiteral("地址")},   {QStringLiteral("收方邮编"), QStringLiteral("邮编")},
        {QStringLiteral("目的站"), QStringLiteral("目的站")},   {QStringLiteral("物品内容"), QStringLiteral("内件说明")},
        {QStringLiteral("件数"), QStringLiteral("件数")},       {QStringLiteral("重量"), QStringLiteral("重量")},
        {QStringLiteral("总费用"), QStringLiteral("费用")},     {QStringLiteral("备注"), QStringLiteral("备注")},
        {QStringLiteral("代收金额"), QStringLiteral("代收金额")}, {QStringLiteral("手续费"), QStringLiteral("手续费")},
        {QStringLiteral("体积"), QStringLiteral("体积")},       {QStringLiteral("保价金额"), QStringLiteral("保价金额")},
        {QStringLiteral("保价费"), QStringLiteral("保价费")},   {QStringLiteral("运费"), QStringLiteral("运费")},
        {QStringLiteral("送货费"), QStringLiteral("送货费")},   {QStringLiteral("加急费"), QStringLiteral("加急费")},
        {QStringLiteral("其他费"), QStringLiteral("其他费")},   {QStringLiteral("包装费"), QStringLiteral("包装费")},
        {QStringLiteral("自定义3"), QStringLiteral("自定义3")}, {QStringLiteral("自定义4"), QStringLiteral("自定义4")},
        {QStringLiteral("自定义5"), QStringLiteral("自定义5")},
    };
    return pairs;
}

// Yields "insert into ReceiverList (全称,…,自定义5,批打分组) select 收件单位,…,自定义5,''" with no from clause;
// callers append their own source. The trailing '' leaves the new rows in no group, so the
// window's UngroupedWhere lists them.
QString historyInsertHead()
{
    QStringList to, from;
    for (const auto &[stored, listed] : historyColumns()) {
        to << listed;
        from << stored;
    }
    return QStringLiteral("insert into ReceiverList (") + to.join(u',') + QStringLiteral(",批打分组) select ")
           + from.join(u',') + QStringLiteral(",''");
}

// Accepts only ASCII 0–9. Empty text, "12.5", "-3" and full-width digits all give false.
bool digitsOnly(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

const QList<ColumnItem> &columnItems()
{
    // City comes before the station, because filling the city recomputes the station and a
    // non-empty station column must then win. Telephone comes before mobile, so the mobile is
    // appended to this row's telephone.
    static const QList<ColumnItem> items = {
        {QStringLiteral("全称"), QStringLiteral("zdSKR"), true},
        {QStringLiteral("联系人"), QStringLiteral("zdSKRLXR"), true},
        {QStringLiteral("电话"), QStringLiteral("zdskrDH"), true},
        {QStringLiteral("手机"), QStringLiteral("skrHandset"), true},
        {QStringLiteral("国家"), QStringLiteral("edtCountryDest"), true},
        {QStringLiteral("省"), QStringLiteral("zdSKRS"), true},
        {QStringLiteral("市"), QStringLiteral("zdSKRXS"), true},
        {QStringLiteral("镇区"), QStringLiteral("edtSJRTown"), true},
        {QStringLiteral("地址"), QStringLiteral("zdSkrDZ"), true},
        {QStringLiteral("邮编"), QStringLiteral("zdSKRYB"), true},
        {kDestColumn, QStringLiteral("cbDestSite"), false},
        {QStringLiteral("内件说明"), QStringLiteral("zdWPNR"), false},
        {QStringLiteral("件数"), QStringLiteral("edtAmount"), false},
        {QStringLiteral("重量"), QStringLiteral("edtWeight"), false},
        {QStringLiteral("费用"), QStringLiteral("edtMoney"), false},
        {QStringLiteral("备注"), QStringLiteral("zdBz"), false},
        {kCapitalsColumn, QStringLiteral("zdJEDX1"), false},
        {QStringLiteral("代收金额"), QStringLiteral("zdDaisJE"), false},
        {QStringLiteral("手续费"), QStringLiteral("zdShouxuFee"), false},
        {QStringLiteral("体积"), QStringLiteral("zdTiJi"), false},
        {QStringLiteral("保价金额"), QStringLiteral("zdBJJE"), false},
        {QStringLiteral("保价费"), QStringLiteral("zdBJFee"), false},
        {QStringLiteral("运费"), QStringLiteral("zdYunFee"), false},
        {QStringLiteral("送货费"), QStringLiteral("zdSongHFee"), false},
        {QStringLiteral("加急费"), QStringLiteral("zdJiaJiFee"), false},
        {QStringLiteral("其他费"), QStringLiteral("zdQiTaFee"), false},
        {QStringLiteral("包装费"), QStringLiteral("zdBaoZFee"), false},
        {QStringLiteral("自定义3"), QStringLiteral("zdDef3"), false},
        {QStringLiteral("自定义4"), QStringLiteral("zdDef4"), false},
        {QStringLiteral("自定义5"), QStringLiteral("zdDef5"), false},
    };
    return items;
}

// Starts at 1, skipping the grid's first column. Without a hidden function every other column
// counts as shown. Names are upper-cased to match fillWaybill's c.column.toUpper().
QSet<QString> shownColumns(const QStringList &fields, const std::function<bool(int)> &hidden)
{
    QSet<QString> shown;
    for (int i = 1; i < fields.size(); ++i)
        if (!hidden || !hidden(i)) {
            QString c = fields.at(i).toUpper();
            shown.insert(c == kDestAlias ? kDestColumn : c);
        }
    return shown;
}

// Pairs names with values up to the shorter list. Two names equal in upper case keep the later
// value. The alias is copied only when the real station column is absent.
Row::Row(const QStringList &fields, const QVector<QVariant> &values)
{
    for (int i = 0; i < fields.size() && i < values.size(); ++i)
        m_values.insert(fields.at(i).toUpper(), sqlValueToText(values.at(i)));
    if (!m_values.contains(kDestColumn) && m_values.contains(kDestAlias))
        m_values.insert(kDestColumn, m_values.value(kDestAlias));
}

QString Row::text(const QString &column) const { return m_values.value(column.toUpper()); }
bool Row::has(const QString &column) const { return m_values.contains(column.toUpper()); }

// The value is trimmed first, so " 120 " passes "120". A non-digit value such as "12.5" passes an
// empty string to capitalsFor.
QString capitalsOfRow(const QString &value, const QString &format)
{
    const QString typed = value.trimmed();
    return WaybillRules::capitalsFor(digitsOnly(typed) ? typed : QString(), format).text;
}

void fillWaybill(BillDocument &page, const Row &row, const QSet<QString> &shown)
{
    const QString phoneItem = QStringLiteral("zdskrDH");
    const QString mobileItem = QStringLiteral("skrHandset");
    const QString cityItem = QStringLiteral("zdSKRXS");
    const QString siteItem = QStringLiteral("cbDestSite");
    for (const ColumnItem &c : columnItems()) {
        // A column neither always transferred nor shown is skipped, leaving the window's value on
        // the page.
        if (!c.always && !shown.contains(c.column.toUpper()))
            continue; // the window's value prints on every page
        const QString text = row.text(c.column);
        // 金额大写1 never takes the row text directly: it goes through capitalsOfRow with the page's
        // cfgJEDXFormat.
        if (c.column == kCapitalsColumn) {
            page.setValue(c.item, capitalsOfRow(text, page.value(QStringLiteral("cfgJEDXFormat"))));
            continue;
        }
        // With "目的站=城市" the station already follows the row's city; an
        // empty station column must not wipe it.
        if (c.item == siteItem && text.isEmpty() && page.isChecked(QStringLiteral("cfgDestSiteIsCity")))
            continue;
        page.setValue(c.item, text);
        // The telephone was already set from this row earlier in the loop. Phone "0571-1" and
        // mobile "139" give "0571-1/139"; an empty phone gives the mobile alone.
        if (c.item == mobileItem && !text.isEmpty() && page.isHidden(mobileItem)) {
            // A template without a mobile box prints it with the telephone.
            const QString phone = page.value(phoneItem);
            page.setValue(phoneItem, phone.isEmpty() ? text : phone + u'/' + text);
        } else if (c.item == cityItem) {
            page.setValue(siteItem, WaybillRules::destSiteAfterCity(text, page.value(siteItem),
                                                                   page.isChecked(QStringLiteral("cfgDestSiteIsCity"))));
        }
    }
    // A number imported with the list is the label's own.
    const QString number = row.text(NumberColumn).trimmed();
    if (!number.isEmpty())
        page.setValue(NumberItem, number);
}

// ================================================================ pages

Pages::Pages(DbConnection &db, const BillDocument &window, QList<qint64> ids, QSet<QString> shown)
    : m_db(db), m_window(window), m_ids(std::move(ids)), m_shown(std::move(shown)),
      m_page(std::make_unique<BillDocument>(window.kind()))
{
    // The template ID is kept only when its pool loads; 0 tells readSlice to take no numbers.
    m_poolTemplateId = NumberPool::load(db, window.templateSettings().templateId) ? window.templateSettings().templateId : 0;
}

Pages::~Pages() = default;

// page() always passes a multiple of kSlice. Parameters are named from the slice start: with
// from=512 and 600 IDs, IDs 512..599 become :i0..:i87.
void Pages::readSlice(int from)
{
    m_slice.clear();
    m_sliceFrom = from;
    QStringList marks;
    SqlParams params;
    for (int i = from; i < m_ids.size() && i < from + kSlice; ++i) {
        const QString name = QStringLiteral("i") + QString::number(i - from);
        marks << u':' + name;
        params.append({name, m_ids.at(i)});
    }
    const DbQuery q = m_db.query(QStringLiteral("select * from ReceiverList where ID in (") + marks.join(u',') + u')',
                                 params);
    // The rows come back in any order, so they are hashed by ID. IDs no longer in the table are
    // simply absent from m_slice.
    const int key = q.fieldIndex(KeyColumn);
    for (const QVector<QVariant> &values : q.rows())
        m_slice.insert(sqlValueToInt(values.at(key)), Row(q.fieldNames(), values));

    // The pool's numbers for the slice's labels without a number of their
    // own, taken (and committed) before the first of them prints.
    m_poolNumbers.clear();
    if (!m_poolTemplateId)
        return;
    // Rows that are gone also count as needing a number, matching labelsWithoutNumber, which
    // counts any ID not found numbered.
    QList<int> need;
    for (int i = from; i < m_ids.size() && i < from + kSlice; ++i) {
        const auto found = m_slice.constFind(m_ids.at(i));
        if (found == m_slice.cend() || found->text(NumberColumn).trimmed().isEmpty())
            need << i;
    }
    // All the slice's numbers are taken in one call. Its error becomes a DbError that leaves
    // page() and reaches printRows' catch around print.
    const NumberPool::Taken taken = NumberPool::take(m_db, m_poolTemplateId, int(need.size()));
    if (!taken.error.isEmpty())
        throw DbError(taken.error);
    // Numbers are handed out by position: the n-th needing index gets the n-th taken number.
    for (int n = 0; n < need.size(); ++n)
        m_poolNumbers.insert(need.at(n), taken.numbers.at(n));
    if (!taken.warning.isEmpty())
        m_warning = taken.warning;
}

// Without the number column every label needs one. Otherwise the IDs of all numbered rows in the
// table are collected, and each given ID outside that set counts, duplicates counting again.
int labelsWithoutNumber(DbConnection &db, const QList<qint64> &ids)
{
    if (!db.columnExists(Table, NumberColumn))
        return int(ids.size());
    QSet<qint64> numbered;
    DbCursor cursor(db, QStringLiteral("select ID from ReceiverList where trim(coalesce(快递单号,''))<>''"), {});
    QVector<QVariant> row;
    while (cursor.next(row))
        numbered.insert(sqlValueToInt(row.at(0)));
    int without = 0;
    for (qint64 id : ids)
        if (!numbered.contains(id))
            ++without;
    return without;
}

// m_sliceFrom starts at -1, so the first call always reads. Index 300 reads the slice starting at
// 256. The same m_page is reused, reset to the window's bill with no bill ID.
const BillDocument &Pages::page(int index)
{
    if (m_sliceFrom < 0 || index < m_sliceFrom || index >= m_sliceFrom + kSlice)
        readSlice(index - index % kSlice);
    m_page->assign(m_window);
    m_page->setBillId(-1);
    const qint64 id = m_ids.at(index);
    const auto found = m_slice.constFind(id);
    if (found == m_slice.cend())
        m_missing << QStringLiteral("调用错误，找不到记录，编号=") + QString::number(id);
    else
        fillWaybill(*m_page, *found, m_shown);
    // Applied after fillWaybill, so a pool number ends in NumberItem only for rows without their
    // own number.
    const auto number = m_poolNumbers.constFind(index);
    if (number != m_poolNumbers.cend())
        m_page->setValue(NumberItem, number.value());
    return *m_page;
}

// When the statement has no ID column, key is -1 and the loop stops before reading, giving an
// empty list.
QList<qint64> listedIds(DbConnection &db, const QString &sql, const SqlParams &params)
{
    QList<qint64> ids;
    DbCursor cursor(db, sql, params);
    const int key = int(cursor.fieldNames().indexOf(KeyColumn));
    QVector<QVariant> row;
    while (key >= 0 && cursor.next(row))
        ids << sqlValueToInt(row.at(key));
    return ids;
}

// 12 pages give "快递单 批量12张".
QString jobTitle(int count)
{
    return QStringLiteral("快递单 批量") + QString::number(count) + QStringLiteral("张");
}

PrintReport printRows(const PagePrinter &print, DbConnection &db, const BillDocument &window,
                      const QList<qint64> &ids, const QSet<QString> &shown, const PrintRun::Progress &progress,
                      QStringList *missing)
{
    Pages pages(db, window, ids, shown);
    PrintReport report;
    // Electronic waybills: the template's pool must hold a number for every
    // label without one before the first label prints.
    const int templateId = window.templateSettings().templateId;
    try {
        // The whole batch is checked up front, so a short pool stops it before any page prints. A
        // negative remainder shows as 0 in the message.
        if (const std::optional<NumberPool::Pool> pool = NumberPool::load(db, templateId)) {
            const int need = labelsWithoutNumber(db, ids);
            if (pool->left() < need) {
                report.messages.append({QStringLiteral("单号池剩余%1个单号，不够打印%2张，请先向快递公司申请新的单号段！")
                                            .arg(qMax<qint64>(0, pool->left()))
                                            .arg(need),
                                        QStringLiteral("错误"), true});
                return report;
            }
        }
    } catch (const DbError &e) {
        report.messages.append({QStringLiteral("错误，") + e.message(), QStringLiteral("错误"), true});
        return report;
    }
    // If print throws, report keeps its earlier empty state plus the error message. Missing rows
    // and the pool warning are still appended afterwards.
    try {
        report = print(pages.count(), [&pages](int i) -> const BillDocument & { return pages.page(i); }, progress,
                       jobTitle(pages.count()));
    } catch (const DbError &e) {
        report.messages.append({QStringLiteral("错误，") + e.message(), QStringLiteral("错误"), true});
    }
    for (const QString &m : pages.missing())
        report.messages.append({m, QStringLiteral("错误"), true});
    if (!pages.poolWarning().isEmpty())
        report.messages.append({pages.poolWarning(), QStringLiteral("提示"), false});
    if (missing)
        *missing = pages.missing();
    return report;
}

// ================================================================ adding rows

int addFromHistory(DbConnection &db, const QVariantList &billIds)
{
    // One insert per ID, committed only after all of them, so the rows arrive in the given order.
    // An ID with no history row adds 0.
    const QString sql = historyInsertHead() + QStringLiteral(" from ") + waybillKind().historyTable
                        + QStringLiteral(" where 流水号=:id");
    int added = 0;
    DbTransaction tx(db);
    for (const QVariant &id : billIds)
        added += db.exec(sql, {{QStringLiteral("id"), id}});
    tx.commit();
    return added;
}

int addListedFromHistory(DbConnection &db, const QString &selectSql, const SqlParams &params)
{
    // The select is wrapped as a derived table, so it must yield the stored waybill column names.
    // It runs as one statement with no transaction of its own.
    return db.exec(historyInsertHead() + QStringLiteral(" from (") + selectSql + u')', params);
}

int addFromAddressBook(DbConnection &db, const QVariantList &personIds)
{
    // Copies only the ten postal fields; the other list columns are left to their defaults.
    const QString sql = QStringLiteral(
        "insert into ReceiverList (全称,联系人,电话,手机,国家,省,市,镇区,地址,邮编,批打分组) "
        "select 全称,联系人,电话,手机,国家,省,市,镇区,地址,邮编,'' from CKPersonalInfoTable where ID=:id");
    int added = 0;
    DbTransaction tx(db);
    for (const QVariant &id : personIds)
        added += db.exec(sql, {{QStringLiteral("id"), id}});
    tx.commit();
    return added;
}

} // namespace WaybillBatch
