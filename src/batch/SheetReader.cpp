#include "batch/SheetReader.h"

#include "base/TextCodec.h"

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
#include <exception>

#if defined(Q_OS_UNIX)
#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace SheetReader {

namespace {

QByteArray head(const QString &path, int n)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.read(n);
}

// ---- Numbers and dates ----------------------------------------------------------------

// Number format ids an Office Open workbook uses for dates and times without
// writing their codes (the Chinese ones included).
bool isBuiltInDateFormat(size_t id)
{
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

struct DateKind {
    bool date = false;
    bool time = false;
};

// Reads a format code like "yyyy-mm-dd hh:mm" (quoted text and [..] parts skipped).
DateKind dateKindOfCode(const QString &code)
{
    DateKind k;
    bool quoted = false;
    bool bracket = false;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i).toLower();
        if (c == u'"') {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if (c == u'\\') {
            ++i;
            continue;
        }
        if (c == u'[') {
            bracket = true;
            continue;
        }
        if (c == u']') {
            bracket = false;
            continue;
        }
        if (bracket)
            continue;
        if (c == u'y' || c == u'd')
            k.date = true;
        else if (c == u'h' || c == u's')
            k.time = true;
        else if (c == u'm' && !k.time)
            k.date = true; // months unless they follow hours
    }
    return k;
}

// Whether a cell's number format shows a date or a time. An Office Open
// workbook names the format by its id (built-in ids have no code, custom ones
// are in the style sheet under their id); an XML 2003 workbook by its
// position among the formats.
DateKind dateKindOf(const orcus::spreadsheet::styles &styles, size_t number_format, Format format)
{
    auto codeKind = [](const orcus::spreadsheet::number_format_t *nf) {
        return nf && !nf->format_string.empty()
                   ? dateKindOfCode(QString::fromUtf8(nf->format_string.data(), qsizetype(nf->format_string.size())))
                   : DateKind{};
    };
    if (format == Format::XmlSpreadsheet)
        return number_format < styles.get_number_format_count() ? codeKind(styles.get_number_format(number_format))
                                                                : DateKind{};
    if (isBuiltInDateFormat(number_format)) {
        const size_t id = number_format;
        const bool timeOnly = (id >= 18 && id <= 21) || (id >= 45 && id <= 47);
        return DateKind{!timeOnly, (id >= 18 && id <= 22) || (id >= 45 && id <= 47)};
    }
    for (size_t i = 0; i < styles.get_number_format_count(); ++i) {
        const auto *nf = styles.get_number_format(i);
        if (nf && nf->identifier == number_format)
            return codeKind(nf);
    }
    return DateKind{};
}

QString dateText(int y, int m, int d, int hh, int mm, double ss, bool withTime)
{
    const QDate date(y, m, d);
    if (!date.isValid())
        return QString();
    QString s = date.toString(QStringLiteral("yyyy-MM-dd"));
    if (withTime) {
        const int secs = int(std::lround(ss));
        s += QStringLiteral(" %1:%2:%3")
                 .arg(hh, 2, 10, QLatin1Char('0'))
                 .arg(mm, 2, 10, QLatin1Char('0'))
                 .arg(qMin(secs, 59), 2, 10, QLatin1Char('0'));
    }
    return s;
}

// ---- XML Spreadsheet 2003 through orcus ------------------------------------------------

