#pragma once

// A proof sheet of a template: its picture with every item's sample value
// (NameDict.CtlData, or the layout's initial value) printed through the print
// engine and drawn where the engine put it, scaled from device dots to the
// picture, and the screen boxes of the input controls outlined. What a reviewer looks at to see that print and
// screen positions fit the boxes of the form.

#include "base/PrinterDevice.h"
#include "bills/BillSources.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QString>

class DbConnection;

namespace TemplateProof {

// imageDir: the folder holding the template pictures (with or without a
// trailing '/'). A missing picture gives a blank sheet of the template's
// size. Raises DbError when the template does not exist.
QImage drawProofSheet(DbConnection &db, int templateId, const QString &imageDir);

// The resolution the samples are laid out at (device dots per inch).
inline constexpr int kSampleDpi = 180;

// A text the engine wrote and the item it belongs to.
struct PlacedText {
    QString item;
    RecordingDevice::TextOut out;
};

// The sample bill of a template (the values a sample print prints) printed
// through the print engine onto a recording device of 180 dpi without top
// margin, the overall offset given applied as the print applies it: what the
// sheet and the print preview draw. Items not shown or not printed stay
// empty; labels shown for empty values (SampleEmpty::Label) leave the page of
// the values as it is. Raises DbError.
// bars, when given, receives the rectangles of each barcode the engine filled
// (device dots of the same page), one entry a symbol.
QList<PlacedText> printSampleItems(DbConnection &db, int templateId, SampleEmpty empty = SampleEmpty::Blank,
                                   QList<QList<QRect>> *bars = nullptr, int offsetXTenthMm = 0,
                                   int offsetYTenthMm = 0);
QList<RecordingDevice::TextOut> printSamples(DbConnection &db, int templateId, QList<QList<QRect>> *bars = nullptr);

// A barcode's rectangles in device dots drawn onto a picture whose pixels
// are pxPerDot device dots each (black, whole rectangles).
void drawBars(QPainter &painter, const QList<QRect> &dots, double pxPerDot, const QPointF &origin = {});

// The font a text the engine wrote is drawn in on screen or a picture (the
// family mapped as the printer maps it).
QFont drawingFont(const DeviceFont &font);

} // namespace TemplateProof
