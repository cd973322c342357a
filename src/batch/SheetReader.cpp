/*
 * Reads one sheet of a spreadsheet file into rows of display text, along with the sheet names, the
 * total row count and warnings, from CSV, Office Open, OpenDocument, .xls and XML Spreadsheet 2003
 * files. detect picks the reader from the file's first bytes. readHere first rejects directories,
 * special files and .xlw, then hands the file to that reader, and when isolation is asked for it
 * runs the reader in a forked child that sends its Result back, serialised, through a pipe.
 * Zip-based formats are read with a small zip reader and QXmlStreamReader, BIFF8 .xls by walking
 * its records, older .xls through FreeXL and XML 2003 through orcus. Numbers go through their
 * cell's number format code to CellText, and formulas saved without a result are computed
 * afterwards by SheetFormulas and written back into their row and column.
 */
#include "batch/SheetReader.h"

#include "base/TextCodec.h"
#include "batch/CellText.h"
#include "batch/SheetFormulas.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <zlib.h>

#include <freexl.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>

#include <orcus/orcus_xls_xml.hpp>
#include <orcus/spreadsheet/document.hpp>
#include <orcus/spreadsheet/factory.hpp>
#include <orcus/spreadsheet/sheet.hpp>
#include <orcus/spreadsheet/styles.hpp>

#include <ixion/address.hpp>
#include <ixion/cell_access.hpp>
#include <ixion/formula_result.hpp>
#include <ixion/model_context.hpp>

#include <QDataStream>
#include <QElapsedTimer>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>

#if defined(Q_OS_UNIX)
#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace SheetReader {

namespace {

// Little-endian reads of 4 and 2 bytes; callers check first that the bytes lie inside their
// buffer.
quint32 le32(const uchar *p) { return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24; }
quint16 le16(const uchar *p) { return quint16(p[0] | p[1] << 8); }

// Largest Workbook stream read into memory (256 MiB); a larger or empty stream makes
// workbookStream fail.
constexpr qint64 kMaxBiffBytes = 256ll * 1024 * 1024;
// Upper bound on the sheets handed to the formula engine: other sheets are loaded only below this
// index, and the name list passed to it is cut to this many, or to the read sheet's index plus one
// if that is larger.
constexpr int kMaxFormulaSheets = 64;

// Up to n bytes from the start of the file; empty when the file cannot be opened or is empty,
// which detect turns into Format::Unknown.
QByteArray head(const QString &path, int n)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.read(n);
}

// ---- Numbers and dates ----------------------------------------------------------------

// The number format code of a cell format: an XML 2003 workbook names the
// format by its position among the formats.
QString formatCodeOf(const orcus::spreadsheet::styles &styles, size_t number_format)
{
    // An index past the style table gives an empty code rather than a lookup outside it.
    const auto *nf = number_format < styles.get_number_format_count() ? styles.get_number_format(number_format) : nullptr;
    return nf ? QString::fromUtf8(nf->format_string.data(), qsizetype(nf->format_string.size())) : QString();
}


// ---- XML Spreadsheet 2003 through orcus ------------------------------------------------

bool checkXmlFile(const QString &path, QString &why);

// Checks the XML first, then reads the workbook through orcus and turns every cell of the chosen
// sheet's data range, from A1, into text: a formula by its stored result, a number through its
// cell's format code. An exception from orcus becomes a damaged-file message with the rows
// cleared; the sheet names read so far stay.
Result readOrcus(const QString &path, Format format, int maxRows, int sheetIndex)
{
    Result r;
    r.sheet.format = format;
    // Its XML parser reads past its buffer on some malformed documents.
    if (QString why; !checkXmlFile(path, why)) {
        r.error = QStringLiteral("文件已损坏或不是表格文件（") + why + u'）';
        return r;
    }
    try {
        // The document grid is as large as an Excel sheet: 1048576 rows by 16384 columns.
        orcus::spreadsheet::document doc{orcus::spreadsheet::range_size_t{1048576, 16384}};
        orcus::spreadsheet::import_factory factory(doc);
        const std::string file = QFile::encodeName(path).toStdString();
        orcus::orcus_xls_xml filter(&factory);
        filter.read_file(file);
        // All names are collected first, so a caller told that the index is out of range still
        // gets the list to choose from.
        for (size_t i = 0; i < doc.get_sheet_count(); ++i) {
            const std::string_view name = doc.get_sheet_name(orcus::spreadsheet::sheet_t(i));
            r.sheet.sheetNames << QString::fromUtf8(name.data(), qsizetype(name.size()));
        }
        if (sheetIndex < 0 || sheetIndex >= r.sheet.sheetNames.size()) {
            r.error = QStringLiteral("文件里没有这个工作表");
            return r;
        }
        const orcus::spreadsheet::sheet *sheet = doc.get_sheet(orcus::spreadsheet::sheet_t(sheetIndex));
        r.sheet.sheetName = r.sheet.sheetNames.at(sheetIndex);
        const ixion::abs_range_t range = sheet->get_data_range();
        // An empty sheet is a success with no rows and totalRows left at 0.
        if (!range.valid())
            return r.ok = true, r;
        const ixion::model_context &cxt = doc.get_model_context();
        const orcus::spreadsheet::styles &styles = doc.get_styles();
        const int lastRow = range.last.row;
        const int lastCol = range.last.column;
        // totalRows runs to the last row of the data range even when maxRows stops the loop early,
        // so the caller learns how many rows a full read would give.
        r.sheet.totalRows = lastRow + 1;
        for (int row = 0; row <= lastRow; ++row) {
            if (maxRows > 0 && r.sheet.rows.size() >= maxRows)
                break;
            QStringList cells;
            for (int col = 0; col <= lastCol; ++col) {
                QString text;
                // The model context is addressed with the sheet index as its sheet, in step with
                // the orcus sheet chosen above.
                const ixion::abs_address_t addr(sheetIndex, row, col);
                ixion::cell_access cell = cxt.get_cell_access(addr);
                try {
                    QString code;
                    // A cell without a format, or whose number format index is out of range, keeps
                    // an empty code.
                    if (const auto *cf = styles.get_cell_format(sheet->get_cell_format(row, col)))
                        code = formatCodeOf(styles, cf->number_format);
                    if (cell.get_type() == ixion::celltype_t::formula) {
                        // The engine throws for a formula it holds no result of.
                        const ixion::formula_result res = cell.get_formula_result();
                        if (res.get_type() == ixion::formula_result::result_type::value)
                            text = CellText::shown(res.get_value(), code);
                        else if (res.get_type() == ixion::formula_result::result_type::string)
                            text = QString::fromStdString(res.get_string());
                        else if (res.get_type() == ixion::formula_result::result_type::error)
                            text = QString::fromUtf8(ixion::get_formula_error_name(res.get_error()).data());
                    } else {
                        switch (cell.get_value_type()) {
                        case ixion::cell_value_t::string: {
                            const std::string_view v = cell.get_string_value();
                            text = QString::fromUtf8(v.data(), qsizetype(v.size()));
                            break;
                        }
                        case ixion::cell_value_t::numeric:
                            text = CellText::shown(cell.get_numeric_value(), code);
                            break;
                        case ixion::cell_value_t::boolean:
                            text = cell.get_boolean_value() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                            break;
                        default:
                            break;
                        }
                    }
                } catch (const std::exception &) {
                    // A formula without a stored result reads as empty.
                    text.clear();
                }
                cells << text;
            }
            // Trailing empty cells are dropped, so rows differ in length; an all-empty row becomes
            // an empty list and keeps its place.
            while (!cells.isEmpty() && cells.last().isEmpty())
                cells.removeLast();
            r.sheet.rows << cells;
        }
        // Empty rows at the end are dropped, so rows.size() can be less than totalRows.
        while (!r.sheet.rows.isEmpty() && r.sheet.rows.last().isEmpty())
            r.sheet.rows.removeLast();
        r.ok = true;
    } catch (const std::exception &e) {
        // Rows read before the failure are dropped so a half-read sheet is not taken for a whole
        // one; r.ok stays false.
        r.sheet.rows.clear();
        r.error = QStringLiteral("文件已损坏或不是表格文件（") + QString::fromUtf8(e.what()) + u'）';
    }
    return r;
}

// ---- BIFF8 from its records ------------------------------------------------------------

