#pragma once

// Batch waybills: the receivers of the list ReceiverList printed as one
// print document, one waybill a row. Every page starts as a copy of the bill
// the waybill window shows (the fixed sender, the template, the options and
// whatever the clerk typed once), then takes the row's receiver and the
// columns the clerk shows in the grid. Nothing is stored: the list keeps its
// rows and no history row is written.

#include "bills/BillDocument.h"
#include "bills/PrintRun.h"
#include "db/Database.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

namespace WaybillBatch {

inline const QString Table = QStringLiteral("ReceiverList");
inline const QString KeyColumn = QStringLiteral("ID");
inline const QString GroupColumn = QStringLiteral("批打分组");
// The window lists only the rows without a batch group.
inline const QString UngroupedWhere = QStringLiteral("trim(批打分组)='' or 批打分组 is null");

// The list column of a waybill number imported with the list, and the item
// it fills: a row's own number wins over the template's number pool.
inline const QString NumberColumn = QStringLiteral("快递单号");
inline const QString NumberItem = QStringLiteral("zdPJBH");

// A list column and the waybill item it fills.
struct ColumnItem {
    QString column;
    QString item;
    bool always; // transferred whether or not the grid shows the column
};
// In the order the items are filled (the city before the station).
const QList<ColumnItem> &columnItems();

// The columns that are transferred although they may be hidden: the ones the
// grid shows, except its first column. fields: the grid's columns in order;
// hidden(i): whether column i is hidden.
QSet<QString> shownColumns(const QStringList &fields, const std::function<bool(int)> &hidden);

// One row of the list: column name (any letter case) -> text.
class Row {
public:
    Row() = default;
    Row(const QStringList &fields, const QVector<QVariant> &values);
    QString text(const QString &column) const;
    bool has(const QString &column) const;

private:
    QHash<QString, QString> m_values; // by upper-case column
};

// Fills a page (already a copy of the window's bill) from a row: the
// receiver's ten postal fields always; the others only when their column is
// in shown (upper or any case), else the page keeps the window's value. A
// hidden mobile box puts the mobile behind the telephone ("/"). 金额大写1 is
// taken only when it is digits, then shown in the window's capitals format.
// The station follows the city when the window says so, unless the row
// names a station of its own. A row's waybill number (快递单号) is the page's.
void fillWaybill(BillDocument &page, const Row &row, const QSet<QString> &shown);

// The text 金额大写1 of a row becomes on the page under a capitals format.
QString capitalsOfRow(const QString &value, const QString &format);

// The pages of a batch over rows of the list by ID, read a few hundred at a
// time, so that a long batch holds one page and one slice of rows.
class Pages {
public:
    Pages(DbConnection &db, const BillDocument &window, QList<qint64> ids, QSet<QString> shown);
    ~Pages();

    int count() const { return int(m_ids.size()); }
    // The page of the i-th ID (valid until the next call). A row that is gone
    // prints as the window's bill and is noted in missing().
    const BillDocument &page(int index);
    // "调用错误，找不到记录，编号=" + id for every row that was gone.
    const QStringList &missing() const { return m_missing; }
    // When the window's template has a number pool, each label without a
    // number of its own takes the pool's next one: a slice's numbers are
    // taken together as its first page is asked for (raising DbError when
    // the pool has too few). The pool's usage warning, if any.
    const QString &poolWarning() const { return m_warning; }

private:
    void readSlice(int from);

    DbConnection &m_db;
    const BillDocument &m_window;
    QList<qint64> m_ids;
    QSet<QString> m_shown;
    std::unique_ptr<BillDocument> m_page;
    QHash<qint64, Row> m_slice;
    int m_sliceFrom = -1;
    QStringList m_missing;
    int m_poolTemplateId = 0;
    QHash<int, QString> m_poolNumbers; // by page index, of the current slice
    QString m_warning;
};

// How many of the rows by ID have no waybill number of their own.
int labelsWithoutNumber(DbConnection &db, const QList<qint64> &ids);

// The IDs of the listed rows of a listing statement, in its order.
QList<qint64> listedIds(DbConnection &db, const QString &sql, const SqlParams &params);

// How the pages of a batch reach the printer: a bill window's printBatch,
// or a print run's printPages with its request.
using PagePrinter = std::function<PrintReport(int count, const PrintRun::PageSource &pageAt,
                                              const PrintRun::Progress &progress, const QString &title)>;
// Prints the rows as one document; progress as PrintRun's. Rows that were
// gone join the report's messages and, when asked, missing. A database
// error before the first page ends the batch with its message. When the
// window's template has a number pool, labels without a number of their
// own take the pool's next numbers as their pages go out; a pool with too
// few numbers left ends the batch before anything prints, and a pool 90 %
// used adds its warning to the messages.
PrintReport printRows(const PagePrinter &print, DbConnection &db, const BillDocument &window,
                      const QList<qint64> &ids, const QSet<QString> &shown, const PrintRun::Progress &progress = {},
                      QStringList *missing = nullptr);

// The job title of a batch: "快递单 批量" + pages.
QString jobTitle(int count);

// ---- adding rows

// Copies stored waybills' receivers (and their goods, remark, station,
// pieces, weight and charges) into the list without a group, in the order
// given; returns the rows added. Raises DbError.
int addFromHistory(DbConnection &db, const QVariantList &billIds);
// The same for every row a select of the waybill history lists.
int addListedFromHistory(DbConnection &db, const QString &selectSql, const SqlParams &params);

// Copies address-book entries (by their ID, in the order given) into the
// list as receivers without a group; returns the rows added. Raises DbError.
int addFromAddressBook(DbConnection &db, const QVariantList &personIds);

} // namespace WaybillBatch
