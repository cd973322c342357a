// Where the delivered templates' sample values land on paper: printed through
// the print engine on a 180 dpi PDF device (watched through the recording
// device), every text must start inside the box the form has for its item,
// and every digit of a cell row must sit inside its own cell. The PDF's text
// layer (pdftotext -bbox) shows every word inside its item's box, also for
// the longest values a bill holds, and the ink of a single line (its digits
// and Chinese characters) is centred vertically in its box.

#include "support/TestRunDir.h"

#include "base/FontMap.h"
#include "print/PrintEngine.h"
#include "base/PrinterDevice.h"
#include "db/Database.h"
#include "templates/CheckTypeCatalog.h"
#include "templates/ContentBuilder.h"
#include "bills/TemplateProof.h"
#include "base/Prompt.h"

#include <QFontMetricsF>
#include <algorithm>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>

namespace {

constexpr int kDpi = 180;
// Rounding to whole dots and 0.1 mm, and a line whose shift was measured on
// the font of the item printed before it.
constexpr double kToleranceMm = 1.0;
// Where a line begins: after a long name, which may have wrapped in a smaller
// font, the next item leaves room for the smaller shift.
constexpr double kStartToleranceMm = 1.8;

// Inside a box: rounding of CtlY to 0.1 mm and of positions to whole dots.
constexpr double kInsideToleranceMm = 0.15;
// A single line's ink centre against its box's centre.
constexpr double kCentreToleranceMm = 0.3;

// Long values a clerk types: a remark of 40 characters and an English
// remittance note of 60.
const QString kRemark40 = QStringLiteral("请于到期日前备足票款逾期将退票处理本汇票已经承兑到期无条件付款如有疑问请联系出票人财务部门").left(40);
const QString kEnglish60 = QStringLiteral("PAYMENT FOR INVOICE INV-2026-0305 CONTRACT NO 2026-88 GOODS SHIPPED").left(60);

// The long value an item gets on the second page, "" when it has none.
QString longValueOf(const QString &item, const QString &label, int longChars, const QString &longName)
{
    if (longChars > 0)
        return longName.left(longChars);
    if (item.compare(QLatin1String("HuiKRRemark"), Qt::CaseInsensitive) == 0)
        return kEnglish60;
    if (label == QLatin1String("备注") || label == QLatin1String("附加信息及用途"))
        return kRemark40;
    return QString();
}

// The ink of a text's digits, letters and Chinese characters, in dots
// below the top of its line (the font's ascent above the baseline).
QPair<double, double> inkRange(const QFont &font, const QPaintDevice *device, const QString &text)
{
    QString inked;
    for (const QChar c : text)
        if (c.isLetterOrNumber())
            inked += c;
    const QFontMetricsF fm(font, const_cast<QPaintDevice *>(device));
    const QRectF r = fm.tightBoundingRect(inked.isEmpty() ? text : inked);
    return {fm.ascent() + r.top(), fm.ascent() + r.bottom()};
}

double dotsToMm(double dots) { return dots * 25.4 / kDpi; }
double ptToMm(double pt) { return pt * 25.4 / 72.0; }

// A digit cell of the amount (zdYY .. zdF, cgYY .. cgF).
bool isCell(const QString &item)
{
    static const QStringList suffixes = {"YY", "QW", "BW", "SW", "WY", "QY", "BY", "SY", "Y", "J", "F"};
    const QString upper = item.toUpper();
    return (upper.startsWith(QLatin1String("ZD")) || upper.startsWith(QLatin1String("CG")))
        && suffixes.contains(upper.mid(2));
}

// A word of a PDF's text layer, in mm from the page's top-left corner.
struct PdfWord {
    int page = 0;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    QString text;
};

// Words and page sizes (mm) of a PDF as pdftotext -bbox reports them.
QList<PdfWord> pdfWords(const QString &path, QList<QSizeF> *pages = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed on " << path.toStdString();
        return {};
    }
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression tag(
        R"re(<page width="([\d.]+)" height="([\d.]+)">|<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    QList<PdfWord> words;
    int page = 0;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (!m.captured(1).isEmpty()) {
            ++page;
            if (pages)
                pages->append(QSizeF(ptToMm(m.captured(1).toDouble()), ptToMm(m.captured(2).toDouble())));
            continue;
        }
        QString text = m.captured(7);
        text.replace(QStringLiteral("&lt;"), QStringLiteral("<")).replace(QStringLiteral("&gt;"), QStringLiteral(">"));
        text.replace(QStringLiteral("&quot;"), QStringLiteral("\"")).replace(QStringLiteral("&apos;"), QStringLiteral("'"));
        text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        words.append({page, ptToMm(m.captured(3).toDouble()), ptToMm(m.captured(4).toDouble()),
                      ptToMm(m.captured(5).toDouble()), ptToMm(m.captured(6).toDouble()), text});
    }
    return words;
}

