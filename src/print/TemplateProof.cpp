#include "print/TemplateProof.h"

#include "base/FontMap.h"
#include "print/PrintEngine.h"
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

constexpr int kProofDpi = 180;

// The sample values as a bill window would hand them to the print engine:
// the controls of items that are not shown or not printed are hidden.
class SampleValues : public BillValueSource {
public:
    struct Sample {
        QString text;
        bool checkbox = false;
        bool visible = false;
    };
    QHash<QString, Sample> samples; // by upper-case item name

    BillControl findControl(const QString &itemName) const override
    {
        BillControl c;
        const auto it = samples.constFind(itemName.toUpper());
        if (it == samples.constEnd())
            return c;
        c.visible = it->visible;
        if (it->checkbox) {
            c.kind = BillControl::Kind::CheckBox;
            c.checked = !it->text.trimmed().isEmpty();
        } else {
            c.kind = BillControl::Kind::Text;
            c.text = it->text;
        }
        return c;
    }
};

QFont drawingFont(const DeviceFont &font)
{
    DeviceFont mapped = font;
    mapped.family = FontMap::mappedFamily(font.family.isEmpty() ? DeviceFont{}.family : font.family);
    return qFontFor(mapped);
}

} // namespace

QList<RecordingDevice::TextOut> printSamples(DbConnection &db, int templateId)
{
    CheckTypeCatalog catalog(db);
    const QString kind = catalog.loadCheckTypeFirstNameByID(templateId);

    SampleValues values;
    const DbQuery q = db.query(QStringLiteral("select CtlName, CtlData, CtlType from NameDict "
                                              "where CheckTypeName=:kind"),
                               {{QStringLiteral("kind"), kind}});
    for (int r = 0; r < q.recordCount(); ++r) {
        values.samples.insert(q.text(r, 0).toUpper(),
                              SampleValues::Sample{q.text(r, 1),
                                                   q.text(r, 2).compare(QLatin1String("CHECKBOX"),
                                                                        Qt::CaseInsensitive) == 0,
                                                   false});
    }
    for (const ItemLayout &l : catalog.loadItemLayouts(templateId)) {
        SampleValues::Sample &s = values.samples[l.ctlName.toUpper()];
        // A tick box the layout starts ticked prints ticked; a text's initial
        // value is the window's prompt ("单击我…"), which a bill never prints.
        if (s.checkbox && l.initValue.trimmed().compare(QLatin1String("V"), Qt::CaseInsensitive) == 0)
            s.text = l.initValue;
        s.visible = l.needShow && l.needPrint;
    }

    // A recording device with the metrics of a 180 dpi printer: the engine
    // measures fonts there exactly as it does on paper.
    QImage probe(1, 1, QImage::Format_RGB32);
    const int dotsPerMetre = int(std::lround(kProofDpi / 0.0254));
    probe.setDotsPerMeterX(dotsPerMetre);
    probe.setDotsPerMeterY(dotsPerMetre);
    RecordingDevice device;
    device.fixedDpiX = kProofDpi;
    device.fixedDpiY = kProofDpi;
    device.fixedTopOffset = 0;
    device.averageCharWidthOf = [&probe](const DeviceFont &f) {
        DeviceFont mapped = f;
        mapped.family = FontMap::mappedFamily(f.family.isEmpty() ? DeviceFont{}.family : f.family);
        return halfWidthCharWidth(mapped, &probe);
    };

    PrintEngine engine(db);
    engine.context().confirmed = true;
    BillPrintJob job;
    job.templateId = templateId;
    job.kindName = kind;
    device.beginDocument();
    engine.SendCheckToPrinter(device, job, values);
    device.endDocument();
    return device.texts;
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
    for (const RecordingDevice::TextOut &t : printSamples(db, templateId)) {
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
