#pragma once

// The delivered templates, made from the readable sources under
// data/content/ (compiled in as ":/data/content/..."; see
// data/content/README.md for the format):
//
//   items/<kind>.json      the items of one bill kind (NameDict rows)
//   templates/<name>.json  one template, described once in millimetres on
//                          the paper form: paper size, the form's printed
//                          lines, boxes and captions, and a box per item
//
// From one template source come its CKTypeTable row, a ckControl row for
// every item of its kind, its "cfg" settings (DMTable) and its picture. Print
// geometry (0.1 mm) and screen geometry (pixels, mm × TWidth / paper width)
// are both derived from the same millimetre boxes, so what the clerk sees
// over the picture and what the printer puts on the paper sit in the same
// boxes. Everything is deterministic: the same sources give the same rows
// and the same picture bytes.
//
// Drawing needs a QGuiApplication (fonts). The database rows measure the
// printer's character widths with the fonts when one is running, and fall
// back to the CJK fonts' proportions (a letter half an em) when not.

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

class DbConnection;

namespace ContentBuilder {

// A box on the paper form, millimetres from the form's top-left corner.
struct MmBox {
    double xMm = 0;
    double yMm = 0;
    double wMm = 0;
    double hMm = 0;
};

// One NameDict row.
struct ItemSource {
    QString name;   // control name as the window spells it ("zdOutComp")
    QString label;  // CtlLabel
    QString type;   // "TEXT", "CHECKBOX", "SHAPE", ...
    QString group;  // Groups
    QString sample; // CtlData
    bool printable = true; // PrintItem
    int showOrd = 0;       // print order, from the order in the source
    // The longest realistic value in Chinese characters (bank and company
    // names, addresses); a template's box for it wraps such a value.
    int longChars = 0;
};

struct KindSource {
    QString kind; // NameDict.CheckTypeName
    QString file;
    QList<ItemSource> items;
    const ItemSource *find(const QString &name) const; // case ignored
};

// Where and how one item of one template is shown and printed.
struct ItemPlacement {
    QString name;
    MmBox box;
    bool show = true;
    bool print = true;
    QString fontName;      // empty: the template's font
    double fontSizePt = 0; // 0: the template's size
    bool bold = false;
    double pitchMm = 0;    // equal-width cells (postcodes, digit rows); 0 = off
    int wrap = 0;          // wrap after this many Chinese characters; 0 = off
    double lineHeightMm = 0; // wrapped line height; 0 = 1.25 × font height
    bool centre = false;   // one character centred in its box (digit cells)
    bool fullWidth = false; // that character is a Chinese one (capital digit cells)
    bool tick = false;      // a tick box of the kind: prints "√"
    QString initValue;
    // A barcode item: "barcode" code128 / qr / pdf417 (→ CtlType BARCODE,
    // QRCODE, PDF417), the symbol filling the box; "source" the item it
    // carries (→ BarSource), "text" a fixed text (→ BarText), "quiet" the
    // quiet zone in mm (→ BarQuiet; absent: the symbol's standard), "hrt"
    // the data under the bars (→ BarHRT).
    QString barType;
    QString barSource;
    QString barText;
    double barQuietMm = -1;
    bool barHrt = false;
};

// One drawing instruction of a template picture, in millimetres:
//   "L" x1 y1 x2 y2 [width]   line          "D" x1 y1 x2 y2  dashed line
//   "R" x y w h [width]       rectangle     "F" x y w h colour  filled box
//   "T" x y w h text [pt] [align l|c|r|v]   caption inside a box
//   "A" x y cellW h headH     eleven amount cells with their unit captions
struct Stroke {
    QString op;
    QVector<double> nums;
    QString text;
    QString align;
};

struct TemplateSource {
    QString file;
    int id = 0;
    QString kind;       // first name
    QString last;       // last name (TypeDescribe)
    QString image;      // file name inside Image/
    QString source;     // where the paper size comes from (documentation only)
    double paperWMm = 230;
    double paperHMm = 127;
    int tWidthPx = 780;
    int tHeightPx = 0;  // derived from the paper's proportions
    int hvPrint = 0;
    bool enabled = true;
    bool isDefault = false;
    bool common = false;
    QString checkBoxs;
    QColor paperColor = QColor(0xfb, 0xfa, 0xf4);
    QColor inkColor = QColor(0x2a, 0x4d, 0x80);
    QString fontName = QStringLiteral("宋体");
    double fontSizePt = 10;
    QList<Stroke> drawing;
    QList<ItemPlacement> items;
    QList<QPair<QString, QString>> settings; // DMTable "cfg" rows

