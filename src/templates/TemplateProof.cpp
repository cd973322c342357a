#include "templates/TemplateProof.h"

#include "app/FontMap.h"
#include "bills/PrintEngine.h"
#include "db/Database.h"
#include "templates/CheckTypeCatalog.h"

#include <QDir>
#include <QFont>
#include <QHash>
#include <QPainter>

#include <cmath>

namespace TemplateProof {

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

    struct Item {
        QString sample;
        bool printable = false;
        bool checkbox = false;
    };
    QHash<QString, Item> items;
    const QString kind = catalog.loadCheckTypeFirstNameByID(templateId);
    const DbQuery q = db.query(QStringLiteral("select CtlName, CtlData, PrintItem, CtlType from NameDict "
                                              "where CheckTypeName=:kind"),
                               {{QStringLiteral("kind"), kind}});
    for (int r = 0; r < q.recordCount(); ++r) {
        items.insert(q.text(r, 0).toUpper(),
                     Item{q.text(r, 1), q.text(r, 2) == QLatin1String("1"),
                          q.text(r, 3).compare(QLatin1String("CHECKBOX"), Qt::CaseInsensitive) == 0});
    }

    // Picture pixels per 0.1 mm of paper.
    const double s = double(rec->tWidthPx) / std::max(1, rec->pWidthTenthMm);
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing, true);
    for (const ItemLayout &l : catalog.loadItemLayouts(templateId)) {
        if (!l.needShow)
            continue;
        // Screen box of the input control.
        p.setPen(QPen(QColor(0, 150, 0, 170), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(l.srcXPx, l.srcYPx, l.srcWPx, l.srcHPx));

        const Item item = items.value(l.ctlName.toUpper());
        if (!item.printable || !l.needPrint)
            continue;
        QString text = l.initValue.isEmpty() ? item.sample : l.initValue;
        if (item.checkbox)
            text = text.isEmpty() ? QString() : QStringLiteral("√");
        if (text.trimmed().isEmpty())
            continue;
        QFont f(FontMap::mappedFamily(l.fontName()));
        const double emPx = std::max(1.0, l.ctlFontSizePt * 254.0 / 72.0 * s);
        f.setPixelSize(std::max(1, int(std::lround(emPx))));
        f.setBold(l.bold);
        p.setFont(f);
        p.setPen(QColor(200, 0, 0));
        const double x = l.ctlXTenthMm * s;
        const double y = l.ctlYTenthMm * s;
        const QStringList lines = l.breakNum.isEmpty() ? QStringList{text}
                                                       : breakTextByWidth(text, l.breakNum.toInt());
        const double pitch = l.fitParam.toDouble() * s;
        for (int i = 0; i < lines.size(); ++i) {
            const double ly = y + i * l.lineHeightTenthMm() * s;
            if (pitch > 0) {
                for (int c = 0; c < lines.at(i).size(); ++c)
                    p.drawText(QRectF(x + c * pitch, ly, emPx * 2, emPx * 1.5), Qt::AlignLeft | Qt::AlignTop,
                               lines.at(i).mid(c, 1));
            } else {
                p.drawText(QRectF(x, ly, sheet.width(), emPx * 1.5), Qt::AlignLeft | Qt::AlignTop, lines.at(i));
            }
        }
    }
    p.end();
    return sheet;
}

} // namespace TemplateProof
