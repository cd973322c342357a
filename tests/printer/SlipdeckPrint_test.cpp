// slipdeck-print run as a program on a run folder with one small cheque
// template: what it prints, and how it refuses what it cannot print.

#include "PrinterFixture.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Unlike the failure tests, only the exit code and the two output streams are kept.
struct Result {
    int exitCode = -1;
    QString out;
    QString err;
};

class SlipdeckPrint : public PrinterFixture {
protected:
    // The same id is also used literally, as 9001, in later argument lists.
    static constexpr int TemplateId = 9001;

    void SetUp() override
    {
        PrinterFixture::SetUp();
        ASSERT_TRUE(outDir.isValid());
        addTemplate(TemplateId, "脚本测试", 0, 0);
        // Only the items this test lays out, with their sample values.
        db().exec("delete from NameDict where CheckTypeName='支票'");
        addItem("ZDINCOMP", "样本收款单位", 300, 200);
        addItem("ZDJEXX", "1,234.50", 1200, 400);
        addItem("ZDJEDX", "", 300, 600);
    }

    void addItem(const QString &name, const QString &sample, int x, int y)
    {
        db().exec("insert into NameDict (CheckTypeName, CtlName, CtlType, PrintItem, ShowOrd, CtlData) "
                  "values ('支票', :n, 'TEXT', 1, :o, :d)",
                  {{"n", name}, {"o", ++m_ord}, {"d", sample}});
        // Every item also gets a shown layout row on TemplateId.
        addLayout(TemplateId, name, x, y, true);
    }

    // NeedPrint is always 1, and only NeedShow follows shown. Other templates, such as 9003 below,
    // call this directly.
    void addLayout(int templateId, const QString &name, int x, int y, bool shown)
    {
        db().exec("insert into ckControl (CheckTypeID, CtlName, CtlX, CtlY, CtlFontName, CtlFontSize, NeedPrint, NeedShow) "
                  "values (:id, :n, :x, :y, '宋体', 12, 1, :show)",
                  {{"id", templateId}, {"n", name}, {"x", x}, {"y", y}, {"show", shown ? 1 : 0}});
    }

    Result runPrint(const QStringList &args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        // The program starts without a shell, on the offscreen platform so it needs no display. A
        // --run-path inside args comes after the fixture's, and the refusal case shows that the
        // later one is used.
        p.start(SLIPDECK_PRINT_PROGRAM, QStringList{"--run-path", run.runPath()} + args);
        EXPECT_TRUE(p.waitForFinished(120000));
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }

    // Words of a PDF with the top of each, in points, from pdftotext -bbox.
    QList<QPair<QString, double>> pdfWords(const QString &pdf)
    {
        QProcess p;
        p.start("pdftotext", {"-bbox", pdf, "-"});
        EXPECT_TRUE(p.waitForFinished(60000));
        const QString html = QString::fromUtf8(p.readAllStandardOutput());
        // Only yMin and the word text are captured, and each match becomes a pair of text and top
        // edge in points.
        static const QRegularExpression word(R"re(<word xMin="[^"]+" yMin="([^"]+)"[^>]*>([^<]*)</word>)re");
        QList<QPair<QString, double>> words;
        for (auto it = word.globalMatch(html); it.hasNext();) {
            const auto m = it.next();
            words.append({m.captured(2), m.captured(1).toDouble()});
        }
        return words;
    }

    QTemporaryDir outDir;

private:
    int m_ord = 0;
};

TEST_F(SlipdeckPrint, PrintsTemplateSamplesToPdfWhereTheEngineComputes)
{
    const QString pdf = outDir.filePath("sample.pdf");
    // The template is picked by its full name, and the 180 dpi is the resolution behind the
    // expected position.
    const Result r = runPrint({"--template", "支票（脚本测试）", "--pdf", pdf, "--dpi", "180"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("支票（脚本测试）")) << r.out.toStdString();

    const auto words = pdfWords(pdf);
    // Every word with the payee sample is checked against the position; found only proves that at
    // least one exists.
    bool found = false;
    for (const auto &w : words)
        if (w.first == "样本收款单位") {
            found = true;
            // ctly 200 (0.1 mm) is 142 dots at 180 dpi: 56.8 pt from the top.
            EXPECT_NEAR(w.second, 142 * 72.0 / 180, 0.3);
        }
    EXPECT_TRUE(found);

    // The job (and the PDF) carries a title, as a bill's print does.
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    info.waitForFinished();
    // The PDF's title is read through pdfinfo's output.
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QStringLiteral("支票 样张")));
}