    double pxPerMm() const { return tWidthPx / paperWMm; }
    const ItemPlacement *find(const QString &name) const; // case ignored
};

struct ContentSet {
    QList<KindSource> kinds;
    QList<TemplateSource> templates;
    const KindSource *kind(const QString &kind) const;
};

// Reads every source under root (a resource or plain folder path). A source
// that cannot be read, or that names an item its kind lacks, raises DbError
// naming the file.
ContentSet loadContent(const QString &root = QStringLiteral(":/data/content"));

// Geometry of one item layout row, both unit systems (see the file comment).
struct LayoutGeometry {
    int ctlXTenthMm = 0, ctlYTenthMm = 0, ctlWTenthMm = 0, ctlHTenthMm = 0;
    int srcXPx = 0, srcYPx = 0, srcWPx = 0, srcHPx = 0;
};
// CtlX is set left of where the text is to begin by the two half-width
// letters the print engine adds to every x (data/content/README.md).
// shiftMm: the engine's shift of this item's text (two half-width letters of
// the font before it); below 0, that of the item's own font.
// inkText: what the item holds, for where its ink sits (a single line is
// centred in its box by the ink of its digits or Chinese characters).
// CtlW × CtlH is the print box the engine fits a value into.
LayoutGeometry layoutGeometry(const TemplateSource &t, const ItemPlacement &p, double shiftMm = -1,
                              const QString &inkText = QString());
// Wrapping of a long value in a single-line box: BreakNum characters per
// line in BreakFontSize, lines lineMm apart, starting where the single line
// starts, all inside the box. breakNum 0: no wrapping needed or possible.
struct WrapFit {
    int breakNum = 0;
    int breakSizePt = 0;
    double lineMm = 0;
    double shiftMm = 0;     // the engine's shift CtlX allows for
    double breakHalfMm = 0; // the half-width letter of the break font
};
// previousMin/MaxHalfMm: the half-width letter of the font printed before
// the item (a range after a long name, which may have wrapped).
WrapFit fitLongValue(const TemplateSource &t, const ItemPlacement &p, int longChars, double previousMinHalfMm,
                     double previousMaxHalfMm);

// The font size (pt) an item prints in: its own or the template's, lowered
// until a single line fits its box's height.
int printedSizePt(const TemplateSource &t, const ItemPlacement &p);

// Placement of an item the template does not list: hidden and unprinted, in
// a small box at the top-left corner of the paper.
ItemPlacement hiddenPlacement(const QString &name);

// Writes NameDict, CKTypeTable, ckControl and the templates' DMTable "cfg"
// rows. The caller owns the transaction. Raises DbError.
void writeDatabaseContent(DbConnection &conn, const ContentSet &content);
void writeDatabaseContent(DbConnection &conn);

// The template's picture at TWidth × THeight: the blank form.
QImage drawTemplatePicture(const TemplateSource &t);
// The picture as JPEG bytes, fixed quality and no metadata.
QByteArray templatePictureJpeg(const TemplateSource &t);

// Writes the pictures of the delivered templates into imageDir, only the
// missing or unreadable ones when onlyMissing. With a list of picture names, only the
// templates whose picture is named in it (case ignored): a program folder
// redraws the pictures of the templates its database still has. Returns the
// file names written. Raises DbError.
QStringList writePictures(const QString &imageDir, bool onlyMissing, const QStringList *onlyNames = nullptr);

} // namespace ContentBuilder
