// The history windows as the clerk opens and searches them, on a program
// folder filled by bench_data (waybills and acceptance drafts whose dates run
// over the three years 2023-07-01 .. 2026-06-30 at every row count):
//
//   history_bench <folder> [runs=5]
//
// For the waybill and the acceptance-draft window: building the window (which
// lists the template names and searches the whole table, newest first) until
// its first page is painted; then the row count and totals the window shows a
// moment later; a search over June 2025 with a receiver/payee LIKE filter;
// an exact bill number. Each line: workload, n (rows in the table), wall and
// CPU time (median of the runs; "main" is the window's thread alone) and
// peak memory. Then exports of up to 100,000 drafts to CSV and .xlsx.

#include "BenchStats.h"
#include "app/AppServices.h"
#include "db/DbCursor.h"
#include "db/Database.h"
#include "history/GridExport.h"
#include "history/HistoryKinds.h"
#include "ui/history/HistoryWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

struct Sample {
    double wallMs, mainCpuMs, cpuMs;
};

void report(const char *kind, const char *what, qint64 n, std::vector<Sample> s)
{
    const auto median = [&s](double Sample::*m) {
        std::vector<double> v;
        for (const Sample &x : s)
            v.push_back(x.*m);
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("%-6s %-52s n=%-8lld wall %8.2f ms  cpu %8.2f ms (main %8.2f ms)  peak %6.1f MB  runs %zu\n", kind,
                what, n, median(&Sample::wallMs), median(&Sample::cpuMs), median(&Sample::mainCpuMs),
                peakRssKb() / 1024.0, s.size());
    std::fflush(stdout);
}

Sample time(const std::function<void()> &work)
{
    QElapsedTimer t;
    const double cpu0 = cpuSeconds(), main0 = threadCpuSeconds();
    t.start();
    work();
    return {t.nsecsElapsed() / 1e6, (threadCpuSeconds() - main0) * 1000, (cpuSeconds() - cpu0) * 1000};
}

// The count and totals arrive from their own thread.
void waitForCount(TfmSearch &w)
{
    while (w.foundRows() < 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (w.foundRows() < 0)
            QThread::usleep(200);
    }
}

void shown(TfmSearch &w)
{
    w.show();
    QCoreApplication::processEvents(); // the first page painted
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: history_bench <folder made by bench_data> [runs]\n");
        return 1;
    }
    const QString runPath = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + u'/';
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    AppServices services(runPath);
    DbConnection &db = services.db();

    std::printf("workload: history windows on %s (dates 2023-07-01 .. 2026-06-30), %d runs each, %d cores\n",
                qPrintable(runPath), runs, QThread::idealThreadCount());
    for (const HistoryKind *kind : {&waybillHistory(), &acceptanceDraftHistory()}) {
        const char *name = kind->waybillExtras ? "kdd" : "cdhp";
        const qint64 n = db.scalarText(QStringLiteral("select count(*) from ") + kind->table()).toLongLong();
        std::vector<Sample> open, counted, month, monthCount, number;
        for (int r = 0; r < runs; ++r) {
            std::unique_ptr<TfmSearch> w;
            open.push_back(time([&] {
                w = std::make_unique<TfmSearch>(*kind, db, services.config(), HistoryWindowHooks{});
                shown(*w);
            }));
            counted.push_back(time([&] { waitForCount(*w); }));

            // June 2025 and a receiver (payee) LIKE filter, as typed.
            w->findChild<QCheckBox *>(QStringLiteral("ckNomatterRQ"))->setChecked(false);
            w->findChild<QDateEdit *>(QStringLiteral("Date1"))->setDate(QDate(2025, 6, 1));
            w->findChild<QDateEdit *>(QStringLiteral("Date2"))->setDate(QDate(2025, 6, 30));
            w->findChild<QLineEdit *>(QStringLiteral("filterSKR"))->setText(QStringLiteral("单位123"));
            month.push_back(time([&] {
                w->btQurClick();
                QCoreApplication::processEvents();
            }));
            monthCount.push_back(time([&] { waitForCount(*w); }));
            if (r == 0)
                std::printf("%-6s (June 2025 + \"单位123\": %lld rows)\n", name, w->foundRows());

            w->findChild<QLineEdit *>(QStringLiteral("filterSKR"))->clear();
            w->findChild<QCheckBox *>(QStringLiteral("ckNomatterRQ"))->setChecked(true);
            // 精确查询 (runs a search)
            w->findChild<QGroupBox *>(QStringLiteral("RadioMatch"))->findChildren<QRadioButton *>().first()->click();
            waitForCount(*w);
            auto *numberBox = w->findChild<QComboBox *>(kind->numberControl);
            numberBox->setEditText(kind->waybillExtras ? QStringLiteral("SF%1").arg(n / 2, 12, 10, QLatin1Char('0'))
                                                       : QString::number(1020005221000000LL + n / 2));
            number.push_back(time([&] {
                w->btQurClick();
                QCoreApplication::processEvents();
                waitForCount(*w);
            }));
            if (r == 0)
                std::printf("%-6s (number %s: %lld rows)\n", name, qPrintable(numberBox->currentText()), w->foundRows());
            w.reset();
        }
        report(name, "open window: first page shown (whole table)", n, open);
        report(name, "  then its count and totals shown", n, counted);
        report(name, "June 2025 + receiver/payee LIKE: first page", n, month);
        report(name, "  then its count and totals", n, monthCount);
        report(name, "exact bill number: rows, count and totals", n, number);
    }

    // Exports of up to 100,000 acceptance drafts, every column.
    QTemporaryDir dir;
    const int exportRows = int(std::min<qint64>(
        db.scalarText(QStringLiteral("select count(*) from DataCDHPTable")).toLongLong(), 100000));
    const QString sql = QStringLiteral("select * from DataCDHPTable order by 流水号 desc limit :n");
    QList<ExportColumn> columns;
    {
        DbCursor probe(db, sql, {{QStringLiteral("n"), 1}});
        for (int i = 0; i < probe.fieldNames().size(); ++i)
            columns.append({i, probe.fieldNames().at(i)});
    }
    for (const bool xlsx : {false, true}) {
        const QString out = dir.path() + (xlsx ? QStringLiteral("/export.xlsx") : QStringLiteral("/export.csv"));
        ExportResult r;
        const Sample s = time([&] {
            DbCursor cursor(db, sql, {{QStringLiteral("n"), exportRows}});
            r = xlsx ? exportXlsx(cursor, columns, out, QStringLiteral("承兑汇票历史开票"), {})
                     : exportCsv(cursor, columns, out, {});
        });
        std::printf("export %-5s %lld rows x %d columns: wall %.2f s, cpu %.2f s, %.0f rows/s, file %lld MB, peak %.1f MB%s\n",
                    xlsx ? "xlsx" : "csv", r.rows, int(columns.size()), s.wallMs / 1000, s.cpuMs / 1000,
                    r.rows / (s.wallMs / 1000), QFileInfo(out).size() / (1024 * 1024), peakRssKb() / 1024.0,
                    r.ok ? "" : " FAILED");
    }
    return 0;
}
