// History windows over large tables: 1,000,000 waybills and 1,000,000
// acceptance drafts. Times the first page of a search as the grid shows it
// (date range + receiver LIKE, newest first), the row count and totals over a
// month, exact searches on number and payee, the number drop-down, totals
// over the whole table through val(), and exports of 100,000 rows to CSV and
// .xlsx (rows/s and memory).
// Run: <build>/history_bench [rows]

#include "BenchStats.h"
#include "templates/DataBuilder.h"
#include "db/Database.h"
#include "history/DbGridModel.h"
#include "history/GridExport.h"
#include "history/HistorySearch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

void report(const char *what, int runs, const std::function<void()> &once)
{
    std::vector<double> ms, cpu;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        const std::clock_t c0 = std::clock();
        t.start();
        once();
        ms.push_back(t.nsecsElapsed() / 1e6);
        cpu.push_back((std::clock() - c0) * 1000.0 / CLOCKS_PER_SEC);
    }
    std::sort(ms.begin(), ms.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf("%-58s runs %2d  wall median %8.2f ms  max %8.2f | cpu median %8.2f ms | rss %ld MB\n", what, runs,
                ms[ms.size() / 2], ms.back(), cpu[cpu.size() / 2], procKb("VmRSS:") / 1024);
    std::fflush(stdout);
}

