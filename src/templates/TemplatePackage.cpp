/*
 * Reads, imports and exports template packages: SQLite files holding _CKTypeTable, _CKControl and,
 * in newer packages, _Config, stamped with the program's application id. Reader copies the chosen
 * file into a private temporary folder and opens the copy read-only with engine limits and a time
 * limit. It then checks the copy's integrity and columns, and read() validates one template at a
 * time into a PackageTemplate. importTemplates passes each chosen name through a Reader and writes
 * it into the catalogue in one transaction per template, placing its picture under Image/ before
 * the commit and restoring the replaced picture on failure. exportTemplates copies the blank
 * package beside the target under a .part name, fills it from the catalogue and renames it over
 * the target only when at least one template was written. layoutColumns() and fillLayoutDefaults
 * are shared by both directions, so a layout row has the same shape and defaults in a package and
 * after import.
 */
#include "templates/TemplatePackage.h"

#include "templates/DataBuilder.h"
#include "db/Database.h"
#include "templates/ServerData.h"
#include "db/PreviousFormat.h"
#include "base/FailureCause.h"
#include "templates/CheckTypeCatalog.h"
#include "templates/TemplateRepository.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>

#include <sqlite3.h>

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace TemplatePackage {

namespace {

// Appended on its own line after every cause that Reader::open reports.
const QString kAccessFailed = QStringLiteral(":),数据包访问异常！");

// Columns of a package, in the program's own spelling.
const QStringList kRequiredTypeColumns = {
    QStringLiteral("CheckTypeID"), QStringLiteral("TypeName"), QStringLiteral("TypeDescribe"),
    QStringLiteral("XMove"),       QStringLiteral("YMove"),    QStringLiteral("THeight"),
    QStringLiteral("TWidth"),      QStringLiteral("HVPrint"),  QStringLiteral("CheckBoxs"),
    QStringLiteral("Img_Bytes")};
// Layout columns a package must have. The other entries of layoutColumns() may be absent; they are
// then read as NULL and filled with defaults.
const QStringList kRequiredLayoutColumns = {
    QStringLiteral("CheckTypeID"), QStringLiteral("CtlName"),     QStringLiteral("CtlCName"),
    QStringLiteral("CtlX"),        QStringLiteral("CtlY"),        QStringLiteral("CtlFontName"),
    QStringLiteral("CtlFontSize"), QStringLiteral("BreakFontSize"), QStringLiteral("Bold"),
    QStringLiteral("Italic"),      QStringLiteral("UnderLine"),   QStringLiteral("FitParam"),
    QStringLiteral("BreakNum"),    QStringLiteral("ShowOrd")};
// Checked only when the package has a _Config table at all.
const QStringList kRequiredConfigColumns = {QStringLiteral("DMName"), QStringLiteral("DMValue"),
                                            QStringLiteral("CheckTypeId")};

// Columns the blank package of older builds may lack; an export adds them.
const QList<QPair<QString, QString>> kAddedTypeColumns = {
    {QStringLiteral("TypeFirstName"), QStringLiteral("TEXT COLLATE NOCASE")},
    {QStringLiteral("PWidth"), QStringLiteral("INTEGER")},
    {QStringLiteral("PHeight"), QStringLiteral("INTEGER")},
    {QStringLiteral("InputBgColor"), QStringLiteral("TEXT COLLATE NOCASE")},
    {QStringLiteral("InputFtColor"), QStringLiteral("TEXT COLLATE NOCASE")},
    {QStringLiteral("PreImgURL"), QStringLiteral("TEXT COLLATE NOCASE")}};
// Added to the copy of the blank package before an export, each only when missing, with the type
// text used in "alter table … add column".
const QList<QPair<QString, QString>> kAddedLayoutColumns = {
    {QStringLiteral("CtlType"), QStringLiteral("TEXT COLLATE NOCASE")},
    {QStringLiteral("CtlH"), QStringLiteral("INTEGER")},
    {QStringLiteral("CtlW"), QStringLiteral("INTEGER")},
    {QStringLiteral("CtlLH"), QStringLiteral("INTEGER")},
    {QStringLiteral("SrcX"), QStringLiteral("INTEGER")},
    {QStringLiteral("SrcY"), QStringLiteral("INTEGER")},
    {QStringLiteral("SrcH"), QStringLiteral("INTEGER")},
    {QStringLiteral("SrcW"), QStringLiteral("INTEGER")},
    {QStringLiteral("NeedPrint"), QStringLiteral("INTEGER")},
    {QStringLiteral("NeedShow"), QStringLiteral("INTEGER")},
    {QStringLiteral("InitValue"), QStringLiteral("TEXT COLLATE NOCASE")},
    {QStringLiteral("CtlFontColor"), QStringLiteral("TEXT COLLATE NOCASE")},
    {QStringLiteral("BarSource"), QStringLiteral("TEXT COLLATE NOCASE")},
    {QStringLiteral("BarText"), QStringLiteral("TEXT COLLATE NOCASE")},
    {QStringLiteral("BarQuiet"), QStringLiteral("INTEGER")},
    {QStringLiteral("BarHRT"), QStringLiteral("INTEGER")}};

// Limits on one package: layout and settings rows read per template, and catalogue rows listed by
// open().
constexpr int kMaxLayoutsPerTemplate = 500;
// What the designer lets an item's position and print box be (0.1 mm).
constexpr int kMaxItemPosition = 3000;
constexpr int kMaxSettingsPerTemplate = 500;
constexpr int kMaxTemplates = 1000;

// ---- Value checks --------------------------------------------------------------------

bool hasControlCharacters(const QString &s)
{
    // Control characters (below space, and DEL), format characters, surrogate halves and
    // unassigned code points all count, so a name with invisible or broken characters is refused.
    for (const QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Format
            || c.category() == QChar::Other_Surrogate || c.category() == QChar::Other_NotAssigned)
            return true;
    return false;
}

// NULL, or text of at most maxLength characters without control characters.
bool isPlainText(const QVariant &v, int maxLength, bool allowLineBreaks = false)
{
    // NULL passes. A blob never does, whatever its length.
    if (v.isNull())
        return true;
    if (v.typeId() == QMetaType::QByteArray)
        return false;
    QString s = v.toString();
    if (s.size() > maxLength)
        return false;
    // Line breaks are removed only for this check, so a setting value may hold CR and LF but no
    // other control character.
    if (allowLineBreaks)
        s.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    return !hasControlCharacters(s);
}

// NULL, "" or a whole number in [lo, hi] (stored as a number or as its text).
bool isNumberIn(const QVariant &v, qint64 lo, qint64 hi)
{
    if (v.isNull())
        return true;
    qint64 n = 0;
    switch (v.typeId()) {
    case QMetaType::LongLong:
        n = v.toLongLong();
        break;
    case QMetaType::Double: {
        const double d = v.toDouble();
        // The negated range test also refuses NaN, and d != qint64(d) refuses fractions: 12.0
        // passes as 12, while 12.5 fails.
        if (!(d >= double(lo) && d <= double(hi)) || d != double(qint64(d)))
            return false;
        n = qint64(d);
        break;
    }
    case QMetaType::QString: {
        const QString s = v.toString().trimmed();
        if (s.isEmpty())
            return true;
        // Text longer than 12 characters is refused before conversion, so the number cannot
        // overflow.
        if (s.size() > 12)
            return false;
        bool ok = false;
        n = s.toLongLong(&ok);
        if (!ok)
            return false;
        break;
    }
    default:
        // Blobs and every other type never count as numbers.
        return false;
    }
    return n >= lo && n <= hi;
}

// NULL, "" or up to maxDigits ASCII digits.
bool isDigits(const QVariant &v, int maxDigits, bool allowMinus = false)
{
    if (v.isNull())
        return true;
    if (v.typeId() == QMetaType::LongLong)
        return (allowMinus || v.toLongLong() >= 0) && QString::number(v.toLongLong()).size() <= maxDigits + 1;
    if (v.typeId() != QMetaType::QString)
        return false;
    QString s = v.toString();
    // With allowMinus, one leading minus is dropped before counting, so "-123" counts as three
    // digits. The empty string passes.
    if (allowMinus && s.startsWith(QLatin1Char('-')))
        s.remove(0, 1);
    if (s.size() > maxDigits)
        return false;
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// A flag is 0 or 1, stored as an integer, as a whole double or as text.
bool isFlag(const QVariant &v) { return isNumberIn(v, 0, 1); }

QString textOf(const QVariant &v)
{
    return sqlValueToText(v);
}

// ---- A read-only, defensive connection on a private copy -----------------------------

struct Deadline {
    QElapsedTimer timer;
    // Started by each rows() call. The progress handler interrupts the statement once more than
    // limitMs has passed.
    qint64 limitMs = 20000;
};

int progressHandler(void *arg)
{
    auto *deadline = static_cast<Deadline *>(arg);
    // A nonzero return makes SQLite abort the running statement with SQLITE_INTERRUPT, which
    // engineError reports as a timeout. An invalid timer never interrupts.
    return deadline->timer.isValid() && deadline->timer.elapsed() > deadline->limitMs ? 1 : 0;
}

QVariant columnValue(sqlite3_stmt *st, int i)
{
    // Each engine type maps to one QVariant type. Integers become qint64, so checks elsewhere test
    // LongLong; text is decoded from UTF-8 using its byte length; blobs are copied into a
    // QByteArray; NULL gives an invalid QVariant.
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, i));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)),
                                          sqlite3_column_bytes(st, i)));
    case SQLITE_BLOB: {
        const void *p = sqlite3_column_blob(st, i);
        return QVariant(QByteArray(static_cast<const char *>(p), sqlite3_column_bytes(st, i)));
    }
    default:
        return QVariant();
    }
}

} // namespace

