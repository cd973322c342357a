/*
 * Prints a bill from a template. PrintPrepare reads the template's offsets and paper size and sets
 * up the device, and PrinterTransBegin starts the document. SendCheckToPrinter prints each
 * printable item of the kind from its ckControl layout, and NewCheckPage, PrinterTransEnd or
 * AbortPrint follow. Each step after PrintPrepare does nothing unless m_context.confirmed is set,
 * and printerFailed clears it, so the rest of a failed run is skipped. From a confirmed
 * PrintPrepare until endRun, the RunCache keeps the template's layouts, the kinds' printable items
 * and the cell widths, so the bills of one run query the database once. Messages collect in
 * m_messages until the caller takes them.
 */
#include "print/PrintEngine.h"
#include "base/FailureCause.h"

#include <utility>

#include "templates/ConfigStore.h"
#include "db/Database.h"
#include "base/Functions.h"

#include <cmath>
#include <stdexcept>

namespace {

const QString PromptCaption = QStringLiteral("提示");
const QString PrinterFailedMessage = QStringLiteral("打印出错，请检查打印机是否可用！");

// ckControl rows of older databases may lack columns: a missing column or a
// NULL reads as 0 / "".
int intField(const DbQuery &q, int row, const QString &field)
{
    // A value is rounded to the nearest integer with llround, which rounds halves away from zero:
    // 12.5 gives 13 and -0.5 gives -1.
    const int i = q.fieldIndex(field);
    if (i < 0)
        return 0;
    const QVariant &v = q.rows().at(row).at(i);
    if (v.isNull())
        return 0;
    return int(std::llround(sqlValueToDouble(v)));
}

QString textField(const DbQuery &q, int row, const QString &field)
{
    const int i = q.fieldIndex(field);
    // A missing column gives "". Any value that is present, NULL included, goes through
    // sqlValueToText.
    return i < 0 ? QString() : sqlValueToText(q.rows().at(row).at(i));
}

ItemLayout readLayout(const DbQuery &q, int row)
{
    // The fields are filled one by one with intField and textField, so a column that an older
    // database lacks leaves its field at 0 or "".
    ItemLayout l;
    l.id = intField(q, row, QStringLiteral("ID"));
    l.checkTypeId = intField(q, row, QStringLiteral("CheckTypeID"));
    l.ctlName = textField(q, row, QStringLiteral("CtlName"));
    l.ctlType = textField(q, row, QStringLiteral("CtlType"));
    l.ctlXTenthMm = intField(q, row, QStringLiteral("CtlX"));
    l.ctlYTenthMm = intField(q, row, QStringLiteral("CtlY"));
    l.ctlLHTenthMm = intField(q, row, QStringLiteral("CtlLH"));
    l.ctlWTenthMm = intField(q, row, QStringLiteral("CtlW"));
    l.ctlHTenthMm = intField(q, row, QStringLiteral("CtlH"));
    l.ctlCName = textField(q, row, QStringLiteral("CtlCName"));
    l.ctlFontName = textField(q, row, QStringLiteral("CtlFontName"));
    l.ctlFontSizePt = intField(q, row, QStringLiteral("CtlFontSize"));
    l.ctlFontColor = textField(q, row, QStringLiteral("CtlFontColor"));
    l.breakFontSizePt = intField(q, row, QStringLiteral("BreakFontSize"));
    // Styles are on for any positive value.
    l.bold = intField(q, row, QStringLiteral("Bold")) > 0;
    l.italic = intField(q, row, QStringLiteral("Italic")) > 0;
    l.underLine = intField(q, row, QStringLiteral("UnderLine")) > 0;
    l.fitParam = textField(q, row, QStringLiteral("FitParam"));
    l.breakNum = textField(q, row, QStringLiteral("BreakNum"));
    // Only an explicit 0 keeps an item off the paper: rows of older
    // databases and hand-made rows without the column print.
    const int np = q.fieldIndex(QStringLiteral("NeedPrint"));
    l.needPrint = np < 0 || q.rows().at(row).at(np).isNull() || intField(q, row, QStringLiteral("NeedPrint")) != 0;
    l.needShow = intField(q, row, QStringLiteral("NeedShow")) != 0;
    l.ctlWTenthMm = intField(q, row, QStringLiteral("CtlW"));
    l.ctlHTenthMm = intField(q, row, QStringLiteral("CtlH"));
    l.barSource = textField(q, row, QStringLiteral("BarSource"));
    l.barText = textField(q, row, QStringLiteral("BarText"));
    const int quiet = q.fieldIndex(QStringLiteral("BarQuiet"));
    // -1 marks "no quiet zone set": printBarcode then uses the symbol's standard zone in modules.
    // A stored 0 is a real zero-width zone.
    l.barQuietTenthMm = quiet < 0 || q.rows().at(row).at(quiet).isNull() ? -1 : intField(q, row, QStringLiteral("BarQuiet"));
    l.barHrt = intField(q, row, QStringLiteral("BarHRT")) > 0;
    return l;
}

// The characters of a text, a character outside the basic plane as one.
QStringList characters(const QString &text)
{
    // A valid surrogate pair is kept as one element, while a lone surrogate becomes its own
    // element. The list's size is the character count used for totalChars and charsThatFit.
    QStringList out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out << text.mid(i, 2);
            ++i;
        } else {
            out << text.mid(i, 1);
        }
    }
    return out;
}

DeviceFont itemFont(int underline, int italic, int bold, int fontSizePt, const QString &fontColor,
                    const QString &emptyColorMeans, const QString &fontName)
{
    DeviceFont f;
    // A blank font name falls back to 宋体, and a name with spaces around it is trimmed.
    f.family = fontName.trimmed().isEmpty() ? QStringLiteral("宋体") : fontName.trimmed();
    f.pointSize = fontSizePt;
    f.bold = bold > 0;
    f.italic = italic > 0;
    f.underline = underline > 0;
    // emptyColorMeans is used only when fontColor is blank. printTextLine and the fitting code
    // pass "0", which prints black.
    f.color = printColorFromText(fontColor, emptyColorMeans);
    return f;
}

} // namespace

// ---- Conversion and text out ------------------------------------------------------

