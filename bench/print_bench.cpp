// Prints a batch of cheques into one PDF document and reports pages per
// second and peak memory.
//
//   print_bench [bills=1000] [output.pdf]
//
// The bills run the way the batch windows run them: one preparation, one
// document, a page per bill.

#include "bills/PrintEngine.h"
#include "db/DataBuilder.h"
#include "db/Database.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QHash>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

namespace {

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
        return c;
    }
    QHash<QString, QString> values;
};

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

constexpr int TemplateId = 1;

void makeTemplate(DbConnection &db)
{
    DbTransaction t(db);
    db.exec("insert into CKTypeTable (CheckTypeID, TypeName, TypeFirstName, TypeDescribe, XMove, YMove, HVPrint) "
            "values (:id, '支票（基准）', '支票', '基准', -15, 20, 0)",
            {{"id", TemplateId}});
    int ord = 0;
    for (const Item &i : Items) {
        db.exec("insert into NameDict (CheckTypeName, CtlName, CtlType, PrintItem, ShowOrd) "
                "values ('支票', :n, 'TEXT', 1, :o)",
                {{"n", i.name}, {"o", ++ord}});
        db.exec("insert into ckControl (CheckTypeID, CtlName, CtlX, CtlY, CtlFontName, CtlFontSize, "
                "CtlFontColor, BreakFontSize, Bold, Italic, UnderLine, FitParam, BreakNum, CtlLH) "
                "values (:id, :n, :x, :y, '宋体', :fs, '', 9, 0, 0, 0, :fit, :bn, 45)",
                {{"id", TemplateId}, {"n", i.name}, {"x", i.x}, {"y", i.y}, {"fs", i.fontSize},
                 {"fit", i.fitParam}, {"bn", i.breakNum}});
    }
    t.commit();
}

void fillBill(BenchBill &bill, int n)
{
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

long peakRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// User plus system CPU seconds so far: on a busy machine the wall clock says
// more about the neighbours than about the print.
double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QFont::insertSubstitutions(QStringLiteral("宋体"), {QStringLiteral("Noto Serif CJK SC")});

    const int bills = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000;
    QTemporaryDir dir;
    const QString pdfPath = argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.filePath("bench.pdf");
    const QString dbPath = dir.filePath("EPData.ini");
    DataBuilder::buildMainDatabase(dbPath);
    DbConnection db(fileConnectionString(dbPath));
    makeTemplate(db);

    PrintEngine engine(db);
    PdfPrinterDevice pdf(pdfPath, 180);
    BenchBill bill;
    const long rssBefore = peakRssKb();

    const double cpuBefore = cpuSeconds();
    QElapsedTimer timer;
    timer.start();
    PrintPrepareRequest request;
    request.templateId = TemplateId;
    if (!engine.PrintPrepare(pdf, request)) {
        std::fprintf(stderr, "preparation refused\n");
        return 1;
    }
    engine.PrinterTransBegin(pdf, 0);
    BillPrintJob job;
    job.templateId = TemplateId;
    job.moneyCode = QStringLiteral("￥");
    for (int n = 0; n < bills; ++n) {
        if (n)
            engine.NewCheckPage(pdf);
        fillBill(bill, n);
        engine.SendCheckToPrinter(pdf, job, bill);
    }
    engine.PrinterTransEnd(pdf);
    const double seconds = timer.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds() - cpuBefore;

    std::printf("bills (pages): %d\n", bills);
    std::printf("items per bill: %d\n", int(std::size(Items)));
    std::printf("time: %.2f s\n", seconds);
    std::printf("pages per second: %.1f (CPU time %.2f s: %.1f pages per CPU second)\n", bills / seconds,
                cpu, bills / cpu);
    std::printf("peak RSS: %.1f MB (%.1f MB before printing)\n", peakRssKb() / 1024.0, rssBefore / 1024.0);
    std::printf("PDF size: %.1f MB\n", QFileInfo(pdfPath).size() / 1048576.0);
    return 0;
}
