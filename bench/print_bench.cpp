// Prints a batch of bills into one PDF document and reports pages per
// second and peak memory.
//
//   print_bench [bills=1000] [output.pdf] [cheque|synthetic]
//
// cheque (the default): the delivered cheque template (id 1) filled as the
// cheque window fills its bill: the template's settings applied once, then
// for every bill the drawer, its own payee, the amount entry committed (the
// window renders figures, capitals and digit cells from it), the issue date,
// purpose and pay password, printed through the batch path (one document
// reused for every page). synthetic: a 33-item cheque-like
// layout of the bench's own, under its own template id and kind name so
// that it never mixes with a delivered template.
//
// The bills run the way the batch windows run them: one preparation, one
// document, a page per bill.

#include "BenchStats.h"
#include "bills/BillDocument.h"
#include "kinds/BillKind.h"
#include "kinds/ItemNames.h"
#include "print/PrintEngine.h"
#include "bills/PrintRun.h"
#include "templates/TemplateRepository.h"
#include "templates/DataBuilder.h"
#include "db/Database.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// A value source backed by a hash. findControl upper-cases the name, so look-ups ignore case. An
// unknown name returns a default BillControl. A known name returns a Text control with its value,
// visible unless its name is in hidden.
class BenchBill : public BillValueSource {
public:
    BillControl findControl(const QString &itemName) const override
    {
        BillControl c;
        const auto it = values.constFind(itemName.toUpper());
        if (it == values.constEnd())
            return c;
        c.kind = BillControl::Kind::Text;
        c.text = it.value();
        c.visible = !hidden.contains(itemName.toUpper());
        return c;
    }
    QHash<QString, QString> values; // by upper-case item name
    QSet<QString> hidden;           // items the layout does not show
};

// One layout item: its control name, position and font size, plus FitParam and BreakNum. The last
// two are kept as the text stored in ckControl, where "" leaves them empty.
struct Item {
    const char *name;
    int x;
    int y;
    int fontSize;
    const char *fitParam;
    const char *breakNum;
};

// Roughly a cheque face and stub: 33 items.
const Item Items[] = {
    {"ZDNIAN", 1020, 180, 12, "", ""},      {"ZDYUE", 1220, 180, 12, "", ""},
    {"ZDRI", 1340, 180, 12, "", ""},        {"ZDOUTCOMP", 520, 250, 11, "", ""},
    {"ZDOUTBANK", 1380, 250, 11, "", ""},   {"ZDOUTBANKACCT", 1380, 300, 11, "", ""},
    {"ZDINCOMP", 520, 300, 11, "", ""},     {"ZDINBANK", 520, 350, 11, "", ""},
    {"ZDINBANKACCT", 520, 400, 11, "", ""}, {"ZDJEDX", 600, 460, 12, "", ""},
    {"ZDYY", 1520, 450, 12, "", ""},        {"ZDQW", 1556, 450, 12, "", ""},
    {"ZDBW", 1592, 450, 12, "", ""},        {"ZDSW", 1628, 450, 12, "", ""},
    {"ZDWY", 1664, 450, 12, "", ""},        {"ZDQY", 1700, 450, 12, "", ""},
    {"ZDBY", 1736, 450, 12, "", ""},        {"ZDSY", 1772, 450, 12, "", ""},
    {"ZDY", 1808, 450, 12, "", ""},         {"ZDJ", 1844, 450, 12, "", ""},
    {"ZDF", 1880, 450, 12, "", ""},         {"ZDYT", 520, 540, 10, "", "12"},
    {"ZDREMARK", 520, 640, 10, "", ""},     {"ZDZFMM", 1500, 560, 12, "36", ""},
    {"ZDPJBH", 1500, 120, 10, "", ""},      {"CGNIAN", 80, 600, 9, "", ""},
    {"CGYUE", 180, 600, 9, "", ""},         {"CGRI", 240, 600, 9, "", ""},
    {"CGINCOMP", 80, 680, 9, "", "8"},      {"CGJEXX", 80, 780, 9, "", ""},
    {"CGYT", 80, 840, 9, "", ""},           {"ZDJEXX", 1500, 620, 12, "", ""},
    {"ZDDEF1", 520, 700, 10, "", ""},
};

// The delivered cheque.
constexpr int ChequeTemplateId = 1;
// The synthetic layout: an id and a kind name no delivered template uses.
constexpr int SyntheticTemplateId = 900;
// Used both as the template's TypeFirstName and as NameDict's CheckTypeName, which ties the items
// to this template.
const QString SyntheticKind = QStringLiteral("基准票据");