std::string s(const QString &t) { return t.toStdString(); }

class PrintedPositions : public ::testing::Test {
protected:
    static void SetUpTestSuite() { FontMap::install(); } // as the program does at start
    void SetUp() override
    {
        ASSERT_TRUE(run.isValid());
        ASSERT_TRUE(pdfDir.isValid());
        db.setConnectionString(run.connectionString());
        db.open();
        probe.setDotsPerMeterX(int(std::lround(kDpi / 0.0254)));
        probe.setDotsPerMeterY(int(std::lround(kDpi / 0.0254)));
    }
    // Width of text in mm as the device draws it.
    double widthMm(const RecordingDevice::TextOut &t) const
    {
        return dotsToMm(QFontMetricsF(qFontFor(t.font), &probe).horizontalAdvance(t.text));
    }

    TestRunDir run;
    DbConnection db;
    QTemporaryDir pdfDir;
    QImage probe{1, 1, QImage::Format_RGB32};
    ScriptedPrompter prompter;
    PrompterGuard guard{&prompter};
};

TEST_F(PrintedPositions, EverySampleLandsInItsBoxAndEveryDigitInItsCell)
{
    const ContentBuilder::ContentSet content = ContentBuilder::loadContent();
    ASSERT_FALSE(content.templates.isEmpty());
    CheckTypeCatalog catalog(db);
    struct Printed {
        RecordingDevice::TextOut out;
        ContentBuilder::MmBox box;
        bool singleLine = true;
        QString item;
    };
    // A long company name, bank name or address: a value's first n characters.
    const QString kLongValue = QStringLiteral("中国工商银行股份有限公司北京朝阳支行深圳市南山区科技园南区高新南七道");
    // The worst cases over every template, written out at the end: how far
    // a word comes to its box's edge (above 0: outside) and how far a line's
    // ink is from its box's middle.
    double worstEdgeMm = -1e9, worstCentreMm = 0;
    int wordCount = 0, centredLines = 0;
    QString worstEdge;
    for (const ContentBuilder::TemplateSource &t : content.templates) {
        QList<Printed> printed;
        bool hasLongItems = false;
        SCOPED_TRACE(s(QStringLiteral("template %1 %2").arg(t.id).arg(t.file)));
        const ContentBuilder::KindSource *kind = content.kind(t.kind);
        ASSERT_NE(kind, nullptr);

        PdfPrinterDevice pdf(pdfDir.filePath(QStringLiteral("%1.pdf").arg(t.id)), kDpi,
                             QPageSize(QSizeF(t.paperWMm, t.paperHMm), QPageSize::Millimeter));
        RecordingDevice device(&pdf);
        PrintEngine engine(db);
        engine.context().billMoneyCode = QStringLiteral("￥"); // as a bill in 人民币 prints
        device.beginDocument();
        int printedItems = 0;
        // Page 1: the samples. Page 2: the same bill with the longest
        // realistic names and addresses, which wrap inside their boxes.
        for (int page = 1; page <= 2; ++page) {
        if (page == 2) {
            if (!hasLongItems)
                break;
            device.newPage();
        }
        for (const PrintableItem &item : engine.printableItems(t.kind)) {
            const ContentBuilder::ItemPlacement *p = t.find(item.ctlName);
            const ContentBuilder::ItemSource *src = kind->find(item.ctlName);
            if (!p || !p->print || !p->show || !src)
                continue;
            const bool checkbox = item.ctlType == QLatin1String("CHECKBOX");
            const QString longValue = checkbox ? QString() : longValueOf(item.ctlName, src->label, src->longChars, kLongValue);
            const bool isLong = !longValue.isEmpty();
            hasLongItems = hasLongItems || isLong;
            // Every tick box is placed, ticked or not in the samples.
            QString value = checkbox ? QStringLiteral("√") : src->sample;
            if (page == 2 && isLong)
                value = longValue;
            if (value.trimmed().isEmpty())
                continue;
            SCOPED_TRACE(s(item.ctlName + u' ' + value));

            const qsizetype first = device.texts.size();
            ASSERT_TRUE(engine.printTemplateItem(device, t.id, 0, 0, checkbox ? QString() : QStringLiteral("##"),
                                                 value, item.ctlName));
            ASSERT_GT(device.texts.size(), first);
            ++printedItems;

            const ContentBuilder::MmBox &box = p->box;
            // A box for several lines (a remark) fills from its top.
            const bool singleLine = p->wrap <= 0
                && std::none_of(device.texts.begin() + first, device.texts.end(),
                                [&](const RecordingDevice::TextOut &o) { return o.y != device.texts.at(first).y; });
            for (qsizetype i = first; i < device.texts.size(); ++i)
                printed.append({device.texts.at(i), box, singleLine, item.ctlName});
            if (page == 2)
                continue; // the text layer checks below hold the long values
            for (qsizetype i = first; i < device.texts.size(); ++i) {
                const RecordingDevice::TextOut &out = device.texts.at(i);
                const double xMm = dotsToMm(out.x), yMm = dotsToMm(out.y);
                EXPECT_TRUE(xMm >= box.xMm - kToleranceMm && xMm < box.xMm + box.wMm)
                    << "x " << xMm << " mm outside " << box.xMm << " + " << box.wMm;
                EXPECT_TRUE(yMm >= box.yMm - kToleranceMm && yMm < box.yMm + box.hMm)
                    << "y " << yMm << " mm outside " << box.yMm << " + " << box.hMm;
                if (!p->centre && p->pitchMm <= 0 && i == first && !isLong) {
                    // A line begins at its box, not a few letters to the right
                    // (a long name's box leaves room for its wrapped lines).
                    EXPECT_NEAR(xMm, box.xMm, kStartToleranceMm) << s(out.text);
                }
            }

            // Cells: one per character, each character within its cell.
            if (p->centre || p->pitchMm > 0) {
                for (qsizetype i = first; i < device.texts.size(); ++i) {
                    const RecordingDevice::TextOut &out = device.texts.at(i);
                    const double cellW = p->centre ? box.wMm : p->pitchMm;
                    const double cellX = p->centre ? box.xMm : box.xMm + double(i - first) * p->pitchMm;
                    const double left = dotsToMm(out.x), right = left + widthMm(out);
                    EXPECT_TRUE(left >= cellX && right <= cellX + cellW)
                        << s(out.text) << " spans " << left << ".." << right << " mm, cell " << cellX
                        << ".." << cellX + cellW;
                    // The money code sits 1 mm left of a digit's place, inside its cell.
                    if (out.text != engine.context().billMoneyCode) {
                        EXPECT_NEAR((left + right) / 2, cellX + cellW / 2, 0.5) << s(out.text) << " off centre";
                    }
                }
            }
        }
        }
        device.endDocument();
        EXPECT_GT(printedItems, 0);
        EXPECT_TRUE(prompter.shown.isEmpty()) << s(prompter.lastMessage());

        // The text layer: each word belongs to the text out it starts in and
        // lies inside that item's box; a single line is centred vertically.
        QList<QSizeF> pages;
        const QList<PdfWord> words = pdfWords(pdf.filePath(), &pages);
        ASSERT_EQ(pages.size(), hasLongItems ? 2 : 1);
        // A PDF page counts whole points (0.35 mm).
        EXPECT_NEAR(pages.first().width(), t.paperWMm, 0.2);
        EXPECT_NEAR(pages.first().height(), t.paperHMm, 0.2);
        QString wordChars, printedChars;
        for (const Printed &pr : printed)
            printedChars += QString(pr.out.text).remove(u' ');
        for (const PdfWord &w : words) {
            wordChars += w.text;
            const Printed *owner = nullptr;
            for (const Printed &pr : printed) {
                const double left = dotsToMm(pr.out.x), top = dotsToMm(pr.out.y);
                if (pr.out.page == w.page && std::abs(w.yMin - top) < 0.4 && w.xMin > left - 0.2 && w.xMin < left + widthMm(pr.out) + 0.2) {
                    owner = &pr;
                    break;
                }
            }
            if (!owner) {
                ADD_FAILURE() << "word " << s(w.text) << " at " << w.xMin << ", " << w.yMin << " mm printed by no item";
                continue;
            }
            SCOPED_TRACE(s(owner->item + u' ' + w.text));
            const ContentBuilder::MmBox &b = owner->box;
            EXPECT_GE(w.xMin, b.xMm - kInsideToleranceMm);
            // Neighbouring digit cells may join into one word; each digit's
            // own cell is checked above.
            if (w.text.size() == 1 || owner->item.compare(QStringLiteral("zdJEXX"), Qt::CaseInsensitive) == 0
                || !isCell(owner->item)) {
                EXPECT_LE(w.xMax, b.xMm + b.wMm + kInsideToleranceMm);
            }
            EXPECT_GE(w.yMin, b.yMm - kInsideToleranceMm);
            EXPECT_LE(w.yMax, b.yMm + b.hMm + kInsideToleranceMm);
            ++wordCount;
            double edgeMm = std::max({b.xMm - w.xMin, b.yMm - w.yMin, w.yMax - b.yMm - b.hMm});
            if (w.text.size() == 1 || !isCell(owner->item))
                edgeMm = std::max(edgeMm, w.xMax - b.xMm - b.wMm);
            if (edgeMm > worstEdgeMm) {
                worstEdgeMm = edgeMm;
                worstEdge = QStringLiteral("%1 %2 (template %3)").arg(owner->item, w.text).arg(t.id);
            }
        }
        // Every value fitted its box: nothing was cut short.
        for (const PrintMessage &m : engine.takeMessages())
            ADD_FAILURE() << s(m.text);
        // The ink of a single line sits in the middle of its box.
        for (const Printed &pr : printed) {
            if (!pr.singleLine || pr.box.hMm <= 0)
                continue;
            const auto [inkTop, inkBottom] = inkRange(qFontFor(pr.out.font), &probe, pr.out.text);
            const double centreMm = dotsToMm(pr.out.y + (inkTop + inkBottom) / 2);
            ++centredLines;
            worstCentreMm = std::max(worstCentreMm, std::abs(centreMm - pr.box.yMm - pr.box.hMm / 2));
            EXPECT_NEAR(centreMm, pr.box.yMm + pr.box.hMm / 2, kCentreToleranceMm)
                << s(pr.item + u' ' + pr.out.text) << " ink " << dotsToMm(pr.out.y + inkTop) << ".."
                << dotsToMm(pr.out.y + inkBottom) << " mm, box " << pr.box.yMm << " + " << pr.box.hMm;
        }
        // What was printed is what the text layer holds, character for character.
        std::sort(wordChars.begin(), wordChars.end());
        std::sort(printedChars.begin(), printedChars.end());
        EXPECT_EQ(s(wordChars), s(printedChars));
    }
    std::cout << "templates " << content.templates.size() << ", words " << wordCount << ": worst edge "
              << worstEdgeMm << " mm (above 0: outside; " << s(worstEdge) << "); single lines " << centredLines
              << ": worst ink centre " << worstCentreMm << " mm off the box's middle" << std::endl;
}