// ---- Names ---------------------------------------------------------------------------

QString proposedFileName(const QStringList &fullNames)
{
    // No names gives the fixed default package name.
    if (fullNames.isEmpty())
        return QStringLiteral("Veltra票据模板.vpk");
    QString name = fullNames.first();
    const qsizetype open = name.indexOf(QStringLiteral("（"));
    if (open >= 0)
        name.replace(open, 1, QStringLiteral("-"));
    const qsizetype close = name.indexOf(QStringLiteral("）"));
    if (close >= 0)
        name.remove(close, 1);
    for (const QChar bad : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char(':')})
        name.replace(bad, QLatin1Char('_'));
    if (fullNames.size() == 1)
        return name + QStringLiteral(".vpk");
    return name + QStringLiteral("等") + QString::number(fullNames.size()) + QStringLiteral("个模板.vpk");
}

bool isAcceptableLastName(const QString &lastName)
{
    // A last name has 1 to 50 characters, contains none of the brackets, quote, %, *, ?, / or \,
    // and has no blank or control character.
    if (lastName.isEmpty() || lastName.size() > 50)
        return false;
    static const QString forbidden = QStringLiteral("()（）'%*?/\\");
    for (const QChar c : lastName)
        if (forbidden.contains(c) || c.isSpace() || c.unicode() == 0x3000)
            return false;
    return !hasControlCharacters(lastName);
}

const QStringList &layoutColumns()
{
    // One column order serves the export's insert, the Reader's select and the import's insert.
    // CheckTypeID must stay first: read() drops index 0, and import puts the target id in that
    // place.
    static const QStringList cols = {
        QStringLiteral("CheckTypeID"), QStringLiteral("CtlName"),     QStringLiteral("CtlCName"),
        QStringLiteral("CtlType"),     QStringLiteral("CtlX"),        QStringLiteral("CtlY"),
        QStringLiteral("CtlH"),        QStringLiteral("CtlW"),        QStringLiteral("CtlLH"),
        QStringLiteral("SrcX"),        QStringLiteral("SrcY"),        QStringLiteral("SrcH"),
        QStringLiteral("SrcW"),        QStringLiteral("NeedPrint"),   QStringLiteral("NeedShow"),
        QStringLiteral("CtlFontName"), QStringLiteral("CtlFontSize"), QStringLiteral("CtlFontColor"),
        QStringLiteral("BreakFontSize"), QStringLiteral("Bold"),      QStringLiteral("Italic"),
        QStringLiteral("UnderLine"),   QStringLiteral("FitParam"),    QStringLiteral("BreakNum"),
        QStringLiteral("InitValue"),   QStringLiteral("ShowOrd"),     QStringLiteral("BarSource"),
        QStringLiteral("BarText"),     QStringLiteral("BarQuiet"),    QStringLiteral("BarHRT")};
    return cols;
}

const QStringList &catalogueColumns()
{
    // The catalogue columns a package carries beyond the name, id, picture and standing columns,
    // which are written separately.
    static const QStringList cols = {
        QStringLiteral("XMove"),     QStringLiteral("YMove"),        QStringLiteral("THeight"),
        QStringLiteral("TWidth"),    QStringLiteral("HVPrint"),      QStringLiteral("CheckBoxs"),
        QStringLiteral("PWidth"),    QStringLiteral("PHeight"),      QStringLiteral("InputBgColor"),
        QStringLiteral("InputFtColor"), QStringLiteral("PreImgURL")};
    return cols;
}

// The values a layout column gets when a package leaves it empty (the same
// on export and on import).
static void fillLayoutDefaults(QVector<QVariant> &row)
{
    // Indexes row by position in layoutColumns(), so row must hold exactly one value per column in
    // that order, as both the export's select and the Reader's select produce.
    auto at = [&row](const char *column) -> QVariant & {
        return row[layoutColumns().indexOf(QLatin1String(column))];
    };
    // Empty means NULL or blank text. Some columns below test isNull instead, so an existing empty
    // text there stays as it is.
    auto empty = [](const QVariant &v) { return v.isNull() || textOf(v).trimmed().isEmpty(); };
    for (const char *c : {"UnderLine", "Italic", "Bold", "ShowOrd"})
        if (at(c).isNull())
            at(c) = 0;
    if (at("BreakNum").isNull())
        at("BreakNum") = QString();
    if (at("BreakFontSize").isNull())
        at("BreakFontSize") = 7;
    // A CtlLH of "0" is replaced by 50, just like an empty one.
    if (empty(at("CtlLH")) || textOf(at("CtlLH")).trimmed() == QLatin1String("0"))
        at("CtlLH") = 50;
    const struct { const char *column; int value; } numbers[] = {
        {"SrcX", 10}, {"SrcY", 10}, {"SrcW", 50}, {"SrcH", 20}, {"NeedPrint", 1}, {"NeedShow", 1},
        {"CtlH", 0}, {"CtlW", 0}}; // a print box of 0 is unset
    for (const auto &n : numbers)
        if (empty(at(n.column)))
            at(n.column) = n.value;
    if (empty(at("CtlType")))
        at("CtlType") = QStringLiteral("Text");
    // Barcodes: the waybill number, the symbol's own quiet zone, no line
    // of text under the bars.
    if (at("BarSource").isNull())
        at("BarSource") = QString();
    if (at("BarText").isNull())
        at("BarText") = QString();
    if (empty(at("BarHRT")))
        at("BarHRT") = 0;
}

// ---- Pictures ------------------------------------------------------------------------

