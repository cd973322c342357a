// Where the delivered templates' sample values land on paper: printed through
// the print engine on a 180 dpi PDF device (watched through the recording
// device), every text must start inside the box the form has for its item,
// and every digit of a cell row must sit inside its own cell.

#include "support/TestRunDir.h"

#include "app/FontMap.h"
#include "bills/PrintEngine.h"
#include "bills/PrinterDevice.h"
#include "db/Database.h"
#include "templates/CheckTypeCatalog.h"
#include "templates/ContentBuilder.h"
#include "templates/TemplateProof.h"
#include "text/Prompt.h"

#include <QFontMetricsF>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr int kDpi = 180;
// Rounding to whole dots and 0.1 mm, and a line whose shift was measured on
// the font of the item printed before it.
constexpr double kToleranceMm = 1.0;

double dotsToMm(double dots) { return dots * 25.4 / kDpi; }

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
    for (const ContentBuilder::TemplateSource &t : content.templates) {
        SCOPED_TRACE(s(QStringLiteral("template %1 %2").arg(t.id).arg(t.file)));
        const ContentBuilder::KindSource *kind = content.kind(t.kind);
        ASSERT_NE(kind, nullptr);

        PdfPrinterDevice pdf(pdfDir.filePath(QStringLiteral("%1.pdf").arg(t.id)), kDpi,
                             QPageSize(QSizeF(t.paperWMm, t.paperHMm), QPageSize::Millimeter));
        RecordingDevice device(&pdf);
        PrintEngine engine(db);
        device.beginDocument();
        int printedItems = 0;
        for (const PrintableItem &item : engine.printableItems(t.kind)) {
            const ContentBuilder::ItemPlacement *p = t.find(item.ctlName);
            const ContentBuilder::ItemSource *src = kind->find(item.ctlName);
            if (!p || !p->print || !p->show || !src)
                continue;
            QString value = p->initValue.isEmpty() ? src->sample : p->initValue;
            const bool checkbox = item.ctlType == QLatin1String("CHECKBOX");
            if (checkbox && !value.trimmed().isEmpty())
                value = QStringLiteral("√");
            if (value.trimmed().isEmpty())
                continue;
            SCOPED_TRACE(s(item.ctlName + u' ' + value));

            const qsizetype first = device.texts.size();
            ASSERT_TRUE(engine.printTemplateItem(device, t.id, 0, 0, checkbox ? QString() : QStringLiteral("##"),
                                                 value, item.ctlName));
            ASSERT_GT(device.texts.size(), first);
            ++printedItems;

            const ContentBuilder::MmBox &box = p->box;
            for (qsizetype i = first; i < device.texts.size(); ++i) {
                const RecordingDevice::TextOut &out = device.texts.at(i);
                const double xMm = dotsToMm(out.x), yMm = dotsToMm(out.y);
                EXPECT_TRUE(xMm >= box.xMm - kToleranceMm && xMm < box.xMm + box.wMm)
                    << "x " << xMm << " mm outside " << box.xMm << " + " << box.wMm;
                EXPECT_TRUE(yMm >= box.yMm - kToleranceMm && yMm < box.yMm + box.hMm)
                    << "y " << yMm << " mm outside " << box.yMm << " + " << box.hMm;
                if (!p->centre && p->pitchMm <= 0 && i == first) {
                    // A line begins at its box, not a few letters to the right.
                    EXPECT_NEAR(xMm, box.xMm, kToleranceMm) << s(out.text);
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
                    EXPECT_NEAR((left + right) / 2, cellX + cellW / 2, 0.5) << s(out.text) << " off centre";
                }
            }
        }
        device.endDocument();
        EXPECT_GT(printedItems, 0);
        EXPECT_TRUE(prompter.shown.isEmpty()) << s(prompter.lastMessage());
    }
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
