// Electronic waybills in one batch: n receivers of ReceiverList printed on
// the delivered 100 × 150 mm label template as the batch window prints them
// (one document, a page per row, each label's number drawn from the
// template's number pool as its slice of pages goes out, Code 128 and QR
// drawn in whole dots) into a PDF at a label printer's 203 dpi. Reports the
// distinct numbers printed, pages per CPU second and peak memory, before
// and after the print, so that growth with n shows.
//
//   label_batch_bench [rows=1000] [output.pdf]

#include "BenchStats.h"
#include "batch/WaybillBatch.h"
#include "bills/BillSources.h"
#include "bills/NumberPool.h"
#include "bills/PrintRun.h"
#include "db/Database.h"
#include "kinds/BillKind.h"
#include "print/PrintEngine.h"
#include "templates/DataBuilder.h"
#include "templates/TemplateRepository.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QSet>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char **argv)
{
    // Qt picks its platform plugin when the application object is built, so the offscreen choice
    // must be set first; it lets the bench render with no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Template items that name 宋体 are drawn with a CJK serif font instead, so the Chinese text has
    // glyphs on a machine without that font.
    QFont::insertSubstitutions(QStringLiteral("宋体"), {QStringLiteral("Noto Serif CJK SC")});

    // toInt gives 0 for text that is not a number, so "abc" runs an empty batch whose pool still
    // spans SF1000000001 to SF1000000001.
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000;
    QTemporaryDir dir;
    // An empty second argument also falls back to the temporary folder, whose file is removed when
    // dir is destroyed at exit.
    const QString pdfPath = argc > 2 && argv[2][0] ? QString::fromLocal8Bit(argv[2]) : dir.filePath("labels.pdf");
    const QString dbPath = dir.filePath("EPData.ini");
    DataBuilder::buildMainDatabase(dbPath);
    DbConnection db(fileConnectionString(dbPath));

    // The recursive CTE yields i = 1..:n, one receiver per i, all with an empty 批打分组. The weight
    // is a worked number: i = 7 gives (7 % 50) / 10.0 + 0.5 = 1.2, stored as "1.2".
    db.exec(QStringLiteral(
                "insert into ReceiverList (全称,联系人,电话,手机,国家,省,市,镇区,地址,邮编,内件说明,件数,重量,批打分组) "
                "with recursive c(i) as (select 1 union all select i+1 from c where i<:n) "
                "select '收件单位' || i || '电子商务有限公司', '联系人' || (i % 977), '0571-' || (80000000 + i), "
                "'139' || (10000000 + i), '中国', '浙江省', '杭州市', '西湖区', '文三路' || (i % 500) || '号' || (i % 30) || '楼', "
                "'310000', '书籍' || (i % 7) || '本', '1', printf('%.1f', (i % 50) / 10.0 + 0.5), '' from c"),
            {{QStringLiteral("n"), rows}});

    const BillKind &kind = waybillKind();
    // No matching template gives an empty text, which toInt turns into 0 and the check below
    // rejects.
    const int templateId = db.scalarText(QStringLiteral("select CheckTypeID from CKTypeTable where TypeDescribe=:name"),
                                         {{QStringLiteral("name"), QStringLiteral("电子面单100×150")}})
                               .toInt();
    if (templateId <= 0) {
        std::fprintf(stderr, "no template 电子面单100×150\n");
        return 1;
    }
    // The courier's range: room for the batch and a tenth more.
    QString why;
    // The end number uses integer division. For rows = 1000 it is 1000000000 + 1000 + 100 + 1,
    // which gives SF1000001101, so the pool holds 1101 numbers.
    const std::optional<NumberPool::Pool> range =
        NumberPool::parseRange(QStringLiteral("SF1000000001"), QStringLiteral("SF%1").arg(1000000000 + rows + rows / 10 + 1),
                               &why);
    if (!range) {
        std::fprintf(stderr, "%s\n", why.toUtf8().constData());
        return 1;
    }
    // The pool is stored against the template before any page is printed, so the batch can draw
    // from it.
    NumberPool::assign(db, templateId, *range);

    BillDocument window(kind);
    // The template's settings are applied once to this window document, and the money code is
    // looked up by name in the database.
    window.applyTemplate(TemplateRepository(db).settings(templateId),
                         [&db](const QString &name) { return moneyCodeOf(db, name); });
    // The sender items are set once on the window document that printRows receives for every row.
    window.setValue(QStringLiteral("zdHKR"), QStringLiteral("杭州某某发货仓储有限公司"));
    window.setValue(QStringLiteral("zdHKRLXR"), QStringLiteral("王发货"));
    window.setValue(QStringLiteral("zdhkrDH"), QStringLiteral("0571-88888888"));
    window.setValue(QStringLiteral("zdHkrDZ"), QStringLiteral("杭州市余杭区仓前街道文一西路1号"));
    // Only ungrouped rows are taken, ordered by ID, so pages follow the order of insertion.
    const QList<qint64> ids = WaybillBatch::listedIds(
        db, QStringLiteral("select * from ReceiverList where ") + WaybillBatch::UngroupedWhere + QStringLiteral(" order by ID"),
        {});
    const QSet<QString> shown = WaybillBatch::shownColumns(db.columnNames(WaybillBatch::Table), {});

    PrintEngine engine(db);
    PdfPrinterDevice pdf(pdfPath, 203);
    QSet<QString> numbers;
    // The memory and CPU baselines are taken after the database, pool and template are loaded. The
    // printed "before" figure therefore includes them.
    const long rssBefore = peakRssKb();
    const double cpuBefore = cpuSeconds();
    QElapsedTimer timer;
    timer.start();
    PrintRun run(engine, pdf);
    PrintPrepareRequest request;
    request.templateId = templateId;
    request.paper = PaperChoice::Template;
    const PrintReport report = WaybillBatch::printRows(
        [&](int count, const PrintRun::PageSource &pageAt, const PrintRun::Progress &progress, const QString &title) {
            // The PageSource is wrapped so that each page's zdPJBH is added to a set as the page
            // is handed out. The page is returned unchanged, and a number seen twice counts once.
            const PrintRun::PageSource noted = [&](int i) -> const BillDocument & {
                const BillDocument &page = pageAt(i);
                numbers.insert(page.value(QStringLiteral("zdPJBH")));
                return page;
            };
            return run.printPages(count, noted, request, progress, title);
        },
        db, window, ids, shown, [](int) { return true; });
    const double seconds = timer.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds() - cpuBefore;
    // A refused run exits with its texts and prints no timings.
    if (!report.printed) {
        std::fprintf(stderr, "not printed: %s\n", report.texts().join(u'\n').toUtf8().constData());
        return 1;
    }
    // The pool is reloaded after the run, so used() counts what the print took. If nothing loads,
    // the count is reported as 0.
    const std::optional<NumberPool::Pool> after = NumberPool::load(db, templateId);

    std::printf("workload: electronic waybills, template %d (电子面单100×150), label %d x %d (0.1 mm), "
                "one PDF document at 203 dpi, numbers from the template's pool\n",
                templateId, pdf.paperSizeTenthMm().width(), pdf.paperSizeTenthMm().height());
    std::printf("n (rows = pages): %d, pages out: %d, distinct numbers printed: %lld, pool numbers taken: %lld\n", rows,
                report.pages, qlonglong(numbers.size()), qlonglong(after ? after->used() : 0));
    std::printf("wall time: %.2f s, %.1f pages/s\n", seconds, report.pages / seconds);
    std::printf("CPU time: %.2f s, %.1f pages per CPU second\n", cpu, report.pages / cpu);
    std::printf("peak RSS: %.1f MB (%.1f MB before printing)\n", peakRssKb() / 1024.0, rssBefore / 1024.0);
    std::printf("PDF size: %.1f MB\n", QFileInfo(pdfPath).size() / 1048576.0);
    return 0;
}