bool checkPicture(const QByteArray &bytes, QString &why)
{
    // The size is checked first, so an oversized blob never reaches the decoder. The first three
    // bytes must be the JPEG start-of-image marker followed by a marker byte.
    if (bytes.size() > kMaxPictureBytes) {
        why = QStringLiteral("底图超过%1MB").arg(kMaxPictureBytes / (1024 * 1024));
        return false;
    }
    if (bytes.size() < 4 || uchar(bytes[0]) != 0xFF || uchar(bytes[1]) != 0xD8 || uchar(bytes[2]) != 0xFF) {
        why = QStringLiteral("底图不是JPEG图片");
        return false;
    }
    // Decoded to the last line with libjpeg, whose warnings (data cut off in
    // the scan, corrupt entropy data, bad markers) are failures here: Qt's
    // reader fills a cut-off picture with grey and calls it read.
    struct Failure {
        jpeg_error_mgr mgr;
        std::jmp_buf jump;
        char text[JMSG_LENGTH_MAX];
    } failure{};
    jpeg_decompress_struct cinfo{};
    cinfo.err = jpeg_std_error(&failure.mgr);
    // libjpeg's default error_exit ends the process. This one formats the message into
    // failure.text and jumps back to the setjmp below. The cast works because mgr is Failure's
    // first member and cinfo.err points at it.
    failure.mgr.error_exit = [](j_common_ptr c) {
        auto *f = reinterpret_cast<Failure *>(c->err);
        (*c->err->format_message)(c, f->text);
        std::longjmp(f->jump, 1);
    };
    // Negative levels are libjpeg's warnings about damaged data and are treated as fatal here.
    // Trace messages (level 0 and up) are ignored.
    failure.mgr.emit_message = [](j_common_ptr c, int level) {
        if (level < 0) { // a warning: the data are damaged
            auto *f = reinterpret_cast<Failure *>(c->err);
            (*c->err->format_message)(c, f->text);
            std::longjmp(f->jump, 1);
        }
    };
    // setjmp returns nonzero when either handler jumps back. The decoder is destroyed and the
    // message in failure.text becomes the cause.
    if (setjmp(failure.jump)) {
        jpeg_destroy_decompress(&cinfo);
        why = QStringLiteral("底图数据不完整或已损坏（") + QString::fromLatin1(failure.text) + QStringLiteral("）");
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char *>(bytes.constData()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    // The header says how large the picture is; a picture that claims more
    // than any bill form needs is refused before anything is decoded.
    if (cinfo.image_width == 0 || cinfo.image_height == 0 || cinfo.image_width > JDIMENSION(kMaxPictureSide)
        || cinfo.image_height > JDIMENSION(kMaxPictureSide)) {
        why = QStringLiteral("底图尺寸%1×%2超过%3×%3").arg(cinfo.image_width).arg(cinfo.image_height).arg(kMaxPictureSide);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_start_decompress(&cinfo);
    // The line buffer belongs to the decoder's pool, freed with it on every path.
    JSAMPARRAY line = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                 cinfo.output_width * JDIMENSION(cinfo.output_components), 1);
    // Every scanline is read, so damage anywhere in the scan, including a cut-off end, reaches the
    // warning handler.
    while (cinfo.output_scanline < cinfo.output_height)
        jpeg_read_scanlines(&cinfo, line, 1);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// The engine's failure in the clerk's words, the engine's own text after it.
QString engineError(sqlite3 *db)
{
    const QString engine = QString::fromUtf8(sqlite3_errmsg(db));
    QString cause;
    // Masking with 0xff reduces an extended result code to its primary code, so variants such as
    // the read errors of SQLITE_IOERR fall into the same case.
    switch (sqlite3_errcode(db) & 0xff) {
    case SQLITE_CORRUPT:
        cause = QStringLiteral("票据包文件已损坏");
        break;
    case SQLITE_NOTADB:
        cause = QStringLiteral("文件不是票据包");
        break;
    case SQLITE_INTERRUPT:
        cause = QStringLiteral("读取票据包超时，文件可能已损坏");
        break;
    case SQLITE_TOOBIG:
    case SQLITE_NOMEM:
        cause = QStringLiteral("票据包里的数据过大");
        break;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
        cause = QStringLiteral("读取票据包文件出错");
        break;
    case SQLITE_ERROR:
        cause = QStringLiteral("票据包的数据表不完整");
        break;
    default:
        cause = QStringLiteral("票据包无法读取");
        break;
    }
    return cause + QStringLiteral("（") + engine + QStringLiteral("）");
}

// ---- Reader --------------------------------------------------------------------------

struct Reader::Private {
    // Holds the private copy and is removed with this object. The destructor's body closes the
    // connection first, before the members, this folder among them, are destroyed.
    QTemporaryDir dir;
    sqlite3 *db = nullptr;
    // Mutable because rows() is const yet restarts the timer.
    mutable Deadline deadline;
    bool hasConfig = false;
    // Column names stored upper-cased, so lookups ignore the package's own spelling.
    QSet<QString> typeColumns;   // upper case
    QSet<QString> layoutColumns; // upper case
    QStringList names;
    // Counts how many catalogue rows carry each integer CheckTypeID. read() accepts a template
    // only when its id occurs exactly once.
    QHash<qint64, int> idCount;

    ~Private() { closeDb(); }
    void closeDb()
    {
        if (db)
            sqlite3_close_v2(db);
        db = nullptr;
    }

    // Runs one statement; false with the engine's message on failure.
    bool rows(const QString &sql, const QVariantList &binds, QVector<QVector<QVariant>> &out, QString &why,
              int maxRows = 100000) const
    {
        out.clear();
        // The deadline covers the prepare step, the binding and every step of this statement,
        // nothing before it.
        deadline.timer.start();
        sqlite3_stmt *st = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK || !st) {
            why = engineError(db);
            sqlite3_finalize(st);
            return false;
        }
        for (int i = 0; i < binds.size(); ++i) {
            const QVariant &b = binds.at(i);
            // Integers bind as int64; every other value binds as its text. SQLITE_TRANSIENT makes
            // the engine copy u before u goes out of scope.
            if (b.typeId() == QMetaType::LongLong || b.typeId() == QMetaType::Int)
                sqlite3_bind_int64(st, i + 1, b.toLongLong());
            else {
                const QByteArray u = b.toString().toUtf8();
                sqlite3_bind_text(st, i + 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
            }
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            // Worked example: with maxRows 2, two rows pass and a third fails with the
            // too-many-rows message. read() uses this to tell one row from a duplicate.
            if (out.size() >= maxRows) {
                why = QStringLiteral("数据行太多");
                sqlite3_finalize(st);
                return false;
            }
            const int n = sqlite3_column_count(st);
            QVector<QVariant> row;
            row.reserve(n);
            for (int i = 0; i < n; ++i)
                row << columnValue(st, i);
            out << row;
        }
        // Any result other than SQLITE_DONE, including an interrupt from the deadline, ends with
        // the engine's message.
        if (rc != SQLITE_DONE) {
            why = engineError(db);
            sqlite3_finalize(st);
            return false;
        }
        sqlite3_finalize(st);
        // The timer is invalidated after success, so the progress handler has no deadline between
        // statements.
        deadline.timer.invalidate();
        return true;
    }

    bool columnsOf(const QString &table, QSet<QString> &cols, QString &why) const
    {
        QVector<QVector<QVariant>> r;
        // The name must belong to a table. A view or index with that name is refused, and views
        // are also disabled on the connection.
        if (!rows(QStringLiteral("select type from sqlite_master where name=?1 collate nocase"), {table}, r, why))
            return false;
        if (r.size() != 1 || textOf(r.at(0).at(0)) != QLatin1String("table")) {
            why = QStringLiteral("缺少数据表") + table;
            return false;
        }
        if (!rows(QStringLiteral("select name from pragma_table_info(?1)"), {table}, r, why, 500))
            return false;
        cols.clear();
        for (const auto &row : r)
            cols.insert(textOf(row.at(0)).toUpper());
        return true;
    }
};

Reader::Reader() = default;
Reader::~Reader() = default;

bool Reader::isOpen() const
{
    // Open only while the private part exists and holds a connection.
    return d && d->db;
}

void Reader::close()
{
    // Dropping Private closes the connection and removes the temporary copy.
    d.reset();
}

QString Reader::level() const
{
    // The level reflects only whether open() found a usable _Config table. Import writes layouts
    // and settings only for the first of the two values.
    return d && d->hasConfig ? QStringLiteral("V928") : QStringLiteral("V927");
}

QStringList Reader::templateNames() const
{
    // Names in the row order of _CKTypeTable, possibly including duplicates or names that read()
    // later refuses.
    return d ? d->names : QStringList();
}

bool Reader::open(const QString &path)
{
    close();
    m_error.clear();
    // Every failure drops the private part, so isOpen() is false afterwards. The earlier-format
    // case below sets its own message without the heading.
    auto fail = [this](const QString &why) {
        // The cause first; the program's heading of every package failure after it.
        m_error = why + QStringLiteral("\n") + kAccessFailed;
        d.reset();
        return false;
    };
    const QFileInfo info(path);
    // Checked before exists(), so a link is refused even when its target is a regular file.
    if (info.isSymLink())
        return fail(QStringLiteral("票据包是一个链接，不是文件：") + QDir::toNativeSeparators(path));
    if (!info.exists())
        return fail(QStringLiteral("找不到票据包文件：") + QDir::toNativeSeparators(path));
    if (info.isDir())
        return fail(QStringLiteral("所选的是文件夹，不是票据包文件：") + QDir::toNativeSeparators(path));
    if (!info.isFile())
        return fail(QStringLiteral("所选的不是普通文件（管道或设备），不能作为票据包读取：")
                    + QDir::toNativeSeparators(path));
    // The size is checked here and again while copying, because the file may grow between the two
    // checks.
    if (info.size() > kMaxPackageBytes)
        return fail(QStringLiteral("票据包超过%1MB").arg(kMaxPackageBytes / (1024 * 1024)));
    // A package in the earlier Access format is recognised and answered with its own explanation
    // before anything is copied.
    if (Up2NewVersion::isPreviousFormat(path)) {
        m_error = QStringLiteral("这是早期版本（Access数据库格式）的票据包，本软件不能读取。\n"
                                 "请在早期版本中打开这些模板，按其样式在本软件中重新制作，再导出为新的票据包。");
        return false;
    }

    d = std::make_unique<Private>();
    if (!d->dir.isValid())
        return fail(QStringLiteral("无法建立临时文件夹"));
    // A private copy: the file cannot change while it is read, and nothing
    // the engine writes next to it (journals) reaches the sender's folder.
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly))
        return fail(source.errorString());
    const QString copyPath = d->dir.filePath(QStringLiteral("package.db"));
    QFile copy(copyPath);
    if (!copy.open(QIODevice::WriteOnly))
        return fail(copy.errorString());
    qint64 total = 0;
    QByteArray header;
    // Copied in 1 MiB chunks with a running total. The first 100 bytes, the size of SQLite's file
    // header, are kept for the checks below.
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        // An empty chunk together with an error is a read failure; an empty chunk without one
        // simply leads to atEnd.
        if (chunk.isEmpty() && source.error() != QFile::NoError)
            return fail(source.errorString());
        total += chunk.size();
        if (total > kMaxPackageBytes)
            return fail(QStringLiteral("票据包超过%1MB").arg(kMaxPackageBytes / (1024 * 1024)));
        if (header.size() < 100)
            header += chunk.left(100 - header.size());
        if (copy.write(chunk) != chunk.size())
            return fail(copy.errorString());
    }
    copy.close();
    source.close();

    // The 16-byte magic string of an SQLite 3 file, its terminating NUL included.
    if (header.size() < 100 || !header.startsWith(QByteArray("SQLite format 3\0", 16)))
        return fail(QStringLiteral("文件不是票据包"));
    const quint32 appId = (quint32(uchar(header[68])) << 24) | (quint32(uchar(header[69])) << 16)
                          | (quint32(uchar(header[70])) << 8) | quint32(uchar(header[71]));
    if (appId != quint32(kApplicationId))
        return fail(QStringLiteral("文件不是本软件导出的票据包"));

    // immutable=1 lets SQLite skip locking and change detection on the copy, which nothing else
    // touches.
    const QByteArray uri = QUrl::fromLocalFile(copyPath).toEncoded() + "?immutable=1";
    if (sqlite3_open_v2(uri.constData(), &d->db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                        nullptr)
        != SQLITE_OK) {
        const QString why = d->db ? engineError(d->db) : QStringLiteral("票据包无法打开");
        return fail(why);
    }
    sqlite3 *db = d->db;
    // Defensive mode, plus disabled triggers, views, untrusted schema functions and extension
    // loading, keep the package's own schema from running anything. The limits bound the size of
    // statements and values; LENGTH leaves room for the largest accepted picture plus 1 MiB.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, int(kMaxPictureBytes + 1024 * 1024));
    sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, 100000);
    sqlite3_limit(db, SQLITE_LIMIT_COLUMN, 200);
    sqlite3_limit(db, SQLITE_LIMIT_EXPR_DEPTH, 50);
    sqlite3_limit(db, SQLITE_LIMIT_COMPOUND_SELECT, 5);
    sqlite3_limit(db, SQLITE_LIMIT_FUNCTION_ARG, 8);
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 100);
    sqlite3_limit(db, SQLITE_LIMIT_VARIABLE_NUMBER, 16);
    sqlite3_limit(db, SQLITE_LIMIT_TRIGGER_DEPTH, 1);
    // Every 1000 virtual-machine steps the handler is polled against the deadline of the running
    // statement.
    sqlite3_progress_handler(db, 1000, progressHandler, &d->deadline);

    QString why;
    QVector<QVector<QVariant>> r;
    // quick_check returns the single row "ok" for a sound file; otherwise up to 100 rows
    // describing faults are read.
    if (!d->rows(QStringLiteral("pragma quick_check"), {}, r, why, 100))
        return fail(why);
    if (r.size() != 1 || textOf(r.at(0).at(0)) != QLatin1String("ok"))
        return fail(QStringLiteral("票据包文件已损坏"));

    if (!d->columnsOf(QStringLiteral("_CKTypeTable"), d->typeColumns, why)
        || !d->columnsOf(QStringLiteral("_CKControl"), d->layoutColumns, why))
        return fail(why);
    // Compared upper-cased, so a package whose column names differ only in letter case still
    // passes.
    for (const QString &c : kRequiredTypeColumns)
        if (!d->typeColumns.contains(c.toUpper()))
            return fail(QStringLiteral("_CKTypeTable缺少列") + c);
    for (const QString &c : kRequiredLayoutColumns)
        if (!d->layoutColumns.contains(c.toUpper()))
            return fail(QStringLiteral("_CKControl缺少列") + c);
    QSet<QString> configColumns;
    QString configWhy;
    // A package without _Config is not an error: hasConfig stays false and configWhy is dropped.
    // When the table exists, its required columns must all be there.
    d->hasConfig = d->columnsOf(QStringLiteral("_Config"), configColumns, configWhy);
    for (const QString &c : kRequiredConfigColumns)
        if (d->hasConfig && !configColumns.contains(c.toUpper()))
            return fail(QStringLiteral("_Config缺少列") + c);

    // At most kMaxTemplates rows are read; more makes open() fail.
    if (!d->rows(QStringLiteral("select CheckTypeID, TypeName from _CKTypeTable order by rowid"), {}, r, why,
                 kMaxTemplates))
        return fail(why);
    for (const auto &row : r) {
        const QVariant &id = row.at(0);
        // Only integer ids are counted. A text or NULL id keeps a count of 0, and read() refuses
        // it.
        if (id.typeId() == QMetaType::LongLong)
            d->idCount[id.toLongLong()] += 1;
        // Listed as read; a name that cannot be a template fails at import.
        QString name = row.at(1).typeId() == QMetaType::QByteArray ? QString() : textOf(row.at(1));
        // Long names are cut to 200 characters for the list, so a cut name is later looked up as
        // the cut text.
        if (name.size() > 200)
            name.truncate(200);
        d->names << name;
    }
    return true;
}