int tenthMmToDots(double tenthMm, int dpi)
{
    // Three roundings, each halves to even: they are part of where items land.
    // Rounded in binary (nearbyint in the default mode rounds halves to
    // even): the first quotient never lies near a half (its fraction is a
    // multiple of 1/254 for whole tenths), and the later ones divide whole
    // numbers, whose halves are exact in binary. tests/print/DotRounding_test
    // checks this against rounding through decimal text.
    const double micro = std::nearbyint(double(dpi) * tenthMm * 1000.0 / 25.4);
    // For 1 mm at 300 dpi: tenthMm is 10, so 300 × 10 × 1000 / 25.4 = 118110.24 rounds to 118110,
    // then 118.11 rounds to 118, then 11.8 rounds to 12 dots.
    const double milli = std::nearbyint(micro / 1000.0);
    return int(std::nearbyint(milli / 10.0));
}

int deviceXFor(const PrinterDevice &device, double xTenthMm)
{
    // Two average character widths of the device's current font are added to the converted x. The
    // result therefore depends on which font is set when it is called.
    return tenthMmToDots(xTenthMm, device.dpiX()) + 2 * device.averageCharWidth();
}

int deviceYFor(const PrinterDevice &device, double yTenthMm)
{
    // The device's physical top offset is subtracted from the converted y; x gets no matching left
    // offset.
    return tenthMmToDots(yTenthMm, device.dpiY()) - device.physicalTopOffset();
}

QColor printColorFromText(const QString &colorText, const QString &emptyMeans)
{
    // The trimmed text must be a whole decimal number. Anything else, a blank text with a blank
    // emptyMeans included, prints black.
    const QString t = colorText.trimmed().isEmpty() ? emptyMeans.trimmed() : colorText.trimmed();
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    if (!ok)
        return Qt::black;
    // The value is truncated to 32 bits, so -1 becomes 0xFFFFFFFF and takes the high-bit branch
    // below.
    const quint32 v = quint32(n);
    // System colours are screen colours; on paper the window text is black.
    if (v & 0x80000000u)
        return Qt::black;
    // The low byte is red, the next green and the third blue: 255 gives (255,0,0) and 16711680
    // gives (0,0,255).
    return QColor(int(v & 0xff), int((v >> 8) & 0xff), int((v >> 16) & 0xff));
}

void printTextLine(PrinterDevice &device, double xTenthMm, double yTenthMm, const QString &text,
                   int underline, int italic, int bold, int fontSizePt, const QString &fontColor,
                   const QString &fontName)
{
    // A blank text prints nothing and leaves the device's font unchanged.
    if (text.trimmed().isEmpty())
        return;
    int deviceY = deviceYFor(device, yTenthMm);
    // Any device y below -2 dots is pinned to -3.
    if (deviceY < -2)
        deviceY = -3;
    // Measured before the item's own font is set.
    const int deviceX = deviceXFor(device, xTenthMm);
    device.setFont(itemFont(underline, italic, bold, fontSizePt, fontColor, QStringLiteral("0"), fontName));
    device.textOut(deviceX, deviceY, text);
}

void printTextSpaced(PrinterDevice &device, double xTenthMm, double yTenthMm, const QString &text,
                     int underline, int italic, int bold, const QString &pitchTenthMm,
                     int fontSizePt, const QString &fontColor, const QString &fontName)
{
    // Without a pitch the whole text goes out as one line, through printTextLine.
    if (pitchTenthMm.isEmpty()) {
        printTextLine(device, xTenthMm, yTenthMm, text, underline, italic, bold, fontSizePt,
                      fontColor, fontName);
        return;
    }
    if (text.trimmed().isEmpty())
        return;
    // pitchFromText raises std::invalid_argument for a pitch that is not a number. That escapes to
    // the caller; printTemplateItem turns it into its error message.
    const double pitch = pitchFromText(pitchTenthMm);
    if (pitch <= 0) {
        // A pitch of 0 would stack every character on one spot.
        printTextLine(device, xTenthMm, yTenthMm, text, underline, italic, bold, fontSizePt,
                      fontColor, fontName);
        return;
    }

    // Here the item's font is set before positions are taken, so the lead deviceXFor adds is
    // measured in the item's own font. printTextLine measures in the font it finds.
    device.setFont(itemFont(underline, italic, bold, fontSizePt, fontColor, WindowTextColor, fontName));
    const int deviceY = deviceYFor(device, yTenthMm);
    const QStringList chars = characters(text);
    // Each character is placed on its own at x + i × pitch, so a pitch of 50 sets characters 5 mm
    // apart. y stays the same for all of them.
    for (int i = 0; i < chars.size(); ++i)
        device.textOut(deviceXFor(device, xTenthMm + i * pitch), deviceY, chars.at(i));
}

double pitchFromText(const QString &pitchTenthMm)
{
    // An empty text gives 0, meaning no pitch. A number of zero or below also gives 0, so "-3"
    // gives 0.
    const QString t = pitchTenthMm.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const double pitch = t.toDouble(&ok);
    if (!ok || !std::isfinite(pitch))
        throw std::invalid_argument("character pitch is not a number");
    return pitch > 0 ? pitch : 0;
}

QList<PrintedLine> itemLines(const ItemLayout &l, const QString &value, const QString &separator,
                             int offsetXTenthMm, int offsetYTenthMm)
{
    const QString text = value.trimmed();
    if (text.isEmpty())
        return {};
    const double pitch = pitchFromText(l.fitParam);
    int charsPerLine = -1;
    // breakNum must be digits only; anything else leaves charsPerLine at -1, and the pieces are
    // not broken.
    if (isDigitsText(l.breakNum)) {
        bool ok = false;
        charsPerLine = l.breakNum.toInt(&ok);
        if (!ok)
            charsPerLine = -1; // too large to ever break a line
    }
    // A CtlLH below 1 means 5 mm between lines.
    const int lineHeightTenthMm = l.ctlLHTenthMm < 1 ? 50 : l.ctlLHTenthMm;
    QStringList lines;
    // The value is split at the separator first, and each piece is then broken by breakTextByWidth
    // when a limit is set.
    for (const QString &piece : splitText(text, separator)) {
        if (piece.isEmpty())
            continue; // an empty line takes no line position
        if (charsPerLine < 1)
            lines << piece;
        else
            lines << breakTextByWidth(piece, charsPerLine);
    }
    const double x = l.ctlXTenthMm + offsetXTenthMm;
    const double y = l.ctlYTenthMm + offsetYTenthMm;
    QList<PrintedLine> out;
    // A single line keeps the item's own size. Several lines use BreakFontSize, but never below 6
    // pt, placed CtlLH apart: with CtlLH 40 the lines sit at y, y+40, y+80.
    if (lines.size() == 1) {
        out.append({x, y, lines.at(0), l.ctlFontSizePt, pitch});
    } else {
        const int breakFontSizePt = qMax(l.breakFontSizePt, 6);
        for (int i = 0; i < lines.size(); ++i)
            out.append({x, y + double(i) * lineHeightTenthMm, lines.at(i), breakFontSizePt, pitch});
    }
    return out;
}

