#include "bills/TemplateProof.h"

#include "base/FontMap.h"
#include "print/PrintEngine.h"
#include "bills/BillSources.h"
#include "kinds/BillKind.h"
#include "base/PrinterDevice.h"
#include "db/Database.h"
#include "templates/CheckTypeCatalog.h"

#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>

#include <cmath>

namespace TemplateProof {

namespace {

constexpr int kProofDpi = kSampleDpi;

// Hands the values to the engine and notes which item it asked for last, so
// that every text written afterwards can be told apart by its item.
class ItemTagger : public BillValueSource {
public:
    ItemTagger(const BillValueSource &values, const RecordingDevice &device) : m_values(values), m_device(device) {}

    BillControl findControl(const QString &itemName) const override
    {
        marks.append({int(m_device.texts.size()), itemName});
        return m_values.findControl(itemName);
    }
    mutable QList<QPair<int, QString>> marks; // (texts written before the ask, item)

private:
    const BillValueSource &m_values;
    const RecordingDevice &m_device;
};

} // namespace

QFont drawingFont(const DeviceFont &font)
{
    DeviceFont mapped = font;
    mapped.family = FontMap::mappedFamily(font.family.isEmpty() ? DeviceFont{}.family : font.family);
    return qFontFor(mapped);
}

void drawBars(QPainter &painter, const QList<QRect> &dots, double pxPerDot, const QPointF &origin)
{
    for (const QRect &r : dots)
        painter.fillRect(QRectF(origin.x() + r.x() * pxPerDot, origin.y() + r.y() * pxPerDot, r.width() * pxPerDot,
                                r.height() * pxPerDot),
                         Qt::black);
}

QList<PlacedText> printSampleItems(DbConnection &db, int templateId, SampleEmpty empty, QList<QList<QRect>> *bars)
{
    CheckTypeCatalog catalog(db);
    const BillKind *kind = billKindByName(catalog.loadCheckTypeFirstNameByID(templateId));
    if (!kind)
        throw DbError(QStringLiteral("No bill kind for template %1").arg(templateId));
    const SampleValueSource values(db, kind->kindName, templateId, empty);

    // A recording device with the font metrics of the 180 dpi PDF print: the
    // engine measures every font there exactly as it does on that paper.
    PdfPrinterDevice metrics(QString(), kProofDpi);
    RecordingDevice device;
    device.fixedDpiX = kProofDpi;
    device.fixedDpiY = kProofDpi;
    device.fixedTopOffset = 0;
    device.averageCharWidthOf = [&metrics](const DeviceFont &f) {
        metrics.setFont(f);
        return metrics.averageCharWidth();
    };
    device.measureWith = &metrics;

    PrintEngine engine(db);
    engine.context().confirmed = true;
    const ItemTagger tagged(values, device);
    device.beginDocument();
    engine.SendCheckToPrinter(device, printJobFor(*kind, templateId, moneyCodeOf(db, QString())), tagged);
    device.endDocument();
    if (bars)
        for (const RecordingDevice::Bars &b : device.bars)
            bars->append(b.dots);

    // Each text belongs to the item asked for last before it was written.
    QList<PlacedText> out;
    QString item;
    qsizetype mark = 0;
    for (int i = 0; i < device.texts.size(); ++i) {
        while (mark < tagged.marks.size() && tagged.marks.at(mark).first <= i)
            item = tagged.marks.at(mark++).second;
        out.append({item, device.texts.at(i)});
    }
    return out;
}

QList<RecordingDevice::TextOut> printSamples(DbConnection &db, int templateId, QList<QList<QRect>> *bars)
{
    QList<RecordingDevice::TextOut> out;
    for (const PlacedText &t : printSampleItems(db, templateId, SampleEmpty::Blank, bars))
        out.append(t.out);
    return out;
}

QImage drawProofSheet(DbConnection &db, int templateId, const QString &imageDir)
{
    CheckTypeCatalog catalog(db);
    const std::optional<CheckTypeRecord> rec = catalog.loadCheckTypeRecord(templateId);
    if (!rec)
        throw DbError(QStringLiteral("No template with id %1").arg(templateId));

    QImage sheet(QDir(imageDir).filePath(rec->pictureFile()));
    if (sheet.isNull()) {
        sheet = QImage(rec->tWidthPx, rec->tHeightPx, QImage::Format_RGB32);
        sheet.fill(Qt::white);
    }
    sheet = sheet.convertToFormat(QImage::Format_RGB32);
    if (sheet.size() != QSize(rec->tWidthPx, rec->tHeightPx))
        sheet = sheet.scaled(rec->tWidthPx, rec->tHeightPx);

    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing, true);
    for (const ItemLayout &l : catalog.loadItemLayouts(templateId)) {
        if (!l.needShow)
            continue;
        // Screen box of the input control.
        p.setPen(QPen(QColor(0, 150, 0, 170), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(l.srcXPx, l.srcYPx, l.srcWPx, l.srcHPx));
    }

    // The samples where the print engine puts them, device dots scaled to
    // picture pixels, so the sheet shows the printer's shift as well.
    const double pxPerMm = double(rec->tWidthPx) / std::max(1, rec->pWidthTenthMm) * 10.0;
    const double pxPerDot = 25.4 / kProofDpi * pxPerMm;
    p.setPen(QColor(200, 0, 0));
    QList<QList<QRect>> bars;
    const QList<RecordingDevice::TextOut> texts = printSamples(db, templateId, &bars);
    for (const QList<QRect> &symbol : bars)
        drawBars(p, symbol, pxPerDot);
    for (const RecordingDevice::TextOut &t : texts) {
        QFont f = drawingFont(t.font);
        const double emPx = std::max(1.0, t.font.pointSize * 25.4 / 72.0 * pxPerMm);
        f.setPixelSize(std::max(1, int(std::lround(emPx))));
        p.setFont(f);
        const QFontMetricsF fm(f, &sheet);
        p.drawText(QPointF(t.x * pxPerDot, t.y * pxPerDot + fm.ascent()), t.text);
    }
    p.end();
    return sheet;
}

} // namespace TemplateProof