// The Workbook stream of an OLE2 compound file, through libgsf.
bool workbookStream(const QString &path, QByteArray &out)
{
    // The library reports what it finds wrong in a damaged file as warnings
    // on the console; the reader says it through its own result.
    static const bool quiet = [] {
        // The static initializer installs the handler once per process; it swallows every message
        // of the msole log domain.
        g_log_set_handler("libgsf:msole", GLogLevelFlags(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
                          [](const gchar *, GLogLevelFlags, const gchar *, gpointer) {}, nullptr);
        return true;
    }();
    Q_UNUSED(quiet);
    GError *err = nullptr;
    // A GError is freed whenever one is set; success is judged only by whether an object came
    // back.
    GsfInput *input = gsf_input_stdio_new(QFile::encodeName(path).constData(), &err);
    if (err)
        g_error_free(err), err = nullptr;
    if (!input)
        return false;
    GsfInfile *ole = gsf_infile_msole_new(input, &err);
    if (err)
        g_error_free(err);
    g_object_unref(input);
    if (!ole)
        return false;
    // The stream is named Workbook in newer files; Book is tried when that name is missing.
    GsfInput *book = gsf_infile_child_by_name(ole, "Workbook");
    if (!book)
        book = gsf_infile_child_by_name(ole, "Book"); // Excel 5 and 95
    bool ok = false;
    if (book) {
        const gsf_off_t size = gsf_input_size(book);
        // A stream of zero bytes, or one larger than kMaxBiffBytes, is not read and the function
        // returns false; out is resized only when the size is in range.
        if (size > 0 && size <= kMaxBiffBytes) {
            out.resize(qsizetype(size));
            ok = gsf_input_read(book, size_t(size), reinterpret_cast<guint8 *>(out.data())) != nullptr;
        }
        g_object_unref(book);
    }
    g_object_unref(ole);
    return ok;
}

// Decodes a 32-bit RK number. With bit 1 set, the upper 30 bits are a signed integer; otherwise
// they are the top 30 bits of a double whose low 34 bits are zero. Bit 0 divides the result by
// 100. Example: rk = 403 (binary 110010011) has bits 0 and 1 set, so 403 >> 2 = 100 and 100 / 100
// = 1.0; rk = 402 gives 100.
double rkValue(quint32 rk)
{
    double v;
    if (rk & 0x02) {
        // The cast to qint32 makes the shift arithmetic, so negative integers keep their sign.
        v = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return (rk & 0x01) ? v / 100.0 : v;
}

// A record and the CONTINUE records after it, read as one stream: a string
// whose characters cross into the next record starts there with a fresh
// flags byte.
class BiffSegments {
public:
    explicit BiffSegments(QList<QByteArray> segments) : m_seg(std::move(segments)) {}
    // Moves n bytes ahead, crossing into later segments as needed; false when the segments run out
    // first. A zero or negative n does nothing and succeeds.
    bool skip(qint64 n)
    {
        while (n > 0) {
            if (!nextIfAtEnd())
                return false;
            const qint64 step = qMin<qint64>(n, m_seg.at(m_s).size() - m_p);
            m_p += step;
            n -= step;
        }
        return true;
    }
    // One byte, stepping first into the next non-empty segment when the current one is used up.
    bool u8(int &v)
    {
        if (!nextIfAtEnd())
            return false;
        v = uchar(m_seg.at(m_s).at(m_p++));
        return true;
    }
    // Low byte first; the two bytes may lie in different segments.
    bool u16(int &v)
    {
        int lo, hi;
        if (!u8(lo) || !u8(hi))
            return false;
        v = lo | hi << 8;
        return true;
    }
    bool u32(quint32 &v)
    {
        int a, b;
        if (!u16(a) || !u16(b))
            return false;
        v = quint32(a) | quint32(b) << 16;
        return true;
    }
    // Reads count characters, one byte each, or two when high is set. When a segment ends
    // mid-string, the next segment's first byte is a new flags byte, and its bit 0 sets the width
    // for the rest of the string. False when the segments end early or a 16-bit character is cut
    // in two.
    bool chars(int count, bool high, QString &out)
    {
        out.clear();
        out.reserve(count);
        while (count > 0) {
            if (m_p >= m_seg.at(m_s).size()) {
                // The characters go on in the next record, after their own flags.
                if (m_s + 1 >= m_seg.size())
                    return false;
                ++m_s;
                m_p = 0;
                int flags;
                if (!u8(flags))
                    return false;
                high = flags & 0x01;
            }
            const QByteArray &seg = m_seg.at(m_s);
            if (high) {
                if (m_p + 2 > seg.size())
                    return false;
                out += QChar(le16(reinterpret_cast<const uchar *>(seg.constData()) + m_p));
                m_p += 2;
            } else {
                out += QChar(uchar(seg.at(m_p)));
                m_p += 1;
            }
            --count;
        }
        return true;
    }
    // A whole unicode string: 16-bit count, flags, runs and extension skipped.
    bool string(QString &out)
    {
        // Flags bit 0 gives the character width. Bit 3 adds a 16-bit count of formatting runs of 4
        // bytes each, and bit 2 a 32-bit length of extension data. Both are skipped after the
        // characters so that the next string starts in the right place.
        int count, flags, runs = 0;
        quint32 ext = 0;
        if (!u16(count) || !u8(flags) || ((flags & 0x08) && !u16(runs)) || ((flags & 0x04) && !u32(ext)))
            return false;
        return chars(count, flags & 0x01, out) && skip(qint64(runs) * 4) && skip(ext);
    }

private:
    // Passes over exhausted segments, empty ones included; true while a byte remains to read.
    bool nextIfAtEnd()
    {
        while (m_s < m_seg.size() && m_p >= m_seg.at(m_s).size()) {
            ++m_s;
            m_p = 0;
        }
        return m_s < m_seg.size();
    }
    // The segments in record order: the first record's body, then each CONTINUE body.
    QList<QByteArray> m_seg;
    // Index of the current segment; it equals the segment count once all are read.
    qsizetype m_s = 0;
    // Offset of the next byte within the current segment.
    qsizetype m_p = 0;
};

// Reads one sheet of a BIFF8 workbook (Excel 97 and later, what spreadsheet
// programs write as .xls) straight from its records, the compound file
// opened by libgsf: strings, numbers through their format, formula results,
// booleans and error values (#N/A), as the sheet shows them. True when r
// holds the sheet or why it cannot be read; false for an older BIFF
// workbook, which goes to FreeXL.
bool readBiff8(const QString &path, int maxRows, int sheetIndex, Result &r)
{
    // r is reset so that a false return leaves nothing half filled for the FreeXL path.
    r = Result{};
    r.sheet.format = Format::Xls;
    QByteArray data;
    if (!workbookStream(path, data)) {
        r.error = QStringLiteral("文件已损坏或不是Excel工作簿（复合文档里找不到工作簿数据）");
        return true;
    }
    const auto *d = reinterpret_cast<const uchar *>(data.constData());
    const qsizetype n = data.size();
    // The stream must open with a record of one of the four accepted ids and a body of at least 4
    // bytes; anything else is refused here rather than passed on.
    if (n < 8 || le16(d + 2) < 4 || (le16(d) != 0x0809 && le16(d) != 0x0409 && le16(d) != 0x0209 && le16(d) != 0x0009)) {
        r.error = QStringLiteral("文件已损坏或不是Excel工作簿（工作簿数据的开头不对）");
        return true;
    }
    // Only id 0x0809 followed by the word 0x0600 is read by this code; the other accepted headers
    // return false and go to FreeXL.
    if (le16(d) != 0x0809 || le16(d + 4) != 0x0600)
        return false; // an older BIFF: FreeXL
    // Every damage path clears the sheet, names included, keeps the format and returns true, so
    // the caller shows the message instead of trying FreeXL.
    auto damaged = [&r](const QString &why) {
        r.sheet = Sheet{};
        r.sheet.format = Format::Xls;
        r.error = QStringLiteral("文件已损坏（") + why + u'）';
        return true;
    };
    // Format id -> code, from the workbook's own format records; ids missing here fall back to
    // CellText::builtInCode.
    QHash<int, QString> formats;
    // The number format id of each cell format, in the order their records appear; a cell's format
    // index is a position in this list.
    QList<int> xfFormats;
    // Stream offset of each worksheet's first record, parallel to sheetNames.
    QList<quint32> sheetOffsets;
    // Shared strings, indexed by the string number a cell record stores.
    QStringList strings;
    bool date1904 = false;
    qsizetype pos = 0;
    // The workbook globals, up to their EOF.
    for (;;) {
        if (pos + 4 > n)
            return damaged(QStringLiteral("工作簿记录不完整"));
        // Each record is a 16-bit id and a 16-bit body length, followed by the body; a body that
        // runs past the end of the stream is damage.
        const int id = le16(d + pos), len = le16(d + pos + 2);
        const qsizetype body = pos + 4;
        if (body + len > n)
            return damaged(QStringLiteral("工作簿记录不完整"));
        pos = body + len;
        // A copy of the body, for the string readers that work on segments.
        const QByteArray record = data.mid(body, len);
        // The globals end at this record; sheet records start at the offsets collected below.
        if (id == 0x000A)
            break;
        // The body starts with the 16-bit format id, followed by a unicode string holding the
        // code; a code that fails to read is left out.
        if (id == 0x041E && len >= 2) {
            BiffSegments f({record.mid(2)});
            QString code;
            if (f.string(code))
                formats.insert(le16(d + body), code);
        } else if (id == 0x00E0 && len >= 4) {
            // Bytes 2-3 of each such record give the number format id of the cell format numbered
            // by the record's position.
            xfFormats << le16(d + body + 2);
        } else if (id == 0x0022 && len >= 2) {
            // A nonzero word switches date serials to the 1904 base for every number shown later.
            date1904 = le16(d + body) != 0;
        } else if (id == 0x0085 && len >= 8) {
            // A nonzero type byte marks a sheet that is not a table. It gets neither a name nor an
            // offset, so sheet indices count worksheets only.
            if (d[body + 5] != 0)
                continue; // charts, macro and module sheets hold no table
            QString name;
            BiffSegments f({record.mid(8)});
            // The name length is one byte, and the flags byte after it sets the character width.
            const int count = d[body + 6];
            if (!f.chars(count, d[body + 7] & 0x01, name))
                return damaged(QStringLiteral("工作表名称损坏"));
            // The first 4 bytes are the absolute stream offset of the sheet's own first record.
            sheetOffsets << le32(d + body);
            r.sheet.sheetNames << name;
        } else if (id == 0x00FC && len >= 8) {
            // The string table may run over into the CONTINUE records that follow it. They are
            // gathered here and pos moves past them, so the outer loop resumes after the last one.
            QList<QByteArray> segments{record.mid(8)};
            while (pos + 4 <= n && le16(d + pos) == 0x003C) {
                const int clen = le16(d + pos + 2);
                if (pos + 4 + clen > n)
                    return damaged(QStringLiteral("共享字符串表不完整"));
                segments << data.mid(pos + 4, clen);
                pos += 4 + clen;
            }
            // Bytes 4-7 hold the count of distinct strings, which is how many are read.
            const quint32 unique = le32(d + body + 4);
            BiffSegments sst(segments);
            // At most 4 million strings are read, whatever count the record claims.
            for (quint32 i = 0; i < unique && i < 4000000; ++i) {
                QString text;
                if (!sst.string(text))
                    return damaged(QStringLiteral("共享字符串表不完整"));
                strings << text;
            }
        }
    }
    // A workbook whose globals list no worksheet is readable but has nothing to show; r.ok stays
    // false.
    if (r.sheet.sheetNames.isEmpty()) {
        r.error = QStringLiteral("文件里没有工作表");
        return true;
    }
    // sheetIndex counts only the worksheets kept above.
    if (sheetIndex < 0 || sheetIndex >= sheetOffsets.size()) {
        r.error = QStringLiteral("文件里没有这个工作表");
        return true;
    }
    r.sheet.sheetName = r.sheet.sheetNames.at(sheetIndex);
    // Cell format index -> number format code; an index outside the list falls back to format id
    // 0.
    auto codeOf = [&](int xf) {
        const int id = xf >= 0 && xf < xfFormats.size() ? xfFormats.at(xf) : 0;
        return formats.contains(id) ? formats.value(id) : CellText::builtInCode(id);
    };
    // Jumps to the chosen sheet, which must start with the same header id the stream opened with.
    pos = sheetOffsets.at(sheetIndex);
    if (pos + 8 > n || le16(d + pos) != 0x0809)
        return damaged(QStringLiteral("找不到工作表") + r.sheet.sheetName);
    // lastRow is 0-based and stays -1 for a sheet without values, so totalRows comes out 0.
    // uncomputed counts formulas saved without a result.
    int lastRow = -1, uncomputed = 0;
    int pendingRow = -1, pendingCol = -1; // a formula whose text result follows in a STRING record
    // Stores non-empty text at its place, growing rows and cells with empty strings up to it, so
    // records may arrive in any order within the sheet. lastRow also counts rows beyond maxRows,
    // although their text is dropped.
    auto put = [&](int row, int col, const QString &text) {
        if (text.isEmpty())
            return;
        lastRow = qMax(lastRow, row);
        if (maxRows > 0 && row >= maxRows)
            return;
        while (r.sheet.rows.size() <= row)
            r.sheet.rows << QStringList();
        QStringList &cells = r.sheet.rows[row];
        while (cells.size() <= col)
            cells << QString();
        cells[col] = text;
    };
    // Reads sheet records up to the sheet's end record or the end of the stream.
    while (pos + 4 <= n) {
        const int id = le16(d + pos), len = le16(d + pos + 2);
        const qsizetype body = pos + 4;
        if (body + len > n)
            return damaged(QStringLiteral("工作表记录不完整"));
        pos = body + len;
        if (id == 0x000A)
            break;
        const uchar *b = d + body;
        // Each cell record begins with a 16-bit row, a 16-bit column and a 16-bit cell format
        // index; shorter records hold no cell and are passed over.
        if (len < 6)
            continue;
        // The column is capped at 255, so a larger stored column writes into column 255.
        const int row = le16(b), col = qMin(int(le16(b + 2)), 255);
        switch (id) {
        case 0x00FD: // LABELSST
            if (len >= 10) {
                // A string number outside the table gives empty text, which put ignores.
                const quint32 i = le32(b + 6);
                put(row, col, i < quint32(strings.size()) ? strings.at(qsizetype(i)) : QString());
            }
            break;
        case 0x0204: // LABEL
        case 0x00D6: { // RSTRING
            QString text;
            // The unicode string starts after the 6-byte cell header.
            BiffSegments f({QByteArray(reinterpret_cast<const char *>(b + 6), len - 6)});
            if (f.string(text))
                put(row, col, text);
            break;
        }
        case 0x0203: // NUMBER
            if (len >= 14) {
                double v;
                // The value is the 8 bytes right after the header, copied byte for byte into a
                // double.
                std::memcpy(&v, b + 6, sizeof v);
                put(row, col, CellText::shown(v, codeOf(le16(b + 4)), date1904));
            }
            break;
        case 0x027E: // RK
            if (len >= 10)
                put(row, col, CellText::shown(rkValue(le32(b + 6)), codeOf(le16(b + 4)), date1904));
            break;
        case 0x00BD: { // MULRK
            // Holds several RK cells of one row: the first column at bytes 2-3, then 6 bytes per
            // cell (format index, RK value), then a final 16-bit word. Example: len 24 gives cells
            // at offsets 4, 10 and 16; offset 22 fails 22 + 6 <= 22, so three cells are read.
            // Columns past 255 are not read.
            int c = le16(b + 2);
            for (int off = 4; off + 6 <= len - 2 && c <= 255; off += 6, ++c)
                put(row, c, CellText::shown(rkValue(le32(b + off + 2)), codeOf(le16(b + off)), date1904));
            break;
        }
        case 0x0205: // BOOLERR
            // A nonzero byte 7 makes byte 6 an error code, shown through CellText::biffErrorText;
            // otherwise byte 6 is the boolean.
            if (len >= 8)
                put(row, col, b[7] ? CellText::biffErrorText(b[6]) : (b[6] ? QStringLiteral("TRUE") : QStringLiteral("FALSE")));
            break;
        case 0x0006: // FORMULA with its last result
            if (len >= 16) {
                // The 8 result bytes at offset 6 hold a double unless their last two bytes are
                // 0xFFFF. In that case byte 6 gives the kind of result, and for booleans and
                // errors byte 8 holds the value.
                if (le16(b + 12) == 0xFFFF) {
                    switch (b[6]) {
                    // A text result: its place is kept until the STRING record after it supplies
                    // the text.
                    case 0x00:
                        pendingRow = row;
                        pendingCol = col;
                        break;
                    case 0x01:
                        put(row, col, b[8] ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
                        break;
                    case 0x02:
                        put(row, col, CellText::biffErrorText(b[8]));
                        break;
                    default:
                        // An empty text, or no result at all: a writer that left
                        // the calculation to the program opening the file.
                        if (le16(b + 14) & 0x0002)
                            ++uncomputed;
                        break;
                    }
                } else {
                    // A numeric result goes through the cell's format, like a NUMBER record.
                    double v;
                    std::memcpy(&v, b + 6, sizeof v);
                    put(row, col, CellText::shown(v, codeOf(le16(b + 4)), date1904));
                }
            }
            break;
        case 0x0207: // STRING: the text result of the formula before it
            // Only a formula just marked pending takes the text. The mark is cleared on every
            // STRING record, so a stray one is not given to an older formula.
            if (pendingRow >= 0) {
                QString text;
                BiffSegments f({QByteArray(reinterpret_cast<const char *>(b), len)});
                if (f.string(text))
                    put(pendingRow, pendingCol, text);
            }
            pendingRow = -1;
            break;
        default:
            break;
        }
    }
    // Trailing empty cells and rows left by the padding in put are trimmed, as in the other
    // readers.
    for (QStringList &cells : r.sheet.rows)
        while (!cells.isEmpty() && cells.last().isEmpty())
            cells.removeLast();
    while (!r.sheet.rows.isEmpty() && r.sheet.rows.last().isEmpty())
        r.sheet.rows.removeLast();
    // totalRows runs up to the last row with a value, including rows past maxRows whose text was
    // dropped.
    r.sheet.totalRows = lastRow + 1;
    // Uncomputed formulas still count as a successful read; they only add a warning.
    if (uncomputed > 0)
        r.warnings << QStringLiteral("有%1个公式单元格没有保存计算结果，导入为空").arg(uncomputed);
    r.ok = true;
    return true;
}

// ---- Older BIFF through FreeXL ---------------------------------------------------------

// Excel 5 and older workbooks. FreeXL is not hardened against damaged files
// (a freed wild pointer and small leaks were found by fuzzing): it only ever
// runs in a child process.
Result readXlsFreeXL(const QString &path, int maxRows, int sheetIndex)
{
    Result r;
    r.sheet.format = Format::Xls;
    const void *handle = nullptr;
    const int rc = freexl_open(QFile::encodeName(path).constData(), &handle);
    // Closes the handle on every return below; when freexl_open leaves handle null, nothing is
    // closed.
    struct Closer {
        const void *h;
        ~Closer()
        {
            if (h)
                freexl_close(h);
        }
    } closer{handle};
    if (rc != FREEXL_OK) {
        r.error = QStringLiteral("文件已损坏或不是Excel 97-2003工作簿（错误码%1）").arg(rc);
        return r;
    }
    unsigned int sheets = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0) {
        r.error = QStringLiteral("文件里没有工作表");
        return r;
    }
    // A name that cannot be read is kept as an empty entry, so indices keep matching the
    // workbook's sheets.
    for (unsigned short i = 0; i < sheets; ++i) {
        const char *name = nullptr;
        r.sheet.sheetNames << (freexl_get_worksheet_name(handle, i, &name) == FREEXL_OK && name ? QString::fromUtf8(name)
                                                                                                 : QString());
    }
    // The sheet must be both in range and selectable; either failure gives the same message.
    if (sheetIndex < 0 || sheetIndex >= int(sheets)
        || freexl_select_active_worksheet(handle, static_cast<unsigned short>(sheetIndex)) != FREEXL_OK) {
        r.error = QStringLiteral("无法读取这个工作表");
        return r;
    }
    r.sheet.sheetName = r.sheet.sheetNames.at(sheetIndex);
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_worksheet_dimensions(handle, &rows, &cols) != FREEXL_OK) {
        r.error = QStringLiteral("无法读取工作表的大小");
        return r;
    }
    // Every cell inside the sheet's dimensions is asked for; a cell FreeXL cannot return stays
    // empty.
    for (unsigned int row = 0; row < rows; ++row) {
        if (maxRows > 0 && r.sheet.rows.size() >= maxRows)
            break;
        QStringList cells;
        for (unsigned short col = 0; col < cols; ++col) {
            FreeXL_CellValue v;
            QString text;
            if (freexl_get_cell_value(handle, row, col, &v) == FREEXL_OK) {
                switch (v.type) {
                case FREEXL_CELL_INT:
                    text = QString::number(v.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    text = numberText(v.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    // FreeXL returns dates and times as text, and they are used as they come.
                    text = v.value.text_value ? QString::fromUtf8(v.value.text_value) : QString();
                    break;
                default:
                    break;
                }
            }
            cells << text;
        }
        while (!cells.isEmpty() && cells.last().isEmpty())
            cells.removeLast();
        r.sheet.rows << cells;
    }
    while (!r.sheet.rows.isEmpty() && r.sheet.rows.last().isEmpty())
        r.sheet.rows.removeLast();
    // totalRows is the sheet's dimension, even when its last rows are empty or maxRows cut the
    // read.
    r.sheet.totalRows = int(rows);
    r.ok = true;
    return r;
}


bool wellFormed(const QByteArray &xml, const QString &what, QString &why)
{
    QXmlStreamReader x(xml);
    // The XML 2003 parser reads a processing instruction as name="value"
    // pairs and, on anything else, stops without a word and keeps the rows
    // read so far: such a file is refused here, with what is wrong.
    static const QRegularExpression pairs(
        QStringLiteral("^\\s*([A-Za-z_][\\w.-]*(:[A-Za-z_][\\w.-]*)?\\s*=\\s*(\"[^\"]*\"|'[^']*')\\s*)*$"));
    // The whole document is read through, so a syntax error anywhere fails the check, not only one
    // near the start.
    while (!x.atEnd()) {
        const auto t = x.readNext();
        if (t == QXmlStreamReader::DTD) {
            why = what + QStringLiteral("含有文档类型定义（DOCTYPE），不是表格程序保存的文件");
            return false;
        }
        // Only the first 40 characters of the instruction's target and of its data go into the
        // message.
        if (t == QXmlStreamReader::ProcessingInstruction && !pairs.match(x.processingInstructionData()).hasMatch()) {
            why = what + QStringLiteral("含有无法识别的处理指令（<?") + x.processingInstructionTarget().left(40).toString()
                  + u' ' + x.processingInstructionData().left(40).toString() + QStringLiteral("?>），文件可能已损坏");
            return false;
        }
    }
    // why is set only on failure.
    if (!x.hasError())
        return true;
    why = what + QStringLiteral("损坏（") + x.errorString() + u'）';
    return false;
}

// Reads the whole file into memory for the check; a file that cannot be opened reports Qt's error
// text.
bool checkXmlFile(const QString &path, QString &why)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        why = f.errorString();
        return false;
    }
    return wellFormed(f.readAll(), QStringLiteral("XML"), why);
}

// ---- Zip files -------------------------------------------------------------------------


constexpr qint64 kMaxEntryBytes = 256ll * 1024 * 1024;

// The entries of a zip file as its central directory lists them.
class ZipFile {
public:
    // One central directory entry: bit flags, compression method, CRC-32, compressed and
    // uncompressed sizes, and the offset of the local header.
    struct Entry {
        QByteArray name;
        quint16 flags = 0;
        quint16 method = 0;
        quint32 crc = 0;
        quint32 packed = 0;
        quint32 size = 0;
        quint32 local = 0;
    };

    // Reads the whole file into m_all and parses the central directory; entries keep offsets into
    // m_all, which read uses later. Returns false with why when no end record is found, or when an
    // entry lies outside the file or lacks its signature.
    bool open(const QString &path, QString &why)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            why = f.errorString();
            return false;
        }
        m_all = f.readAll();
        const auto *d = reinterpret_cast<const uchar *>(m_all.constData());
        const qint64 n = m_all.size();
        // The end record sits in the last 64 KiB.
        qint64 end = -1;
        // Scans backwards from the last place a 22-byte end record fits, going at most 65535 bytes
        // further back, since a comment up to that length may follow it. A file shorter than 22
        // bytes has no start point and fails.
        for (qint64 i = n - 22; i >= 0 && i >= n - 22 - 65535; --i)
            if (le32(d + i) == 0x06054b50) {
                end = i;
                break;
            }
        if (end < 0) {
            why = QStringLiteral("zip目录缺失");
            return false;
        }
        // The entry count and the directory offset come from the end record; the count is 16 bits,
        // so at most 65535 entries are read.
        const quint16 count = le16(d + end + 10);
        qint64 pos = le32(d + end + 16);
        for (int e = 0; e < count; ++e) {
            // Each directory entry has a 46-byte fixed part before its name, extra field and
            // comment.
            if (pos < 0 || pos + 46 > n || le32(d + pos) != 0x02014b50) {
                why = QStringLiteral("zip目录损坏");
                return false;
            }
            Entry entry;
            entry.flags = le16(d + pos + 8);
            entry.method = le16(d + pos + 10);
            entry.crc = le32(d + pos + 16);
            entry.packed = le32(d + pos + 20);
            entry.size = le32(d + pos + 24);
            const quint16 nameLen = le16(d + pos + 28);
            const quint16 extraLen = le16(d + pos + 30);
            const quint16 commentLen = le16(d + pos + 32);
            entry.local = le32(d + pos + 42);
            if (pos + 46 + nameLen > n) {
                why = QStringLiteral("zip目录损坏");
                return false;
            }
            entry.name = QByteArray(reinterpret_cast<const char *>(d + pos + 46), nameLen);
            m_entries << entry;
            // The next entry follows this one's variable-length name, extra field and comment.
            pos += 46 + nameLen + extraLen + commentLen;
        }
        return true;
    }

    const QList<Entry> &entries() const { return m_entries; }
    // Returns the first entry whose name matches byte for byte; the pointer stays valid while this
    // ZipFile lives and is not reopened.
    const Entry *find(const QByteArray &name) const
    {
        for (const Entry &e : m_entries)
            if (e.name == name)
                return &e;
        return nullptr;
    }

    // One entry inflated; false with why when its data do not agree with
    // what the directory and its local header say of it.
    bool read(const Entry &e, QByteArray &out, QString &why) const
    {
        const auto *d = reinterpret_cast<const uchar *>(m_all.constData());
        const qint64 n = m_all.size();
        why = QStringLiteral("zip数据损坏");
        out.clear();
        // The local header is 30 bytes with its own signature; its name length and extra-field
        // length, at offsets 26 and 28, give where the data starts.
        if (qint64(e.local) + 30 > n || le32(d + e.local) != 0x04034b50)
            return false;
        const quint16 nameLen = le16(d + e.local + 26);
        const qint64 start = qint64(e.local) + 30 + nameLen + le16(d + e.local + 28);
        // The local header's name and method must agree with the directory's.
        if (start > n || QByteArray::fromRawData(reinterpret_cast<const char *>(d + e.local + 30), nameLen) != e.name
            || le16(d + e.local + 8) != e.method)
            return false;
        // Without a data descriptor the local header repeats the sizes.
        if (!(e.flags & 0x08)
            && (le32(d + e.local + 14) != e.crc || le32(d + e.local + 18) != e.packed || le32(d + e.local + 22) != e.size))
            return false;
        // The compressed data must lie within the file, and the stated size may not exceed
        // kMaxEntryBytes, which bounds the buffer allocated below.
        if (start + qint64(e.packed) > n || qint64(e.size) > kMaxEntryBytes)
            return false;
        // Method 0 is stored data, copied as is; its two sizes must be equal.
        if (e.method == 0) {
            if (e.packed != e.size)
                return false;
            out = m_all.mid(start, e.packed);
        } else if (e.method == 8) {
            z_stream z{};
            // Negative window bits make zlib inflate raw deflate data without a zlib header, as
            // zip stores it.
            if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
                return false;
            out.resize(qsizetype(e.size));
            z.next_in = const_cast<Bytef *>(d + start);
            z.avail_in = e.packed;
            z.next_out = reinterpret_cast<Bytef *>(out.data());
            z.avail_out = e.size;
            // One call with Z_FINISH into a buffer of exactly the stated size: the output must end
            // the stream and fill the buffer, so data longer or shorter than the directory says
            // fails.
            const int rc = inflate(&z, Z_FINISH);
            const uLong produced = z.total_out;
            inflateEnd(&z);
            if (rc != Z_STREAM_END || produced != e.size) {
                out.clear();
                return false;
            }
        } else {
            why = QStringLiteral("不支持的压缩方式");
            return false;
        }
        // The CRC-32 of the output must equal the directory's, whatever the method.
        if (crc32(0, reinterpret_cast<const Bytef *>(out.constData()), uInt(out.size())) != e.crc) {
            out.clear();
            return false;
        }
        return true;
    }

