#pragma once

// The print engine: puts the values of a filled-in bill onto the pre-printed
// form. Every printable item of the bill kind is written as text at its
// template position (0.1 mm) plus the template's overall offset, converted to
// device dots, in the item's font, on one or several lines. Nothing else is
// drawn.
//
// The engine knows no widgets: a bill window hands it a BillValueSource that
// answers for its controls by item name. One PrintEngine lives with the frame
// window's services and holds the print-run context, so one bill is rendered
// at a time.
//
// Units: positions, offsets, pitches and line heights in tenths of a
// millimetre (…TenthMm), device coordinates in dots (device…), font sizes in
// points (…Pt).

#include "base/Barcode.h"
#include "base/PrinterDevice.h"
#include "kinds/BillKind.h"
#include "templates/CheckTypeCatalog.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class ConfigStore;
class DbConnection;

// ---- Conversion and text out (no database) ----------------------------------

// A length in 0.1 mm as dots at dpi, rounded three times, halves to even:
// R(R(R(dpi × v × 1000 / 25.4) / 1000) / 10). At 180 dpi, 12 gives 8.
int tenthMmToDots(double tenthMm, int dpi);
// Device x of a position measured from the left edge of the printable area:
// the dots plus two average character widths of the device's current font.
int deviceXFor(const PrinterDevice &device, double xTenthMm);
// Device y of a position measured from the top edge of the paper: the dots
// less the device's unprintable top margin.
int deviceYFor(const PrinterDevice &device, double yTenthMm);

// Print colour of a decimal colour number (bytes blue-green-red). Text that
// is empty reads as emptyMeans; text that is no number, and every system
// colour (top bit set, such as "-2147483640", the window text), prints black.
QColor printColorFromText(const QString &colorText, const QString &emptyMeans = QStringLiteral("0"));

// The system's window-text colour number; what an empty colour means on the
// spaced text out.
inline const QString WindowTextColor = QStringLiteral("-2147483640");

// One line in the font's natural spacing. Nothing when the trimmed text is
// empty. The device x uses the average character width of the font on the
// device before this item's font is set; a device y below -2 becomes -3.
// An empty font name means "宋体".
void printTextLine(PrinterDevice &device, double xTenthMm, double yTenthMm, const QString &text,
                   int underline, int italic, int bold, int fontSizePt, const QString &fontColor,
                   const QString &fontName);

// One line character by character (a Chinese character is one) at a fixed
// pitch in 0.1 mm. An empty pitch hands over to printTextLine. A pitch that
// is no number raises std::invalid_argument. Each character's device x uses
// the average character width of this item's font.
void printTextSpaced(PrinterDevice &device, double xTenthMm, double yTenthMm, const QString &text,
                     int underline, int italic, int bold, const QString &pitchTenthMm,
                     int fontSizePt, const QString &fontColor, const QString &fontName);

// Lines of at most width double-byte units (a Chinese character 2 bytes, an
// ASCII one 1; width counts Chinese characters). A line may take one byte
// more when a Chinese character straddles the limit. Empty text: no lines.
// A width below 1 leaves the text whole.
QStringList breakTextByWidth(const QString &text, int width);

// One line of an item as the print lays it out: where (0.1 mm, offset
// included), what, in which font size, and the character pitch (0: the
// font's own spacing).
struct PrintedLine {
    double xTenthMm = 0;
    double yTenthMm = 0;
    QString text;
    int fontSizePt = 0;
    double pitchTenthMm = 0;
};

// The character pitch of a FitParam text in 0.1 mm: 0 (the font's own
// spacing) when empty or not above 0. Raises std::invalid_argument when it
// is no number.
double pitchFromText(const QString &pitchTenthMm);

// The lines of an item's text as the print places them: pieces split at the
// separator, each broken after BreakNum Chinese characters; a single line in
// the item's font size, several lines in the wrap size (at least 6) one line
// height apart. The designer draws the same lines. Raises
// std::invalid_argument for a pitch that is no number.
QList<PrintedLine> itemLines(const ItemLayout &layout, const QString &text, const QString &separator,
                             int offsetXTenthMm = 0, int offsetYTenthMm = 0);