// Writes the synthetic template in one transaction: one CKTypeTable row, then one NameDict row and
// one ckControl row per entry of Items. ShowOrd runs 1..33 in array order, and every control uses
// 宋体 with line height 45. It is called only for the synthetic workload, on a freshly built
// database.
void makeTemplate(DbConnection &db)
{
    DbTransaction t(db);
    db.exec("insert into CKTypeTable (CheckTypeID, TypeName, TypeFirstName, TypeDescribe, XMove, YMove, HVPrint, "
            "PWidth, PHeight) values (:id, :full, :kind, '基准', -15, 20, 0, 2300, 1000)",
            {{"id", SyntheticTemplateId}, {"full", SyntheticKind + QStringLiteral("（基准）")}, {"kind", SyntheticKind}});
    int ord = 0;
    for (const Item &i : Items) {
        db.exec("insert into NameDict (CheckTypeName, CtlName, CtlType, PrintItem, ShowOrd) "
                "values (:kind, :n, 'TEXT', 1, :o)",
                {{"kind", SyntheticKind}, {"n", i.name}, {"o", ++ord}});
        db.exec("insert into ckControl (CheckTypeID, CtlName, CtlX, CtlY, CtlFontName, CtlFontSize, "
                "CtlFontColor, BreakFontSize, Bold, Italic, UnderLine, FitParam, BreakNum, CtlLH) "
                "values (:id, :n, :x, :y, '宋体', :fs, '', 9, 0, 0, 0, :fit, :bn, 45)",
                {{"id", SyntheticTemplateId}, {"n", i.name}, {"x", i.x}, {"y", i.y}, {"fs", i.fontSize},
                 {"fit", i.fitParam}, {"bn", i.breakNum}});
    }
    t.commit();
}