private:
    QByteArray m_all;
    QList<Entry> m_entries;
};

// One entry of a zip file, inflated; false with why on a damaged file.
bool zipEntry(const QString &path, const QByteArray &name, QByteArray &out, QString &why)
{
    // Opens and reads the whole file on each call, so two calls read it twice.
    ZipFile zip;
    if (!zip.open(path, why))
        return false;
    const ZipFile::Entry *e = zip.find(name);
    if (!e) {
        why = QStringLiteral("缺少") + QString::fromLatin1(name);
        return false;
    }
    return zip.read(*e, out, why);
}


// ---- Office Open: the workbook's XML read straight from the zip -------------------------

// Every <t> of a string item (<si> or an inline <is>), without phonetic runs.
QString xlsxStringItem(QXmlStreamReader &x)
{
    // Called with the reader on the start tag of <si> or <is>; it returns with the reader past the
    // matching end tag, and depth starts at 1 for that element.
    QString text;
    int depth = 1;
    int phonetic = 0;
    while (depth > 0 && !x.atEnd()) {
        switch (x.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            // readElementText consumes the end tag of <t>, so depth is taken back at once; text
            // inside <rPh> is counted past and not added.
            if (x.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (x.name() == QLatin1String("t") && phonetic == 0)
                text += x.readElementText(QXmlStreamReader::IncludeChildElements), --depth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            if (x.name() == QLatin1String("rPh"))
                --phonetic;
            break;
        default:
            break;
        }
    }
    return text;
}

// "AB12" -> column 27 (0-based 27), row 11; false when the text is no cell reference.
bool cellReference(QStringView ref, int &row, int &col)
{
    // Letters build a bijective base-26 column and digits a 1-based row; only ASCII capitals
    // count, so "$A$1" or "a1" fail. Example "AB12": A gives c = 1, then B gives 1 × 26 + 2 = 28,
    // so col = 27; the digits give 12, so row = 11. The loops stop growing once past the sheet
    // limits.
    int c = 0;
    qsizetype i = 0;
    while (i < ref.size() && ref.at(i).isUpper() && ref.at(i).unicode() < 128 && c <= 16384)
        c = c * 26 + (ref.at(i++).unicode() - 'A' + 1);
    int r = 0;
    const qsizetype digits = i;
    while (i < ref.size() && ref.at(i).isDigit() && r <= 1048576)
        r = r * 10 + (ref.at(i++).unicode() - '0');
    // At least one letter and one digit are needed, nothing may follow the digits, and both parts
    // must be within 16384 columns and 1048576 rows.
    if (digits == 0 || i == digits || i != ref.size() || c < 1 || c > 16384 || r < 1 || r > 1048576)
        return false;
    row = r - 1;
    col = c - 1;
    return true;
}

// A zip part name relative to the part that names it ("worksheets/sheet1.xml"
// from "xl/workbook.xml" is "xl/worksheets/sheet1.xml"; "/xl/..." is absolute).
QByteArray partPath(const QByteArray &base, const QString &target)
{
    // Example: target "../media/a.png" from base "xl/worksheets/sheet1.xml": dir starts as
    // "xl/worksheets/", and one "../" cuts it to "xl/", giving "xl/media/a.png". An empty base
    // gives a path from the zip root.
    QByteArray t = target.toUtf8();
    if (t.startsWith('/'))
        return t.mid(1);
    QByteArray dir = base.left(base.lastIndexOf('/') + 1);
    // Each leading "../" removes one directory; more of them than there are directories leave dir
    // empty.
    while (t.startsWith("../")) {
        t.remove(0, 3);
        dir.chop(1);
        dir = dir.left(dir.lastIndexOf('/') + 1);
    }
    return dir + t;
}

// Relationship id -> (type, part path) of a part's .rels file.
QHash<QString, QPair<QString, QByteArray>> relationships(const ZipFile &zip, const QByteArray &part)
{
    // A missing or unreadable .rels gives an empty hash, which callers treat as a part with no
    // links; a repeated Id keeps the last entry.
    QHash<QString, QPair<QString, QByteArray>> rels;
    const qsizetype slash = part.lastIndexOf('/');
    // For part "xl/workbook.xml" the file is "xl/_rels/workbook.xml.rels"; an empty part gives
    // "_rels/.rels", the package's own relationships.
    const QByteArray relsName = part.left(slash + 1) + "_rels/" + part.mid(slash + 1) + ".rels";
    const ZipFile::Entry *e = zip.find(relsName);
    QByteArray xml;
    QString why;
    if (!e || !zip.read(*e, xml, why))
        return rels;
    QXmlStreamReader x(xml);
    while (!x.atEnd())
        if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("Relationship")) {
            const QXmlStreamAttributes a = x.attributes();
            rels.insert(a.value(QLatin1String("Id")).toString(),
                        {a.value(QLatin1String("Type")).toString(),
                         partPath(part, a.value(QLatin1String("Target")).toString())});
        }
    return rels;
}

