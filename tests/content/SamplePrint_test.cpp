// The sample print of every delivered template (slipdeck-print --template to
// a PDF) and its proof sheet hold exactly what a bill on the template prints:
// no hidden item, no prompt text, and a text layer equal to the samples.

#include "support/TestRunDir.h"

#include "base/FontMap.h"
#include "print/CurrentPrinter.h"
#include "print/PrintEngine.h"
#include "db/Database.h"
#include "cli/PrintCommand.h"
#include "templates/CheckTypeCatalog.h"
#include "templates/ContentBuilder.h"
#include "bills/TemplateProof.h"
#include "base/Prompt.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Turns a QString into std::string so gtest prints Chinese text readably in failure messages.
std::string s(const QString &t) { return t.toStdString(); }

// The characters of texts without spaces, sorted: what a text layer must hold.
QString sortedChars(const QStringList &texts)
{
    // Joins all texts, drops spaces and line breaks, and sorts the characters, so the comparison
    // ignores word order and line layout; for example {"ab c", "ba"} becomes "aabbc".
    QString all = texts.join(QString());
    // pdftotext reports words without the spaces between them, so spaces in the expected samples
    // must go too.
    all.remove(u' ');
    all.remove(u'\n');
    std::sort(all.begin(), all.end());
    return all;
}

// Runs pdftotext -bbox with "-" as the output, so the XHTML word list comes back on standard
// output, and returns the text of each word in page order.
QStringList pdfWordTexts(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    // A failed or timed-out run yields a single marker word, so the comparison fails with a
    // readable message instead of an empty string.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {QStringLiteral("<pdftotext failed>")};
    // Static, so the pattern is compiled once for every template of the loop.
    static const QRegularExpression word(QStringLiteral("<word [^>]*>([^<]*)</word>"));
    QStringList out;
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    for (auto it = word.globalMatch(html); it.hasNext();) {
        QString t = it.next().captured(1);
        // Turns the XML entities pdftotext writes back into characters so they compare with the
        // sample texts.
        t.replace(QStringLiteral("&amp;"), QStringLiteral("&")).replace(QStringLiteral("&lt;"), QStringLiteral("<"));
        out << t.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    }
    return out;
}

// A word's horizontal extent in millimetres; the vertical position is not needed by the cell
// checks.
struct PdfWord {
    double xMin = 0, xMax = 0;
    QString text;
};

// Words of a PDF (x in mm) and its page sizes in mm.
QList<PdfWord> pdfWords(const QString &path, QList<QSizeF> &pages)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    // One alternation matches both page and word tags in document order: groups 1–2 capture a
    // page's size, and groups 3–5 capture a word's xMin, xMax and text.
    static const QRegularExpression tag(QStringLiteral(
        R"re(<page width="([\d.]+)" height="([\d.]+)">|<word xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)"[^>]*>([^<]*)</word>)re"));
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    QList<PdfWord> words;
    // pdftotext reports points (1/72 inch), so 595.28 pt × 25.4 / 72 gives 210 mm, the width of
    // A4.
    const double mm = 25.4 / 72.0;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        // Group 1 is captured only by a page tag, so an empty group 1 means the match is a word.
        if (!m.captured(1).isEmpty())
            pages << QSizeF(m.captured(1).toDouble() * mm, m.captured(2).toDouble() * mm);
        else
            words.append({m.captured(3).toDouble() * mm, m.captured(4).toDouble() * mm, m.captured(5)});
    }
    return words;
}

// A printer system that must not be asked: a PDF needs no printer.
class UnaskedPrinters : public PrinterSystem {
public:
    // Each query counts; a PDF print must leave the count at 0.
    QStringList printerNames() override { ++asked; return {}; }
    QString defaultPrinterName() override { ++asked; return {}; }
    std::unique_ptr<PrinterDevice> openPrinter(const QString &) override { ++asked; return nullptr; }
    // Not counted: the test only checks whether printers were looked up or opened.
    PrinterSetupResult runSetupDialog(PrinterDevice &) override { return PrinterSetupResult::Failed; }
    int asked = 0;
};

class SamplePrint : public ::testing::Test {
protected:
    // Fonts are installed once for the whole suite, before any template is drawn.
    static void SetUpTestSuite() { FontMap::install(); }
    void SetUp() override
    {
        // An ASSERT in SetUp stops the test, so no template is checked against an unset run
        // folder.
        ASSERT_TRUE(run.isValid());
        ASSERT_TRUE(out.isValid());
        db.setConnectionString(run.connectionString());
        db.open();
    }