bool Reader::read(const QString &fullName, const std::function<QStringList(const QString &)> &itemNamesOfKind,
                  PackageTemplate &out, QString &why) const
{
    // out is reset first, so a refused template leaves no values behind from an earlier call.
    out = PackageTemplate();
    if (!isOpen()) {
        why = QStringLiteral("票据包没有打开");
        return false;
    }
    // The name: first（last）, the last name plain.
    const qsizetype open = fullName.indexOf(QStringLiteral("（"));
    // Worked example: in "AB（xy）" the bracket is at 2, so firstName is "AB" and lastName takes 6 −
    // 2 − 2 = 2 characters from index 3, giving "xy". An index of 0 would mean an empty first name
    // and is refused.
    if (open <= 0 || !fullName.endsWith(QStringLiteral("）"))) {
        why = QStringLiteral("模板名称不是“种类（名称）”的形式");
        return false;
    }
    out.typeName = fullName;
    out.firstName = fullName.left(open);
    out.lastName = fullName.mid(open + 1, fullName.size() - open - 2);
    if (!isAcceptableLastName(out.lastName) || hasControlCharacters(out.firstName) || out.firstName.size() > 20) {
        why = QStringLiteral("模板名称含有不允许的字符或长度不对");
        return false;
    }
    // Without a lookup function, items stays empty and item names are not checked against any
    // kind. importTemplates passes one.
    const QStringList items = itemNamesOfKind ? itemNamesOfKind(out.firstName) : QStringList();
    if (itemNamesOfKind && items.isEmpty()) {
        why = QStringLiteral("本软件没有“%1”这种票据").arg(out.firstName);
        return false;
    }

    QVector<QVector<QVariant>> r;
    // With collate binary the name must match exactly, letter case included. A maxRows of 2 is
    // enough to tell one row from a duplicate.
    if (!d->rows(QStringLiteral("select * from _CKTypeTable where TypeName=?1 collate binary"), {fullName}, r, why,
                 2))
        return false;
    if (r.size() != 1) {
        why = r.isEmpty() ? QStringLiteral("票据包里没有这个模板") : QStringLiteral("票据包里有同名的模板");
        return false;
    }
    // Field names of that row.
    QVector<QVector<QVariant>> names;
    // select * returns columns in cid order, so pairing by index gives each value its column's
    // name.
    if (!d->rows(QStringLiteral("select name from pragma_table_info('_CKTypeTable') order by cid"), {}, names, why))
        return false;
    QHash<QString, QVariant> row;
    for (int i = 0; i < names.size() && i < r.at(0).size(); ++i)
        row.insert(textOf(names.at(i).at(0)).toUpper(), r.at(0).at(i));
    auto value = [&row](const QString &c) { return row.value(c.toUpper()); };

    const QVariant id = value(QStringLiteral("CheckTypeID"));
    // The id must be an engine integer from 1 to 100000000. A text id fails even when it reads as
    // a number.
    if (id.typeId() != QMetaType::LongLong || id.toLongLong() <= 0 || id.toLongLong() > 100000000) {
        why = QStringLiteral("模板编号不是正整数");
        return false;
    }
    if (d->idCount.value(id.toLongLong()) != 1) {
        why = QStringLiteral("模板编号在票据包里重复");
        return false;
    }
    out.packageId = id.toLongLong();
    const QVariant first = value(QStringLiteral("TypeFirstName"));
    // When TypeFirstName is given, it must equal the part before the bracket. TypeDescribe must
    // equal the last name exactly.
    if (!first.isNull() && !textOf(first).isEmpty() && textOf(first) != out.firstName) {
        why = QStringLiteral("模板种类与名称不符");
        return false;
    }
    if (textOf(value(QStringLiteral("TypeDescribe"))) != out.lastName) {
        why = QStringLiteral("模板名称与描述不符");
        return false;
    }

    struct Range { const char *column; qint64 lo, hi; };
    // Bounds for the catalogue's numbers. Each also accepts NULL, "" and the number written as
    // text, as isNumberIn does.
    static const Range ranges[] = {{"XMove", -3000, 3000},  {"YMove", -3000, 3000}, {"THeight", 0, 4000},
                                   {"TWidth", 0, 4000},     {"HVPrint", 0, 1},      {"PWidth", 0, 3000},
                                   {"PHeight", 0, 3200}};
    for (const Range &rg : ranges)
        if (!isNumberIn(value(QLatin1String(rg.column)), rg.lo, rg.hi)) {
            why = QStringLiteral("%1的值超出范围").arg(QLatin1String(rg.column));
            return false;
        }
    if (!isPlainText(value(QStringLiteral("CheckBoxs")), 500)
        || !isDigits(value(QStringLiteral("InputBgColor")), 10, true)
        || !isDigits(value(QStringLiteral("InputFtColor")), 10, true)
        || !isPlainText(value(QStringLiteral("PreImgURL")), 260)) {
        why = QStringLiteral("模板的文字内容不合要求");
        return false;
    }
    // Copied as read. A column the package lacks gives an invalid QVariant, because value()
    // returns one for names that are not present.
    for (const QString &c : catalogueColumns())
        out.columns << qMakePair(c, value(c));

    const QVariant picture = value(QStringLiteral("Img_Bytes"));
    // A NULL or empty picture means none. Anything else must be a blob that checkPicture decodes
    // completely.
    if (!picture.isNull()) {
        if (picture.typeId() != QMetaType::QByteArray) {
            why = QStringLiteral("底图不是图片数据");
            return false;
        }
        out.picture = picture.toByteArray();
        if (!out.picture.isEmpty() && !checkPicture(out.picture, why))
            return false;
    }

    // Layouts and settings are read only from packages with _Config. Other packages yield only the
    // catalogue values and the picture.
    if (d->hasConfig) {
        QStringList select;
        // Absent columns are selected as NULL, so every row holds one value per layoutColumns()
        // entry.
        for (const QString &c : layoutColumns())
            select << (d->layoutColumns.contains(c.toUpper()) ? c : QStringLiteral("NULL"));
        QVector<QVector<QVariant>> layouts;
        if (!d->rows(QStringLiteral("select ") + select.join(u',')
                         + QStringLiteral(" from _CKControl where CheckTypeID=?1 order by rowid"),
                     {out.packageId}, layouts, why, kMaxLayoutsPerTemplate))
            return false;
        const QSet<QString> known(items.cbegin(), items.cend());
        QSet<QString> seen;
        for (const auto &l : layouts) {
            auto at = [&l](const char *c) { return l.at(layoutColumns().indexOf(QLatin1String(c))); };
            // Upper-cased to match the kind's names, which import upper-cases as well. A non-text
            // or empty name fails.
            const QString name = textOf(at("CtlName")).toUpper();
            if (at("CtlName").typeId() != QMetaType::QString || name.isEmpty()
                || (itemNamesOfKind && !known.contains(name))) {
                why = QStringLiteral("项目%1不属于这种票据").arg(name.left(30));
                return false;
            }
            // Each item may appear only once per template.
            if (seen.contains(name)) {
                why = QStringLiteral("项目%1重复").arg(name);
                return false;
            }
            seen.insert(name);
            // Font sizes are 6 to 25 or exactly 0. Colours, FitParam and BreakNum are digit
            // strings. Positions and print boxes stay within kMaxItemPosition.
            const bool fine =
                isPlainText(at("CtlCName"), 50) && isPlainText(at("CtlType"), 30)
                && isNumberIn(at("CtlX"), 0, kMaxItemPosition) && isNumberIn(at("CtlY"), 0, kMaxItemPosition)
                && isNumberIn(at("CtlH"), 0, kMaxItemPosition) && isNumberIn(at("CtlW"), 0, kMaxItemPosition)
                && isNumberIn(at("CtlLH"), 0, 1000) && isNumberIn(at("SrcX"), -100, 4000)
                && isNumberIn(at("SrcY"), -100, 4000) && isNumberIn(at("SrcH"), 0, 4000)
                && isNumberIn(at("SrcW"), 0, 4000) && isFlag(at("NeedPrint")) && isFlag(at("NeedShow"))
                && isPlainText(at("CtlFontName"), 50)
                && (isNumberIn(at("CtlFontSize"), 6, 25) || isNumberIn(at("CtlFontSize"), 0, 0))
                && isDigits(at("CtlFontColor"), 10, true)
                && (isNumberIn(at("BreakFontSize"), 6, 25) || isNumberIn(at("BreakFontSize"), 0, 0))
                && isFlag(at("Bold")) && isFlag(at("Italic")) && isFlag(at("UnderLine"))
                && isDigits(at("FitParam"), 5) && isDigits(at("BreakNum"), 5)
                && isPlainText(at("InitValue"), 200) && isNumberIn(at("ShowOrd"), -100000, 100000)
                && isPlainText(at("BarSource"), 30) && isPlainText(at("BarText"), 200)
                && isNumberIn(at("BarQuiet"), 0, 500) && isFlag(at("BarHRT"));
            if (!fine) {
                why = QStringLiteral("项目%1的设置超出范围").arg(name);
                return false;
            }
            // Defaults are filled after the checks, so the checks see the package's own values.
            // mid(1) drops CheckTypeID, which import replaces with the target id.
            QVector<QVariant> filled = l;
            fillLayoutDefaults(filled);
            out.layouts << filled.mid(1);
        }
        QVector<QVector<QVariant>> settings;
        if (!d->rows(QStringLiteral("select DMName, DMValue from _Config where CheckTypeId=?1 order by rowid"),
                     {out.packageId}, settings, why, kMaxSettingsPerTemplate))
            return false;
        for (const auto &s : settings) {
            // A setting needs a non-empty plain name of at most 50 characters. Its value may hold
            // up to 2000 characters and may contain line breaks.
            if (!isPlainText(s.at(0), 50) || textOf(s.at(0)).isEmpty() || !isPlainText(s.at(1), 2000, true)) {
                why = QStringLiteral("模板的配置项目不合要求");
                return false;
            }
            out.settings << qMakePair(s.at(0), s.at(1));
        }
    }
    return true;
}