// The text of a computed formula: numbers through the cell's format.
QString formulaText(const SheetFormulas::Value &v, const QString &code, bool date1904)
{
    // A value of kind None, a formula the engine could not compute, gives empty text.
    switch (v.kind) {
    case SheetFormulas::Value::Kind::Number:
        return CellText::shown(v.number, code, date1904);
    case SheetFormulas::Value::Kind::Text:
    case SheetFormulas::Value::Kind::Error:
        return v.text;
    case SheetFormulas::Value::Kind::None:
        break;
    }
    return QString();
}

// One worksheet part of an Office Open workbook.
struct XlsxSheet {
    // Rows up to maxRows, with empty lists standing for rows skipped before a row with values;
    // left empty when read with valuesOnly.
    QList<QStringList> rows;
    int lastRow = 0; // 1-based number of the last row with a value, past maxRows too
    // Every value and formula of the sheet, for the formula engine.
    QList<SheetFormulas::Cell> cells;
    // Formula cells saved without their result.
    struct Pending {
        int row, col, cell; // place in rows; index in cells
        QString code;       // number format of the cell
    };
    // Pending formulas whose row, once stored, is an index into rows; their text is filled in from
    // the engine's results later.
    QList<Pending> pending;
    int uncomputed = 0; // shared-formula cells saved without a result
    // Set, with rows cleared, when the sheet XML is damaged.
    QString error;
};