TEST_F(PrintedPositions, ProofSheetShowsWhatTheEnginePrints)
{
    // The red samples of a proof sheet are the engine's own text out: an
    // item whose CtlX is moved moves on the sheet by the same dots.
    const int id = 3;
    const QList<RecordingDevice::TextOut> before = TemplateProof::printSamples(db, id);
    ASSERT_FALSE(before.isEmpty());
    const DbQuery moved = db.query("select CtlName, CtlX from ckControl where CheckTypeID=:id and CtlName=:n",
                                   {{"id", id}, {"n", "ZDOUTCOMP"}});
    ASSERT_EQ(moved.recordCount(), 1);
    db.exec("update ckControl set CtlX=CtlX+100 where CheckTypeID=:id and CtlName=:n", {{"id", id}, {"n", "ZDOUTCOMP"}});
    const QList<RecordingDevice::TextOut> after = TemplateProof::printSamples(db, id);
    ASSERT_EQ(after.size(), before.size());
    bool sawMove = false;
    for (qsizetype i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after.at(i).text, before.at(i).text);
        if (after.at(i).x != before.at(i).x) {
            EXPECT_NEAR(after.at(i).x - before.at(i).x, tenthMmToDots(100, kDpi), 1); // whole dots
            sawMove = true;
        }
    }
    EXPECT_TRUE(sawMove);

    QTemporaryDir images;
    const QImage sheet = TemplateProof::drawProofSheet(db, id, images.path());
    EXPECT_FALSE(sheet.isNull());
}

} // namespace