// A barcode item's symbol of data in its print box (CtlW × CtlH at CtlX,
// CtlY plus the offset, 0.1 mm), laid out in whole device dots: the largest
// whole number of dots per module that fits with the quiet zones, the symbol
// centred across the box (a 2D symbol also down it), a linear symbol's bars
// as high as the box less its human-readable line. The font in force before
// stays in force. Returns why nothing was drawn ("" when it was): data that
// cannot be encoded, or a box too small for one dot per module.
QString printBarcode(PrinterDevice &device, const ItemLayout &layout, BarcodeKind kind, const QString &data,
                     int offsetXTenthMm = 0, int offsetYTenthMm = 0);

// The item a barcode item carries when its layout names none: the waybill number.
inline const QString DefaultBarcodeSource = QStringLiteral("zdPJBH");

// ---- Fitting a value into its print box ----------------------------------------
//
// An item whose layout has a print box (CtlW and CtlH above 0) never prints
// outside it. The box begins where the item's own font starts its text
// (CtlX plus two average character widths of that font) and reaches CtlW to
// the right; it begins at CtlY and reaches CtlH down. A value that is too
// wide at the item's size is broken into lines, between words in Latin text
// and between characters in Chinese, one line below the other from CtlY
// (CtlLH apart, or the font's own line height, closer where the box needs it
// but never overlapping), in the wrap size (BreakFontSize, at most the item's
// size); when the lines do not fit the box's height, the size comes down a
// point at a time to 6 pt. A single line in a smaller size keeps the centre
// of its ink where the item's own size puts it. A value that does not fit
// even at 6 pt prints as far as it fits and is reported. Items without a box
// and equal-width items (FitParam) print as the plain rule says.

// The smallest size a value shrinks to.
inline constexpr int MinFitFontSizePt = 6;

struct FittedItem {
    QList<PrintedLine> lines;
    bool fits = true;
    // Characters printed (of the pieces joined) when the value does not fit.
    int charsThatFit = 0;
    int totalChars = 0;
};

// The lines of an item's value, fitted into its box as the device measures
// fonts, with the first line's start taken from the device's current font.
// Without a box or with a pitch: the plain lines of itemLines.
FittedItem fitItemLines(const PrinterDevice &device, const ItemLayout &layout, const QString &text,
                        const QString &separator, int offsetXTenthMm = 0, int offsetYTenthMm = 0);

// The lines of an item as the print lays them out, measured on a 180 dpi
// page with the item's own font before it: what the designer draws.
QList<PrintedLine> itemLinesAsPrinted(const ItemLayout &layout, const QString &text, const QString &separator,
                                      int offsetXTenthMm = 0, int offsetYTenthMm = 0);

// Lines of text no wider than the widths (first line, other lines) in font
// on device: broken at spaces between Latin words and between Chinese
// characters; a word longer than a line is broken between its characters.
QStringList wrapToWidth(const PrinterDevice &device, const DeviceFont &font, const QString &text,
                        double firstWidthDots, double restWidthDots);

// Whether a value typed into a bill fits its item's print box; what a bill
// window shows when it does not.
struct FitCheck {
    bool fits = true;
    int charsThatFit = 0; // when it does not fit
    QString itemCaption;  // the item's caption (its name when it has none)
    // "备注放不下：最多能打印12个字" and the like; empty when it fits.
    QString message() const;
};

// ---- What a bill window supplies --------------------------------------------

// One control of a bill window as the print sees it.
struct BillControl {
    enum class Kind {
        Missing,   // no control of that name
        Text,      // edit, memo, combo box, label: its text prints
        CheckBox,  // "√" when ticked
        Picture,   // never printed, no message
        Unsupported,
    };
    Kind kind = Kind::Missing;
    bool visible = true;
    QString text;
    bool checked = false;
    QString className; // names the kind of an unsupported control in the message
};