// valuesOnly: only the cells for the formula engine (another sheet a formula names).
bool readXlsxSheet(const QByteArray &xml, const QStringList &strings, const QStringList &styleCodes, bool date1904,
                   int sheetIndex, int maxRows, XlsxSheet &out, bool valuesOnly = false)
{
    // Reads a worksheet part's <row> elements into out. Rows and cells must come in ascending
    // order: a repeated or backward row or column fails the whole sheet. Rows after maxRows are
    // still scanned so lastRow counts them, but their cells are not converted. Every value and
    // formula goes into out.cells for the formula engine, and formulas with no saved value are
    // marked pending instead of shown.
    constexpr int kMaxColumns = 16384;
    QXmlStreamReader x(xml);
    int nextRow = 0;
    bool full = false;
    auto failed = [&out](const QString &why) {
        out.rows.clear();
        out.error = why;
        return false;
    };
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement || x.name() != QLatin1String("row"))
            continue;
        bool numbered = false;
        const int rowNumber = x.attributes().value(QLatin1String("r")).toInt(&numbered);
        // A missing, non-numeric or out-of-range r attribute puts the row just after the previous
        // one.
        const int row = numbered && rowNumber >= 1 && rowNumber <= 1048576 ? rowNumber - 1 : nextRow;
        if (row < nextRow) // rows come in order; a repeated number is damage
            return failed(QStringLiteral("行号重复"));
        nextRow = row + 1;
        QStringList cells;
        QList<XlsxSheet::Pending> pending;
        bool any = false;
        int nextCol = 0;
        while (!x.atEnd()) {
            const auto t = x.readNext();
            if (t == QXmlStreamReader::EndElement && x.name() == QLatin1String("row"))
                break;
            if (t != QXmlStreamReader::StartElement || x.name() != QLatin1String("c"))
                continue;
            const QXmlStreamAttributes a = x.attributes();
            int cellRow = row, col = nextCol;
            // A cell without r takes the next column. The row part of its reference is parsed but
            // not used; the row always comes from <row>.
            if (const QStringView ref = a.value(QLatin1String("r")); !ref.isEmpty() && !cellReference(ref, cellRow, col))
                return failed(QStringLiteral("单元格引用损坏"));
            // Example: cell B1 followed by A1 gives col 0 < nextCol 2, which fails.
            if (col < nextCol || col >= kMaxColumns)
                return failed(QStringLiteral("单元格顺序错误"));
            nextCol = col + 1;
            const QString type = a.value(QLatin1String("t")).toString();
            const int style = a.value(QLatin1String("s")).toInt();
            QString value, inlineText, formula;
            bool hasInline = false, hasValue = false, hasFormula = false;
            int depth = 1;
            // Reads the cell's children; <v>, <f> and <is> are consumed whole by their readers, so
            // only other elements change depth.
            while (depth > 0 && !x.atEnd()) {
                const auto ct = x.readNext();
                if (ct == QXmlStreamReader::StartElement) {
                    if (x.name() == QLatin1String("v")) {
                        value = x.readElementText(QXmlStreamReader::IncludeChildElements);
                        hasValue = true;
                    } else if (x.name() == QLatin1String("f")) {
                        formula = x.readElementText(QXmlStreamReader::IncludeChildElements);
                        hasFormula = true;
                    } else if (x.name() == QLatin1String("is")) {
                        inlineText = xlsxStringItem(x);
                        hasInline = true;
                    } else
                        ++depth;
                } else if (ct == QXmlStreamReader::EndElement) {
                    --depth;
                }
            }
            // Past maxRows, all that matters is whether the row holds anything, for lastRow.
            if (full) {
                any = any || hasInline || (hasValue && !value.isEmpty()) || (hasFormula && !formula.isEmpty());
                continue;
            }
            // The s attribute is a position in styleCodes; a missing s reads as 0, and an index
            // outside the list gives an empty code.
            const QString code = style >= 0 && style < styleCodes.size() ? styleCodes.at(style) : QString();
            SheetFormulas::Cell cell;
            cell.sheet = sheetIndex;
            cell.row = row;
            cell.col = col;
            QString text;
            bool isNumber = false;
            // A formula with text but no saved value and no inline string waits for the engine; an
            // empty placeholder keeps its column in the row.
            if (hasFormula && !formula.trimmed().isEmpty() && value.isEmpty() && !hasInline) {
                cell.kind = SheetFormulas::Cell::Kind::Formula;
                cell.text = formula;
                // The pending entry records the formula's index in out.cells, taken before the
                // cell is appended; its row is fixed when the row is stored.
                pending << XlsxSheet::Pending{row, col, int(out.cells.size()), code};
                out.cells << cell;
                any = true;
                while (cells.size() < col)
                    cells << QString();
                cells << QString();
                continue;
            }
            if (hasFormula && formula.trimmed().isEmpty() && value.isEmpty() && !hasInline)
                ++out.uncomputed; // a shared formula's later cell: only its first cell holds the text
            // Shared string: v holds its index, and an index outside the table leaves the cell
            // empty.
            if (type == QLatin1String("s")) {
                bool ok = false;
                const int i = value.trimmed().toInt(&ok);
                if (ok && i >= 0 && i < strings.size())
                    text = strings.at(i);
            } else if (type == QLatin1String("inlineStr")) {
                // An inline string without <is> falls back to v.
                text = hasInline ? inlineText : value;
            } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
                text = value;
            } else if (type == QLatin1String("b")) {
                if (!value.isEmpty()) {
                    cell.kind = SheetFormulas::Cell::Kind::Boolean;
                    cell.number = value.trimmed() == QLatin1String("1") ? 1 : 0;
                    text = cell.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                }
            } else if (type == QLatin1String("d")) {
                // A date cell shows its time only when the cell's format code has a time part;
                // otherwise it shows just the date, or nothing when the date does not parse. Such
                // cells enter the engine as text.
                const QDateTime dt = QDateTime::fromString(value.trimmed().left(19), Qt::ISODate);
                const QDate date = QDate::fromString(value.trimmed().left(10), Qt::ISODate);
                const bool withTime = CellText::kindOfCode(code).time;
                if (dt.isValid() && withTime)
                    text = dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
                else if (date.isValid())
                    text = date.toString(QStringLiteral("yyyy-MM-dd"));
            } else if (!value.isEmpty()) {
                bool ok = false;
                const double v = value.trimmed().toDouble(&ok);
                // Any other type, including none, is read as a number; text that is not a finite
                // number leaves the cell empty.
                if (ok && std::isfinite(v)) {
                    text = CellText::shown(v, code, date1904);
                    cell.number = v;
                    isNumber = true;
                }
            }
            // Cells whose text came out empty are neither shown nor given to the engine.
            if (text.isEmpty())
                continue;
            if (!isNumber && cell.kind != SheetFormulas::Cell::Kind::Boolean) {
                cell.kind = SheetFormulas::Cell::Kind::Text;
                cell.text = text;
            }
            out.cells << cell;
            any = true;
            while (cells.size() < col)
                cells << QString();
            cells << text;
        }
        // A row whose cells are all empty leaves both rows and lastRow alone.
        if (!any)
            continue;
        // lastRow is 1-based, so a value in row index 4 makes it 5.
        out.lastRow = row + 1;
        if (full || valuesOnly)
            continue;
        // Empty rows stand in for the rows skipped before this one, but never beyond maxRows.
        while (out.rows.size() < row && !(maxRows > 0 && out.rows.size() >= maxRows))
            out.rows << QStringList();
        // Reaching maxRows while padding drops this row and switches to counting only.
        if (maxRows > 0 && out.rows.size() >= maxRows) {
            full = true;
            continue;
        }
        // Pending rows become indices into out.rows, at the place this row is about to take.
        for (XlsxSheet::Pending &p : pending)
            p.row = int(out.rows.size());
        out.pending += pending;
        out.rows << cells;
        // full turns on once maxRows rows are stored; a maxRows of 0 or less keeps every row.
        full = maxRows > 0 && out.rows.size() >= maxRows;
    }
    // Rows read before an XML error are cleared.
    if (x.hasError())
        return failed(x.errorString());
    return true;
}

Result readXlsx(const QString &path, int maxRows, int sheetIndex)
{
    // Finds the workbook part, its shared strings, its styles and the chosen sheet through the
    // package and workbook relationships, reads the sheet, then computes formulas saved without
    // results. Each zip or XML failure becomes one damaged-file message with the rows cleared; a
    // zip holding a Word document, or no workbook at all, gets its own message.
    Result r;
    r.sheet.format = Format::Xlsx;
    auto fail = [&r](const QString &why) {
        r.sheet.rows.clear();
        r.error = QStringLiteral("文件已损坏或不是表格文件（") + why + u'）';
        return r;
    };
    ZipFile zip;
    QString why;
    if (!zip.open(path, why))
        return fail(why);
    // Reads one part by name, setting why when the part is missing or damaged; fail then wraps
    // why.
    auto part = [&zip, &why](const QByteArray &name, QByteArray &out) {
        const ZipFile::Entry *e = zip.find(name);
        if (!e) {
            why = QStringLiteral("缺少") + QString::fromUtf8(name);
            return false;
        }
        return zip.read(*e, out, why);
    };
    // The workbook: from the package's relationships, else where it usually is.
    QByteArray workbookPart = "xl/workbook.xml";
    // An officeDocument relationship overrides the default location; with several, whichever the
    // hash yields last wins.
    for (const auto &rel : relationships(zip, QByteArray()))
        if (rel.first.endsWith(QLatin1String("/officeDocument")))
            workbookPart = rel.second;
    QByteArray xml;
    // Only a missing workbook part is told apart here; an unreadable one is reported as damage
    // below.
    if (!zip.find(workbookPart)) {
        // A zip without a workbook: say what it is.
        for (const ZipFile::Entry &e : zip.entries())
            if (e.name == "word/document.xml") {
                r.error = QStringLiteral("文件是Word文档，不是表格文件");
                return r;
            }
        r.error = QStringLiteral("文件是压缩包，里面没有工作簿，不是表格文件");
        return r;
    }
    if (!part(workbookPart, xml))
        return fail(why);
    bool date1904 = false;
    QStringList sheetRels;
    {
        QXmlStreamReader x(xml);
        while (!x.atEnd()) {
            if (x.readNext() != QXmlStreamReader::StartElement)
                continue;
            const QXmlStreamAttributes a = x.attributes();
            // date1904 accepts "1" or "true"; anything else, or no attribute, keeps the 1900 base.
            if (x.name() == QLatin1String("workbookPr")) {
                const QStringView v = a.value(QLatin1String("date1904"));
                date1904 = v == QLatin1String("1") || v == QLatin1String("true");
            } else if (x.name() == QLatin1String("sheet")) {
                r.sheet.sheetNames << a.value(QLatin1String("name")).toString();
                // The relationship id is looked up by its prefixed name r:id, so it is found only
                // under that prefix.
                sheetRels << a.value(QLatin1String("r:id")).toString();
            }
        }
        if (x.hasError())
            return fail(QString::fromUtf8(workbookPart) + QStringLiteral("损坏（") + x.errorString() + u'）');
    }
    // Two messages: one for a workbook listing no sheets, one for an index out of range.
    if (sheetIndex < 0 || sheetIndex >= r.sheet.sheetNames.size()) {
        r.error = r.sheet.sheetNames.isEmpty() ? QStringLiteral("文件里没有工作表") : QStringLiteral("文件里没有这个工作表");
        return r;
    }
    r.sheet.sheetName = r.sheet.sheetNames.at(sheetIndex);
    const auto rels = relationships(zip, workbookPart);
    QByteArray sheetPart, stringsPart, stylesPart;
    // Shared strings and styles are found by the end of their relationship type; a workbook with
    // neither reads with no strings and empty format codes.
    for (const auto &rel : rels) {
        if (rel.first.endsWith(QLatin1String("/sharedStrings")))
            stringsPart = rel.second;
        else if (rel.first.endsWith(QLatin1String("/styles")))
            stylesPart = rel.second;
    }
    // The chosen sheet's part is the target of its r:id; an unknown id gives an empty path and the
    // sheet-not-found message.
    sheetPart = rels.value(sheetRels.at(sheetIndex)).second;
    if (sheetPart.isEmpty())
        return fail(QStringLiteral("找不到工作表") + r.sheet.sheetName);

    QStringList strings;
    // A shared-string part that is named but absent from the zip is skipped rather than refused.
    if (!stringsPart.isEmpty() && zip.find(stringsPart)) {
        if (!part(stringsPart, xml))
            return fail(why);
        QXmlStreamReader x(xml);
        while (!x.atEnd())
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("si"))
                strings << xlsxStringItem(x);
        if (x.hasError())
            return fail(QString::fromUtf8(stringsPart) + QStringLiteral("损坏（") + x.errorString() + u'）');
    }
    // Cell style index -> the code of its number format.
    QStringList styleCodes;
    if (!stylesPart.isEmpty() && zip.find(stylesPart)) {
        if (!part(stylesPart, xml))
            return fail(why);
        // codes maps custom format id -> code. formats holds the number format id of each <xf>
        // inside <cellXfs>, so a cell's s attribute indexes it; <xf> elements elsewhere are
        // ignored.
        QHash<int, QString> codes;
        QList<int> formats;
        bool inCellXfs = false;
        QXmlStreamReader x(xml);
        while (!x.atEnd()) {
            const auto t = x.readNext();
            if (t == QXmlStreamReader::EndElement && x.name() == QLatin1String("cellXfs"))
                inCellXfs = false;
            if (t != QXmlStreamReader::StartElement)
                continue;
            const QXmlStreamAttributes a = x.attributes();
            if (x.name() == QLatin1String("numFmt"))
                codes.insert(a.value(QLatin1String("numFmtId")).toInt(), a.value(QLatin1String("formatCode")).toString());
            else if (x.name() == QLatin1String("cellXfs"))
                inCellXfs = true;
            else if (inCellXfs && x.name() == QLatin1String("xf"))
                formats << a.value(QLatin1String("numFmtId")).toInt();
        }
        if (x.hasError())
            return fail(QString::fromUtf8(stylesPart) + QStringLiteral("损坏（") + x.errorString() + u'）');
        // A format id without a custom code takes CellText::builtInCode.
        for (const int id : formats)
            styleCodes << (codes.contains(id) ? codes.value(id) : CellText::builtInCode(id));
    }

    if (!part(sheetPart, xml))
        return fail(why);
    XlsxSheet sheet;
    if (!readXlsxSheet(xml, strings, styleCodes, date1904, sheetIndex, maxRows, sheet))
        return fail(QString::fromUtf8(sheetPart) + QStringLiteral("损坏（") + sheet.error + u'）');
    r.sheet.rows = sheet.rows;
    // totalRows is the 1-based last row with a value, counting rows past maxRows.
    r.sheet.totalRows = sheet.lastRow;
    if (sheet.uncomputed > 0)
        r.warnings << QStringLiteral("有%1个公式单元格没有保存计算结果且无法计算，导入为空").arg(sheet.uncomputed);
    if (!sheet.pending.isEmpty()) {
        // Formulas saved without their result: computed over this sheet and,
        // when they name other sheets, those sheets too.
        QList<SheetFormulas::Cell> cells = sheet.cells;
        // A single '!' in the text of any pending formula is enough to load the other sheets.
        bool otherSheets = false;
        for (const XlsxSheet::Pending &p : std::as_const(sheet.pending))
            otherSheets = otherSheets || cells.at(p.cell).text.contains(u'!');
        // The engine gives every sheet its full grid: a workbook of thousands
        // of sheets lends it only the first ones.
        for (int s = 0; otherSheets && s < qMin(int(r.sheet.sheetNames.size()), kMaxFormulaSheets); ++s) {
            // The read sheet's own cells are already in cells.
            if (s == sheetIndex)
                continue;
            const QByteArray other = rels.value(sheetRels.at(s)).second;
            QByteArray otherXml;
            XlsxSheet o;
            // Other sheets are read with valuesOnly and maxRows 0, so all their values come but no
            // rows are built, and a sheet that fails to read is left out without a message. Their
            // cells are appended after this sheet's, so the indices in pending stay valid.
            if (!other.isEmpty() && part(other, otherXml)
                && readXlsxSheet(otherXml, strings, styleCodes, date1904, s, 0, o, true))
                cells += o.cells;
        }
        // The engine gets the sheet names cut to kMaxFormulaSheets, or up to the read sheet when
        // that lies further.
        const QList<SheetFormulas::Value> values = SheetFormulas::compute(
            r.sheet.sheetNames.mid(0, qMax(kMaxFormulaSheets, sheetIndex + 1)), cells, SheetFormulas::Syntax::ExcelA1);
        int f = 0, missing = 0;
        // Values are matched to formula cells by order: the nth Formula cell in cells takes the
        // nth value.
        QHash<int, int> valueOfCell; // index in cells -> index in values
        for (int i = 0; i < cells.size(); ++i)
            if (cells.at(i).kind == SheetFormulas::Cell::Kind::Formula)
                valueOfCell.insert(i, f++);
        for (const XlsxSheet::Pending &p : std::as_const(sheet.pending)) {
            // A cell not found maps to -1, and values.value gives a default-constructed Value for
            // an index out of range.
            const SheetFormulas::Value v = values.value(valueOfCell.value(p.cell, -1));
            const QString text = formulaText(v, p.code, date1904);
            if (v.kind == SheetFormulas::Value::Kind::None)
                ++missing;
            // p.row indexes rows; the row is padded out to the formula's column before the text is
            // set.
            QStringList &row = r.sheet.rows[p.row];
            while (row.size() <= p.col)
                row << QString();
            row[p.col] = text;
        }
        if (missing > 0)
            r.warnings << QStringLiteral("有%1个公式单元格没有保存计算结果且无法计算，导入为空").arg(missing);
        // Formulas that came out empty can leave trailing empty cells, which are trimmed.
        for (QStringList &row : r.sheet.rows)
            while (!row.isEmpty() && row.last().isEmpty())
                row.removeLast();
    }
    r.ok = true;
    return r;
}