    // What a bill on the template prints from the samples: every printable
    // item its layout shows and prints, a tick box ticked by its sample or
    // by the layout's initial "V".
    QStringList expectedTexts(const ContentBuilder::TemplateSource &t, const ContentBuilder::KindSource &kind)
    {
        QStringList texts;
        PrintEngine engine(db);
        // Items whose layout placement or sample is missing, or which are hidden or not printed,
        // are skipped, just as a bill leaves them out.
        for (const PrintableItem &item : engine.printableItems(t.kind)) {
            const ContentBuilder::ItemPlacement *p = t.find(item.ctlName);
            const ContentBuilder::ItemSource *src = kind.find(item.ctlName);
            if (!p || !p->show || !p->print || !src)
                continue;
            if (item.ctlType == QLatin1String("CHECKBOX")) {
                const QString v = src->sample.trimmed();
                // A sample of " 0 " trims to "0" and so ticks the box only if the layout's initial
                // value is "V" or "v".
                if ((!v.isEmpty() && v != QLatin1String("0")) || p->initValue.compare(QLatin1String("V"), Qt::CaseInsensitive) == 0)
                    texts << QStringLiteral("√");
            } else if (item.ctlType == QLatin1String("TEXT")) {
                texts << src->sample.trimmed();
            } else if (p->barType == QLatin1String("BARCODE") && p->barHrt) {
                // The line under a Code 128: the number it carries.
                const ContentBuilder::ItemSource *carried = kind.find(p->barSource.isEmpty() ? DefaultBarcodeSource : p->barSource);
                texts << (p->barText.isEmpty() ? carried->sample.trimmed() : p->barText);
            }
        }
        return texts;
    }

    TestRunDir run;
    DbConnection db;
    QTemporaryDir out;
    ScriptedPrompter prompter;
    // Members are built in declaration order, so prompter exists before the guard takes its
    // address and outlives it on destruction.
    PrompterGuard guard{&prompter};
};

TEST_F(SamplePrint, EveryTemplatePrintsWhatABillPrintsAndItsTextLayerSaysSo)
{
    const ContentBuilder::ContentSet content = ContentBuilder::loadContent();
    ASSERT_FALSE(content.templates.isEmpty());
    for (const ContentBuilder::TemplateSource &t : content.templates) {
        SCOPED_TRACE(s(QStringLiteral("template %1 %2").arg(t.id).arg(t.file)));
        const ContentBuilder::KindSource *kind = content.kind(t.kind);
        ASSERT_NE(kind, nullptr);
        const QString expected = sortedChars(expectedTexts(t, *kind));
        // A template with nothing to print would otherwise pass both comparisons trivially.
        ASSERT_FALSE(expected.isEmpty());

        // The proof sheet draws the same texts.
        QStringList proof;
        // The proof sheet is drawn on a recording device, and only its text outputs are compared.
        for (const RecordingDevice::TextOut &o : TemplateProof::printSamples(db, t.id))
            proof << o.text;
        EXPECT_EQ(s(sortedChars(proof)), s(expected)) << "proof sheet";
        // The proof must not carry that prompt text, even when the characters happen to match.
        EXPECT_FALSE(proof.join(QString()).contains(QStringLiteral("单击我")));

        // slipdeck-print --template, and what the PDF's text layer holds.
        const QString pdf = out.filePath(QStringLiteral("%1.pdf").arg(t.id));
        QString o, e;
        QTextStream os(&o), es(&e);
        // A null printer system is passed; --pdf needs none, and the error stream is shown if the
        // command fails.
        ASSERT_EQ(PrintCommand::run({QStringLiteral("--template"), QString::number(t.id), QStringLiteral("--pdf"), pdf},
                                    run.runPath(), nullptr, os, es),
                  PrintCommand::kOk)
            << s(e);
        EXPECT_EQ(s(sortedChars(pdfWordTexts(pdf))), s(expected)) << "sample print";
    }
}