// Implemented by the bill windows: finds the control named like an item
// (without regard to letter case) on the bill picture or on the window.
class BillValueSource {
public:
    virtual ~BillValueSource() = default;
    virtual BillControl findControl(const QString &itemName) const = 0;
};

// ---- The engine ---------------------------------------------------------------

// Held by the engine for the item printer (one print at a time).
// The resolution templates are laid out in: the grid of a 24-pin dot-matrix
// printer. A print asks the printer for it (or the nearest it offers).
inline constexpr int TemplateDpi = 180;

struct PrintRunContext {
    bool confirmed = false;    // print-confirmation flag
    QString billMoneyCode;     // money code of the bill being printed
    int cellWidthTenthMm = 0;  // distance between the digit cells zdQY and zdBY
};

// Which paper a print asks for: the template's form size (PWidth × PHeight),
// or the printer's own paper for offices whose driver has the forms already.
enum class PaperChoice {
    Setting,  // as the setting "UsePrinterPaper" says (form size unless "1")
    Template, // the template's form size
    Printer,  // the printer's own paper
};

// The setting that keeps the printer's own paper ("1") instead of the form size.
inline const QString UsePrinterPaperSetting = QStringLiteral("UsePrinterPaper");

struct PrintPrepareRequest {
    int templateId = 0;
    PaperChoice paper = PaperChoice::Setting;
    // The window's template list shows a template; when not, the window
    // makes the list visible and the engine shows noTemplateMessage.
    bool templateChosen = true;
    QString noTemplateMessage = QStringLiteral("请选择支票模板的类型!");
    // The main window's printer list is not empty.
    bool printersInstalled = true;
    // "打印前弹出打印机配置窗口": run printerSetup before printing (the
    // windows pass CurrentPrinter::runSetupDialog).
    bool popPrinterSetup = false;
    std::function<PrinterSetupResult()> printerSetup;
};

// What SendCheckToPrinter needs of the window besides its controls.
struct BillPrintJob {
    int templateId = 0;
    QString kindName = QStringLiteral("支票"); // NameDict.CheckTypeName of the items
    QString moneyCode;                        // the window's money code
    int cellWidthDefaultTenthMm = 35;         // when the template lacks zdQY or zdBY
    // The cheque skips zdOutBank / zdOutBankAcct while cfgPrintOutBank /
    // cfgPrintOutBankAcct are unticked; other kinds print every item.
    bool outBankByOptions = false;
};

// The engine's job for a bill of a kind on a template: the kind's items, its
// digit-cell pitch and bank options, the bill's money code. Every print (a
// bill, a batch, a template's samples, a proof sheet) builds its job here.
BillPrintJob printJobFor(const BillKind &kind, int templateId, const QString &moneyCode);

// What the engine has to say about a print (shown by windows, written out by
// the command line).
struct PrintMessage {
    QString text;
    QString caption;
    bool error = false; // an error icon rather than a notice
    // The item whose value did not fit its print box; "" for other messages.
    QString unfitItem = QString();
};

// A NameDict row as the print walks it.
struct PrintableItem {
    QString ctlName;
    QString ctlType; // upper case, "TEXT" when empty
};

class PrintEngine {
public:
    // debugLog: where getControlValue notes controls it cannot find (may be null).
    explicit PrintEngine(DbConnection &db, ConfigStore *debugLog = nullptr);

    PrintRunContext &context() { return m_context; }
    const PrintRunContext &context() const { return m_context; }
    // The overall offset read by the last PrintPrepare.
    int offsetXTenthMm() const { return m_offsetXTenthMm; }
    int offsetYTenthMm() const { return m_offsetYTenthMm; }
    // Sets the overall offset the pages that follow are printed with (until
    // the next PrintPrepare reads the template's own).
    void setOffset(int xTenthMm, int yTenthMm)
    {
        m_offsetXTenthMm = xTenthMm;
        m_offsetYTenthMm = yTenthMm;
    }