// Bill n as the cheque window fills it from a fresh bill on the template.
void fillCheque(BillDocument &bill, const BillDocument &base, int n)
{
    // Each bill starts again from the template-applied base, so values from the previous bill
    // never carry over.
    bill.assign(base);
    bill.setValue(::Item::DrawerName, QStringLiteral("深圳市某某贸易有限公司"));
    bill.setValue(::Item::DrawerAccount, QStringLiteral("6222021234567890"));
    bill.setValue(::Item::DrawerBank, QStringLiteral("某某银行深圳分行"));
    bill.setValue(::Item::PayeeName, QStringLiteral("收款单位%1有限公司").arg(n));
    // For n = 5 the committed amount is "1005.57"; the capitals and digit cells come from this
    // entry.
    bill.commitAmount(QString::number(1000 + n) + QStringLiteral(".57"));
    bill.setIssueDate(QDate(2026, 12, 1).addDays(n % 30));
    bill.setValue(::Item::Purpose, QStringLiteral("货款"));
    bill.setValue(::Item::PayPassword, QStringLiteral("1234567890123456"));
    // The bill number is n zero-padded to 8 digits, for example 42 gives 00000042.
    bill.setValue(::Item::BillNumber, QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0')));
}

void fillBill(BenchBill &bill, int n)
{
    // Only the payee, the bill number and the two figure items depend on n. For n = 0 the figures
    // read ￥1000.50, while the capitals and digit cells are fixed text.
    const QString amount = QString::number(1000 + n) + QStringLiteral(".50");
    bill.values = {
        {"ZDNIAN", "贰零贰陆"}, {"ZDYUE", "壹拾贰"}, {"ZDRI", "壹拾叁"},
        {"ZDOUTCOMP", "深圳市某某贸易有限公司"}, {"ZDOUTBANK", "某某银行深圳分行"},
        {"ZDOUTBANKACCT", "6222 0212 3456 7890"},
        {"ZDINCOMP", QStringLiteral("收款单位%1有限公司").arg(n)}, {"ZDINBANK", "某某银行广州分行"},
        {"ZDINBANKACCT", "4400 1234 5678 9012"}, {"ZDJEDX", "壹仟零伍拾元伍角整"},
        {"ZDWY", "￥"}, {"ZDQY", "1"}, {"ZDBY", "0"}, {"ZDSY", "5"}, {"ZDY", "0"}, {"ZDJ", "5"},
        {"ZDF", "0"}, {"ZDYT", "货款及运费结算，合同编号二零二六年第一二三号"},
        {"ZDREMARK", "备注第一行\n备注第二行"}, {"ZDZFMM", "12345678"},
        {"ZDPJBH", QStringLiteral("NO.%1").arg(n, 8, 10, QLatin1Char('0'))},
        {"CGNIAN", "2026"}, {"CGYUE", "12"}, {"CGRI", "13"}, {"CGINCOMP", "收款单位有限公司"},
        {"CGJEXX", "￥" + amount}, {"CGYT", "货款"}, {"ZDJEXX", "￥" + amount}, {"ZDDEF1", "自定义"},
    };
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QFont::insertSubstitutions(QStringLiteral("宋体"), {QStringLiteral("Noto Serif CJK SC")});

    const int bills = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000;
    QTemporaryDir dir;
    const QString pdfPath = argc > 2 && argv[2][0] ? QString::fromLocal8Bit(argv[2]) : dir.filePath("bench.pdf");
    const QString workload = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("cheque");
    // Any workload name other than cheque or synthetic is rejected before the database is built.
    const bool synthetic = workload == QLatin1String("synthetic");
    if (!synthetic && workload != QLatin1String("cheque")) {
        std::fprintf(stderr, "workload is cheque or synthetic\n");
        return 1;
    }
    const QString dbPath = dir.filePath("EPData.ini");
    DataBuilder::buildMainDatabase(dbPath);
    DbConnection db(fileConnectionString(dbPath));
    // The synthetic rows must exist before templateId is used for preparation.
    if (synthetic)
        makeTemplate(db);
    const int templateId = synthetic ? SyntheticTemplateId : ChequeTemplateId;

    // This job is used only by the synthetic path; the cheque path builds its job from the bill
    // through printJobFor.
    BillPrintJob job;
    job.templateId = templateId;
    job.kindName = synthetic ? SyntheticKind : QStringLiteral("支票");
    job.moneyCode = QStringLiteral("￥");
    BenchBill bill;
    const BillKind &chequeKind = *billKindByName(QStringLiteral("支票"));
    BillDocument chequeBase(chequeKind), cheque(chequeKind);
    if (!synthetic) {
        const auto codeOf = [](const QString &) { return QStringLiteral("￥"); };
        // Every money name maps to ￥ here, instead of a database look-up.
        chequeBase.applyTemplate(TemplateRepository(db).settings(ChequeTemplateId), codeOf);
    }

    // What one bill puts on paper, counted once outside the timing.
    int textsPerBill = 0;
    {
        // A separate engine prints one bill into a RecordingDevice, using the same prepare, begin,
        // send and end sequence as the batch. Its text outs are counted and listed without
        // touching the timed engine or the PDF.
        PrintEngine counter(db);
        RecordingDevice rec;
        PrintPrepareRequest request;
        request.templateId = templateId;
        counter.PrintPrepare(rec, request);
        counter.PrinterTransBegin(rec, 1);
        if (synthetic) {
            fillBill(bill, 0);
            counter.SendCheckToPrinter(rec, job, bill);
        } else {
            fillCheque(cheque, chequeBase, 0);
            counter.SendCheckToPrinter(rec, printJobFor(cheque), cheque);
        }
        counter.PrinterTransEnd(rec);
        textsPerBill = int(rec.texts.size());
        std::printf("first bill's text outs:");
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
    PrintPrepareRequest request;
    request.templateId = templateId;
    if (synthetic) {
        // The synthetic path drives the engine directly. It prepares once and begins once, then
        // sends each bill. NewCheckPage comes between bills but not before the first, so n bills
        // make n pages. A refused preparation exits before anything is printed.
        if (!engine.PrintPrepare(pdf, request)) {
            std::fprintf(stderr, "preparation refused\n");
            return 1;
        }
        engine.PrinterTransBegin(pdf, 0);
        for (int n = 0; n < bills; ++n) {
            if (n)
                engine.NewCheckPage(pdf);
            fillBill(bill, n);
            engine.SendCheckToPrinter(pdf, job, bill);
        }
        engine.PrinterTransEnd(pdf);
    } else {
        // The cheque path goes through PrintRun. Its page source refills the single cheque
        // document for index n and returns a reference to it, so each page is overwritten by the
        // next request.
        const PrintReport report = PrintRun(engine, pdf).printPages(
            bills,
            [&](int n) -> const BillDocument & {
                fillCheque(cheque, chequeBase, n);
                return cheque;
            },
            request);
        // Any problem in the report stops the bench, and its texts are joined with "；".
        if (!report.clean()) {
            std::fprintf(stderr, "print failed: %s\n", qPrintable(report.texts().join(u'；')));
            return 1;
        }
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds() - cpuBefore;

    std::printf("workload: %s, template %d, paper %d x %d (0.1 mm)\n", workload.toUtf8().constData(), templateId,
                pdf.paperSizeTenthMm().width(), pdf.paperSizeTenthMm().height());
    std::printf("bills (pages): %d\n", bills);
    std::printf("text outs per bill: %d\n", textsPerBill);
    std::printf("time: %.2f s\n", seconds);
    // Both rates divide the requested bill count, not a page count from the report.
    std::printf("pages per second: %.1f (CPU time %.2f s: %.1f pages per CPU second)\n", bills / seconds,
                cpu, bills / cpu);
    std::printf("peak RSS: %.1f MB (%.1f MB before printing)\n", peakRssKb() / 1024.0, rssBefore / 1024.0);
    std::printf("PDF size: %.1f MB\n", QFileInfo(pdfPath).size() / 1048576.0);
    return 0;
}
