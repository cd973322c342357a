// Prints the batch list of acceptance drafts into one PDF document the way
// the batch window prints it: every page a copy of the draft window's bill
// (the delivered default template) with one list row set on it, made when
// its page is due. Reports pages per second, CPU time and peak memory.
//
//   draft_batch_bench [rows=1000] [output.pdf]

#include "BenchStats.h"
#include "batch/DraftBatch.h"
#include "kinds/BillKind.h"
#include "bills/PrintRun.h"
#include "templates/DataBuilder.h"
#include "db/Database.h"
#include "bills/BillSources.h"
#include "templates/CheckTypeCatalog.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Fills the batch list with one distinct draft per row, all inside one transaction that is
// committed once at the end. Row n gets bill number NO.%08d (n = 42 gives NO.00000042), amount
// 1000 + n with ".57" (n = 5 gives 1005.57), and issue and due dates that cycle through 300 days
// from 2026-01-01 and 2026-07-01. The due date is written as yyyy.M.d, so n = 0 gives 2026.7.1.
void fillList(DbConnection &db, int rows)
{
    DbTransaction tx(db);
    for (int n = 0; n < rows; ++n)
        db.exec("insert into MultiPrintCDHP (模板种类,票据编号,出票日期,承兑协议号,币种,金额,汇票到期日,收款人全称,收款人账号,"
                "收款人开户行,出票人全称,出票人账号,付款行名称,付款行地址,付款行行号,备注,批打分组) values "
                "('承兑汇票',:no,:issued,:agr,'人民币',:amount,:due,:payee,'6222 0212 3456 7890','某某银行广州分行',"
                "'深圳市某某贸易有限公司','4400 1234 5678 9012','某某银行深圳分行','深圳市福田区深南大道1号','102584000001',"
                ":remark,'')",
                {{"no", QStringLiteral("NO.%1").arg(n, 8, 10, QLatin1Char('0'))},
                 {"issued", QDate(2026, 1, 1).addDays(n % 300).toString("yyyy-MM-dd")},
                 {"agr", QStringLiteral("XY-%1").arg(n)},
                 {"amount", QString::number(1000 + n) + QStringLiteral(".57")},
                 {"due", QDate(2026, 7, 1).addDays(n % 300).toString("yyyy.M.d")},
                 {"payee", QStringLiteral("收款单位%1有限公司").arg(n)},
                 {"remark", QStringLiteral("第%1批货款").arg(n)}});
    tx.commit();
}

} // namespace

int main(int argc, char **argv)
{
    // Set unconditionally and before QGuiApplication is built, because the platform plugin is
    // chosen at construction; this lets the bench print without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The templates ask for 宋体. When that family is not found, Qt falls back to Noto Serif CJK SC,
    // so Chinese text is laid out in a real CJK font.
    QFont::insertSubstitutions(QStringLiteral("宋体"), {QStringLiteral("Noto Serif CJK SC")});

    // A non-numeric first argument gives 0 through toInt.
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000;
    QTemporaryDir dir;
    // An empty second argument also falls back to the temporary folder. A PDF written there is
    // removed with the folder when dir goes out of scope.
    const QString pdfPath = argc > 2 && argv[2][0] ? QString::fromLocal8Bit(argv[2]) : dir.filePath("drafts.pdf");
    const QString dbPath = dir.filePath("EPData.ini");
    // A fresh database is built in the temporary folder on every run, so the list holds exactly
    // the rows inserted below.
    DataBuilder::buildMainDatabase(dbPath);
    DbConnection db(fileConnectionString(dbPath));
    fillList(db, rows);

    const BillKind &kind = *billKindByName(QStringLiteral("承兑汇票"));
    CheckTypeCatalog catalog(db);
    const int templateId = catalog.loadDefaultCheckTypeId(kind.kindName);
    // The draft window's bill: the template's settings on an empty draft.
    const std::unique_ptr<BillDocument> window = storedBillDocument(db, kind, BillRow{}, templateId);

    // The baselines are taken after setup, so the figures cover only reading the list and
    // printing.
    const long rssBefore = peakRssKb();
    const double cpuBefore = cpuSeconds();
    QElapsedTimer timer;
    timer.start();
    // The list as the window's grid holds it.
    const DbQuery list = db.query("select * from MultiPrintCDHP order by ID");
    // Caches moneyCodeOf by name. Each distinct name is looked up in the database once, and later
    // rows get it from the hash.
    QHash<QString, QString> codes;
    const auto codeOf = [&](const QString &name) {
        auto it = codes.find(name);
        if (it == codes.end())
            it = codes.insert(name, moneyCodeOf(db, name));
        return it.value();
    };
    // One page object serves every row. pageAt overwrites it on each call, so the reference it
    // returns is good only until the next call, and a single page is alive at a time.
    BillDocument page(kind);
    const auto pageAt = [&](int i) -> const BillDocument & {
        DraftBatch::Row values;
        for (int f = 0; f < list.fieldCount(); ++f)
            values.insert(list.fieldNames().at(f), list.text(i, f));
        // The page is reset to the window's bill before the row is applied, so values from the
        // previous row never carry over.
        page.assign(*window);
        DraftBatch::applyRow(page, values, codeOf);
        return page;
    };
    PdfPrinterDevice pdf(pdfPath, 180);
    PrintEngine engine(db);
    PrintPrepareRequest request;
    request.templateId = templateId;
    request.templateChosen = true;
    request.printersInstalled = true;
    // printPages receives the row count and pageAt, so each page is built only when it is due.
    const PrintReport report = PrintRun(engine, pdf).printPages(list.recordCount(), pageAt, request);
    const double seconds = timer.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds() - cpuBefore;
    if (!report.printed) {
        std::fprintf(stderr, "not printed: %s\n", report.texts().join(" | ").toUtf8().constData());
        return 1;
    }
    std::printf("workload: acceptance drafts from the batch list, template %d, one PDF document\n", templateId);
    std::printf("rows (pages): %d\n", report.pages);
    std::printf("wall time: %.2f s, CPU time %.2f s\n", seconds, cpu);
    // Rates use report.pages, the pages actually printed, not the row count.
    std::printf("pages per second: %.1f (%.1f per CPU second)\n", report.pages / seconds, report.pages / cpu);
    std::printf("peak RSS: %.1f MB (%.1f MB before printing)\n", peakRssKb() / 1024.0, rssBefore / 1024.0);
    std::printf("PDF size: %.1f MB\n", QFileInfo(pdfPath).size() / 1048576.0);
    return 0;
}
