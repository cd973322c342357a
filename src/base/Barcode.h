#pragma once

// Barcodes for printed labels: the waybill number as Code 128, QR or PDF417
// symbols. libzint encodes the data into its grid of modules; the grid is laid
// out here in whole device dots, so that every bar and every module of a
// printed symbol is the same number of dots wide and a label printer at
// 203 dpi prints it as sharply as its head allows.

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

enum class BarcodeKind {
    Code128,
    QrCode,
    Pdf417,
};

// The kind of a template item type ("BARCODE", "QRCODE", "PDF417", any
// letter case); false for any other type.
bool barcodeKindOf(const QString &itemType, BarcodeKind *kind);

// A symbol as a grid of modules: dark modules as rectangles in module units
// (x, y, width, height), with the grid's size. A linear symbol (Code 128) is
// one row of bars whose height is the caller's.
struct BarcodeSymbol {
    BarcodeKind kind = BarcodeKind::Code128;
    QSize modules;         // columns × rows of the grid
    QList<QRect> dark;     // runs of dark modules, row by row
    QString text;          // the human-readable line (Code 128: the data)
    QString error;         // why the data cannot be encoded; empty when it could
    bool linear() const { return kind == BarcodeKind::Code128; }
    bool isValid() const { return error.isEmpty() && !modules.isEmpty(); }
};

// Encodes data (UTF-8 for QR and PDF417; Code 128 takes Latin-1 text).
BarcodeSymbol encodeBarcode(BarcodeKind kind, const QString &data);

// Where the symbol's dark modules go on a device, in dots: each module
// moduleDots wide (and high, for a 2D symbol), a linear symbol's bars
// barHeightDots high, quietModules of blank modules before the first module
// on every side (left and right only for a linear symbol). origin is the
// top-left corner of the quiet zone.
QList<QRect> barcodeDots(const BarcodeSymbol &symbol, QPoint origin, int moduleDots, int barHeightDots,
                         int quietModules);

// The whole symbol's size in dots with its quiet zones (see barcodeDots).
QSize barcodeSizeDots(const BarcodeSymbol &symbol, int moduleDots, int barHeightDots, int quietModules);

// The largest whole number of dots per module with which the symbol and its
// quiet zones fit width × height dots (a linear symbol: the width alone);
// 0 when not even one dot per module fits.
int barcodeModuleDotsToFit(const BarcodeSymbol &symbol, int widthDots, int heightDots, int quietModules);