bool checkXmlFile(const QString &path, QString &why);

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
        orcus::spreadsheet::document doc{orcus::spreadsheet::range_size_t{1048576, 16384}};
        orcus::spreadsheet::import_factory factory(doc);
        const std::string file = QFile::encodeName(path).toStdString();
        orcus::orcus_xls_xml filter(&factory);
        filter.read_file(file);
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
        if (!range.valid())
            return r.ok = true, r;
        const ixion::model_context &cxt = doc.get_model_context();
        const orcus::spreadsheet::styles &styles = doc.get_styles();
        const int lastRow = range.last.row;
        const int lastCol = range.last.column;
        for (int row = 0; row <= lastRow; ++row) {
            if (maxRows > 0 && r.sheet.rows.size() >= maxRows)
                break;
            QStringList cells;
            for (int col = 0; col <= lastCol; ++col) {
                QString text;
                const ixion::abs_address_t addr(sheetIndex, row, col);
                ixion::cell_access cell = cxt.get_cell_access(addr);
                try {
                    switch (cell.get_value_type()) {
                    case ixion::cell_value_t::string: {
                        const std::string_view v = cell.get_string_value();
                        text = QString::fromUtf8(v.data(), qsizetype(v.size()));
                        break;
                    }
                    case ixion::cell_value_t::numeric: {
                        const double v = cell.get_numeric_value();
                        DateKind kind;
                        if (const auto *cf = styles.get_cell_format(sheet->get_cell_format(row, col)))
                            kind = dateKindOf(styles, cf->number_format, format);
                        if (kind.date) {
                            const orcus::date_time_t dt = sheet->get_date_time(row, col);
                            const bool withTime = kind.time || std::fmod(v, 1.0) != 0.0;
                            text = dateText(dt.year, dt.month, dt.day, dt.hour, dt.minute, dt.second, withTime);
                        }
                        if (text.isEmpty())
                            text = numberText(v);
                        break;
                    }
                    case ixion::cell_value_t::boolean:
                        text = cell.get_boolean_value() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                        break;
                    default:
                        break;
                    }
                } catch (const std::exception &) {
                    // A formula without a stored result reads as empty.
                    text.clear();
                }
                cells << text;
            }
            while (!cells.isEmpty() && cells.last().isEmpty())
                cells.removeLast();
            r.sheet.rows << cells;
        }
        while (!r.sheet.rows.isEmpty() && r.sheet.rows.last().isEmpty())
            r.sheet.rows.removeLast();
        r.ok = true;
    } catch (const std::exception &e) {
        r.sheet.rows.clear();
        r.error = QStringLiteral("文件已损坏或不是表格文件（") + QString::fromUtf8(e.what()) + u'）';
    }
    return r;
}

// ---- BIFF through FreeXL --------------------------------------------------------------

Result readXls(const QString &path, int maxRows, int sheetIndex)
{
    Result r;
    r.sheet.format = Format::Xls;
    const void *handle = nullptr;
    const int rc = freexl_open(QFile::encodeName(path).constData(), &handle);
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
    for (unsigned short i = 0; i < sheets; ++i) {
        const char *name = nullptr;
        r.sheet.sheetNames << (freexl_get_worksheet_name(handle, i, &name) == FREEXL_OK && name ? QString::fromUtf8(name)
                                                                                                 : QString());
    }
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
    r.ok = true;
    return r;
}


bool wellFormed(const QByteArray &xml, const QString &what, QString &why)
{
    QXmlStreamReader x(xml);
    while (!x.atEnd())
        x.readNext();
    if (!x.hasError())
        return true;
    why = what + QStringLiteral("损坏（") + x.errorString() + u'）';
    return false;
}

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

quint32 le32(const uchar *p) { return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24; }
quint16 le16(const uchar *p) { return quint16(p[0] | p[1] << 8); }

constexpr qint64 kMaxEntryBytes = 256ll * 1024 * 1024;