// ---- Fitting --------------------------------------------------------------------

namespace {

bool isLatinWordChar(const QString &ch)
{
    // Letters, digits and ASCII signs hold together as a word; a Chinese
    // character (or any wide one) stands alone.
    return ch.size() == 1 && ch.at(0).unicode() < 0x2e80 && !ch.at(0).isSpace();
}

// Units of a text a line may break between: words with the spaces before
// them, single Chinese characters.
struct WrapUnit {
    QString lead; // spaces before it (dropped at a line's start)
    QString text;
};

// Spaces collect into the lead of the next unit. Letters, digits and ASCII signs join into a word,
// and any other character is a unit of its own. For "ab  cd中" this gives {"","ab"}, {"  ","cd"},
// {"","中"}. Trailing spaces become a last unit with empty text.
QList<WrapUnit> wrapUnits(const QString &text)
{
    QList<WrapUnit> units;
    QString lead;
    QString word;
    auto flushWord = [&] {
        if (!word.isEmpty()) {
            units.append({lead, word});
            lead.clear();
            word.clear();
        }
    };
    for (const QString &ch : characters(text)) {
        if (ch.size() == 1 && ch.at(0).isSpace()) {
            flushWord();
            lead += ch;
        } else if (isLatinWordChar(ch)) {
            word += ch;
        } else {
            flushWord();
            units.append({lead, ch});
            lead.clear();
        }
    }
    flushWord();
    if (!lead.isEmpty())
        units.append({lead, QString()});
    return units;
}

} // namespace

