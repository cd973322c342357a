#include "base/Barcode.h"

#include <zint.h>

#include <algorithm>
#include <memory>

namespace {

struct SymbolDeleter {
    void operator()(zint_symbol *s) const { ZBarcode_Delete(s); }
};

int zintSymbology(BarcodeKind kind)
{
    switch (kind) {
    case BarcodeKind::Code128:
        return BARCODE_CODE128;
    case BarcodeKind::QrCode:
        return BARCODE_QRCODE;
    case BarcodeKind::Pdf417:
        return BARCODE_PDF417;
    }
    return BARCODE_CODE128;
}

bool isDark(const zint_symbol &s, int row, int column)
{
    return (s.encoded_data[row][column >> 3] >> (column & 7)) & 1;
}

} // namespace

bool barcodeKindOf(const QString &itemType, BarcodeKind *kind)
{
    const QString t = itemType.trimmed().toUpper();
    BarcodeKind k;
    if (t == QLatin1String("BARCODE"))
        k = BarcodeKind::Code128;
    else if (t == QLatin1String("QRCODE"))
        k = BarcodeKind::QrCode;
    else if (t == QLatin1String("PDF417"))
        k = BarcodeKind::Pdf417;
    else
        return false;
    if (kind)
        *kind = k;
    return true;
}

BarcodeSymbol encodeBarcode(BarcodeKind kind, const QString &data)
{
    BarcodeSymbol out;
    out.kind = kind;
    if (data.trimmed().isEmpty()) {
        out.error = QStringLiteral("条码内容为空");
        return out;
    }
    std::unique_ptr<zint_symbol, SymbolDeleter> s(ZBarcode_Create());
    if (!s) {
        out.error = QStringLiteral("条码库无法分配内存");
        return out;
    }
    s->symbology = zintSymbology(kind);
    s->input_mode = UNICODE_MODE;
    if (kind == BarcodeKind::QrCode)
        s->option_1 = 2; // error correction M: a label survives a scuff
    const QByteArray bytes = data.toUtf8();
    const int rc = ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char *>(bytes.constData()),
                                   int(bytes.size()));
    if (rc >= ZINT_ERROR) {
        out.error = QStringLiteral("条码无法编码：") + QString::fromUtf8(s->errtxt);
        return out;
    }
    out.modules = QSize(s->width, s->rows);
    out.text = kind == BarcodeKind::Code128 ? QString::fromUtf8(reinterpret_cast<const char *>(s->text)) : data;
    // A linear symbol is one row of bars however zint counts its rows.
    const int rows = out.linear() ? 1 : s->rows;
    if (out.linear())
        out.modules.setHeight(1);
    // A PDF417 row is drawn three modules high, as scanners expect.
    const int rowModules = kind == BarcodeKind::Pdf417 ? 3 : 1;
    if (kind == BarcodeKind::Pdf417)
        out.modules.setHeight(s->rows * rowModules);
    for (int row = 0; row < rows; ++row) {
        int column = 0;
        while (column < s->width) {
            if (!isDark(*s, row, column)) {
                ++column;
                continue;
            }
            const int start = column;
            while (column < s->width && isDark(*s, row, column))
                ++column;
            out.dark.append(QRect(start, row * rowModules, column - start, rowModules));
        }
    }
    return out;
}

QList<QRect> barcodeDots(const BarcodeSymbol &symbol, QPoint origin, int moduleDots, int barHeightDots,
                         int quietModules)
{
    QList<QRect> out;
    if (!symbol.isValid() || moduleDots < 1)
        return out;
    // A linear symbol needs its quiet zones left and right only.
    const int quiet = quietModules * moduleDots;
    const QPoint first = origin + QPoint(quiet, symbol.linear() ? 0 : quiet);
    out.reserve(symbol.dark.size());
    for (const QRect &m : symbol.dark) {
        if (symbol.linear())
            out.append(QRect(first.x() + m.x() * moduleDots, first.y(), m.width() * moduleDots, barHeightDots));
        else
            out.append(QRect(first.x() + m.x() * moduleDots, first.y() + m.y() * moduleDots, m.width() * moduleDots,
                             m.height() * moduleDots));
    }
    return out;
}

QSize barcodeSizeDots(const BarcodeSymbol &symbol, int moduleDots, int barHeightDots, int quietModules)
{
    if (!symbol.isValid() || moduleDots < 1)
        return {};
    const int quiet = 2 * quietModules * moduleDots;
    if (symbol.linear())
        return QSize(symbol.modules.width() * moduleDots + quiet, barHeightDots);
    return QSize(symbol.modules.width() * moduleDots + quiet, symbol.modules.height() * moduleDots + quiet);
}

int barcodeModuleDotsToFit(const BarcodeSymbol &symbol, int widthDots, int heightDots, int quietModules)
{
    if (!symbol.isValid())
        return 0;
    const int across = symbol.modules.width() + 2 * quietModules;
    int dots = widthDots / across;
    if (!symbol.linear()) {
        const int down = symbol.modules.height() + 2 * quietModules;
        dots = std::min(dots, heightDots / down);
    }
    return std::max(dots, 0);
}