// ---- Import --------------------------------------------------------------------------

namespace {

// Writes bytes to dir/name through a temporary file of its own in the same
// folder (".<name>.<pid>-XXXXXX.part", created exclusively: never through a
// file or a symbolic link already there); returns the temporary path ("" on
// failure, why set, cause first).
QString writeTemporary(const QString &dir, const QString &name, const QByteArray &bytes, QString &why)
{
    if (!QDir().mkpath(dir)) {
        why = FailureCause::withCause(FailureCause::probeWrite(dir),
                                      QStringLiteral("无法建立文件夹") + QDir::toNativeSeparators(dir));
        return QString();
    }
    // Worked example: name "ab12.jpg" and process id 4321 give ".ab12.jpg.4321-XXXXXX.part" inside
    // dir, with the six X characters filled in by mkostemps.
    QByteArray tmp = QFile::encodeName(QDir(dir).filePath(QStringLiteral(".%1.%2-XXXXXX.part")
                                                               .arg(name)
                                                               .arg(QCoreApplication::applicationPid())));
    // mkostemps creates the file with O_EXCL, keeping the five-character suffix and filling in the
    // X characters before it. O_CLOEXEC keeps the descriptor out of child processes.
    const int fd = mkostemps(tmp.data(), 5, O_CLOEXEC); // 5: ".part"
    if (fd < 0) {
        const int err = errno;
        why = FailureCause::withCause(FailureCause::fromErrno(err), QString::fromLocal8Bit(std::strerror(err)));
        return QString();
    }
    qsizetype done = 0;
    int err = 0;
    // The loop retries after EINTR and continues after short writes. A write that returns 0 is
    // treated as a full disk.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            err = n < 0 ? errno : ENOSPC;
            break;
        }
        done += n;
    }
    // fsync puts the data on disk before the file can take its final name. The mode then becomes
    // 0644 in place of the owner-only mode that mkostemps gives.
    if (err == 0 && ::fsync(fd) != 0)
        err = errno;
    ::fchmod(fd, 0644);
    ::close(fd);
    // On failure the partly written file is unlinked, and the cause derived from errno becomes the
    // message.
    if (err != 0) {
        ::unlink(tmp.constData());
        why = FailureCause::withCause(FailureCause::fromErrno(err), QString::fromLocal8Bit(std::strerror(err)));
        return QString();
    }
    return QFile::decodeName(tmp);
}