// The entries of a zip file as its central directory lists them.
class ZipFile {
public:
    struct Entry {
        QByteArray name;
        quint16 flags = 0;
        quint16 method = 0;
        quint32 crc = 0;
        quint32 packed = 0;
        quint32 size = 0;
        quint32 local = 0;
    };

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
        for (qint64 i = n - 22; i >= 0 && i >= n - 22 - 65535; --i)
            if (le32(d + i) == 0x06054b50) {
                end = i;
                break;
            }
        if (end < 0) {
            why = QStringLiteral("zip目录缺失");
            return false;
        }
        const quint16 count = le16(d + end + 10);
        qint64 pos = le32(d + end + 16);
        for (int e = 0; e < count; ++e) {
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
            pos += 46 + nameLen + extraLen + commentLen;
        }
        return true;
    }

    const QList<Entry> &entries() const { return m_entries; }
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
        if (qint64(e.local) + 30 > n || le32(d + e.local) != 0x04034b50)
            return false;
        const quint16 nameLen = le16(d + e.local + 26);
        const qint64 start = qint64(e.local) + 30 + nameLen + le16(d + e.local + 28);
        if (start > n || QByteArray::fromRawData(reinterpret_cast<const char *>(d + e.local + 30), nameLen) != e.name
            || le16(d + e.local + 8) != e.method)
            return false;
        // Without a data descriptor the local header repeats the sizes.
        if (!(e.flags & 0x08)
            && (le32(d + e.local + 14) != e.crc || le32(d + e.local + 18) != e.packed || le32(d + e.local + 22) != e.size))
            return false;
        if (start + qint64(e.packed) > n || qint64(e.size) > kMaxEntryBytes)
            return false;
        if (e.method == 0) {
            if (e.packed != e.size)
                return false;
            out = m_all.mid(start, e.packed);
        } else if (e.method == 8) {
            z_stream z{};
            if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
                return false;
            out.resize(qsizetype(e.size));
            z.next_in = const_cast<Bytef *>(d + start);
            z.avail_in = e.packed;
            z.next_out = reinterpret_cast<Bytef *>(out.data());
            z.avail_out = e.size;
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
    QString text;
    int depth = 1;
    int phonetic = 0;
    while (depth > 0 && !x.atEnd()) {
        switch (x.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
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
    int c = 0;
    qsizetype i = 0;
    while (i < ref.size() && ref.at(i).isUpper() && ref.at(i).unicode() < 128 && c <= 16384)
        c = c * 26 + (ref.at(i++).unicode() - 'A' + 1);
    int r = 0;
    const qsizetype digits = i;
    while (i < ref.size() && ref.at(i).isDigit() && r <= 1048576)
        r = r * 10 + (ref.at(i++).unicode() - '0');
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
    QByteArray t = target.toUtf8();
    if (t.startsWith('/'))
        return t.mid(1);
    QByteArray dir = base.left(base.lastIndexOf('/') + 1);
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
    QHash<QString, QPair<QString, QByteArray>> rels;
    const qsizetype slash = part.lastIndexOf('/');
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

QString excelDateText(double serial, bool date1904, bool withTime)
{
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466)
        return QString();
    qint64 days = qint64(std::floor(serial));
    qint64 secs = std::llround((serial - double(days)) * 86400.0);
    if (secs >= 86400) {
        ++days;
        secs -= 86400;
    }
    QDate d;
    if (date1904)
        d = QDate(1904, 1, 1).addDays(days);
    else if (days >= 61)
        d = QDate(1899, 12, 30).addDays(days);
    else if (days >= 1 && days < 60)
        d = QDate(1899, 12, 31).addDays(days);
    else
        return QString(); // 0 and the leap day 1900 never had
    return dateText(d.year(), d.month(), d.day(), int(secs / 3600), int(secs / 60 % 60), double(secs % 60), withTime);
}

Result readXlsx(const QString &path, int maxRows, int sheetIndex)
{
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
    for (const auto &rel : relationships(zip, QByteArray()))
        if (rel.first.endsWith(QLatin1String("/officeDocument")))
            workbookPart = rel.second;
    QByteArray xml;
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
            if (x.name() == QLatin1String("workbookPr")) {
                const QStringView v = a.value(QLatin1String("date1904"));
                date1904 = v == QLatin1String("1") || v == QLatin1String("true");
            } else if (x.name() == QLatin1String("sheet")) {
                r.sheet.sheetNames << a.value(QLatin1String("name")).toString();
                sheetRels << a.value(QLatin1String("r:id")).toString();
            }
        }
        if (x.hasError())
            return fail(QString::fromUtf8(workbookPart) + QStringLiteral("损坏（") + x.errorString() + u'）');
    }
    if (sheetIndex < 0 || sheetIndex >= r.sheet.sheetNames.size()) {
        r.error = r.sheet.sheetNames.isEmpty() ? QStringLiteral("文件里没有工作表") : QStringLiteral("文件里没有这个工作表");
        return r;
    }
    r.sheet.sheetName = r.sheet.sheetNames.at(sheetIndex);
    const auto rels = relationships(zip, workbookPart);
    QByteArray sheetPart, stringsPart, stylesPart;
    for (const auto &rel : rels) {
        if (rel.first.endsWith(QLatin1String("/sharedStrings")))
            stringsPart = rel.second;
        else if (rel.first.endsWith(QLatin1String("/styles")))
            stylesPart = rel.second;
    }
    sheetPart = rels.value(sheetRels.at(sheetIndex)).second;
    if (sheetPart.isEmpty())
        return fail(QStringLiteral("找不到工作表") + r.sheet.sheetName);

    QStringList strings;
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
    // Cell style index -> whether its number format shows a date or a time.
    QList<DateKind> styleKinds;
    if (!stylesPart.isEmpty() && zip.find(stylesPart)) {
        if (!part(stylesPart, xml))
            return fail(why);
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
        for (const int id : formats) {
            DateKind k;
            if (codes.contains(id))
                k = dateKindOfCode(codes.value(id));
            else if (id >= 0 && isBuiltInDateFormat(size_t(id))) {
                const bool timeOnly = (id >= 18 && id <= 21) || (id >= 45 && id <= 47);
                k = DateKind{!timeOnly, (id >= 18 && id <= 22) || (id >= 45 && id <= 47)};
            }
            styleKinds << k;
        }
    }

    if (!part(sheetPart, xml))
        return fail(why);
    constexpr int kMaxColumns = 16384;
    QXmlStreamReader x(xml);
    int nextRow = 0;
    bool full = false;
    while (!x.atEnd() && !full) {
        if (x.readNext() != QXmlStreamReader::StartElement || x.name() != QLatin1String("row"))
            continue;
        bool numbered = false;
        const int rowNumber = x.attributes().value(QLatin1String("r")).toInt(&numbered);
        const int row = numbered && rowNumber >= 1 && rowNumber <= 1048576 ? rowNumber - 1 : nextRow;
        if (row < nextRow) // rows come in order; a repeated number is damage
            return fail(QStringLiteral("行号重复"));
        nextRow = row + 1;
        QStringList cells;
        int nextCol = 0;
        while (!x.atEnd()) {
            const auto t = x.readNext();
            if (t == QXmlStreamReader::EndElement && x.name() == QLatin1String("row"))
                break;
            if (t != QXmlStreamReader::StartElement || x.name() != QLatin1String("c"))
                continue;
            const QXmlStreamAttributes a = x.attributes();
            int cellRow = row, col = nextCol;
            if (const QStringView ref = a.value(QLatin1String("r")); !ref.isEmpty() && !cellReference(ref, cellRow, col))
                return fail(QStringLiteral("单元格引用损坏"));
            if (col < nextCol || col >= kMaxColumns)
                return fail(QStringLiteral("单元格顺序错误"));
            nextCol = col + 1;
            const QStringView type = a.value(QLatin1String("t"));
            const int style = a.value(QLatin1String("s")).toInt();
            QString value, inlineText;
            bool hasInline = false;
            int depth = 1;
            while (depth > 0 && !x.atEnd()) {
                const auto ct = x.readNext();
                if (ct == QXmlStreamReader::StartElement) {
                    if (x.name() == QLatin1String("v"))
                        value = x.readElementText(QXmlStreamReader::IncludeChildElements);
                    else if (x.name() == QLatin1String("is")) {
                        inlineText = xlsxStringItem(x);
                        hasInline = true;
                    } else
                        ++depth;
                } else if (ct == QXmlStreamReader::EndElement) {
                    --depth;
                }
            }
            QString text;
            if (type == QLatin1String("s")) {
                bool ok = false;
                const int i = value.trimmed().toInt(&ok);
                if (ok && i >= 0 && i < strings.size())
                    text = strings.at(i);
            } else if (type == QLatin1String("inlineStr")) {
                text = hasInline ? inlineText : value;
            } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
                text = value;
            } else if (type == QLatin1String("b")) {
                if (!value.isEmpty())
                    text = value.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else if (type == QLatin1String("d")) {
                const QDateTime dt = QDateTime::fromString(value.trimmed().left(19), Qt::ISODate);
                const QDate date = QDate::fromString(value.trimmed().left(10), Qt::ISODate);
                if (dt.isValid() && dt.time() != QTime(0, 0))
                    text = dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
                else if (date.isValid())
                    text = date.toString(QStringLiteral("yyyy-MM-dd"));
            } else if (!value.isEmpty()) {
                bool ok = false;
                const double v = value.trimmed().toDouble(&ok);
                if (ok) {
                    const DateKind k = style >= 0 && style < styleKinds.size() ? styleKinds.at(style) : DateKind{};
                    if (k.date)
                        text = excelDateText(v, date1904, k.time || std::fmod(v, 1.0) != 0.0);
                    if (text.isEmpty())
                        text = numberText(v);
                }
            }
            if (text.isEmpty())
                continue;
            while (cells.size() < col)
                cells << QString();
            cells << text;
        }
        if (cells.isEmpty())
            continue;
        while (r.sheet.rows.size() < row && !(maxRows > 0 && r.sheet.rows.size() >= maxRows))
            r.sheet.rows << QStringList();
        if (maxRows > 0 && r.sheet.rows.size() >= maxRows)
            break;
        r.sheet.rows << cells;
        full = maxRows > 0 && r.sheet.rows.size() >= maxRows;
    }
    if (x.hasError() && !full)
        return fail(QString::fromUtf8(sheetPart) + QStringLiteral("损坏（") + x.errorString() + u'）');
    r.ok = true;
    return r;
}

