// Batch waybills into one PDF: n receivers of ReceiverList printed on the
// delivered waybill template as the batch window prints them (one document,
// each page the waybill window's bill with the row's receiver, rows read a
// slice at a time) through the real PDF back end. Reports pages per second,
// CPU time and peak memory.
//
//   waybill_batch_bench [rows=1000] [output.pdf]

#include "BenchStats.h"
#include "batch/WaybillBatch.h"
#include "kinds/BillKind.h"
#include "print/PrintEngine.h"
#include "bills/PrintRun.h"
#include "templates/DataBuilder.h"
#include "db/Database.h"
#include "bills/BillSources.h"
#include "templates/TemplateRepository.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QFont::insertSubstitutions(QStringLiteral("宋体"), {QStringLiteral("Noto Serif CJK SC")});

    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000;
    QTemporaryDir dir;
    const QString pdfPath = argc > 2 && argv[2][0] ? QString::fromLocal8Bit(argv[2]) : dir.filePath("batch.pdf");
    const QString dbPath = dir.filePath("EPData.ini");
    DataBuilder::buildMainDatabase(dbPath);
    DbConnection db(fileConnectionString(dbPath));

    // The receivers: realistic lengths, every column the batch may take.
    db.exec(QStringLiteral(
                "insert into ReceiverList (全称,联系人,电话,手机,国家,省,市,镇区,地址,邮编,目的站,内件说明,件数,重量,费用,备注,"
                "金额大写1,批打分组) "
                "with recursive c(i) as (select 1 union all select i+1 from c where i<:n) "
                "select '收件单位' || i || '电子商务有限公司', '联系人' || (i % 977), '0571-' || (80000000 + i), "
                "'139' || (10000000 + i), '中国', '浙江省', '杭州市', '西湖区', '文三路' || (i % 500) || '号' || (i % 30) || '楼', "
                "'310000', '杭州', '书籍' || (i % 7) || '本', '1', printf('%.1f', (i % 50) / 10.0 + 0.5), '12', "
                "'务必本人签收', printf('%d', 100 + i % 9000), '' from c"),
            {{QStringLiteral("n"), rows}});

    // The waybill window's bill: the delivered default waybill template, the
    // fixed sender, the capitals format.
    const BillKind &kind = waybillKind();
    // The default template is the lowest CheckTypeID whose TypeFirstName is the kind's name. If
    // there is none, toInt yields 0, and it is not checked here.
    const int templateId = db.scalarText(QStringLiteral("select CheckTypeID from CKTypeTable where TypeFirstName=:k "
                                                        "order by CheckTypeID limit 1"),
                                         {{QStringLiteral("k"), kind.kindName}})
                               .toInt();
    BillDocument window(kind);
    window.applyTemplate(TemplateRepository(db).settings(templateId),
                         [&db](const QString &name) { return moneyCodeOf(db, name); });
    window.setValue(QStringLiteral("zdHKR"), QStringLiteral("杭州某某发货仓储有限公司"));
    window.setValue(QStringLiteral("zdHKRLXR"), QStringLiteral("王发货"));
    window.setValue(QStringLiteral("zdhkrDH"), QStringLiteral("0571-88888888"));
    window.setValue(QStringLiteral("zdHkrDZ"), QStringLiteral("杭州市余杭区仓前街道文一西路1号"));
    // The capitals format is set as an item value on the window, as the window holds it.
    window.setValue(QStringLiteral("cfgJEDXFormat"), QStringLiteral("00000.00  限万位到分"));
    // The issue date is set and then rendered into the date items before any row is printed from
    // the window.
    window.setIssueDate(QDate(2026, 12, 13));
    window.renderDate();
    const QList<qint64> ids = WaybillBatch::listedIds(
        db, QStringLiteral("select * from ReceiverList where ") + WaybillBatch::UngroupedWhere + QStringLiteral(" order by ID"),
        {});
    const QSet<QString> shown = WaybillBatch::shownColumns(db.columnNames(WaybillBatch::Table), {});

    // What one page puts on paper, counted once outside the timing.
    int textsPerPage = 0;
    {
        PrintEngine counter(db);
        RecordingDevice rec;
        PrintRun run(counter, rec);
        PrintPrepareRequest request;
        request.templateId = templateId;
        // This counting pass prints only the first listed ID into a RecordingDevice, through its
        // own engine and PrintRun. The report it returns is ignored, so only the recorded text
        // outs are used.
        WaybillBatch::printRows(
            [&](int count, const PrintRun::PageSource &pageAt, const PrintRun::Progress &progress, const QString &title) {
                return run.printPages(count, pageAt, request, progress, title);
            },
            db, window, ids.mid(0, 1), shown);
        // This is the number of text outs for one page, and they are listed once for inspection.
        textsPerPage = int(rec.texts.size());
        std::printf("first page's text outs:");
        for (const RecordingDevice::TextOut &t : rec.texts)
            std::printf(" %s", t.text.toUtf8().constData());
        std::printf("\n");
    }

    PrintEngine engine(db);
    PdfPrinterDevice pdf(pdfPath, 180);
    const long rssBefore = peakRssKb();
    const double cpuBefore = cpuSeconds();
    QElapsedTimer timer;
    timer.start();
    PrintRun run(engine, pdf);
    PrintPrepareRequest request;
    request.templateId = templateId;
    // The timed pass prints every listed row through the PDF device, and its predicate accepts
    // every row.
    const PrintReport report = WaybillBatch::printRows(
        [&](int count, const PrintRun::PageSource &pageAt, const PrintRun::Progress &progress, const QString &title) {
            return run.printPages(count, pageAt, request, progress, title);
        },
        db, window, ids, shown, [](int) { return true; });
    const double seconds = timer.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds() - cpuBefore;
    if (!report.printed) {
        std::fprintf(stderr, "not printed: %s\n", report.texts().join(u'\n').toUtf8().constData());
        return 1;
    }

    std::printf("workload: batch waybills, template %d (%s), paper %d x %d (0.1 mm), one PDF document\n", templateId,
                kind.kindName.toUtf8().constData(), pdf.paperSizeTenthMm().width(), pdf.paperSizeTenthMm().height());
    std::printf("n (rows = pages): %d, pages out: %d\n", rows, report.pages);
    std::printf("text outs per page: %d\n", textsPerPage);
    // The per-page figure is seconds * 1000 / pages; for example, 2.0 s for 1000 pages gives 2.000
    // ms.
    std::printf("wall time: %.2f s, %.1f pages/s, %.3f ms per page\n", seconds, report.pages / seconds,
                seconds * 1000 / report.pages);
    std::printf("CPU time: %.2f s, %.1f pages per CPU second\n", cpu, report.pages / cpu);
    std::printf("peak RSS: %.1f MB (%.1f MB before printing)\n", peakRssKb() / 1024.0, rssBefore / 1024.0);
    std::printf("PDF size: %.1f MB\n", QFileInfo(pdfPath).size() / 1048576.0);
    return 0;
}