void fill(DbConnection &db, const QString &sql, int rows)
{
    QElapsedTimer t;
    t.start();
    db.exec(sql, {{QStringLiteral("n"), rows}});
    std::printf("filled %d rows in %.1f s\n", rows, t.elapsed() / 1000.0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/EPData.ini");
    DataBuilder::buildMainDatabase(path);
    DbConnection db(fileConnectionString(path));
    std::printf("workload: %d waybills (DataKDDTable) and %d acceptance drafts (DataCDHPTable), 94 s apart from "
                "2024-01-01 (about three years), 5000 receivers\n",
                rows, rows);

    // One row every 94 seconds; receivers and payees cycle through 5000 names.
    fill(db,
         QStringLiteral("insert into DataKDDTable (模板种类,寄件单位,寄件联系人,收件单位,收件联系人,寄件日期,总费用,快递单号,备注) "
                        "with recursive c(i) as (select 1 union all select i+1 from c where i<:n) "
                        "select '顺丰速运', '我方公司', '张三', '收件单位' || (i % 5000), '联系人' || (i % 977), "
                        "datetime(1704067200 + i*94, 'unixepoch'), printf('%.2f', (i % 9000) / 7.0), "
                        "printf('SF%012d', i), '' from c"),
         rows);
    fill(db,
         QStringLiteral("insert into DataCDHPTable (模板种类,票据编号,票据状态,金额,出票日期,到期日期,收款人全称,出票人全称) "
                        "with recursive c(i) as (select 1 union all select i+1 from c where i<:n) "
                        "select '标准', printf('%d', 1020005221000000 + i), '已用', printf('%.2f', (i % 100000) / 3.0), "
                        "datetime(1704067200 + i*94, 'unixepoch'), datetime(1704067200 + i*94 + 15552000, 'unixepoch'), "
                        "'收款单位' || (i % 5000), '我方公司' from c"),
         rows);
    {
        QElapsedTimer t;
        t.start();
        ensureHistoryIndexes(db);
        std::printf("history indexes built in %.1f s (once per database)\n", t.elapsed() / 1000.0);
    }
    std::printf("database file: %lld MB\n\n", QFileInfo(path).size() / (1024 * 1024));

    const HistoryKind &kdd = waybillHistory();
    const HistoryKind &cdhp = acceptanceDraftHistory();
    HistoryCriteria month;
    month.anyDate = false;
    month.dateFrom = QDate(2025, 6, 1);
    month.dateTo = QDate(2025, 6, 30);

    for (const HistoryKind *kind : {&kdd, &cdhp}) {
        std::printf("-- %s\n", qPrintable(kind->table()));
        HistorySearch search(*kind, db);
        HistoryCriteria c = month;
        c.payee = kind == &kdd ? QStringLiteral("单位123") : QStringLiteral("单位123");
        const HistorySelect s = search.build(c);
        DbGridModel model(db);
        model.setTable(kind->table(), QStringLiteral("流水号"));
        model.setFetchBatch(200);
        int shown = 0;
        report("first page: June 2025 + receiver LIKE, newest first", 7, [&] {
            model.openQuery(s.sql, s.params);
            shown = model.rowCount();
        });
        std::printf("   (%d rows on the first page, the grid holds %d rows, more to fetch: %s)\n", shown, model.rowCount(),
                    model.hasMoreRows() ? "yes" : "no");
        qint64 found = 0;
        report("row count of that search", 7, [&] { found = search.count(s); });
        std::printf("   (%lld rows found)\n", found);
        const HistorySelect m = search.build(month);
        QString sum;
        report("totals over June 2025: sum(val(amount))", 7, [&] { sum = search.totals(m); });
        std::printf("   (sum %s over %lld rows)\n", qPrintable(sum), search.count(m));

        HistoryCriteria exact;
        exact.exact = true;
        exact.number = kind == &kdd ? QStringLiteral("SF000000500000") : QStringLiteral("1020005221500000");
        const HistorySelect byNumber = search.build(exact);
        report("exact bill number, first page", 7, [&] { model.openQuery(byNumber.sql, byNumber.params); });
        HistoryCriteria payee;
        payee.exact = true;
        payee.payee = kind == &kdd ? QStringLiteral("收件单位4321") : QStringLiteral("收款单位4321");
        const HistorySelect byPayee = search.build(payee);
        report("exact payee/receiver, first page + count", 7, [&] {
            model.openQuery(byPayee.sql, byPayee.params);
            search.count(byPayee);
        });
        const HistorySelect all = search.build({});
        report("whole table, first page (newest first)", 7, [&] { model.openQuery(all.sql, all.params); });
        report("whole table: sum(val(amount))", 3, [&] { sum = search.totals(all); });
        const QString col = kind->amountColumn;
        report("whole table: sum(cast(amount as real)) for comparison", 3, [&] {
            db.scalarText(QStringLiteral("select sum(cast(") + col + QStringLiteral(" as real)) from ") + kind->table());
        });
        const QString prefix = kind == &kdd ? QStringLiteral("SF0000005") : QStringLiteral("10200052215");
        int listed = 0;
        report("number drop-down: up to 200 numbers from a prefix", 7, [&] {
            listed = db.query(QStringLiteral("select distinct ") + kind->numberColumn + QStringLiteral(" from ") + kind->table()
                         + QStringLiteral(" where ") + kind->numberColumn + QStringLiteral(" >= :p and ")
                         + kind->numberColumn + QStringLiteral(" < :q order by ") + kind->numberColumn
                         + QStringLiteral(" limit 200"),
                     {{QStringLiteral("p"), prefix}, {QStringLiteral("q"), prefix + QChar(0xFFFF)}})
                         .recordCount();
        });
        std::printf("   (%d numbers listed for \"%s\")\n", listed, qPrintable(prefix));
        std::printf("\n");
    }

    // Exports of 100,000 acceptance drafts, every column.
    const int exportRows = std::min(rows, 100000);
    const QString sql = QStringLiteral("select * from DataCDHPTable order by 流水号 desc limit :n");
    QList<ExportColumn> columns;
    {
        DbCursor probe(db, sql, {{QStringLiteral("n"), 1}});
        for (int i = 0; i < probe.fieldNames().size(); ++i)
            columns.append({i, probe.fieldNames().at(i)});
    }
    for (const bool xlsx : {false, true}) {
        const long before = procKb("VmRSS:");
        const QString out = dir.path() + (xlsx ? QStringLiteral("/export.xlsx") : QStringLiteral("/export.csv"));
        QElapsedTimer t;
        const std::clock_t c0 = std::clock();
        t.start();
        long peak = before;
        DbCursor cursor(db, sql, {{QStringLiteral("n"), exportRows}});
        const auto tick = [&peak](qint64) {
            peak = std::max(peak, procKb("VmRSS:"));
            return true;
        };
        const ExportResult r = xlsx ? exportXlsx(cursor, columns, out, QStringLiteral("承兑汇票历史开票"), tick)
                                    : exportCsv(cursor, columns, out, tick);
        const double secs = t.nsecsElapsed() / 1e9;
        std::printf("export %-5s %lld rows x %d columns: %.2f s wall, %.2f s cpu, %.0f rows/s, file %lld MB, "
                    "rss before %ld MB, peak during %ld MB (+%ld MB)%s\n",
                    xlsx ? "xlsx" : "csv", r.rows, int(columns.size()), secs,
                    double(std::clock() - c0) / CLOCKS_PER_SEC, r.rows / secs, QFileInfo(out).size() / (1024 * 1024),
                    before / 1024, peak / 1024, (peak - before) / 1024, r.ok ? "" : " FAILED");
    }
    std::printf("process peak (VmHWM): %ld MB\n", procKb("VmHWM:") / 1024);
    return 0;
}