// ---- OpenDocument: content.xml read straight from the zip -----------------------------

// The text of a <text:p> (spaces, tabs, line breaks and spans included).
QString odfParagraph(QXmlStreamReader &x)
{
    QString text;
    int depth = 1;
    while (depth > 0 && !x.atEnd()) {
        switch (x.readNext()) {
        case QXmlStreamReader::StartElement: {
            ++depth;
            const auto n = x.name();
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

QString odfCellText(QXmlStreamReader &x)
{
    const QXmlStreamAttributes a = x.attributes();
    const QStringView type = a.value(QLatin1String("office:value-type"));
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
    if (type == QLatin1String("float") || type == QLatin1String("percentage") || type == QLatin1String("currency")) {
        bool ok = false;
        const double v = a.value(QLatin1String("office:value")).toDouble(&ok);
        if (ok)
            return numberText(v);
    } else if (type == QLatin1String("date")) {
        const QString v = a.value(QLatin1String("office:date-value")).toString();
        const QDateTime dt = QDateTime::fromString(v.left(19), Qt::ISODate);
        const QDate date = QDate::fromString(v.left(10), Qt::ISODate);
        if (date.isValid()) {
            if (v.size() > 10 && dt.isValid() && dt.time() != QTime(0, 0))
                return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            return date.toString(QStringLiteral("yyyy-MM-dd"));
        }
    } else if (type == QLatin1String("time")) {
        // PT12H30M00S
        static const QRegularExpression re(QStringLiteral("^PT(\\d+)H(\\d+)M(\\d+)"));
        const auto m = re.match(a.value(QLatin1String("office:time-value")));
        if (m.hasMatch())
            return QStringLiteral("%1:%2:%3")
                .arg(m.captured(1).toInt(), 2, 10, QLatin1Char('0'))
                .arg(m.captured(2).toInt(), 2, 10, QLatin1Char('0'))
                .arg(m.captured(3).toInt(), 2, 10, QLatin1Char('0'));
    } else if (type == QLatin1String("boolean")) {
        return a.value(QLatin1String("office:boolean-value")) == QLatin1String("true") ? QStringLiteral("TRUE")
                                                                                       : QStringLiteral("FALSE");
    }
    return paragraphs;
}

Result readOds(const QString &path, int maxRows, int sheetIndex)
{
    Result r;
    r.sheet.format = Format::Ods;
    QByteArray content;
    QString why;
    if (!zipEntry(path, "content.xml", content, why)) {
        r.error = QStringLiteral("文件已损坏或不是表格文件（") + why + u'）';
        return r;
    }
    constexpr int kMaxColumns = 16384;
    constexpr int kMaxRows = 1048576;
    QXmlStreamReader x(content);
    bool inTable = false;
    bool read = false;
    int pendingEmptyRows = 0;
    while (!x.atEnd()) {
        const auto t = x.readNext();
        if (t == QXmlStreamReader::EndElement && x.name() == QLatin1String("table") && inTable) {
            inTable = false;
            continue;
        }
        if (t != QXmlStreamReader::StartElement)
            continue;
        if (x.name() == QLatin1String("table") && !inTable) {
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
        if (!inTable || x.name() != QLatin1String("table-row"))
            continue;
        const int rowRepeat =
            qBound(1, x.attributes().value(QLatin1String("table:number-rows-repeated")).toInt(), kMaxRows);
        QStringList cells;
        int pendingEmpty = 0;
        while (!x.atEnd()) {
            const auto c = x.readNext();
            if (c == QXmlStreamReader::EndElement && x.name() == QLatin1String("table-row"))
                break;
            if (c != QXmlStreamReader::StartElement)
                continue;
            if (x.name() != QLatin1String("table-cell") && x.name() != QLatin1String("covered-table-cell"))
                continue;
            const int repeat = qBound(
                1, x.attributes().value(QLatin1String("table:number-columns-repeated")).toInt(), kMaxColumns);
            const QString text = odfCellText(x);
            if (text.isEmpty()) {
                pendingEmpty = qMin(pendingEmpty + repeat, kMaxColumns);
                continue;
            }
            for (int i = 0; i < pendingEmpty && cells.size() < kMaxColumns; ++i)
                cells << QString();
            pendingEmpty = 0;
            for (int i = 0; i < repeat && cells.size() < kMaxColumns; ++i)
                cells << text;
        }
        if (cells.isEmpty()) {
            pendingEmptyRows = qMin(pendingEmptyRows + rowRepeat, kMaxRows);
            continue;
        }
        for (int i = 0; i < pendingEmptyRows && (maxRows <= 0 || r.sheet.rows.size() < maxRows); ++i)
            r.sheet.rows << QStringList();
        pendingEmptyRows = 0;
        for (int i = 0; i < rowRepeat && (maxRows <= 0 || r.sheet.rows.size() < maxRows); ++i)
            r.sheet.rows << cells;
        if (maxRows > 0 && r.sheet.rows.size() >= maxRows)
            break;
    }
    if (x.hasError() && x.error() != QXmlStreamReader::PrematureEndOfDocumentError) {
        r.sheet.rows.clear();
        r.error = QStringLiteral("文件已损坏（") + x.errorString() + u'）';
        return r;
    }
    if (!read) {
        r.error = QStringLiteral("文件里没有这个工作表");
        return r;
    }
    r.ok = true;
    return r;
}

} // namespace

// ---- Public ----------------------------------------------------------------------------

QString numberText(double value)
{
    if (!std::isfinite(value))
        return QString();
    QString s = QString::number(value, 'g', 15);
    if (s.contains(u'e') || s.contains(u'E')) {
        const double rounded = s.toDouble();
        if (rounded == std::floor(rounded) && std::fabs(rounded) < 1e21)
            s = QString::number(rounded, 'f', 0);
    }
    return s;
}

QList<QStringList> parseCsv(const QByteArray &bytes, int maxRows)
{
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
    if ((!field.isEmpty() || !row.isEmpty() || fieldStarted) && !(maxRows > 0 && rows.size() >= maxRows))
        endRow();
    while (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();
    return rows;
}

Format detect(const QString &path)
{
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
    if (trimmed.startsWith("<?xml") && h.contains("urn:schemas-microsoft-com:office:spreadsheet"))
        return Format::XmlSpreadsheet;
    return Format::Csv;
}

namespace {

// ---- Library readers in a child process ----------------------------------------------

constexpr int kChildSeconds = 120;

QByteArray packResult(const Result &r)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s << r.ok << r.error << int(r.sheet.format) << r.sheet.sheetName << r.sheet.sheetNames << r.sheet.rows;
    return out;
}

bool unpackResult(const QByteArray &bytes, Result &r)
{
    QDataStream s(bytes);
    int format = 0;
    s >> r.ok >> r.error >> format >> r.sheet.sheetName >> r.sheet.sheetNames >> r.sheet.rows;
    r.sheet.format = Format(format);
    return s.status() == QDataStream::Ok && s.atEnd();
}

// FreeXL and liborcus are not hardened against damaged files (reads past
// their buffers were found on cut-off records and lying zip directories).
// On Unix they run in a forked child that sends the rows back through a
// pipe: whatever a file does to them, the program gets rows or a message.
template <typename Reader> Result readInChild(Reader &&reader)
{
#if defined(Q_OS_UNIX)
    Result failed;
    failed.error = QStringLiteral("文件已损坏，无法读取");
    int fds[2];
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
        const qint64 left = kChildSeconds * 1000 - clock.elapsed();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd pfd{fds[0], POLLIN, 0};
        const int ready = ::poll(&pfd, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            timedOut = ready == 0;
            break;
        }
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(buffer, qsizetype(n));
    }
    ::close(fds[0]);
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
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !unpackResult(bytes, r))
        return failed;
    return r;
#else
    return reader();
#endif
}

Result readHere(const QString &path, int maxRows, int sheetIndex, bool isolate)
{
    Result r;
    const QFileInfo info(path);
    if (info.suffix().compare(QLatin1String("xlw"), Qt::CaseInsensitive) == 0) {
        r.error = QStringLiteral("不支持Excel工作区文件(.xlw)，请打开后另存为.xlsx或.xls再导入");
        return r;
    }
    if (!info.isFile()) {
        r.error = QStringLiteral("找不到文件") + path;
        return r;
    }
    switch (const Format f = detect(path)) {
    case Format::Ods:
        return readOds(path, maxRows, sheetIndex);
    case Format::Xlsx:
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
        if (bytes.contains('\0') && !bytes.startsWith("\xFF\xFE") && !bytes.startsWith("\xFE\xFF")) {
            r.error = QStringLiteral("文件不是表格文件");
            return r;
        }
        r.sheet.format = Format::Csv;
        r.sheet.sheetName = QFileInfo(path).completeBaseName();
        r.sheet.sheetNames << r.sheet.sheetName;
        r.sheet.rows = parseCsv(bytes, maxRows);
        r.ok = true;
        return r;
    }
    case Format::Unknown:
        break;
    }
    r.error = QStringLiteral("文件是空的");
    return r;
}

} // namespace

Result read(const QString &path, int maxRows, int sheetIndex)
{
    return readHere(path, maxRows, sheetIndex, true);
}

Result readInProcess(const QString &path, int maxRows, int sheetIndex)
{
    return readHere(path, maxRows, sheetIndex, false);
}

} // namespace SheetReader