// ---- OpenDocument: content.xml read straight from the zip -----------------------------

// The text of a <text:p> (spaces, tabs, line breaks and spans included).
QString odfParagraph(QXmlStreamReader &x)
{
    QString text;
    // Starts inside the <text:p> just entered and stops at its end; the text of nested spans
    // arrives through the Characters events.
    int depth = 1;
    while (depth > 0 && !x.atEnd()) {
        switch (x.readNext()) {
        case QXmlStreamReader::StartElement: {
            ++depth;
            const auto n = x.name();
            // <text:s> stands for text:c spaces: 1 when the count is missing or below 1, and at
            // most 1000.
            if (n == QLatin1String("s"))
                text += QString(qBound(1, x.attributes().value(QLatin1String("text:c")).toInt(), 1000), u' ');
            else if (n == QLatin1String("tab"))
                text += u'\t';
            else if (n == QLatin1String("line-break"))
                text += u'\n';
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
            text += x.text();
            break;
        default:
            break;
        }
    }
    return text;
}

// How a cell style of an OpenDocument file shows numbers.
struct OdsFormat {
    QString code;      // a number format code for CellText::shown
    int padWhole = 0;  // General with this many integer digits at least
    // dateOnly marks a date style without time fields. timeKnown marks a date or time style, so
    // the style, not the shown text, decides whether a time shows.
    bool dateOnly = false, timeKnown = false;
};

// The data styles (number, percentage, currency, date, time) and the cell
// styles naming them, from the automatic and common styles of the file.
void readOdsStyles(const QByteArray &xml, QHash<QString, OdsFormat> &dataStyles, QHash<QString, QString> &cellStyles)
{
    // Walks one styles document, tracking in current the data style element it is inside, and
    // setting hasDate and hasTime from that style's child fields. When the style ends, its
    // OdsFormat is stored under its name unless one is already there. Cell styles of the
    // table-cell family record which data style they use. Called for styles.xml and then for
    // content.xml, so a data style defined in both keeps the styles.xml version, while a cell
    // style defined in both takes content.xml's.
    QXmlStreamReader x(xml);
    QString current;
    OdsFormat f;
    bool percent = false, hasDate = false, hasTime = false;
    while (!x.atEnd()) {
        const auto t = x.readNext();
        const QStringView name = x.name();
        const bool styleElement = name == QLatin1String("number-style") || name == QLatin1String("percentage-style")
                                  || name == QLatin1String("currency-style") || name == QLatin1String("date-style")
                                  || name == QLatin1String("time-style") || name == QLatin1String("text-style");
        if (t == QXmlStreamReader::StartElement && styleElement) {
            current = x.attributes().value(QLatin1String("style:name")).toString();
            f = OdsFormat{};
            percent = name == QLatin1String("percentage-style");
            hasDate = name == QLatin1String("date-style");
            hasTime = name == QLatin1String("time-style");
            // A text style shows numbers as text, with code "@".
            if (name == QLatin1String("text-style"))
                f.code = QStringLiteral("@");
        } else if (t == QXmlStreamReader::EndElement && styleElement && !current.isEmpty()) {
            // A date or time style ignores any number element and gets a fixed code: date and
            // time, date only, or time only.
            if (hasDate || hasTime) {
                f.timeKnown = true;
                f.dateOnly = hasDate && !hasTime;
                f.code = hasDate ? (hasTime ? QStringLiteral("yyyy-mm-dd hh:mm:ss") : QStringLiteral("yyyy-mm-dd"))
                                 : QStringLiteral("hh:mm:ss");
            } else if (percent && !f.code.isEmpty()) {
                f.code += u'%';
            }
            // A style map (negative numbers in red...) keeps the first style's digits.
            if (!dataStyles.contains(current))
                dataStyles.insert(current, f);
            // Elements after the style's end are no longer attributed to it.
            current.clear();
        } else if (t == QXmlStreamReader::StartElement && !current.isEmpty()) {
            const QXmlStreamAttributes a = x.attributes();
            // A number element with no decimal-places keeps the General format and only asks for
            // at least min-integer-digits whole digits.
            if (name == QLatin1String("number")) {
                const int whole = qBound(0, a.value(QLatin1String("number:min-integer-digits")).toInt(), 64);
                if (!a.hasAttribute(QLatin1String("number:decimal-places"))) {
                    f.padWhole = whole; // General digits
                } else {
                    const int places = qBound(0, a.value(QLatin1String("number:decimal-places")).toInt(), 30);
                    const int minPlaces = a.hasAttribute(QLatin1String("number:min-decimal-places"))
                                              ? qBound(0, a.value(QLatin1String("number:min-decimal-places")).toInt(), places)
                                              : places;
                    // Example: min-integer-digits 2, decimal-places 3 and min-decimal-places 1
                    // give "00.0##"; no whole digits put "#" in front. Digit counts are capped at
                    // 64 and 30.
                    f.code = (whole > 0 ? QString(whole, u'0') : QStringLiteral("#"))
                             + (places > 0 ? u'.' + QString(minPlaces, u'0') + QString(places - minPlaces, u'#') : QString());
                }
            } else if (name == QLatin1String("year") || name == QLatin1String("month") || name == QLatin1String("day")) {
                hasDate = true;
            } else if (name == QLatin1String("hours") || name == QLatin1String("minutes") || name == QLatin1String("seconds")) {
                hasTime = true;
            }
        } else if (t == QXmlStreamReader::StartElement && name == QLatin1String("style")
                   && x.attributes().value(QLatin1String("style:family")) == QLatin1String("table-cell")) {
            const QXmlStreamAttributes a = x.attributes();
            const QString data = a.value(QLatin1String("style:data-style-name")).toString();
            // Cell styles without a data style are not recorded, so formatOf gives them a default
            // OdsFormat.
            if (!data.isEmpty())
                cellStyles.insert(a.value(QLatin1String("style:name")).toString(), data);
        }
    }
}

// One table cell as odfCell reads it; hasValue says the cell gives the formula engine a value.
struct OdsCell {
    QString text;
    bool pendingFormula = false; // a formula saved without its result
    SheetFormulas::Cell cell;    // the value, for the formula engine
    bool hasValue = false;
};

OdsCell odfCell(QXmlStreamReader &x, const OdsFormat &format)
{
    // Reads the cell at the reader and leaves the reader after its end tag, collecting its
    // paragraphs as the shown text. Numbers, dates, times and booleans come from their typed
    // attributes, falling back to the paragraphs when the attribute does not parse. A formula with
    // no shown text and no string type is marked pending.
    OdsCell out;
    const QXmlStreamAttributes a = x.attributes();
    const QString type = a.value(QLatin1String("office:value-type")).toString();
    const QString formula = a.value(QLatin1String("table:formula")).toString();
    QString paragraphs;
    bool first = true;
    // Read the cell's children whatever its type (the shown text as a fall-back).
    while (!x.atEnd()) {
        const auto t = x.readNext();
        if (t == QXmlStreamReader::EndElement && (x.name() == QLatin1String("table-cell")
                                                  || x.name() == QLatin1String("covered-table-cell")))
            break;
        if (t == QXmlStreamReader::StartElement && x.name() == QLatin1String("p")) {
            if (!first)
                paragraphs += u'\n';
            paragraphs += odfParagraph(x);
            first = false;
        }
    }
    auto number = [&out](double v, const QString &text) {
        out.cell.kind = SheetFormulas::Cell::Kind::Number;
        out.cell.number = v;
        out.hasValue = true;
        out.text = text;
    };
    if (type == QLatin1String("float") || type == QLatin1String("percentage") || type == QLatin1String("currency")) {
        bool ok = false;
        const double v = a.value(QLatin1String("office:value")).toDouble(&ok);
        if (ok && std::isfinite(v)) {
            QString text = CellText::shown(v, format.code);
            // With no code and a minimum whole-digit count, zeros go in after any minus sign.
            // Example: padWhole 3 and text "-7.5": sign is 1 and the point is at 2, so one digit
            // stands before it, and inserting "00" gives "-007.5".
            if (format.code.isEmpty() && format.padWhole > 1) {
                const qsizetype sign = text.startsWith(u'-') ? 1 : 0;
                qsizetype whole = text.indexOf(u'.');
                if (whole < 0)
                    whole = text.size();
                if (whole - sign < format.padWhole)
                    text.insert(sign, QString(format.padWhole - (whole - sign), u'0'));
            }
            number(v, text);
            return out;
        }
    } else if (type == QLatin1String("date")) {
        const QString v = a.value(QLatin1String("office:date-value")).toString();
        const QDateTime dt = QDateTime::fromString(v.left(19), Qt::ISODate);
        const QDate date = QDate::fromString(v.left(10), Qt::ISODate);
        if (date.isValid()) {
            // The time shows when the style shows one; without a style, when the shown text has one.
            const bool withTime = format.timeKnown ? !format.dateOnly
                                                   : (paragraphs.isEmpty() ? dt.isValid() && dt.time() != QTime(0, 0)
                                                                           : paragraphs.contains(u':'));
            const QString text = withTime && dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                                                          : date.toString(QStringLiteral("yyyy-MM-dd"));
            // The serial counts days from 1899-12-30, plus the time as a fraction of a day, so
            // 1900-01-01 at 12:00 is 2.5.
            number(double(QDate(1899, 12, 30).daysTo(date)) + (dt.isValid() ? dt.time().msecsSinceStartOfDay() / 86400000.0 : 0),
                   text);
            return out;
        }
    } else if (type == QLatin1String("time")) {
        // PT12H30M00S
        static const QRegularExpression re(QStringLiteral("^PT(\\d+)H(\\d+)M(\\d+)"));
        // Only hours, minutes and whole seconds are read; a duration lacking any of the three, or
        // having a day part, falls back to the paragraphs.
        const auto m = re.match(a.value(QLatin1String("office:time-value")));
        if (m.hasMatch()) {
            const int h = m.captured(1).toInt(), mi = m.captured(2).toInt(), sec = m.captured(3).toInt();
            // Example: PT12H30M00S gives 45000 / 86400 = 0.5208 of a day and the text 12:30:00.
            number((h * 3600 + mi * 60 + sec) / 86400.0, QStringLiteral("%1:%2:%3")
                                                             .arg(h, 2, 10, QLatin1Char('0'))
                                                             .arg(mi, 2, 10, QLatin1Char('0'))
                                                             .arg(sec, 2, 10, QLatin1Char('0')));
            return out;
        }
    } else if (type == QLatin1String("boolean")) {
        const bool b = a.value(QLatin1String("office:boolean-value")) == QLatin1String("true");
        out.cell.kind = SheetFormulas::Cell::Kind::Boolean;
        out.cell.number = b ? 1 : 0;
        out.hasValue = true;
        out.text = b ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        return out;
    } else if (type == QLatin1String("string") && a.hasAttribute(QLatin1String("office:string-value"))) {
        // A non-empty office:string-value replaces the paragraphs as the text.
        paragraphs = a.value(QLatin1String("office:string-value")).toString().isEmpty()
                         ? paragraphs
                         : a.value(QLatin1String("office:string-value")).toString();
    }
    // A cell whose typed value did not parse also lands here when it has a formula and no
    // paragraphs.
    if (!formula.isEmpty() && paragraphs.isEmpty() && (type.isEmpty() || type != QLatin1String("string"))) {
        out.pendingFormula = true;
        out.cell.kind = SheetFormulas::Cell::Kind::Formula;
        out.cell.text = formula;
        return out;
    }
    // Anything else is plain text; an empty cell gets no engine value.
    out.text = paragraphs;
    if (!paragraphs.isEmpty()) {
        out.cell.kind = SheetFormulas::Cell::Kind::Text;
        out.cell.text = paragraphs;
        out.hasValue = true;
    }
    return out;
}

Result readOds(const QString &path, int maxRows, int sheetIndex)
{
    // Reads content.xml of an OpenDocument spreadsheet: every table is named, but only the one at
    // sheetIndex is read. Styles from styles.xml and content.xml give each cell its number format.
    // Repeated rows and columns are expanded, but runs of empty cells and rows are held back and
    // written only when something follows, so a sheet padded to full width and height stays small.
    Result r;
    r.sheet.format = Format::Ods;
    QByteArray content;
    QString why;
    if (!zipEntry(path, "content.xml", content, why)) {
        r.error = QStringLiteral("文件已损坏或不是表格文件（") + why + u'）';
        return r;
    }
    QHash<QString, OdsFormat> dataStyles;
    QHash<QString, QString> cellStyles;
    // styles.xml is optional: a missing or damaged one only loses its formats.
    if (QByteArray styles; zipEntry(path, "styles.xml", styles, why))
        readOdsStyles(styles, dataStyles, cellStyles);
    readOdsStyles(content, dataStyles, cellStyles);
    // Cell style name -> data style -> format; a name unknown at either step gives a default
    // OdsFormat.
    auto formatOf = [&](const QString &cellStyle) { return dataStyles.value(cellStyles.value(cellStyle)); };

    constexpr int kMaxColumns = 16384;
    constexpr int kMaxRows = 1048576;
    QXmlStreamReader x(content);
    bool inTable = false;
    bool read = false;
    bool full = false;
    // Empty rows seen since the last row with content, written only if another row with content
    // comes.
    int pendingEmptyRows = 0;
    // 0-based index of the next row, advanced by each row's repeat count.
    int rowIndex = 0;
    QStringList columnStyles; // default cell style of each column
    QList<SheetFormulas::Cell> cells;
    // A formula cell saved without a result: its row in r.sheet.rows, its column, and its index in
    // cells.
    struct Pending {
        int row, col, cell;
        OdsFormat format;
    };
    QList<Pending> pending;
    while (!x.atEnd()) {
        const auto t = x.readNext();
        if (t == QXmlStreamReader::EndElement && x.name() == QLatin1String("table") && inTable) {
            inTable = false;
            continue;
        }
        if (t != QXmlStreamReader::StartElement)
            continue;
        if (x.name() == QLatin1String("table") && !inTable) {
            // Tables are counted in document order and the chosen one is found by position; the
            // others are skipped whole.
            r.sheet.sheetNames << x.attributes().value(QLatin1String("table:name")).toString();
            // Only the chosen sheet is read; the others are only named.
            if (r.sheet.sheetNames.size() - 1 == sheetIndex) {
                inTable = true;
                read = true;
                r.sheet.sheetName = r.sheet.sheetNames.last();
            } else {
                x.skipCurrentElement();
            }
            continue;
        }
        if (inTable && x.name() == QLatin1String("table-column")) {
            const QXmlStreamAttributes a = x.attributes();
            // A missing repeat count, or one below 1, counts as 1; columnStyles grows to at most
            // 16384 entries.
            const int repeat = qBound(1, a.value(QLatin1String("table:number-columns-repeated")).toInt(), kMaxColumns);
            const QString style = a.value(QLatin1String("table:default-cell-style-name")).toString();
            for (int i = 0; i < repeat && columnStyles.size() < kMaxColumns; ++i)
                columnStyles << style;
            continue;
        }
        if (!inTable || x.name() != QLatin1String("table-row"))
            continue;
        // A row with repeat count n stands for n identical rows starting at rowIndex; rowIndex
        // stops at the sheet's row limit.
        const int rowRepeat =
            qBound(1, x.attributes().value(QLatin1String("table:number-rows-repeated")).toInt(), kMaxRows);
        const int row = rowIndex;
        rowIndex = qMin(rowIndex + rowRepeat, kMaxRows);
        QStringList rowCells;
        QList<Pending> rowPending;
        int pendingEmpty = 0;
        int col = 0;
        while (!x.atEnd()) {
            const auto c = x.readNext();
            if (c == QXmlStreamReader::EndElement && x.name() == QLatin1String("table-row"))
                break;
            if (c != QXmlStreamReader::StartElement)
                continue;
            if (x.name() != QLatin1String("table-cell") && x.name() != QLatin1String("covered-table-cell"))
                continue;
            const QXmlStreamAttributes a = x.attributes();
            const int repeat = qBound(1, a.value(QLatin1String("table:number-columns-repeated")).toInt(), kMaxColumns);
            QString style = a.value(QLatin1String("table:style-name")).toString();
            // A cell without its own style takes its column's default cell style.
            if (style.isEmpty())
                style = columnStyles.value(col);
            const OdsFormat format = formatOf(style);
            OdsCell cell = odfCell(x, format);
            const int firstCol = col;
            col = qMin(col + repeat, kMaxColumns);
            // Past maxRows a marker is enough to tell an empty row from a filled one for
            // totalRows.
            if (full) {
                if (!cell.text.isEmpty() || cell.pendingFormula)
                    rowCells << QStringLiteral("x");
                continue;
            }
            if (cell.hasValue || cell.pendingFormula) {
                // Each repeated copy becomes a separate engine cell, but no more than 64 per cell
                // element.
                for (int i = 0; i < repeat && i < 64; ++i) {
                    SheetFormulas::Cell v = cell.cell;
                    v.sheet = sheetIndex;
                    v.row = row;
                    v.col = firstCol + i;
                    // The Pending row 0 is a placeholder, replaced when the row is stored.
                    if (cell.pendingFormula)
                        rowPending << Pending{0, firstCol + i, int(cells.size()), format};
                    cells << v;
                }
            }
            // Empty cells only raise a count; they are written as empty strings before the next
            // cell with text, so trailing empties never enter the row.
            if (cell.text.isEmpty() && !cell.pendingFormula) {
                pendingEmpty = qMin(pendingEmpty + repeat, kMaxColumns);
                continue;
            }
            for (int i = 0; i < pendingEmpty && rowCells.size() < kMaxColumns; ++i)
                rowCells << QString();
            pendingEmpty = 0;
            for (int i = 0; i < repeat && rowCells.size() < kMaxColumns; ++i)
                rowCells << cell.text;
        }
        // A row with nothing in it joins the run of held-back empty rows.
        if (rowCells.isEmpty()) {
            pendingEmptyRows = qMin(pendingEmptyRows + rowRepeat, kMaxRows);
            continue;
        }
        // totalRows reaches the end of this row's repeats, even past maxRows.
        r.sheet.totalRows = qMin(row + rowRepeat, kMaxRows);
        if (full)
            continue;
        // Held-back empty rows are written first, then the row once per repeat, each copy with its
        // own pending entries; all of this stops at maxRows.
        for (int i = 0; i < pendingEmptyRows && (maxRows <= 0 || r.sheet.rows.size() < maxRows); ++i)
            r.sheet.rows << QStringList();
        pendingEmptyRows = 0;
        for (int i = 0; i < rowRepeat && (maxRows <= 0 || r.sheet.rows.size() < maxRows); ++i) {
            for (const Pending &p : std::as_const(rowPending))
                pending << Pending{int(r.sheet.rows.size()), p.col, p.cell, p.format};
            r.sheet.rows << rowCells;
        }
        full = maxRows > 0 && r.sheet.rows.size() >= maxRows;
    }
    // A document cut short keeps the rows read so far; any other XML error clears them.
    if (x.hasError() && x.error() != QXmlStreamReader::PrematureEndOfDocumentError) {
        r.sheet.rows.clear();
        r.error = QStringLiteral("文件已损坏（") + x.errorString() + u'）';
        return r;
    }
    // read stays false when there are fewer tables than sheetIndex + 1; the names found are still
    // returned.
    if (!read) {
        r.error = QStringLiteral("文件里没有这个工作表");
        return r;
    }
    if (!pending.isEmpty()) {
        // Formulas saved without their result (files written by scripts).
        const QList<SheetFormulas::Value> values = SheetFormulas::compute(
            r.sheet.sheetNames.mid(0, qMax(kMaxFormulaSheets, sheetIndex + 1)), cells, SheetFormulas::Syntax::OpenFormula);
        // As in readXlsx, the nth Formula cell takes the nth computed value.
        QHash<int, int> valueOfCell;
        for (int i = 0, f = 0; i < cells.size(); ++i)
            if (cells.at(i).kind == SheetFormulas::Cell::Kind::Formula)
                valueOfCell.insert(i, f++);
        int missing = 0;
        for (const Pending &p : std::as_const(pending)) {
            const SheetFormulas::Value v = values.value(valueOfCell.value(p.cell, -1));
            if (v.kind == SheetFormulas::Value::Kind::None)
                ++missing;
            // Results are shown through the cell's data style code with the 1900 date base.
            r.sheet.rows[p.row][p.col] = formulaText(v, p.format.code, false);
        }
        if (missing > 0)
            r.warnings << QStringLiteral("有%1个公式单元格没有保存计算结果且无法计算，导入为空").arg(missing);
        for (QStringList &row : r.sheet.rows)
            while (!row.isEmpty() && row.last().isEmpty())
                row.removeLast();
    }
    r.ok = true;
    return r;
}

} // namespace

