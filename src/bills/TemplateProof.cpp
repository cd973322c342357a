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
#include <optional>

namespace TemplateProof {

namespace {

constexpr int kProofDpi = kSampleDpi;

// Hands the values to the engine and notes which item it asked for last, so
// that every text written afterwards can be told apart by its item. A label
// shown in place of an empty value takes no part in the page: the print
// writes nothing for that item, so the font it leaves for the next item (where
// that item's text starts) is the one in effect before the label.
class ItemTagger : public BillValueSource {
public:
    ItemTagger(const BillValueSource &values, const BillValueSource &printed, RecordingDevice &device)
        : m_values(values), m_printed(printed), m_device(device)
    {
    }

    BillControl findControl(const QString &itemName) const override
    {
        if (m_fontBeforeLabel) {
            m_device.setFont(*m_fontBeforeLabel);
            m_fontBeforeLabel.reset();
        }
        marks.append({int(m_device.texts.size()), itemName});
        const BillControl c = m_values.findControl(itemName);
        if (&m_printed != &m_values && !c.text.trimmed().isEmpty()
            && m_printed.findControl(itemName).text.trimmed().isEmpty())
            m_fontBeforeLabel = m_device.font();
        return c;
    }
    mutable QList<QPair<int, QString>> marks; // (texts written before the ask, item)

private:
    const BillValueSource &m_values;
    const BillValueSource &m_printed; // the values the paper gets
    RecordingDevice &m_device;
    mutable std::optional<DeviceFont> m_fontBeforeLabel;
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

QList<PlacedText> printSampleItems(DbConnection &db, int templateId, SampleEmpty empty, QList<QList<QRect>> *bars,
                                   int offsetXTenthMm, int offsetYTenthMm)
{
    CheckTypeCatalog catalog(db);
    const BillKind *kind = billKindByName(catalog.loadCheckTypeFirstNameByID(templateId));
    if (!kind)
        throw DbError(QStringLiteral("No bill kind for template %1").arg(templateId));
    const SampleValueSource values(db, kind->kindName, templateId, empty);
    std::optional<SampleValueSource> printed;
    if (empty != SampleEmpty::Blank)
        printed.emplace(db, kind->kindName, templateId, SampleEmpty::Blank);

    // The engine measures every font exactly as it does on the 180 dpi PDF print.
    PdfLayoutRecorder device(kProofDpi);

    PrintEngine engine(db);
    engine.context().confirmed = true;
    engine.setOffset(offsetXTenthMm, offsetYTenthMm);
    const ItemTagger tagged(values, printed ? *printed : values, device);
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