    // ---- The print sequence. With the flag clear every step is a no-op. ----
    // A single bill: PrintPrepare, PrinterTransBegin(copies), SendCheckToPrinter,
    // PrinterTransEnd. A batch: PrintPrepare, PrinterTransBegin(0), then per
    // bill SendCheckToPrinter with NewCheckPage between two bills,
    // PrinterTransEnd. A printer failure in any step reports
    // "打印出错，请检查打印机是否可用！", aborts the device and clears the flag.
    // Nothing prompts: every message waits in takeMessages().

    // Reads the template's overall offset, sets the paper (the form size
    // unless the printer's own is asked for) and orientation, runs the
    // set-up dialog when asked. Returns the print-confirmation flag.
    bool PrintPrepare(PrinterDevice &device, const PrintPrepareRequest &request);
    // Copy count at least 1, then the document with its first page. A cap
    // above 0 limits the copies and makes a refused copy count harmless.
    void PrinterTransBegin(PrinterDevice &device, int copies, int maxCopies = 0);
    // Every printable item of the bill on the current page. A database error
    // reading the kind's items is raised (DbError).
    void SendCheckToPrinter(PrinterDevice &device, const BillPrintJob &job, const BillValueSource &values);
    void NewCheckPage(PrinterDevice &device);
    // Ends the document and clears the flag.
    void PrinterTransEnd(PrinterDevice &device);
    // Discards the open document and clears the flag.
    void AbortPrint(PrinterDevice &device);

    // The messages since the last call (refusals, printer and item failures).
    QList<PrintMessage> takeMessages();
    // True when the printer failed since the last PrintPrepare.
    bool printerFailedSincePrepare() const { return m_failed; }

    // ---- Pieces ----
    // The printable text of the control named like the item: its text, "√"
    // for a ticked box, "" when missing, hidden, unticked or a picture.
    QString getControlValue(const BillValueSource *values, const QString &itemName);
    // Prints one item of a template; false only when an error was reported
    // ("打印" + name + "出现错误！").
    bool printTemplateItem(PrinterDevice &device, int templateId, int offsetXTenthMm,
                           int offsetYTenthMm, const QString &separator, const QString &value,
                           const QString &itemName);
    // Prints one barcode item of a template: the symbol of its fixed text or
    // of the value of the item it names. Nothing when that is empty; false
    // only when an error was reported.
    bool printBarcodeItem(PrinterDevice &device, int templateId, const BillValueSource &values,
                          const QString &itemName, BarcodeKind kind);
    // The printable items of a bill kind in print order. Raises DbError.
    QList<PrintableItem> printableItems(const QString &kindName);
    // Whether value fits the print box of the item in the template, measured
    // on a 180 dpi page as the print measures it (the item's own font before
    // it). An item without layout or box always fits. Raises DbError.
    FitCheck checkFit(int templateId, const QString &itemName, const QString &value);

    CheckTypeCatalog &catalog() { return m_catalog; }

private:
    // The value of "UsePrinterPaper" in the configuration table ("" when none).
    QString usePrinterPaperSetting();
    // The layout of one item, or nullopt when the template has none. During a
    // print run the template's layouts are read once and kept until the run
    // ends; outside a run each call reads the row. Raises DbError.
    std::optional<ItemLayout> layoutFor(int templateId, const QString &itemName);
    void endRun();
    void printerFailed(PrinterDevice &device, const QString &why = QString());
    void report(const QString &text, const QString &caption, bool error = false);

    DbConnection &m_db;
    ConfigStore *m_debugLog;
    CheckTypeCatalog m_catalog;
    PrintRunContext m_context;
    QList<PrintMessage> m_messages;
    bool m_failed = false;
    int m_offsetXTenthMm = 0;
    int m_offsetYTenthMm = 0;

    // What one print run keeps: the layout of a template does not change
    // while its bills are printed.
    struct RunCache {
        bool active = false;
        int templateId = 0;
        bool layoutsLoaded = false;
        QHash<QString, ItemLayout> layouts;          // by upper-case CtlName
        QHash<QString, QList<PrintableItem>> kinds;  // by kind name
        QHash<int, int> cellWidths;                  // by default width
    } m_run;
};