TEST_F(SlipdeckPrint, PrintsAStoredBillWithItsDerivedAmount)
{
    // The amount is stored with a thousands separator, and the capitals come from it at print
    // time.
    db().exec("insert into DataZPTable (模板种类, 收款人全称, 金额, 币种, 出票日期) "
              "values ('脚本测试', '存档收款单位', '2,000.00', '人民币', '2026-12-01 00:00:00')");
    const QString id = QString::number(db().lastInsertRowId());
    const QString pdf = outDir.filePath("bill.pdf");
    const Result r = runPrint({"--kind", "zp", "--bill", id, "--pdf", pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    QStringList words;
    for (const auto &w : pdfWords(pdf))
        words << w.first;
    const QString text = words.join(' ');
    EXPECT_TRUE(words.contains("存档收款单位")) << text.toStdString();
    // The amount as the cheque window renders it on reopening.
    EXPECT_TRUE(text.contains("2,000.00")) << text.toStdString();
    EXPECT_TRUE(text.contains("贰仟元整")) << text.toStdString();
}

// A range prints each stored bill on its own page, in the order given, each
// with its own values (one document is filled again for every page); a bill
// the window would refuse stops the whole document and leaves no file.
TEST_F(SlipdeckPrint, PrintsARangeOfStoredBillsPageByPage)
{
    // Five bills are stored with amounts 100 to 500 and numbered payees, and their row ids are
    // kept in insertion order.
    QStringList ids;
    for (int i = 1; i <= 5; ++i) {
        db().exec("insert into DataZPTable (模板种类, 收款人全称, 金额, 币种, 出票日期) "
                  "values ('脚本测试', :p, :a, '人民币', '2026-12-01 00:00:00')",
                  {{"p", QString("收款单位%1号").arg(i)}, {"a", QString::number(i * 100)}});
        ids << QString::number(db().lastInsertRowId());
    }
    const QString pdf = outDir.filePath("range.pdf");
    // The last three, then the first again (each bill once).
    const Result r = runPrint({"--kind", "zp", "--bill", ids[2] + "-" + ids[4] + "," + ids[0] + "," + ids[3], "--pdf", pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("（4 张）")) << r.out.toStdString();
    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(60000));
    // Pages are split on form feeds, and the empty piece after the last form feed is dropped.
    QStringList pages = QString::fromUtf8(text.readAllStandardOutput()).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    ASSERT_EQ(pages.size(), 4);
    const struct {
        const char *payee;
        const char *capitals;
    } expected[] = {{"收款单位3号", "叁佰元整"}, {"收款单位4号", "肆佰元整"}, {"收款单位5号", "伍佰元整"}, {"收款单位1号", "壹佰元整"}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(pages[i].contains(expected[i].payee)) << i << pages[i].toStdString();
        EXPECT_TRUE(pages[i].contains(expected[i].capitals)) << i << pages[i].toStdString();
        // Every page is checked against the other payees, so no value from one bill can show up on
        // another page.
        for (int j = 0; j < 4; ++j) {
            if (j != i) {
                EXPECT_FALSE(pages[i].contains(expected[j].payee)) << i << ": nothing of another bill";
            }
        }
    }

    // Bill 4 now holds -5 and falls inside the range ids[0] to ids[4], so the whole document is
    // refused with exit 2.
    db().exec("update DataZPTable set 金额='-5' where 流水号=:id", {{"id", ids[3]}});
    // The earlier PDF is removed so that its absence afterwards proves the refused run wrote
    // nothing.
    QFile::remove(pdf);
    const Result refused = runPrint({"--kind", "zp", "--bill", ids[0] + "-" + ids[4], "--pdf", pdf});
    EXPECT_EQ(refused.exitCode, 2) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains("提示：金额值必须介于0~1,000,000,000之间！")) << refused.err.toStdString();
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(SlipdeckPrint, StoredDraftLeavesOutItemsItsLayoutHides)
{
    // The draft window hides the figures of this template, so its reprint
    // must not put them on paper; the shown items still print.
    addTemplate(9003, "隐藏小写", 0, 0, "启用", 2300, 1270, "承兑汇票");
    addLayout(9003, "ZDOUTCOMP", 300, 200, true);
    addLayout(9003, "ZDJEDX", 300, 400, true);
    // The figures item is laid out but not shown, while the payer and the capitals are shown.
    addLayout(9003, "ZDJEXX", 1200, 600, false);
    db().exec("insert into DataCDHPTable (模板种类, 出票人全称, 金额, 币种, 出票日期) "
              "values ('隐藏小写', '出票甲公司', '1234.50', '人民币', '2026-12-01 00:00:00')");
    const QString id = QString::number(db().lastInsertRowId());
    const QString pdf = outDir.filePath("draft.pdf");
    const Result r = runPrint({"--kind", "承兑汇票", "--bill", id, "--pdf", pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    QStringList words;
    for (const auto &w : pdfWords(pdf))
        words << w.first;
    const QString text = words.join(' ');
    EXPECT_TRUE(words.contains("出票甲公司")) << text.toStdString();
    EXPECT_TRUE(text.contains("壹仟贰佰叁拾肆元伍")) << text.toStdString(); // 角 may come back as a radical
    // The figures are missing even though the stored amount is 1234.50, because the hidden layout
    // keeps them off the page.
    EXPECT_FALSE(text.contains("1234.50")) << text.toStdString();
}

TEST_F(SlipdeckPrint, PrintsOnANamedSystemPrinter)
{
    const Result list = runPrint({"--list-printers"});
    // The test is skipped unless a queue named exactly PDF exists. It then asks for "pdf", and the
    // output names PDF, so the printer name is matched regardless of case.
    if (!list.out.split('\n').contains("PDF"))
        GTEST_SKIP() << "no CUPS queue named PDF";
    const Result r = runPrint({"--template", "9001", "--printer", "pdf"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("→ PDF")) << r.out.toStdString();
}

TEST_F(SlipdeckPrint, ListsTemplatesOfAKind)
{
    // Listing lines are tab-separated id, full name and visibility, and --kind keeps only
    // templates of that kind.
    addTemplate(9002, "快递甲", 0, 0, "启用", 2300, 1270, "快递单");
    const Result all = runPrint({"--list-templates"});
    EXPECT_EQ(all.exitCode, 0);
    EXPECT_TRUE(all.out.contains("9001\t支票（脚本测试）\t启用")) << all.out.toStdString();
    const Result kdd = runPrint({"--list-templates", "--kind", "快递单"});
    EXPECT_TRUE(kdd.out.contains("快递单（快递甲）"));
    EXPECT_FALSE(kdd.out.contains("支票"));
}

TEST_F(SlipdeckPrint, RefusesWhatItCannotPrintWithAClearMessage)
{
    const QString pdf = outDir.filePath("never.pdf");
    struct Case {
        QStringList args;
        QString message;
    };
    // Every refusal exits 1. In the last case a second --run-path points at outDir, which holds no
    // database.
    const std::vector<Case> cases = {
        {{"--template", "4711", "--pdf", pdf}, "没有找到模板：4711"},
        {{"--kind", "汇款单", "--bill", "1", "--pdf", pdf}, "未知的票据种类：汇款单"},
        {{"--kind", "支票", "--bill", "4242", "--pdf", pdf}, "没有找到流水号为4242的支票"},
        {{"--template", "9001", "--kind", "kdd", "--pdf", pdf}, "不是快递单的模板"},
        {{"--template", "9001", "--printer", "没有这台打印机"}, "没有找到打印机：没有这台打印机"},
        {{}, "请给出 --bill 或 --template。"},
        {{"--run-path", outDir.path(), "--template", "9001"}, "找不到数据库"},
    };
    for (const Case &c : cases) {
        const Result r = runPrint(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    }
    // None of the refused runs created the PDF.
    EXPECT_FALSE(QFile::exists(pdf));
}

} // namespace