TEST_F(SamplePrint, StoredChequeReprintsOnItsOwnPaperWithEveryDigitCell)
{
    // A cheque of ￥1,234.57 on the delivered cheque (230 x 80 mm): the 元角分
    // digits lie beyond an A4 page's 210 mm.
    const ContentBuilder::ContentSet content = ContentBuilder::loadContent();
    const ContentBuilder::TemplateSource *cheque = nullptr;
    // The delivered cheque is the template with id 1.
    for (const ContentBuilder::TemplateSource &t : content.templates)
        if (t.id == 1)
            cheque = &t;
    ASSERT_NE(cheque, nullptr);
    QList<qint64> ids;
    // Three bills, the first and third with the same amount, give three pages.
    for (const char *amount : {"1,234.57", "88.10", "1,234.57"}) {
        db.exec("insert into DataZPTable (模板种类, 收款人全称, 金额, 币种, 出票日期) "
                "values (:t, '存档收款单位', :a, '人民币', '2026-12-01 00:00:00')",
                {{"t", cheque->last}, {"a", QString::fromLatin1(amount)}});
        ids << db.lastInsertRowId();
    }

    UnaskedPrinters printers;
    const QString pdf = out.filePath(QStringLiteral("cheque.pdf"));
    QString o, e;
    QTextStream os(&o), es(&e);
    // Ids 5, 6 and 7 would give "5,6-7": one id and a range, together the three bills.
    const QString list = QStringLiteral("%1,%2-%3").arg(ids[0]).arg(ids[1]).arg(ids[2]);
    ASSERT_EQ(PrintCommand::run({QStringLiteral("--kind"), QStringLiteral("zp"), QStringLiteral("--bill"), list,
                                 QStringLiteral("--pdf"), pdf},
                                run.runPath(), &printers, os, es),
              PrintCommand::kOk)
        << s(e);
    EXPECT_EQ(printers.asked, 0) << "a PDF print asked the system for its printers";
    // The command reports the number of printed sheets.
    EXPECT_TRUE(o.contains(QStringLiteral("3 张"))) << s(o);

    QList<QSizeF> pages;
    const QList<PdfWord> words = pdfWords(pdf, pages);
    // Each bill prints on the template's own 230 × 80 mm paper, not on A4.
    ASSERT_EQ(pages.size(), 3);
    for (const QSizeF &page : pages) {
        EXPECT_NEAR(page.width(), 230, 0.1);
        EXPECT_NEAR(page.height(), 80, 0.1);
    }
    // The digit cells of the first page, each inside its cell of the form.
    const QStringList cellNames = {"zdYY", "zdQW", "zdBW", "zdSW", "zdWY", "zdQY", "zdBY", "zdSY", "zdY", "zdJ", "zdF"};
    // For ￥1,234.57, the digits 1234 57 fill the last six cells, ￥ takes the cell before them, and
    // the four higher cells stay empty and are skipped.
    const QStringList expected = {"", "", "", "", "￥", "1", "2", "3", "4", "5", "7"};
    for (int i = 0; i < cellNames.size(); ++i) {
        if (expected.at(i).isEmpty())
            continue;
        const ContentBuilder::ItemPlacement *cell = cheque->find(cellNames.at(i));
        ASSERT_NE(cell, nullptr);
        const bool found = std::any_of(words.begin(), words.end(), [&](const PdfWord &w) {
            // Allows 0.2 mm of rounding on either side of the cell's box.
            return w.text == expected.at(i) && w.xMin >= cell->box.xMm - 0.2
                && w.xMax <= cell->box.xMm + cell->box.wMm + 0.2;
        });
        QString seen;
        // Lists every word with its extent for the failure message.
        for (const PdfWord &w : words)
            seen += QStringLiteral(" %1@%2-%3").arg(w.text).arg(w.xMin, 0, 'f', 1).arg(w.xMax, 0, 'f', 1);
        EXPECT_TRUE(found) << s(cellNames.at(i) + u' ' + expected.at(i)) << " cell " << cell->box.xMm << "+"
                           << cell->box.wMm << ", words:" << s(seen);
    }
    for (const PdfWord &w : words)
        EXPECT_LE(w.xMax, 230.0) << s(w.text);

    // --paper printer keeps the printer's (here the PDF's A4) paper.
    ASSERT_EQ(PrintCommand::run({QStringLiteral("--kind"), QStringLiteral("zp"), QStringLiteral("--bill"),
                                 QString::number(ids[0]), QStringLiteral("--paper"), QStringLiteral("printer"),
                                 QStringLiteral("--pdf"), pdf},
                                run.runPath(), &printers, os, es),
              PrintCommand::kOk)
        << s(e);
    // pdfWords appends to pages, so the list is cleared first.
    pages.clear();
    pdfWords(pdf, pages);
    ASSERT_EQ(pages.size(), 1);
    // The printer's A4 paper is 210 mm wide.
    EXPECT_NEAR(pages.first().width(), 210, 0.1);
}

} // namespace