// Removes what killed imports left in Image/: ".<name>.<pid>-XXXXXX.part" of
// programs that are gone, and ".<name>.part" of earlier releases.
void removeAbandonedPictureTemporaries(const QString &imageDir)
{
    const QDir dir(imageDir);
    // Hidden entries must be listed explicitly, because every temporary name starts with a dot.
    for (const QString &name : dir.entryList({QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QString stem = name.chopped(5); // ".part"
        // Worked example: ".ab12.jpg.4321-Qx9aZt.part" gives the tail "4321-Qx9aZt" and pid 4321,
        // and is removed only when no such process exists. ".ab12.jpg.part" gives the tail "jpg"
        // with no pid, and is removed as an earlier release's leftover.
        const QString tail = stem.section(u'.', -1);
        bool ok = false;
        const qint64 pid = tail.section(u'-', 0, 0).toLongLong(&ok);
        // kill with signal 0 only tests whether the process exists. A living process, or one that
        // may not be signalled (EPERM), keeps its file.
        const bool gone = ok && pid > 0 ? (::kill(pid_t(pid), 0) == -1 && errno == ESRCH)
                                        : tail.compare(QLatin1String("jpg"), Qt::CaseInsensitive) == 0;
        if (gone)
            ::unlink(QFile::encodeName(dir.filePath(name)).constData()); // a link goes, never its target
    }
}

bool renameOver(const QString &from, const QString &to, QString &why)
{
    std::error_code ec;
    // On POSIX, std::filesystem::rename replaces an existing target in one step. The error_code
    // form reports failure without throwing.
    std::filesystem::rename(std::filesystem::path(from.toStdString()), std::filesystem::path(to.toStdString()), ec);
    if (ec) {
        why = QString::fromLocal8Bit(ec.message().c_str());
        return false;
    }
    return true;
}

QString summaryOfImport(int ok, int failed)
{
    if (failed == 0)
        return QStringLiteral("导入结束，成功导入单据%1个!").arg(ok);
    if (ok == 0)
        return QStringLiteral("导入结束，失败%1个!").arg(failed);
    return QStringLiteral("导入结束，成功导入单据%1个，失败%2个!").arg(ok).arg(failed);
}

} // namespace

RunReport importTemplates(DbConnection &db, const QString &runPath, const Reader &reader,
                          const QStringList &fullNames, const Progress &progress)
{
    RunReport report;
    CheckTypeCatalog catalog(db);
    QHash<QString, QStringList> itemsByKind;
    // Each kind's item names are read from NameDict once per run and cached, trimmed and
    // upper-cased like the names read() compares. A failed query caches an empty list, so every
    // template of that kind fails in read().
    auto itemNamesOfKind = [&](const QString &kind) {
        if (!itemsByKind.contains(kind)) {
            QStringList names;
            try {
                names = db.query(QStringLiteral("select CtlName from NameDict where CheckTypeName=:k collate binary"),
                                 {{QStringLiteral("k"), kind}})
                            .columnTexts();
            } catch (const DbError &) {
            }
            for (QString &n : names)
                n = n.trimmed().toUpper();
            itemsByKind.insert(kind, names);
        }
        return itemsByKind.value(kind);
    };
    const QString imageDir = QDir(runPath).filePath(QStringLiteral("Image"));
    // Leftovers of earlier interrupted imports are cleared before any new temporary file is made.
    removeAbandonedPictureTemporaries(imageDir);
    // Only the level with _Config brings layouts and settings. With the other level, each template
    // gets its catalogue row and picture plus a notice that settings were missing.
    const bool withSettings = reader.level() == QLatin1String("V928");
    int done = 0;
    for (const QString &fullName : fullNames) {
        PackageTemplate t;
        QString why;
        // read() checks the whole template before the transaction opens, so a refused template
        // touches nothing.
        bool ok = reader.read(fullName, itemNamesOfKind, t, why);
        QString tmpPicture;
        QString keptPicture;   // the picture replaced, until the commit
        QString placedPicture; // the new picture in place, until the commit
        QString pictureName;
        int targetId = 0;
        if (ok) {
            try {
                DbTransaction tx(db);
                const DbQuery old = db.query(
                    QStringLiteral("select CheckTypeID, IsDefault, ImgFile from CKTypeTable where TypeName=:n collate binary"),
                    {{QStringLiteral("n"), fullName}});
                // A replaced default stays its kind's default: without one the
                // kind's bill window complains at every opening.
                const bool wasDefault = !old.isEmpty() && old.text(0, 1) == CatalogValue::Default;
                const QString code = CheckTypeCatalog::getTypeCodeByTypeName(t.firstName);
                // A replaced template keeps its CheckTypeID. Its catalogue row and layouts are
                // deleted here and written again below, within the same transaction.
                if (!old.isEmpty()) {
                    targetId = int(old.integer(0));
                    // The old template goes only together with the new one's arrival.
                    const SqlParams id{{QStringLiteral("id"), targetId}};
                    db.exec(QStringLiteral("delete from CKTypeTable where TypeName=:n collate binary"),
                            {{QStringLiteral("n"), fullName}});
                    db.exec(QStringLiteral("delete from ckControl where CheckTypeID=:id"), id);
                } else {
                    // A new template needs its kind's type code for the picture's name. A replaced
                    // template may go on without one.
                    if (code.isEmpty())
                        throw DbError(QStringLiteral("本软件没有这种票据的编码"));
                    targetId = catalog.loadMaxNewCheckTypeId().toInt();
                }
                // Worked example: kind code "KD" and id 57 give "KD57.jpg". With no code, which
                // happens only for a replaced template, the name is "img57.jpg".
                pictureName = t.picture.isEmpty() ? QString()
                                                  : (code.isEmpty() ? QStringLiteral("img") : code)
                                                        + QString::number(targetId) + QStringLiteral(".jpg");
                // A package without a picture leaves the replaced template's picture as it was.
                const QString oldImgFile = t.picture.isEmpty() && !old.isEmpty() ? old.text(0, 2) : QString();
                QHash<QString, QVariant> cols;
                for (const auto &c : t.columns)
                    cols.insert(c.first, c.second);
                int x = 0, y = 0;
                // Offsets already stored for this kind take the place of the package's XMove and
                // YMove, so an import does not change them.
                if (catalog.loadUserXYMoveByFirstName(t.firstName, x, y)) {
                    cols.insert(QStringLiteral("XMove"), x);
                    cols.insert(QStringLiteral("YMove"), y);
                }
                QStringList names{QStringLiteral("CheckTypeID"), QStringLiteral("TypeName"),
                                  QStringLiteral("TypeFirstName"), QStringLiteral("TypeDescribe"),
                                  QStringLiteral("ImgFile"), QStringLiteral("Visiable"), QStringLiteral("IsCommon"),
                                  QStringLiteral("ShowOrd"), QStringLiteral("IsDefault")};
                // The standing is set by the import: enabled, common, ShowOrd 0, and default only
                // when it replaced a default.
                SqlParams params{{QStringLiteral("p0"), targetId},
                                 {QStringLiteral("p1"), fullName},
                                 {QStringLiteral("p2"), t.firstName},
                                 {QStringLiteral("p3"), t.lastName},
                                 {QStringLiteral("p4"), !pictureName.isEmpty() ? QVariant(pictureName)
                                                        : !oldImgFile.isEmpty() ? QVariant(oldImgFile) : QVariant()},
                                 {QStringLiteral("p5"), CatalogValue::Enabled},
                                 {QStringLiteral("p6"), CatalogValue::Common},
                                 {QStringLiteral("p7"), 0},
                                 {QStringLiteral("p8"), wasDefault ? CatalogValue::Default : CatalogValue::NotDefault}};
                // Catalogue columns from the package are written only where the main table has
                // them, numbered after p8 so that names and marks stay aligned.
                for (const QString &c : catalogueColumns()) {
                    if (!db.columnExists(QStringLiteral("CKTypeTable"), c))
                        continue;
                    params << qMakePair(QStringLiteral("p") + QString::number(names.size()), cols.value(c));
                    names << c;
                }
                QStringList marks;
                for (int i = 0; i < names.size(); ++i)
                    marks << QStringLiteral(":p") + QString::number(i);
                db.exec(QStringLiteral("insert into CKTypeTable (") + names.join(u',') + QStringLiteral(") values (")
                            + marks.join(u',') + u')',
                        params);
                if (withSettings) {
                    // Columns an older database lacks are left out.
                    QStringList lcols;
                    QList<int> carried;
                    // carried holds positions in layoutColumns(). Position 0 is CheckTypeID, bound
                    // to targetId; position i above 0 reads l[i − 1], because read() dropped
                    // CheckTypeID. Example: if ckControl lacks CtlType (position 3), carried is 0,
                    // 1, 2, 4, … and :c3 takes l[3], which is CtlX.
                    for (int i = 0; i < layoutColumns().size(); ++i)
                        if (db.columnExists(QStringLiteral("ckControl"), layoutColumns().at(i))) {
                            lcols << layoutColumns().at(i);
                            carried << i;
                        }
                    QStringList lmarks;
                    for (int i = 0; i < lcols.size(); ++i)
                        lmarks << QStringLiteral(":c") + QString::number(i);
                    const QString insert = QStringLiteral("insert into ckControl (") + lcols.join(u',')
                                           + QStringLiteral(") values (") + lmarks.join(u',') + u')';
                    for (const auto &l : t.layouts) {
                        SqlParams p;
                        for (int i = 0; i < carried.size(); ++i)
                            p << qMakePair(QStringLiteral("c") + QString::number(i),
                                           carried.at(i) == 0 ? QVariant(targetId) : l.at(carried.at(i) - 1));
                        db.exec(insert, p);
                    }
                    // The target's settings are replaced as a whole.
                    db.exec(QStringLiteral("delete from DMTable where CheckTypeID=:id"),
                            {{QStringLiteral("id"), targetId}});
                    for (const auto &s : t.settings)
                        db.exec(QStringLiteral("insert into DMTable (CheckTypeID, DMName, DMValue) values (:id,:n,:v)"),
                                {{QStringLiteral("id"), targetId}, {QStringLiteral("n"), s.first},
                                 {QStringLiteral("v"), s.second}});
                }
                // The picture is in place before the catalogue row commits: an
                // import killed in between leaves the old row (or none) with a
                // picture, never a template without its picture. The picture
                // it replaces is kept aside until the commit.
                if (!pictureName.isEmpty()) {
                    tmpPicture = writeTemporary(imageDir, pictureName, t.picture, why);
                    if (tmpPicture.isEmpty())
                        throw DbError(QStringLiteral("底图写入失败：") + why);
                    const QString finalPath = QDir(imageDir).filePath(pictureName);
                    // A file or link already at the final name is first moved aside to a new
                    // exclusive temporary ".<name>.old…part", so that the failure path can put it
                    // back.
                    if (QFileInfo(finalPath).exists() || QFileInfo(finalPath).isSymLink()) {
                        keptPicture = writeTemporary(imageDir, pictureName + QStringLiteral(".old"), QByteArray(), why);
                        if (keptPicture.isEmpty() || !renameOver(finalPath, keptPicture, why))
                            throw DbError(QStringLiteral("底图写入失败：") + why);
                    }
                    // If the new picture cannot take the final name, the old one is moved back at
                    // once and keptPicture is cleared so the catch does not delete it.
                    if (!renameOver(tmpPicture, finalPath, why)) {
                        if (!keptPicture.isEmpty() && renameOver(keptPicture, finalPath, why))
                            keptPicture.clear();
                        throw DbError(QStringLiteral("底图写入失败：") + why);
                    }
                    tmpPicture.clear();
                    placedPicture = finalPath;

                    // On an office's server the picture is the office's too.
                    if (db.isServer())
                        ServerData::storePicture(db, pictureName, t.picture);
                }
                tx.commit();
                // After the commit the replaced picture is no longer needed; unlink removes a link
                // itself, never its target.
                if (!keptPicture.isEmpty())
                    ::unlink(QFile::encodeName(keptPicture).constData());
            } catch (const DbError &e) {
                // On failure the temporary file is removed, and the replaced picture is renamed
                // back over the new one. When that is impossible, the new picture is removed.
                ok = false;
                why = e.message();
                if (!tmpPicture.isEmpty())
                    QFile::remove(tmpPicture);
                tmpPicture.clear();
                // The old template stays: so does its picture.
                if (!placedPicture.isEmpty()) {
                    QString ignored;
                    if (keptPicture.isEmpty() || !renameOver(keptPicture, placedPicture, ignored))
                        QFile::remove(placedPicture);
                }
                if (!keptPicture.isEmpty())
                    QFile::remove(keptPicture);
            }
        }
        if (ok) {
            ++report.succeeded;
            // Each template is announced only after its own commit.
            TemplateChanges::instance().announce(targetId);
            if (!withSettings) {
                report.messages << QStringLiteral("导入配置项目失败-") + fullName;
                report.log << report.messages.last() + QStringLiteral("：票据包里没有配置项目");
            }
        } else {
            ++report.failed;
            report.messages << QStringLiteral("导入失败，单据：") + fullName;
            report.log << report.messages.last() + QStringLiteral("：") + why;
        }
        ++done;
        // A progress callback that returns false stops the run. The remaining names are counted
        // neither as succeeded nor as failed.
        if (progress && !progress(done, int(fullNames.size())))
            break;
    }
    report.summary = summaryOfImport(report.succeeded, report.failed);
    return report;
}

// ---- Export --------------------------------------------------------------------------

namespace {

// Reads a template picture for a package: only a regular file (a symbolic
// link is not followed, a device or pipe not opened) that decodes as a
// picture.
bool readPictureFile(const QString &path, QByteArray &bytes, QString &why)
{
    // O_NOFOLLOW makes the open fail with ELOOP on a symbolic link. O_NONBLOCK keeps a FIFO from
    // blocking the open before fstat can refuse it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = errno == ELOOP ? QStringLiteral("是符号链接，不读取") : QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat st {};
    // fstat examines the descriptor already opened, so the type and size test and the read concern
    // the same file.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > qint64(kMaxPictureBytes)) {
        ::close(fd);
        why = QStringLiteral("不是普通的图片文件");
        return false;
    }
    QFile f;
    const bool read = f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    // QFile owns the descriptor and closes it. One byte more than the limit is requested, so
    // checkPicture sees an over-long file as too large.
    bytes = read ? f.read(kMaxPictureBytes + 1) : QByteArray();
    if (!read)
        ::close(fd);
    return checkPicture(bytes, why);
}

// A picture file name from the database, accepted only as a bare name.
bool isBareFileName(const QString &name)
{
    // Besides separators, "." and "..", control characters are refused here too.
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\') && name != QLatin1String(".")
           && name != QLatin1String("..") && !hasControlCharacters(name);
}

QString summaryOfExport(int ok, int failed)
{
    if (failed == 0)
        return QStringLiteral("导出完成,成功导出%1个单据！").arg(ok);
    QString s = QStringLiteral("导出结束,失败%1个模板！").arg(failed);
    if (ok == 0)
        return s + QStringLiteral(",模板未能导出成功！");
    return s + QStringLiteral("成功导出%1个模板").arg(ok);
}

} // namespace