// Greedy filling: each unit joins the current line with its lead when the joined text fits, else
// it starts a new line. A unit too long for any line is broken between its characters. The first
// line may have a different width from the rest; widths are in dots with a 0.01 tolerance.
QStringList wrapToWidth(const PrinterDevice &device, const DeviceFont &font, const QString &text,
                        double firstWidthDots, double restWidthDots)
{
    QStringList lines;
    QString line;
    // The width in force depends on how many lines are already done, so it is asked again on every
    // test.
    auto width = [&] { return lines.isEmpty() ? firstWidthDots : restWidthDots; };
    auto fitsOn = [&](const QString &t) { return device.textAdvance(font, t) <= width() + 0.01; };
    for (const WrapUnit &u : wrapUnits(text)) {
        if (u.text.isEmpty())
            continue; // trailing spaces
        const QString joined = line.isEmpty() ? u.text : line + u.lead + u.text;
        if (fitsOn(joined)) {
            line = joined;
            continue;
        }
        if (!line.isEmpty() && fitsOn(u.text) ) {
            lines << line;
            line = u.text;
            continue;
        }
        // A word longer than the line (or than the rest of it): between its characters.
        QString rest = line.isEmpty() ? u.text : line + u.lead + u.text;
        // When not even the word's first character fits after the line, the line is closed and the
        // word starts afresh. Otherwise the word's characters continue the current line, because
        // rest holds line, lead and word together.
        if (!line.isEmpty() && !fitsOn(line + u.lead + u.text.left(1))) {
            lines << line;
            rest = u.text;
        }
        line.clear();
        for (const QString &ch : characters(rest)) {
            // A line always takes at least one character, so a box narrower than a single
            // character still makes progress, one character per line.
            if (!line.isEmpty() && !fitsOn(line + ch)) {
                lines << line;
                line.clear();
            }
            line += ch;
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

// Fits the value into the item's box. Starting at the item's size, it tries one point smaller each
// time down to the smallest size, first as one line and then wrapped. When nothing fits even at
// the smallest size, it gives as many lines as the box holds and marks the result as not fitting.
// Positions are returned in 0.1 mm, with the page offsets included.
FittedItem fitItemLines(const PrinterDevice &device, const ItemLayout &l, const QString &value,
                        const QString &separator, int offsetXTenthMm, int offsetYTenthMm)
{
    FittedItem out;
    const QString text = value.trimmed();
    if (text.isEmpty())
        return out;
    const double pitch = pitchFromText(l.fitParam);
    // Only an item with a positive width and height and no character pitch is fitted; any other
    // item keeps the plain layout of itemLines.
    const bool boxed = l.ctlWTenthMm > 0 && l.ctlHTenthMm > 0 && pitch <= 0;
    if (!boxed) {
        out.lines = itemLines(l, text, separator, offsetXTenthMm, offsetYTenthMm);
        return out;
    }
    const double xTenthMm = l.ctlXTenthMm + offsetXTenthMm;
    const double yTenthMm = l.ctlYTenthMm + offsetYTenthMm;

    QStringList pieces;
    for (const QString &piece : splitText(text, separator))
        if (!piece.isEmpty())
            pieces << piece;
    if (pieces.isEmpty())
        return out;
    // totalChars counts the characters of every non-empty piece. Separators are not counted.
    for (const QString &piece : pieces)
        out.totalChars += int(characters(piece).size());

    auto fontAt = [&](int sizePt) {
        return itemFont(l.underLine, l.italic, l.bold, sizePt, l.ctlFontColor, QStringLiteral("0"), l.ctlFontName);
    };
    const int dpiX = device.dpiX();
    const int dpiY = device.dpiY();
    const double dotsPerTenthY = dpiY / 254.0;
    const int nominal = l.ctlFontSizePt;
    const DeviceFont nominalFont = fontAt(nominal);
    const LineMetrics nominalLine = device.lineMetrics(nominalFont);
    // The box's right edge, from where the item's own font starts a text.
    const double right = tenthMmToDots(xTenthMm + l.ctlWTenthMm, dpiX) + 2.0 * device.averageCharWidthFor(nominalFont);
    const double firstStart = deviceXFor(device, xTenthMm);
    const double boxHeightDots = tenthMmToDots(l.ctlHTenthMm, dpiY);
    // A BreakFontSize that is set is raised to at least MinFitFontSizePt; an unset one wraps at
    // the item's own size.
    const int breakStart = l.breakFontSizePt > 0 ? qMax(l.breakFontSizePt, MinFitFontSizePt) : nominal;
    // An item already smaller than MinFitFontSizePt is never made smaller; its own size is the
    // smallest tried.
    const int smallest = qMin(nominal, MinFitFontSizePt);

    for (int size = nominal; size >= smallest; --size) {
        const DeviceFont f = fontAt(size);
        const LineMetrics m = device.lineMetrics(f);
        // One line is accepted when there is one piece, its line height fits the box within half a
        // dot, and its width fits between the start and the right edge.
        if (pieces.size() == 1 && m.height() <= boxHeightDots + 0.5
            && device.textAdvance(f, pieces.first()) <= right - firstStart + 0.01) {
            // One line; a smaller size keeps the ink's centre where it was.
            const double shiftDots = size == nominal ? 0 : nominalLine.inkCentre(pieces.first()) - m.inkCentre(pieces.first());
            out.lines.append({xTenthMm, yTenthMm + shiftDots / dotsPerTenthY, pieces.first(), size, 0});
            return out;
        }
        const int wrapSize = qMin(size, breakStart);
        // With an item size of 12 and a wrap size of 9, sizes 12, 11 and 10 only try one line.
        // Size 9 and below try both one line and wrapping.
        if (wrapSize < size && size > smallest)
            continue; // the wrap size comes in its own turn
        const DeviceFont wf = fontAt(wrapSize);
        const LineMetrics wm = device.lineMetrics(wf);
        const double restStart = tenthMmToDots(xTenthMm, dpiX) + 2.0 * device.averageCharWidthFor(wf);
        QStringList lines;
        for (const QString &piece : pieces)
            lines << wrapToWidth(device, wf, piece, (lines.isEmpty() ? right - firstStart : right - restStart),
                                 right - restStart);
        // A single piece that still wraps to one line failed above on height or width alone, so
        // only a smaller size can help.
        if (lines.size() < 2 && pieces.size() < 2)
            continue; // one line did not fit above; a smaller size may
        // Lines CtlLH apart (the font's own height when unset), closer
        // where the box needs it, never so close that glyphs overlap.
        double pitchDots = l.ctlLHTenthMm > 0 ? tenthMmToDots(l.ctlLHTenthMm, dpiY) : wm.height();
        const int n = int(lines.size());
        if ((n - 1) * pitchDots + wm.height() > boxHeightDots + 0.5)
            pitchDots = (boxHeightDots - wm.height()) / (n - 1);
        // One em in dots, for example 9 pt at 300 dpi is 37.5 dots. Lines may not be drawn closer
        // than this, and a line taller than the box rejects the size.
        const double emDots = wrapSize * dpiY / 72.0;
        if (pitchDots < emDots - 0.01 || wm.height() > boxHeightDots + 0.5)
            continue;
        for (int i = 0; i < n; ++i)
            out.lines.append({xTenthMm, yTenthMm + i * pitchDots / dotsPerTenthY, lines.at(i), wrapSize, 0});
        return out;
    }

    // Too long even at the smallest size: as much as the box holds.
    out.fits = false;
    const DeviceFont f = fontAt(smallest);
    const LineMetrics m = device.lineMetrics(f);
    const double restStart = tenthMmToDots(xTenthMm, dpiX) + 2.0 * device.averageCharWidthFor(f);
    QStringList lines;
    for (const QString &piece : pieces)
        lines << wrapToWidth(device, f, piece, lines.isEmpty() ? right - firstStart : right - restStart,
                             right - restStart);
    const double emDots = smallest * dpiY / 72.0;
    // With a box of 300 dots, a line height of 100 and an em of 37.5, room is 1 + floor(200.5 /
    // 37.5) = 6. A line taller than the box gives 0.
    int room = m.height() <= boxHeightDots + 0.5 ? 1 + int(std::floor((boxHeightDots - m.height() + 0.5) / emDots)) : 0;
    room = qMin(room, int(lines.size()));
    double pitchDots = l.ctlLHTenthMm > 0 ? tenthMmToDots(l.ctlLHTenthMm, dpiY) : m.height();
    if (room > 1 && (room - 1) * pitchDots + m.height() > boxHeightDots + 0.5)
        pitchDots = (boxHeightDots - m.height()) / (room - 1);
    for (int i = 0; i < room; ++i) {
        // A line that would still be too wide (a box narrower than one
        // character) is left out rather than printed across the edge.
        const double start = i == 0 ? firstStart : restStart;
        // The first line that is still too wide ends the output, so charsThatFit counts only
        // characters up to that point.
        if (device.textAdvance(f, lines.at(i)) > right - start + 0.01)
            break;
        out.lines.append({xTenthMm, yTenthMm + i * pitchDots / dotsPerTenthY, lines.at(i), smallest, 0});
        out.charsThatFit += int(characters(lines.at(i)).size());
    }
    return out;
}

namespace {

// A page to measure fonts on as the print does; never written.
PrinterDevice &measuringPage()
{
    // A PDF device with no file name at TemplateDpi, created on first use and kept for the
    // program's life.
    static std::unique_ptr<PdfPrinterDevice> page = std::make_unique<PdfPrinterDevice>(QString(), TemplateDpi);
    return *page;
}

DeviceFont ownFont(const ItemLayout &l)
{
    return itemFont(l.underLine, l.italic, l.bold, l.ctlFontSizePt, l.ctlFontColor, QStringLiteral("0"),
                    l.ctlFontName);
}

} // namespace

QList<PrintedLine> itemLinesAsPrinted(const ItemLayout &layout, const QString &text, const QString &separator,
                                      int offsetXTenthMm, int offsetYTenthMm)
{
    PrinterDevice &page = measuringPage();
    // The item's own font is set first because fitItemLines measures the first line's start in the
    // device's current font.
    page.setFont(ownFont(layout));
    return fitItemLines(page, layout, text, separator, offsetXTenthMm, offsetYTenthMm).lines;
}

QString FitCheck::message() const
{
    if (fits)
        return QString();
    // Three outcomes: an item that fits gives "", one that fits nothing says no character fits,
    // and otherwise the message gives how many characters fit.
    if (charsThatFit <= 0)
        return QStringLiteral("%1放不下：打印框内一个字也放不下").arg(itemCaption);
    return QStringLiteral("%1放不下：打印框内最多能打印%2个字").arg(itemCaption).arg(charsThatFit);
}

QStringList breakTextByWidth(const QString &text, int width)
{
    if (text.isEmpty())
        return {};
    // Widths are counted by doubleByteWidth in units of half the given width: a width of 10 allows
    // 20. A width below 1, or a text within the limit, comes back whole.
    const qint64 limit = 2 * qint64(width);
    if (width < 1 || limit >= doubleByteWidth(text))
        return {text};

    const QStringList chars = characters(text);
    const int n = int(chars.size());
    QList<int> bytes(n);
    qint64 restBytes = 0;
    for (int i = 0; i < n; ++i) {
        bytes[i] = doubleByteWidth(chars.at(i));
        restBytes += bytes[i];
    }

    QStringList lines;
    int pos = 0;
    // Each line takes width characters, then more while its count is under the limit, so a line
    // may hold more than width characters. The last character taken may carry it past the limit.
    // Once the rest is within the limit it becomes the last line.
    while (pos < n) {
        if (limit >= restBytes) {
            lines << chars.mid(pos).join(QString());
            break;
        }
        // width characters, then more while the line is short of 2 × width bytes.
        int end = qMin(pos + width, n);
        qint64 lineBytes = 0;
        for (int i = pos; i < end; ++i)
            lineBytes += bytes[i];
        while (lineBytes < limit && end < n)
            lineBytes += bytes[end++];
        lines << chars.mid(pos, end - pos).join(QString());
        restBytes -= lineBytes;
        pos = end;
    }
    return lines;
}

// ---- The engine -------------------------------------------------------------------

FitCheck PrintEngine::checkFit(int templateId, const QString &itemName, const QString &value)
{
    // An empty value, an item without a layout, or an item the layout keeps off the paper returns
    // the check as it was made, without measuring.
    FitCheck check;
    check.itemCaption = itemName;
    if (value.trimmed().isEmpty())
        return check;
    const std::optional<ItemLayout> layout = layoutFor(templateId, itemName);
    if (!layout || !layout->needPrint)
        return check;
    if (!layout->ctlCName.trimmed().isEmpty())
        check.itemCaption = layout->ctlCName.trimmed();
    // The item's own font in effect before it, as on a bill of one size.
    PrinterDevice &page = measuringPage();
    page.setFont(ownFont(*layout));
    QString text = value;
    // Line breaks become the "##" separator, as SendCheckToPrinter does for TEXT items, so the
    // check splits the text the way the print does.
    text.replace(u'\n', QStringLiteral("##"));
    text.remove(u'\r');
    try {
        const FittedItem fitted = fitItemLines(page, *layout, text, QStringLiteral("##"));
        check.fits = fitted.fits;
        check.charsThatFit = fitted.charsThatFit;
    } catch (const std::invalid_argument &) {
        // A pitch that is no number: the print reports the item itself.
    }
    return check;
}

PrintEngine::PrintEngine(DbConnection &db, ConfigStore *debugLog)
    : m_db(db), m_debugLog(debugLog), m_catalog(db)
{
}

void PrintEngine::endRun()
{
    // Resetting the cache ends the run: later lookups query the database until a confirmed
    // PrintPrepare starts a new run.
    m_run = RunCache{};
}

void PrintEngine::report(const QString &text, const QString &caption, bool error)
{
    m_messages.append({text, caption, error});
}

QList<PrintMessage> PrintEngine::takeMessages()
{
    // Hands over every message collected so far and leaves the list empty.
    return std::exchange(m_messages, {});
}

void PrintEngine::printerFailed(PrinterDevice &device, const QString &why)
{
    // Clearing confirmed makes every later step of this print do nothing, until the next
    // PrintPrepare.
    m_context.confirmed = false;
    m_failed = true;
    endRun();
    // A file the device could not write (a full disk, a read-only folder) is
    // not the printer's fault: the clerk reads the cause first.
    bool named = false;
    // A reason that starts with one of these causes is shown as it is and marked as an error. Any
    // other reason gives the general printer message, not marked as an error.
    for (const QString &cause : {FailureCause::DiskFull, FailureCause::ReadOnly, FailureCause::NoPermission,
                                 FailureCause::TooLarge, FailureCause::IoError})
        named = named || why.startsWith(cause);
    report(named ? why : PrinterFailedMessage, PromptCaption, named);
    device.abort();
}

bool PrintEngine::PrintPrepare(PrinterDevice &device, const PrintPrepareRequest &request)
{
    // Each preparation starts clear: no confirmation, no failure and no cache from an earlier run.
    m_context.confirmed = false;
    m_failed = false;
    endRun();

    if (!request.templateChosen) {
        report(request.noTemplateMessage, PromptCaption);
        return false;
    }
    if (!request.printersInstalled) {
        report(QStringLiteral("你需要安装打印机才能打印！"), QStringLiteral("错误"), true);
        return false;
    }

    int paperWTenthMm = 0;
    int paperHTenthMm = 0;
    try {
        // select *: databases of older versions lack the paper columns.
        const DbQuery q = m_db.query(QStringLiteral("select * from CKTypeTable "
                                                    "where CheckTypeID=:id order by rowid limit 1"),
                                     {{QStringLiteral("id"), request.templateId}});
        // A template id with no CKTypeTable row stops the print with a message.
        if (q.isEmpty()) {
            // The name of a template that does not exist is empty.
            report(QStringLiteral("Err:\"\"没有进行初始化，无法取得整体打印偏移量！"), PromptCaption);
            return false;
        }
        // The whole-page offsets stay in the engine for every item of this print. Missing columns
        // or NULLs read as 0.
        m_offsetXTenthMm = intField(q, 0, QStringLiteral("XMove"));
        m_offsetYTenthMm = intField(q, 0, QStringLiteral("YMove"));
        paperWTenthMm = intField(q, 0, QStringLiteral("PWidth"));
        paperHTenthMm = intField(q, 0, QStringLiteral("PHeight"));
    } catch (const DbError &) {
        report(QStringLiteral("Err:数据库连接错误，无法取得整体打印偏移量！"), PromptCaption);
        return false;
    }

    try {
        // The template prints landscape only when getHXPaperIn returns exactly "1".
        const bool landscape = m_catalog.getHXPaperIn(request.templateId) == QLatin1String("1");
        // The page is the form in its feed direction; positions still count
        // from the printable area's corner, so they do not move with it.
        bool formPaper = request.paper == PaperChoice::Template;
        // With the Setting choice, the form size is used unless the stored UsePrinterPaperSetting
        // value is "1". Any other choice uses the printer's paper and passes sizes of 0.
        if (request.paper == PaperChoice::Setting)
            formPaper = usePrinterPaperSetting() != QLatin1String("1");
        if (!formPaper)
            paperWTenthMm = paperHTenthMm = 0;
        device.setPaperSize(paperWTenthMm, paperHTenthMm,
                            landscape ? PaperOrientation::Landscape : PaperOrientation::Portrait);
        // Positions lie on the template's grid: a dot-matrix printer is asked
        // to print on it (or the nearest it offers), and the items are placed
        // in the dots of what it takes.
        device.requestResolution(TemplateDpi);

        // Confirmed unless the set-up dialog is cancelled. A dialog that fails to open leaves the
        // print confirmed.
        m_context.confirmed = true;

        if (request.popPrinterSetup && request.printerSetup) {
            switch (request.printerSetup()) {
            case PrinterSetupResult::Confirmed:
                m_context.confirmed = true;
                break;
            case PrinterSetupResult::Cancelled:
                m_context.confirmed = false;
                break;
            case PrinterSetupResult::Failed:
                // The bill still prints on the current printer.
                report(QStringLiteral("打开打印机设置对话框出错，请确认打印机是否可用！"), PromptCaption);
                break;
            }
        }
    } catch (const std::exception &) {
        // Any std::exception from the catalog or the device ends the run through printerFailed,
        // with the general printer message.
        printerFailed(device);
        return false;
    }

    // The run cache is switched on only for a confirmed print, bound to this template.
    if (m_context.confirmed) {
        m_run.active = true;
        m_run.templateId = request.templateId;
    }
    return m_context.confirmed;
}

QString PrintEngine::usePrinterPaperSetting()
{
    try {
        // The setting's name is matched trimmed and case-insensitively, and its value is trimmed.
        // A database error reads as "", which keeps the form size.
        return m_db
            .scalarText(QStringLiteral("select cvalue from configtable where ltrim(rtrim(cname))=:name "
                                       "collate nocase"),
                        {{QStringLiteral("name"), UsePrinterPaperSetting}})
            .trimmed();
    } catch (const DbError &) {
        return QString(); // no setting: the form size
    }
}

void PrintEngine::PrinterTransBegin(PrinterDevice &device, int copies, int maxCopies)
{
    if (!m_context.confirmed)
        return;
    // Copies below 2 become 1. A maxCopies above 0 caps the count, so 5 copies with a cap of 3
    // print 3.
    int n = copies < 2 ? 1 : copies;
    if (maxCopies > 0)
        n = qMin(n, maxCopies);
    try {
        try {
            device.setCopyCount(n);
        } catch (const PrinterError &) {
            // With a cap given, a device that refuses the copy count still starts its document.
            // Without a cap the refusal fails the print.
            if (maxCopies <= 0)
                throw;
        }
        device.beginDocument();
    } catch (const PrinterError &e) {
        printerFailed(device, e.message());
    }
}

QList<PrintableItem> PrintEngine::printableItems(const QString &kindName)
{
    // Within a run, each kind's list is read once and then served from the cache.
    if (m_run.active) {
        const auto it = m_run.kinds.constFind(kindName);
        if (it != m_run.kinds.constEnd())
            return it.value();
    }
    const DbQuery q = m_db.query(QStringLiteral("select * from NameDict where CheckTypeName=:kind "
                                                "and PrintItem=1 order by ShowOrd, rowid"),
                                 {{QStringLiteral("kind"), kindName}});
    QList<PrintableItem> items;
    items.reserve(q.recordCount());
    for (int r = 0; r < q.recordCount(); ++r) {
        PrintableItem item;
        item.ctlName = textField(q, r, QStringLiteral("CtlName"));
        // Types are upper-cased, and an empty type counts as TEXT, so "text" and "" print as text
        // items.
        item.ctlType = textField(q, r, QStringLiteral("CtlType")).toUpper();
        if (item.ctlType.isEmpty())
            item.ctlType = QStringLiteral("TEXT");
        items.append(item);
    }
    if (m_run.active)
        m_run.kinds.insert(kindName, items);
    return items;
}

BillPrintJob printJobFor(const BillKind &kind, int templateId, const QString &moneyCode)
{
    // Copies the five fields a print needs from the kind description, for use by
    // SendCheckToPrinter.
    BillPrintJob job;
    job.templateId = templateId;
    job.kindName = kind.kindName;
    job.moneyCode = moneyCode;
    job.outBankByOptions = kind.outBankByOptions;
    job.cellWidthDefaultTenthMm = kind.cellWidthDefaultTenthMm;
    return job;
}

void PrintEngine::SendCheckToPrinter(PrinterDevice &device, const BillPrintJob &job,
                                     const BillValueSource &values)
{
    if (!m_context.confirmed)
        return;

    m_context.billMoneyCode = job.moneyCode;
    // Cell widths are cached per default width, and only while the run belongs to the same
    // template.
    const bool cached = m_run.active && m_run.templateId == job.templateId;
    if (cached && m_run.cellWidths.contains(job.cellWidthDefaultTenthMm)) {
        m_context.cellWidthTenthMm = m_run.cellWidths.value(job.cellWidthDefaultTenthMm);
    } else {
        m_context.cellWidthTenthMm = m_catalog.getCellsWidth(job.templateId, QStringLiteral("zdQY"),
                                                             job.cellWidthDefaultTenthMm,
                                                             QStringLiteral("zdBY"));
        if (cached)
            m_run.cellWidths.insert(job.cellWidthDefaultTenthMm, m_context.cellWidthTenthMm);
    }

    const QList<PrintableItem> items = printableItems(job.kindName);
    for (const PrintableItem &item : items) {
        // For kinds whose drawer bank depends on options, zdOutBank and zdOutBankAcct are skipped
        // unless their option boxes are checked. Item names are compared case-insensitively.
        if (job.outBankByOptions) {
            const QString upper = item.ctlName.toUpper();
            if (upper == QLatin1String("ZDOUTBANK")
                && !values.findControl(QStringLiteral("cfgPrintOutBank")).checked)
                continue;
            if (upper == QLatin1String("ZDOUTBANKACCT")
                && !values.findControl(QStringLiteral("cfgPrintOutBankAcct")).checked)
                continue;
        }
        const bool barcode = barcodeKindOf(item.ctlType, nullptr);
        // A barcode item carries another item's value, it has no control.
        QString value = barcode ? QString() : getControlValue(&values, item.ctlName);
        // Text items turn line breaks into the "##" separator before printing. Check-box items
        // print their "√" with no separator.
        if (item.ctlType == QLatin1String("TEXT")) {
            value.replace(u'\n', QStringLiteral("##"));
            value.remove(u'\r');
            printTemplateItem(device, job.templateId, m_offsetXTenthMm, m_offsetYTenthMm,
                              QStringLiteral("##"), value, item.ctlName);
        } else if (item.ctlType == QLatin1String("CHECKBOX")) {
            printTemplateItem(device, job.templateId, m_offsetXTenthMm, m_offsetYTenthMm,
                              QString(), value, item.ctlName);
        } else if (BarcodeKind kind; barcodeKindOf(item.ctlType, &kind)) {
            printBarcodeItem(device, job.templateId, values, item.ctlName, kind);
        }
        // Pictures and every other kind of item are never printed.
    }
}

void PrintEngine::NewCheckPage(PrinterDevice &device)
{
    if (!m_context.confirmed)
        return;
    try {
        device.newPage();
    } catch (const PrinterError &e) {
        printerFailed(device, e.message());
    }
}

void PrintEngine::PrinterTransEnd(PrinterDevice &device)
{
    if (!m_context.confirmed)
        return;
    // The run is ended before endDocument, so even a failure there leaves no active run.
    m_context.confirmed = false;
    endRun();
    try {
        device.endDocument();
    } catch (const PrinterError &e) {
        printerFailed(device, e.message());
    }
}

void PrintEngine::AbortPrint(PrinterDevice &device)
{
    // Unlike the other steps, aborting runs whether or not the print was confirmed.
    m_context.confirmed = false;
    endRun();
    device.abort();
}

QString PrintEngine::getControlValue(const BillValueSource *values, const QString &itemName)
{
    // A null source or an empty item name gives "".
    if (!values || itemName.isEmpty())
        return QString();
    const BillControl c = values->findControl(itemName);
    switch (c.kind) {
    case BillControl::Kind::Missing:
        // A control that is missing is logged only when a debug log was given, and gives "".
        if (m_debugLog)
            m_debugLog->DebugOutN(QStringLiteral("getControlValue"), itemName + QStringLiteral("=nil  not found."));
        return QString();
    case BillControl::Kind::Text:
        // A hidden control prints nothing. A check box gives "√" only when it is visible and
        // checked.
        return c.visible ? c.text : QString();
    case BillControl::Kind::CheckBox:
        return c.visible && c.checked ? QStringLiteral("√") : QString();
    case BillControl::Kind::Picture:
        return QString();
    case BillControl::Kind::Unsupported:
        // An unsupported control is reported only when it is visible; either way it gives "".
        if (c.visible)
            report(QStringLiteral("控件%1的类型%2不支持打印取值！").arg(itemName, c.className), PromptCaption);
        return QString();
    }
    return QString();
}

std::optional<ItemLayout> PrintEngine::layoutFor(int templateId, const QString &itemName)
{
    // Within a run, every ckControl row of the template is loaded once, keyed by the upper-cased
    // name.
    if (m_run.active && m_run.templateId == templateId) {
        if (!m_run.layoutsLoaded) {
            const DbQuery q = m_db.query(QStringLiteral("select * from ckControl "
                                                        "where CheckTypeID=:typeid order by rowid"),
                                         {{QStringLiteral("typeid"), templateId}});
            QHash<QString, ItemLayout> layouts;
            for (int r = 0; r < q.recordCount(); ++r) {
                ItemLayout l = readLayout(q, r);
                const QString key = l.ctlName.toUpper();
                if (!layouts.contains(key)) // the first row of a name wins
                    layouts.insert(key, l);
            }
            m_run.layouts = std::move(layouts);
            m_run.layoutsLoaded = true;
        }
        const auto it = m_run.layouts.constFind(itemName.toUpper());
        if (it == m_run.layouts.constEnd())
            return std::nullopt;
        return it.value();
    }

    // Outside a run, one query matches the name case-insensitively and takes the first row by
    // rowid, the same row the cache keeps.
    const DbQuery q = m_db.query(QStringLiteral("select * from ckControl where CheckTypeID=:typeid "
                                                "and CtlName=:cname collate nocase order by rowid limit 1"),
                                 {{QStringLiteral("typeid"), templateId}, {QStringLiteral("cname"), itemName}});
    if (q.isEmpty())
        return std::nullopt;
    return readLayout(q, 0);
}

bool PrintEngine::printTemplateItem(PrinterDevice &device, int templateId, int offsetXTenthMm,
                                    int offsetYTenthMm, const QString &separator,
                                    const QString &value, const QString &itemName)
{
    const QString text = value.trimmed();
    // An empty value, an item with no layout, or an item its layout keeps off the paper counts as
    // done and returns true.
    if (text.isEmpty())
        return true;

    try {
        const std::optional<ItemLayout> layout = layoutFor(templateId, itemName);
        if (!layout)
            return true;
        const ItemLayout &l = *layout;
        if (!l.needPrint)
            return true; // the layout keeps it off the paper

        const FittedItem fitted = fitItemLines(device, l, text, separator, offsetXTenthMm, offsetYTenthMm);
        const QList<PrintedLine> &lines = fitted.lines;
        // When the value does not fit, a note is added that names the item, is not marked as an
        // error, and carries the item name. The lines that did fit still print.
        if (!fitted.fits) {
            FitCheck check;
            check.fits = false;
            check.charsThatFit = fitted.charsThatFit;
            check.itemCaption = l.ctlCName.trimmed().isEmpty() ? itemName : l.ctlCName.trimmed();
            m_messages.append({check.message(), PromptCaption, false, itemName});
        }
        if (lines.isEmpty())
            return true;

        const int underline = l.underLine ? 1 : 0;
        const int italic = l.italic ? 1 : 0;
        const int bold = l.bold ? 1 : 0;
        if (lines.size() < 2) {
            double xTenthMm = lines.at(0).xTenthMm;
            const QString &code = m_context.billMoneyCode;
            // Only a value that is exactly the bill's money code is shifted. With a byte length of
            // 3 and a cell width of 36, x moves 4 − 36 = −32 tenths, that is 3.2 mm to the left. A
            // length of 2 moves it 0.4 mm right.
            if (!code.isEmpty() && text == code) {
                // Sit the money code inside its digit box: a double-byte sign
                // 1 mm left, an ASCII code so that it ends in its cell.
                const int byteLength = doubleByteWidth(code);
                const int charCount = int(code.toUcs4().size());
                if (charCount < byteLength)
                    xTenthMm -= 10;
                else if (byteLength > 1 && m_context.cellWidthTenthMm > 0)
                    xTenthMm += 4 - (byteLength - 2) * m_context.cellWidthTenthMm;
            }
            printTextSpaced(device, xTenthMm, lines.at(0).yTenthMm, lines.at(0).text, underline, italic, bold,
                            l.fitParam, lines.at(0).fontSizePt, l.ctlFontColor, l.ctlFontName);
        } else {
            for (const PrintedLine &line : lines)
                printTextSpaced(device, line.xTenthMm, line.yTenthMm, line.text, underline, italic, bold,
                                l.fitParam, line.fontSizePt, l.ctlFontColor, l.ctlFontName);
        }
        return true;
    } catch (const std::exception &) {
        report(QStringLiteral("打印") + itemName + QStringLiteral("出现错误！"), QStringLiteral("错误"), true);
        return false;
    }
}

QString printBarcode(PrinterDevice &device, const ItemLayout &l, BarcodeKind kind, const QString &data,
                     int offsetXTenthMm, int offsetYTenthMm)
{
    // Returns the encoder's error text for data it cannot encode, "" after printing, or a message
    // when the box is too small.
    const BarcodeSymbol symbol = encodeBarcode(kind, data);
    if (!symbol.isValid())
        return symbol.error;
    const int dpi = device.dpiX();
    // left has no two-character lead, unlike text positions, while top goes through deviceYFor
    // like text does.
    const int left = tenthMmToDots(l.ctlXTenthMm + offsetXTenthMm, dpi);
    const int top = deviceYFor(device, l.ctlYTenthMm + offsetYTenthMm);
    const int width = tenthMmToDots(l.ctlWTenthMm, dpi);
    const int height = tenthMmToDots(l.ctlHTenthMm, device.dpiY());

    // A quiet zone in 0.1 mm is whole dots on each side; without one the
    // symbol's standard zone in modules (Code 128: 10, QR: 4, PDF417: 2).
    int quietModules = 0;
    int quietDots = 0;
    // A BarQuiet of 0 or more means whole dots on each side. -1 means the symbol's standard zone
    // in modules, counted in the symbol's size.
    if (l.barQuietTenthMm >= 0)
        quietDots = tenthMmToDots(l.barQuietTenthMm, dpi);
    else
        quietModules = kind == BarcodeKind::Code128 ? 10 : kind == BarcodeKind::QrCode ? 4 : 2;

    DeviceFont hrtFont;
    int textDots = 0;
    const bool hrt = symbol.linear() && l.barHrt;
    if (hrt) {
        hrtFont.family = l.fontName();
        hrtFont.pointSize = l.ctlFontSizePt > 0 ? l.ctlFontSizePt : 9;
        hrtFont.bold = l.bold;
        // The line's height as the engine lays out text: 1.437 em.
        textDots = int(std::ceil(hrtFont.pointSize * device.dpiY() / 72.0 * 1.437));
    }
    const int barHeight = height - textDots;
    // The module size must fit the box's width without both quiet zones. Its height leaves out the
    // text, and for a two-dimensional symbol also both quiet zones.
    const int moduleDots = barcodeModuleDotsToFit(symbol, width - 2 * quietDots,
                                                  height - textDots - (symbol.linear() ? 0 : 2 * quietDots),
                                                  quietModules);
    if (moduleDots < 1 || barHeight < 1)
        return QStringLiteral("条码框太小，放不下条码");
    const QSize size = barcodeSizeDots(symbol, moduleDots, barHeight, quietModules);
    // The symbol is centred across the box. A linear symbol sits at the box's top, while a
    // two-dimensional one is centred down the box too.
    const int x = left + (width - size.width() - 2 * quietDots) / 2 + quietDots;
    const int y = symbol.linear() ? top : top + (height - size.height() - 2 * quietDots) / 2 + quietDots;
    device.fillBars(barcodeDots(symbol, QPoint(x, y), moduleDots, barHeight, quietModules));

    if (hrt && !symbol.text.isEmpty()) {
        const DeviceFont before = device.font();
        device.setFont(hrtFont);
        // The text's width is estimated as the average character width times its length, and it is
        // centred but never starts left of the box.
        const int textWidth = device.averageCharWidth() * int(symbol.text.size());
        device.textOut(left + qMax(0, (width - textWidth) / 2), top + barHeight, symbol.text);
        // The font in force before the text is put back, so the items printed after it keep their
        // own.
        device.setFont(before);
    }
    return QString();
}

bool PrintEngine::printBarcodeItem(PrinterDevice &device, int templateId, const BillValueSource &values,
                                   const QString &itemName, BarcodeKind kind)
{
    try {
        const std::optional<ItemLayout> layout = layoutFor(templateId, itemName);
        if (!layout || !layout->needPrint)
            return true;
        const ItemLayout &l = *layout;
        // barcodeKindOf overwrites kind only when the layout's type is a barcode type; otherwise
        // the caller's kind stays.
        barcodeKindOf(l.ctlType, &kind); // the template's own kind of symbol wins
        // A fixed BarText wins; without one, the value of the source control is used, or
        // DefaultBarcodeSource when BarSource is blank.
        QString data = l.barText.trimmed();
        if (data.isEmpty())
            data = getControlValue(&values, l.barSource.trimmed().isEmpty() ? DefaultBarcodeSource : l.barSource.trimmed())
                       .trimmed();
        // An empty value prints no barcode and counts as done.
        if (data.isEmpty())
            return true;
        const QString why = printBarcode(device, l, kind, data, m_offsetXTenthMm, m_offsetYTenthMm);
        if (why.isEmpty())
            return true;
        report(QStringLiteral("打印") + itemName + QStringLiteral("出现错误！") + why, QStringLiteral("错误"), true);
        return false;
    } catch (const std::exception &) {
        report(QStringLiteral("打印") + itemName + QStringLiteral("出现错误！"), QStringLiteral("错误"), true);
        return false;
    }
}
