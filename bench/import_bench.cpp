// Spreadsheet import into the batch waybill list: a generated .xlsx of 6,000
// rows (the header and 5,999 receivers, 12 columns of Chinese text) read,
// matched and imported exactly as the import window does it (SheetReader,
// the automatic matching, ContactImport::run with the duplicate check on
// company, contact and phone), first into an empty ReceiverList, then again
// (every row a duplicate). In the same run python3-openpyxl merely reads the
// same file, in its read-only and its normal mode, for comparison.
// Run: <build>/import_bench [rows]

#include "BenchStats.h"
#include "batch/ContactImport.h"
#include "batch/SheetReader.h"
#include "templates/DataBuilder.h"
#include "db/Database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <sys/resource.h>

#include <cstdio>
#include <functional>

namespace {

// CPU seconds of this process and of its finished children (the readers that
// run in a child process, python).
double cpuWithChildren(int who)
{
    // who is RUSAGE_SELF or RUSAGE_CHILDREN. The children's figure counts only child processes
    // that have ended and been waited for, which is why python's time shows up only after it
    // finishes. The result is user plus system seconds.
    rusage u{};
    getrusage(who, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Wall and CPU time of one step (CPU time of child processes included).
double measure(const char *what, const std::function<void()> &step)
{
    // Both the process and its children are read before and after the step, so a child started and
    // reaped inside the step adds its whole CPU time to the difference.
    const double cpu0 = cpuWithChildren(RUSAGE_SELF) + cpuWithChildren(RUSAGE_CHILDREN);
    QElapsedTimer t;
    t.start();
    step();
    const double wall = t.nsecsElapsed() / 1e9;
    const double cpu = cpuWithChildren(RUSAGE_SELF) + cpuWithChildren(RUSAGE_CHILDREN) - cpu0;
    // rss is the resident size when the step ends. When procKb returns -1, the integer division by
    // 1024 prints 0.
    std::printf("%-52s wall %7.3f s  cpu %7.3f s  rss %4ld MB\n", what, wall, cpu, procKb("VmRSS:") / 1024);
    std::fflush(stdout);
    return wall;
}

const char *const kHeader[] = {"收件单位", "收件人", "收件电话", "收件手机", "省份", "城市",
                               "区县",     "收件地址", "邮编",   "宝贝名称", "数量", "买家留言"};

bool writeWorkbook(const QString &path, int dataRows)
{
    // constant_memory makes libxlsxwriter write each row out as it goes, so rows must be written
    // in ascending order, as the loop below does.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    // The path contains Chinese characters, so it is passed in the file system's encoding.
    lxw_workbook *wb = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!wb)
        return false;
    lxw_worksheet *ws = workbook_add_worksheet(wb, "收件人");
    for (int c = 0; c < 12; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), kHeader[c], nullptr);
    const char *const provinces[] = {"广东省", "浙江省", "江苏省", "四川省", "北京市", "上海市"};
    const char *const cities[] = {"深圳市", "杭州市", "南京市", "成都市", "北京市", "上海市"};
    for (int i = 1; i <= dataRows; ++i) {
        // k picks a matching province and city pair, e.g. i = 7 gives k = 1: 浙江省 and 杭州市.
        const int k = i % 6;
        // Company, contact and phone all vary with i, so no two rows are duplicates and the first
        // import writes every row. For example, i = 1 gives phone 075520000001, mobile 13800000001
        // and postcode 510001, while i = 999 wraps the postcode back to 510000.
        const QByteArray cells[] = {
            QStringLiteral("华南贸易有限公司第%1分公司").arg(i).toUtf8(),
            QStringLiteral("收件人%1号").arg(i).toUtf8(),
            QStringLiteral("0755%1").arg(20000000 + i).toUtf8(),
            QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0')).toUtf8(),
            QByteArray(provinces[k]),
            QByteArray(cities[k]),
            QStringLiteral("第%1区").arg(i % 17).toUtf8(),
            QStringLiteral("科技园南区创业路%1号大厦%2层").arg(i).arg(i % 30 + 1).toUtf8(),
            QStringLiteral("%1").arg(510000 + i % 999, 6, 10, QLatin1Char('0')).toUtf8(),
            QStringLiteral("茶叶礼盒装%1斤").arg(i % 5 + 1).toUtf8(),
            QByteArray(),
            QStringLiteral("请工作日送货，谢谢%1").arg(i).toUtf8(),
        };
        for (int c = 0; c < 12; ++c) {
            // Column 10 (数量) is written as a number from 1 to 9, so the reader meets a numeric
            // cell; its empty slot in cells is never used.
            if (c == 10)
                worksheet_write_number(ws, lxw_row_t(i), lxw_col_t(c), i % 9 + 1, nullptr);
            else
                worksheet_write_string(ws, lxw_row_t(i), lxw_col_t(c), cells[c].constData(), nullptr);
        }
    }
    // The file exists on disk only after workbook_close; any error there fails the run.
    return workbook_close(wb) == LXW_NO_ERROR;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The count includes the header row, so the default of 6000 gives 5999 receivers.
    const int sheetRows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 6000;
    QTemporaryDir dir;
    // Setting IMPORT_BENCH_KEEP leaves the workbook, database and import log on disk for
    // inspection.
    if (qEnvironmentVariableIsSet("IMPORT_BENCH_KEEP"))
        dir.setAutoRemove(false);
    const QString xlsx = dir.filePath(QStringLiteral("收件人.xlsx"));
    if (!writeWorkbook(xlsx, sheetRows - 1)) {
        std::printf("could not write %s\n", qPrintable(xlsx));
        return 1;
    }
    const QString dbPath = dir.filePath(QStringLiteral("EPData.ini"));
    DataBuilder::buildMainDatabase(dbPath);
    DbConnection db(fileConnectionString(dbPath));
    // autoMatch's callback reads the rules through ruleOf, so they must be in the database before
    // any import runs.
    ContactImport::ensureRules(db);
    std::printf("workload: .xlsx of %d rows (header + %d receivers) x 12 columns of Chinese text, %lld KB; "
                "imported into ReceiverList with the duplicate check on company, contact and phone\n\n",
                sheetRows, sheetRows - 1, QFileInfo(xlsx).size() / 1024);

    // Runs one full import inside measure and times the read phase separately, so the printout can
    // show how much of the step was spent reading.
    auto import = [&](const char *what) {
        ContactImport::Report report;
        int read = 0;
        double readSecs = 0;
        const double wall = measure(what, [&] {
            QElapsedTimer phase;
            phase.start();
            const SheetReader::Result r = SheetReader::read(xlsx, ContactImport::kMaxRow + 1);
            readSecs = phase.nsecsElapsed() / 1e9;
            if (!r.ok) {
                // Returning early leaves read at 0 and report at its defaults, so the summary line
                // below still prints.
                std::printf("   not read: %s\n", qPrintable(r.error));
                return;
            }
            read = r.sheet.usedRows();
            ContactImport::Options o;
            o.scene = ContactImport::Scene::BatchList;
            // Maps the header row's titles to import fields, asking the database for each item's
            // rule.
            o.columns = ContactImport::autoMatch(
                ContactImport::headerColumns(r.sheet.rows.value(0)),
                [&db](const QString &item) { return ContactImport::ruleOf(db, item); }, o.scene);
            o.filePath = xlsx;
            o.logPath = dir.filePath(QStringLiteral("ImportLog.txt"));
            ContactImport::Callbacks cb;
            // The stop callback always answers false, so the import runs to the end.
            cb.stop = [](int, int) { return false; };
            report = ContactImport::run(db, r.sheet.rows, o, cb);
            if (!report.ran)
                std::printf("   import refused: %s\n", qPrintable(report.error));
        });
        std::printf("   (%d rows read in %.3f s; %d written, %d skipped; ReceiverList holds %s rows)\n", read, readSecs,
                    report.written, report.skipped, qPrintable(db.scalarText(QStringLiteral("select count(*) from ReceiverList"))));
        return wall;
    };
    // Reading alone is measured with the same row limit the import uses.
    const double readOnly = measure("reading alone: SheetReader::read", [&] {
        SheetReader::read(xlsx, ContactImport::kMaxRow + 1);
    });
    // The order matters: the second call relies on the first having filled ReceiverList, so that
    // every row is a duplicate.
    const double first = import("import into an empty list");
    const double again = import("import again (every row a duplicate)");

    // openpyxl merely reading the same file; the time inside Python excludes
    // the interpreter's start, the process time includes it.
    auto openpyxl = [&](const char *mode, const char *label) {
        // The script prints "rows seconds", with the clock started after the interpreter and
        // openpyxl are loaded. mode is spliced in as an extra argument to load_workbook.
        const QString script = QStringLiteral(
                                   "import sys,time,openpyxl\n"
                                   "t=time.perf_counter()\n"
                                   "wb=openpyxl.load_workbook(sys.argv[1]%1)\n"
                                   "n=sum(1 for r in wb.active.iter_rows(values_only=True))\n"
                                   "print(n, time.perf_counter()-t)\n")
                                   .arg(QLatin1String(mode));
        double inside = -1;
        QString out;
        measure(label, [&] {
            QProcess p;
            // Debian's interpreter, where python3-openpyxl is installed.
            const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                         : QStringLiteral("python3");
            p.start(python, {QStringLiteral("-c"), script, xlsx});
            // This waits with no timeout, so a hung interpreter stalls the bench.
            p.waitForFinished(-1);
            out = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
            // On failure, the last line of stderr, usually the exception message, replaces the
            // output.
            if (p.exitCode() != 0)
                out = QString::fromLocal8Bit(p.readAllStandardError()).trimmed().section(u'\n', -1);
        });
        inside = out.section(u' ', 1, 1).toDouble();
        // mode + 2 skips the leading ", ", so ", read_only=True" prints as "read_only=True"; an
        // empty mode prints "default".
        std::printf("   (python: %s; rows read and seconds inside Python: %s)\n", mode[0] ? mode + 2 : "default",
                    qPrintable(out));
        return inside;
    };
    const double pyReadOnly = openpyxl(", read_only=True", "openpyxl load_workbook(read_only=True) + iter_rows");
    const double pyNormal = openpyxl("", "openpyxl load_workbook() + iter_rows");

    // Takes the smaller positive time; a non-positive time means that mode failed. For example,
    // 0.8 s read-only and 1.5 s normal give 0.8, while read-only at 0 falls back to normal.
    const double fastestPy = pyReadOnly > 0 && (pyNormal <= 0 || pyReadOnly < pyNormal) ? pyReadOnly : pyNormal;
    std::printf("\nimport (read + match + write, duplicate check): %.3f s for %d rows; again %.3f s; read alone %.3f s\n",
                first, sheetRows, again, readOnly);
    if (fastestPy > 0)
        std::printf("openpyxl reading only, its fastest mode, inside Python: %.3f s -> import is %.1fx faster\n",
                    fastestPy, fastestPy / first);
    // VmHWM is the process's peak resident size over the whole run, not just the last step.
    std::printf("peak memory (VmHWM): %ld MB\n", procKb("VmHWM:") / 1024);
    return 0;
}