RunReport exportTemplates(DbConnection &db, const QString &runPath, const QStringList &fullNames,
                          const QString &target, const QString &version, const Progress &progress)
{
    RunReport report;
    if (fullNames.isEmpty()) {
        report.summary = QStringLiteral("还没有选择要导出的票据格式！");
        return report;
    }
    // Every export starts from the blank package under Data/.
    const QString blank = QDir(runPath).filePath(QStringLiteral("Data/Template.a01"));
    const QFileInfo targetInfo(target);
    // Worked example: target "out/a.vpk" is built as "out/.a.vpk.part", in the same folder, so the
    // final rename stays within one file system.
    const QString tmp = targetInfo.absoluteDir().filePath(QStringLiteral(".") + targetInfo.fileName()
                                                          + QStringLiteral(".part"));
    // failAll removes the partial file and counts every name as failed. A message that begins with
    // a known cause and the full-width colon has that cause split off; otherwise the target's
    // folder is probed for one.
    auto failAll = [&](QString why) {
        QFile::remove(tmp);
        report.failed = int(fullNames.size());
        report.succeeded = 0;
        // The cause first (a full disk, a read-only folder), then what failed.
        QString cause;
        for (const QString &known : {FailureCause::DiskFull, FailureCause::ReadOnly, FailureCause::NoPermission,
                                     FailureCause::TooLarge, FailureCause::IoError})
            if (why.startsWith(known + QStringLiteral("："))) {
                cause = known;
                why = why.mid(known.size() + 1);
            }
        if (cause.isEmpty())
            cause = FailureCause::probeWrite(target);
        report.messages << FailureCause::withCause(cause, QStringLiteral("导出失败：") + why);
        report.log << report.messages.last();
        report.summary = summaryOfExport(0, report.failed);
        return report;
    };
    // QFile::copy does not overwrite, so a .part file left by an earlier run is removed first.
    QFile::remove(tmp);
    // A damaged blank package is rebuilt from the program's sources, as a
    // damaged cache would be.
    try {
        DataBuilder::repairBlankPackage(blank);
    } catch (const DbError &e) {
        return failAll(e.message());
    }
    if (QFile blankFile(blank); !blankFile.copy(tmp))
        return failAll(QStringLiteral("无法从空白模板包建立") + QDir::toNativeSeparators(target) + QStringLiteral("（")
                       + blankFile.errorString() + QStringLiteral("）"));
    // Read and write for the owner, read for everyone else, whatever the blank file's mode was.
    QFile::setPermissions(tmp, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);

    const QString imageDir = QDir(runPath).filePath(QStringLiteral("Image"));
    try {
        DbConnection pkg(fileConnectionString(tmp));
        pkg.open();
        // A rollback journal deleted at commit, so no WAL or shared-memory files are left next to
        // the package.
        pkg.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        for (const auto &c : kAddedTypeColumns)
            if (!pkg.columnExists(QStringLiteral("_CKTypeTable"), c.first))
                pkg.exec(QStringLiteral("alter table _CKTypeTable add column ") + c.first + u' ' + c.second);
        for (const auto &c : kAddedLayoutColumns)
            if (!pkg.columnExists(QStringLiteral("_CKControl"), c.first))
                pkg.exec(QStringLiteral("alter table _CKControl add column ") + c.first + u' ' + c.second);
        if (!pkg.tableExists(QStringLiteral("_Config")))
            pkg.exec(QStringLiteral("create table _Config (Id INTEGER PRIMARY KEY AUTOINCREMENT, DMName TEXT "
                                    "COLLATE NOCASE, DMValue TEXT COLLATE NOCASE, CheckTypeId INTEGER)"));
        // Reader::open checks this application id in the header; user_version records
        // kFormatVersion.
        pkg.exec(QStringLiteral("PRAGMA application_id=") + QString::number(kApplicationId));
        pkg.exec(QStringLiteral("PRAGMA user_version=") + QString::number(kFormatVersion));
        {
            DbTransaction tx(pkg);
            // The blank's rows are cleared. The version row uses CheckTypeId 0, which differs from
            // every template id that read() accepts.
            pkg.exec(QStringLiteral("delete from _CKTypeTable"));
            pkg.exec(QStringLiteral("delete from _CKControl"));
            pkg.exec(QStringLiteral("delete from _Config"));
            pkg.exec(QStringLiteral("insert into _Config (DMName, DMValue, CheckTypeId) values ('version', :v, 0)"),
                     {{QStringLiteral("v"), version}});

            const QStringList mainTypeColumns = db.columnNames(QStringLiteral("CKTypeTable"));
            auto has = [&mainTypeColumns](const QString &c) {
                return mainTypeColumns.contains(c, Qt::CaseInsensitive);
            };
            int done = 0;
            for (const QString &fullName : fullNames) {
                QString why;
                bool ok = true;
                try {
                    // Each template's writes are grouped under their own DbTransaction inside the
                    // outer one. A template that fails is counted and the loop goes on.
                    DbTransaction one(pkg);
                    DbQuery row = db.query(QStringLiteral("select * from CKTypeTable where TypeName=:n collate binary"),
                                           {{QStringLiteral("n"), fullName}});
                    if (row.isEmpty())
                        throw DbError(QStringLiteral("找不到模板"));
                    const qint64 id = row.integer(QStringLiteral("CheckTypeID"));
                    QStringList cols{QStringLiteral("CheckTypeID"), QStringLiteral("TypeName"),
                                     QStringLiteral("TypeFirstName"), QStringLiteral("TypeDescribe"),
                                     QStringLiteral("ImgFile"),       QStringLiteral("Visiable"),
                                     QStringLiteral("IsCommon"),      QStringLiteral("ShowOrd"),
                                     QStringLiteral("IsDefault"),     QStringLiteral("Img_Bytes"),
                                     QStringLiteral("Ini_Text")};
                    const QString isDefault = row.text(QStringLiteral("IsDefault"));
                    QByteArray picture;
                    // ImgFile is read only when the main table has that column.
                    const QString imgFile = has(QStringLiteral("ImgFile")) ? row.text(QStringLiteral("ImgFile"))
                                                                           : QString();
                    if (!imgFile.isEmpty()) {
                        const QString path = QDir(imageDir).filePath(imgFile);
                        QString pictureWhy;
                        // A picture that cannot be read, or a name with a path part, produces a
                        // notice, and the template is exported without its picture instead of
                        // failing.
                        if (!isBareFileName(imgFile) || !readPictureFile(path, picture, pictureWhy)) {
                            picture.clear();
                            report.messages << QStringLiteral("图片获取失败,") + QDir::toNativeSeparators(path);
                            report.log << report.messages.last() + QStringLiteral("：") + pictureWhy;
                        }
                    }
                    // The standing is written as enabled and common with ShowOrd "0". IsDefault is
                    // also accepted as "1", and Ini_Text gets a single space.
                    SqlParams p{{QStringLiteral("p0"), id},
                                {QStringLiteral("p1"), fullName},
                                {QStringLiteral("p2"), has(QStringLiteral("TypeFirstName"))
                                                           ? row.value(QStringLiteral("TypeFirstName"))
                                                           : QVariant(CheckTypeCatalog::firstNameFromTypeName(fullName))},
                                {QStringLiteral("p3"), row.value(QStringLiteral("TypeDescribe"))},
                                {QStringLiteral("p4"), imgFile.isEmpty() ? QVariant() : QVariant(imgFile)},
                                {QStringLiteral("p5"), CatalogValue::Enabled},
                                {QStringLiteral("p6"), CatalogValue::Common},
                                {QStringLiteral("p7"), QStringLiteral("0")},
                                {QStringLiteral("p8"), (isDefault == CatalogValue::Default
                                                        || isDefault == QLatin1String("1"))
                                                           ? CatalogValue::Default
                                                           : CatalogValue::NotDefault},
                                {QStringLiteral("p9"), picture.isEmpty() ? QVariant() : QVariant(picture)},
                                {QStringLiteral("p10"), QStringLiteral(" ")}};
                    // Every catalogue column is written, NULL where the main table lacks it,
                    // because kAddedTypeColumns gave the package all of them.
                    for (const QString &c : catalogueColumns()) {
                        p << qMakePair(QStringLiteral("p") + QString::number(cols.size()),
                                       has(c) ? row.value(c) : QVariant());
                        cols << c;
                    }
                    QStringList marks;
                    for (int i = 0; i < cols.size(); ++i)
                        marks << QStringLiteral(":p") + QString::number(i);
                    pkg.exec(QStringLiteral("insert into _CKTypeTable (") + cols.join(u',')
                                 + QStringLiteral(") values (") + marks.join(u',') + u')',
                             p);

                    const QStringList mainLayoutColumns = db.columnNames(QStringLiteral("ckControl"));
                    QStringList select;
                    // The same NULL-for-missing select as the Reader uses, so l holds one value
                    // per layoutColumns() entry before fillLayoutDefaults runs.
                    for (const QString &c : layoutColumns())
                        select << (mainLayoutColumns.contains(c, Qt::CaseInsensitive) ? c : QStringLiteral("NULL"));
                    const DbQuery layouts = db.query(QStringLiteral("select ") + select.join(u',')
                                                         + QStringLiteral(" from ckControl where CheckTypeID=:id "
                                                                          "order by ShowOrd, ID"),
                                                     {{QStringLiteral("id"), id}});
                    QStringList lmarks;
                    for (int i = 0; i < layoutColumns().size(); ++i)
                        lmarks << QStringLiteral(":c") + QString::number(i);
                    const QString insert = QStringLiteral("insert into _CKControl (") + layoutColumns().join(u',')
                                           + QStringLiteral(") values (") + lmarks.join(u',') + u')';
                    for (const auto &row : layouts.rows()) {
                        QVector<QVariant> l(row.cbegin(), row.cend());
                        fillLayoutDefaults(l);
                        SqlParams lp;
                        for (int i = 0; i < l.size(); ++i)
                            lp << qMakePair(QStringLiteral("c") + QString::number(i), l.at(i));
                        pkg.exec(insert, lp);
                    }
                    const DbQuery settings =
                        db.query(QStringLiteral("select DMName, DMValue from DMTable where CheckTypeID=:id order by ID"),
                                 {{QStringLiteral("id"), id}});
                    // Settings keep the main database's CheckTypeID, the same value as p0 of the
                    // catalogue row.
                    for (const auto &s : settings.rows())
                        pkg.exec(QStringLiteral("insert into _Config (DMName, DMValue, CheckTypeId) values (:n,:v,:id)"),
                                 {{QStringLiteral("n"), s.at(0)}, {QStringLiteral("v"), s.at(1)},
                                  {QStringLiteral("id"), id}});
                    one.commit();
                } catch (const DbError &e) {
                    ok = false;
                    why = e.message();
                }
                if (ok) {
                    ++report.succeeded;
                } else {
                    ++report.failed;
                    report.messages << QStringLiteral("导出失败，单据：") + fullName;
                    report.log << report.messages.last() + QStringLiteral("：") + why;
                }
                ++done;
                if (progress && !progress(done, int(fullNames.size())))
                    break;
            }
            // The outer commit keeps every template that succeeded, including when the progress
            // callback stopped the run early.
            tx.commit();
        }
        pkg.close();
    } catch (const DbError &e) {
        return failAll(e.message());
    }
    // With nothing written, the partial file is removed and the target is left as it was.
    if (report.succeeded == 0) {
        QFile::remove(tmp);
    } else {
        QFile f(tmp);
        // Reopened only for fsync, so the package's bytes are on disk before the file takes the
        // target's name.
        if (f.open(QIODevice::ReadWrite)) {
#ifdef Q_OS_UNIX
            ::fsync(f.handle());
#endif
            f.close();
        }
        QString why;
        // The rename replaces an existing target in one step, so whoever opens the target finds
        // either the old package or the new one.
        if (!renameOver(tmp, target, why))
            return failAll(why);
    }
    report.summary = summaryOfExport(report.succeeded, report.failed);
    return report;
}

} // namespace TemplatePackage