// ---- Public ----------------------------------------------------------------------------

QString numberText(double value)
{
    // Shows a number in the General format, as CellText::general does.
    return CellText::general(value);
}

QList<QStringList> parseCsv(const QByteArray &bytes, int maxRows)
{
    // Decodes the bytes to text with TextCodec, then splits on commas and on CR, LF or CRLF line
    // ends. A quote opens a quoted field only as the field's first character; inside, a doubled
    // quote stands for one quote and line ends are kept. Example: a,"b""c"\r\n gives the row a |
    // b"c. A blank line becomes an empty row, blank rows at the end are dropped, and maxRows stops
    // the parse once that many rows are stored.
    const QString text = TextCodec::decodeText(bytes);
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    bool fieldStarted = false;
    auto endField = [&] {
        row << field;
        field.clear();
        fieldStarted = false;
    };
    auto endRow = [&] {
        endField();
        // A line holding nothing is stored as an empty list, not as a list with one empty string.
        if (!(row.size() == 1 && row.first().isEmpty()))
            rows << row;
        else
            rows << QStringList();
        row.clear();
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (maxRows > 0 && rows.size() >= maxRows)
            break;
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < n && text.at(i + 1) == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        // Text after a closing quote is appended to the same field, since fieldStarted stays set:
        // "ab"c gives abc.
        if (c == u'"' && !fieldStarted && field.isEmpty()) {
            quoted = true;
            fieldStarted = true;
        } else if (c == u',') {
            endField();
        } else if (c == u'\r') {
            if (i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            endRow();
        } else if (c == u'\n') {
            endRow();
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    // The last line needs no line end; a lone "" at the end still counts, because fieldStarted is
    // set.
    if ((!field.isEmpty() || !row.isEmpty() || fieldStarted) && !(maxRows > 0 && rows.size() >= maxRows))
        endRow();
    while (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();
    return rows;
}

Format detect(const QString &path)
{
    // Looks only at the start of the file. A zip is ODS when its stored mimetype entry names an
    // OpenDocument type, otherwise Office Open; a file starting with the eight bytes below is
    // .xls; XML mentioning the 2003 spreadsheet namespace is XmlSpreadsheet. Anything else that is
    // non-empty is taken for CSV, and an empty or unreadable file is Unknown.
    const QByteArray h = head(path, 4096);
    if (h.isEmpty())
        return Format::Unknown;
    if (h.startsWith("PK\x03\x04")) {
        // The first zip entry of an OpenDocument file is "mimetype" with its
        // type as stored text; an Office Open file has none.
        if (h.contains("application/vnd.oasis.opendocument.spreadsheet"))
            return Format::Ods;
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray all = f.read(1 << 20);
            // The entry name immediately followed by its stored text, searched for in the first
            // MiB.
            if (all.contains("mimetypeapplication/vnd.oasis.opendocument"))
                return Format::Ods;
        }
        return Format::Xlsx;
    }
    if (h.startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)))
        return Format::Xls;
    QByteArray start = h;
    if (start.startsWith("\xEF\xBB\xBF"))
        start.remove(0, 3);
    const QByteArray trimmed = start.trimmed();
    // The namespace must appear within the first 4096 bytes.
    if (trimmed.startsWith("<?xml") && h.contains("urn:schemas-microsoft-com:office:spreadsheet"))
        return Format::XmlSpreadsheet;
    return Format::Csv;
}

namespace {

// ---- Library readers in a child process ----------------------------------------------

constexpr int kChildSeconds = 120;

QByteArray packResult(const Result &r)
{
    // Serialises a Result for the pipe. unpackResult reads the same fields in the same order, so
    // the two must change together; the format travels as an int.
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s << r.ok << r.error << int(r.sheet.format) << r.sheet.sheetName << r.sheet.sheetNames << r.sheet.rows
      << r.sheet.totalRows << r.warnings;
    return out;
}

bool unpackResult(const QByteArray &bytes, Result &r)
{
    QDataStream s(bytes);
    int format = 0;
    s >> r.ok >> r.error >> format >> r.sheet.sheetName >> r.sheet.sheetNames >> r.sheet.rows >> r.sheet.totalRows
        >> r.warnings;
    r.sheet.format = Format(format);
    // False when the stream failed or bytes remain after the last field, so a cut or padded
    // message is refused.
    return s.status() == QDataStream::Ok && s.atEnd();
}

// FreeXL, liborcus and the formula engine are not hardened against damaged
// files (reads past their buffers were found on cut-off records and lying
// zip directories; the engine aborts on some formulas).
// On Unix they run in a forked child that sends the rows back through a
// pipe: whatever a file does to them, the program gets rows or a message.
template <typename Reader> Result readInChild(Reader &&reader)
{
#if defined(Q_OS_UNIX)
    // failed is the result for a child that crashed, was killed, or sent back something that does
    // not unpack.
    Result failed;
    failed.error = QStringLiteral("文件已损坏，无法读取");
    int fds[2];
    // Without a pipe or a child process, the reader runs in this process.
    if (::pipe(fds) != 0)
        return reader();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return reader();
    }
    if (pid == 0) {
        ::close(fds[0]);
        // The child packs its result and writes all of it, retrying on EINTR and on partial
        // writes; _exit skips the parent's destructors and exit handlers, and the exit status says
        // whether the write finished.
        const QByteArray out = packResult(reader());
        const char *p = out.constData();
        qsizetype left = out.size();
        while (left > 0) {
            const ssize_t n = ::write(fds[1], p, size_t(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                ::_exit(2);
            p += n;
            left -= n;
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray bytes;
    QElapsedTimer clock;
    clock.start();
    bool timedOut = false;
    char buffer[65536];
    for (;;) {
        // One deadline of kChildSeconds covers the whole read, not each wait; each poll gets only
        // the time left.
        const qint64 left = kChildSeconds * 1000 - clock.elapsed();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd pfd{fds[0], POLLIN, 0};
        const int ready = ::poll(&pfd, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        // A poll error other than EINTR ends the read; only a poll that ran out of time counts as
        // a timeout.
        if (ready <= 0) {
            timedOut = ready == 0;
            break;
        }
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // End of file: the child closed its end, normally by exiting.
        if (n <= 0)
            break;
        bytes.append(buffer, qsizetype(n));
    }
    ::close(fds[0]);
    // A child that ran out of time is killed before it is reaped; waitpid then collects the child
    // in every case, so none is left behind.
    if (timedOut)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut) {
        failed.error = QStringLiteral("读取文件超时，文件可能已损坏");
        return failed;
    }
    Result r;
    // Only a clean exit with status 0 and a message that unpacks whole is believed.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !unpackResult(bytes, r))
        return failed;
    return r;
#else
    return reader();
#endif
}

// A .xls file: BIFF8 from its records here; an older workbook through
// FreeXL, in a child process even when the caller reads in-process.
Result readXls(const QString &path, int maxRows, int sheetIndex)
{
    // readBiff8 runs here; only when it returns false does FreeXL run, in a child of its own even
    // when readXls already runs in one.
    Result r;
    if (readBiff8(path, maxRows, sheetIndex, r))
        return r;
    return readInChild([&] { return readXlsFreeXL(path, maxRows, sheetIndex); });
}

// What a file that reads as text but is no table is, for the message; empty
// for a CSV file.
QString notASheet(const QByteArray &bytes)
{
    // Only the first 4096 bytes are checked for signatures and markup.
    const QByteArray start = bytes.left(4096);
    if (start.startsWith("%PDF"))
        return QStringLiteral("文件是PDF文档，不是表格文件");
    if (start.startsWith("\x89PNG") || start.startsWith("\xFF\xD8\xFF") || start.startsWith("GIF8")
        || start.startsWith("BM"))
        return QStringLiteral("文件是图片，不是表格文件");
    if (start.startsWith("Rar!") || start.startsWith("7z\xBC\xAF") || start.startsWith("\x1F\x8B"))
        return QStringLiteral("文件是压缩包，不是表格文件，请先解压");
    QByteArray head = start;
    if (head.startsWith("\xEF\xBB\xBF"))
        head.remove(0, 3);
    head = head.trimmed().toLower();
    if (head.startsWith('<')) {
        // A web page saved with a spreadsheet's name (a table exported by a web site).
        if (head.contains("<html") || head.contains("<table") || head.startsWith("<!doctype"))
            return QStringLiteral("文件是网页（HTML表格），不是真正的Excel文件，请用表格程序打开后另存为.xlsx或.xls再导入");
        if (head.startsWith("<?xml"))
            return QStringLiteral("文件是XML文档，不是表格文件");
    }
    // A NUL byte anywhere marks binary data, unless the file starts with a UTF-16 byte order mark,
    // since UTF-16 text holds NULs.
    if (bytes.contains('\0') && !bytes.startsWith("\xFF\xFE") && !bytes.startsWith("\xFE\xFF"))
        return QStringLiteral("文件是二进制文件，不是表格文件");
    return QString();
}

Result readHere(const QString &path, int maxRows, int sheetIndex, bool isolate)
{
    // Checks the path, picks the reader from the content through detect, and with isolate runs the
    // library readers in a child. CSV is read in this process, after notASheet has turned away
    // files that are plainly something else.
    Result r;
    const QFileInfo info(path);
    // .xlw is refused by its suffix before the file is looked at.
    if (info.suffix().compare(QLatin1String("xlw"), Qt::CaseInsensitive) == 0) {
        r.error = QStringLiteral("不支持Excel工作区文件(.xlw)，请打开后另存为.xlsx或.xls再导入");
        return r;
    }
    if (!info.exists()) {
        r.error = QStringLiteral("找不到文件") + path;
        return r;
    }
    if (info.isDir()) {
        r.error = QStringLiteral("所选的是文件夹，不是表格文件：") + path;
        return r;
    }
    if (!info.isFile()) {
        r.error = QStringLiteral("所选的不是普通文件（管道或设备），不能作为表格读取：") + path;
        return r;
    }
    // The format comes from the bytes, not the suffix, so a misnamed file still reaches its
    // reader.
    switch (const Format f = detect(path)) {
    // The formula engine computes what a workbook saved without results
    // holds: hostile formulas too, so these run in the child as well.
    case Format::Ods:
        if (isolate)
            return readInChild([&] { return readOds(path, maxRows, sheetIndex); });
        return readOds(path, maxRows, sheetIndex);
    case Format::Xlsx:
        if (isolate)
            return readInChild([&] { return readXlsx(path, maxRows, sheetIndex); });
        return readXlsx(path, maxRows, sheetIndex);
    case Format::XmlSpreadsheet:
        if (isolate)
            return readInChild([&] { return readOrcus(path, f, maxRows, sheetIndex); });
        return readOrcus(path, f, maxRows, sheetIndex);
    case Format::Xls:
        if (isolate)
            return readInChild([&] { return readXls(path, maxRows, sheetIndex); });
        return readXls(path, maxRows, sheetIndex);
    case Format::Csv: {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            r.error = file.errorString();
            return r;
        }
        const QByteArray bytes = file.readAll();
        if (const QString what = notASheet(bytes); !what.isEmpty()) {
            r.error = what;
            return r;
        }
        r.sheet.format = Format::Csv;
        // The sheet name is the file name without its last suffix; a CSV file holds only this one
        // sheet, and sheetIndex is not checked for it.
        r.sheet.sheetName = QFileInfo(path).completeBaseName();
        r.sheet.sheetNames << r.sheet.sheetName;
        // All rows are parsed to count them; as many as asked are kept.
        r.sheet.rows = parseCsv(bytes);
        r.sheet.totalRows = int(r.sheet.rows.size());
        if (maxRows > 0 && r.sheet.rows.size() > maxRows)
            r.sheet.rows.resize(maxRows);
        r.ok = true;
        return r;
    }
    case Format::Unknown:
        break;
    }
    // Reached only for Format::Unknown, which detect gives for an empty or unreadable file.
    r.error = QStringLiteral("文件是空的");
    return r;
}

} // namespace

// Reads with the library readers isolated in a child process where the platform allows one.
Result read(const QString &path, int maxRows, int sheetIndex)
{
    return readHere(path, maxRows, sheetIndex, true);
}

// Reads without a child process, except that older .xls files still go through FreeXL in one.
Result readInProcess(const QString &path, int maxRows, int sheetIndex)
{
    return readHere(path, maxRows, sheetIndex, false);
}

} // namespace SheetReader
