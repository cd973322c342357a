// Grid exports: CSV in GB18030 that round-trips awkward remarks, .xlsx whose
// cells stay text, and the per-window column layout keys.

#include "base/IniFile.h"
#include "db/Database.h"
#include "history/DbGridModel.h"
#include "history/GridExport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "support/SmallDisk.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QProcess>
#include <iconv.h>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <zlib.h>

namespace {

// Decodes GB18030 bytes through iconv, the way a spreadsheet set to that encoding would read the
// file. The output buffer holds four bytes per input byte plus four, which is at least as large as
// the UTF-8 result can grow. A failed conversion is reported through EXPECT_NE, so the test fails
// but keeps going with whatever text was decoded.
QString fromGb18030(const QByteArray &bytes)
{
    iconv_t cd = iconv_open("UTF-8", "GB18030");
    QByteArray out(bytes.size() * 4 + 4, Qt::Uninitialized);
    char *src = const_cast<char *>(bytes.constData());
    size_t srcLeft = size_t(bytes.size()), dstLeft = size_t(out.size());
    char *dst = out.data();
    const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    EXPECT_NE(rc, size_t(-1)) << "not GB18030";
    // iconv has moved dst past the last byte it wrote, so this trims the buffer to exactly the
    // converted bytes before UTF-8 decoding.
    out.resize(dst - out.data());
    return QString::fromUtf8(out);
}

// RFC 4180 reading, as a spreadsheet does.
QList<QStringList> parseCsv(const QString &text)
{
    // Walks the text one character at a time with a quoted flag. Inside quotes, commas, LF and CR
    // LF all stay in the field. Outside quotes, a comma closes the field, and only a CR LF pair
    // closes the row. A row is appended only at CR LF, so the text must end with CR LF for its
    // last row to be returned. For example, `"a""b",c` followed by CR LF gives the single row
    // {a"b, c}.
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false, wasQuoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // Inside quotes, a doubled quote becomes one quote character and skips the second one.
            // A single quote ends the quoted part of the field.
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = wasQuoted = true;
        } else if (c == u',') {
            row << field;
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            row << field;
            rows << row;
            row.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    return rows;
}

// Reads an unsigned little-endian integer of `bytes` bytes starting at `at`, shifting in from the
// highest byte down. For example, the bytes 0x34 0x12 give 0x1234. It is used here with 2 or 4
// bytes.
quint32 le(const QByteArray &b, qsizetype at, int bytes)
{
    quint32 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | quint8(b.at(at + i));
    return v;
}

// One member of a zip file, through its central directory.
QByteArray zipMember(const QString &zipPath, const QString &name)
{
    QFile f(zipPath);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray z = f.readAll();
    // Searches backwards for the end-of-central-directory signature. At 16 bytes past it lies the
    // offset where the central directory starts. At 10 bytes past it lies the total number of
    // entries.
    const qsizetype eocd = z.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (eocd < 0)
        return {};
    qsizetype at = le(z, eocd + 16, 4);
    for (quint32 n = le(z, eocd + 10, 2); n > 0; --n) {
        // Reads fixed offsets in a central directory entry: the method at 10, the packed and
        // unpacked sizes at 20 and 24, the name, extra and comment lengths at 28, 30 and 32, and
        // the local header offset at 42.
        const quint32 method = le(z, at + 10, 2), packed = le(z, at + 20, 4), size = le(z, at + 24, 4);
        const quint32 nameLen = le(z, at + 28, 2), extra = le(z, at + 30, 2), comment = le(z, at + 32, 2);
        const quint32 local = le(z, at + 42, 4);
        if (z.mid(at + 46, nameLen) == name.toUtf8()) {
            // The member data starts after the 30-byte local header and that header's own name and
            // extra fields. Their lengths are read from the local header at 26 and 28, because
            // they need not match the central directory's.
            const qsizetype data = local + 30 + le(z, local + 26, 2) + le(z, local + 28, 2);
            // Method 0 means the member is stored uncompressed. Any other method is inflated as
            // raw deflate; the negative window bits tell zlib there is no zlib header. The output
            // buffer has exactly the unpacked size.
            if (method == 0)
                return z.mid(data, size);
            QByteArray out(size, Qt::Uninitialized);
            z_stream s{};
            inflateInit2(&s, -MAX_WBITS);
            s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(z.constData() + data));
            s.avail_in = packed;
            s.next_out = reinterpret_cast<Bytef *>(out.data());
            s.avail_out = size;
            inflate(&s, Z_FINISH);
            inflateEnd(&s);
            return out;
        }
        // Moves to the next entry: 46 fixed bytes, then the variable name, extra and comment
        // fields.
        at += 46 + nameLen + extra + comment;
    }
    return {};
}

struct SheetCell {
    // Several t or v elements under one cell are appended to the same text, so an inline string
    // split into runs reads back whole.
    QString type; // the cell's t attribute ("inlineStr", "s", "" for a number)
    QString text;
};

// The cells of the first sheet by reference ("A1").
QHash<QString, SheetCell> sheetCells(const QString &xlsx)
{
    QHash<QString, SheetCell> cells;
    // Keeps the r attribute of the latest c element and credits each following t or v text to it.
    // This puts inline strings and plain values in the same text field.
    QXmlStreamReader xml(zipMember(xlsx, "xl/worksheets/sheet1.xml"));
    QString ref;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"c") {
            ref = xml.attributes().value("r").toString();
            cells[ref].type = xml.attributes().value("t").toString();
        } else if (xml.isStartElement() && (xml.name() == u"t" || xml.name() == u"v")) {
            cells[ref].text += xml.readElementText();
        }
    }
    // Control characters are written as _xHHHH_ escapes, which spreadsheets read back.
    static const QRegularExpression escaped(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    for (SheetCell &c : cells) {
        QRegularExpressionMatch m;
        // Searches again from the start after each replacement until no escape is left. For
        // example, "a_x000A_b" becomes a, then U+000A, then b.
        while ((m = escaped.match(c.text)).hasMatch())
            c.text.replace(m.capturedStart(), m.capturedLength(), QChar(m.captured(1).toUShort(nullptr, 16)));
    }
    return cells;
}

// Each test gets a fresh database file in its own temporary folder. Row 1 holds a number with
// leading zeros, a remark with a comma, quotes, an LF and a CR LF, and a 20-digit account. Row 2
// holds a 19-digit number and a remark that looks like a decimal with a comma. All of these must
// come out exactly as text.
class ExportFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db.setConnectionString(fileConnectionString(dir.path() + "/e.db"));
        db.open(true);
        db.exec("create table T (ID INTEGER PRIMARY KEY, 编号 TEXT, 备注 TEXT, 账号 TEXT)");
        db.exec("insert into T values (1, '00123', :r, '12345678901234567890')",
                {{"r", "甲,乙 \"丙\"\n第二行\r\n第三行"}});
        db.exec("insert into T values (2, '1020005221345678901', '12,5', '')");
    }
    QTemporaryDir dir;
    DbConnection db;
    // The indexes refer to columns of `select * from T`. Index 0 is ID, which is deliberately left
    // out of the export.
    const QList<ExportColumn> columns{{1, "编号"}, {2, "备注"}, {3, "账号"}};
};

TEST_F(ExportFixture, CsvIsGb18030AndRoundTripsCommasQuotesAndLineBreaks)
{
    const QString path = dir.path() + "/out.csv";
    DbCursor rows(db, "select * from T order by ID");
    const ExportResult r = exportCsv(rows, columns, path);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // rows counts data rows only. The parsed file has three rows because the header comes first.
    EXPECT_EQ(r.rows, 2);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith(QByteArray("\"\xB1\xE0\xBA\xC5\",")) ) << "header 编号 in GB18030";
    const QList<QStringList> parsed = parseCsv(fromGb18030(bytes));
    ASSERT_EQ(parsed.size(), 3);
    EXPECT_EQ(parsed[0], QStringList({"编号", "备注", "账号"}));
    EXPECT_EQ(parsed[1], QStringList({"00123", "甲,乙 \"丙\"\n第二行\r\n第三行", "12345678901234567890"}));
    EXPECT_EQ(parsed[2], QStringList({"1020005221345678901", "12,5", ""}));
    // A field holding a line break must be quoted so the break stays inside it. A field with
    // nothing special stays bare.
    EXPECT_EQ(csvField("a\nb"), "\"a\nb\"");
    EXPECT_EQ(csvField("plain"), "plain");
}

TEST_F(ExportFixture, CsvStopsWhenAskedAndKeepsWhatWasWritten)
{
    // Adds IDs 3 to 202, so 202 rows are waiting. The callback returns false when done reaches
    // 100. A stop must still report ok, with stopped set and exactly the 100 rows already written.
    for (int i = 3; i < 203; ++i)
        db.exec("insert into T (ID, 编号) values (:i, 'x')", {{"i", i}});
    DbCursor rows(db, "select * from T order by ID");
    const ExportResult r = exportCsv(rows, columns, dir.path() + "/stop.csv", [](qint64 done) { return done < 100; });
    EXPECT_TRUE(r.ok && r.stopped);
    EXPECT_EQ(r.rows, 100);
}

TEST_F(ExportFixture, XlsxKeepsNumbersAsTypedText)
{
    const QString path = dir.path() + "/out.xlsx";
    DbCursor rows(db, "select * from T order by ID");
    const ExportResult r = exportXlsx(rows, columns, path, "支票历史开票2026-01-05");
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.rows, 2);

    const QHash<QString, SheetCell> cells = sheetCells(path);
    // Every listed cell must keep its text exactly and be stored as an inline string. That covers
    // leading zeros, numbers too long for a double, and a remark with quotes and line breaks.
    for (const auto &[ref, text] : QList<QPair<QString, QString>>{{"A1", "编号"},
                                                                  {"A2", "00123"},
                                                                  {"C2", "12345678901234567890"},
                                                                  {"A3", "1020005221345678901"},
                                                                  {"B2", "甲,乙 \"丙\"\n第二行\r\n第三行"},
                                                                  {"B3", "12,5"}}) {
        EXPECT_EQ(cells.value(ref).text, text) << qPrintable(ref);
        EXPECT_EQ(cells.value(ref).type, "inlineStr") << qPrintable(ref) << " is stored as text";
    }
    // Row 2 has an empty 账号, so cell C3 must not be written at all.
    EXPECT_FALSE(cells.contains("C3")) << "empty cells are left out";
    // The header is bold: its style differs from the data cells' and the styles hold a bold font.
    EXPECT_TRUE(zipMember(path, "xl/styles.xml").contains("<b/>"));
    // Nothing but the finished file is left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(".export-").size(), 0);
}

// A full disk is named as the cause (not "Zip generic error ZIP_ERRNO"),
// and neither the file nor a temporary is left.
TEST_F(ExportFixture, AFullDiskIsNamedAndLeavesNothing)
{
    SmallDisk disk;
    // Without a mountable small file system, the test is skipped rather than failed.
    if (!disk.valid())
        GTEST_SKIP() << "needs root to mount a small file system";
    db.exec("delete from T");
    for (int i = 0; i < 3000; ++i)
        db.exec("insert into T values (:i, hex(randomblob(100)), hex(randomblob(150)), :i)", {{"i", i}});
    disk.fill();
    for (const QString &name : {QStringLiteral("out.xlsx"), QStringLiteral("out.csv")}) {
        DbCursor rows(db, "select * from T order by ID");
        const QString path = disk.path() + name;
        const ExportResult r = name.endsWith(".xlsx") ? exportXlsx(rows, columns, path, "快递单历史开票")
                                                      : exportCsv(rows, columns, path);
        EXPECT_FALSE(r.ok) << name.toStdString();
        // Both formats must report an error beginning with 磁盘已满, not the zip library's generic
        // wording.
        EXPECT_TRUE(r.error.startsWith(QStringLiteral("磁盘已满"))) << name.toStdString() << ": " << r.error.toStdString();
        const QStringList left = QDir(disk.path()).entryList(QDir::Files | QDir::Hidden);
        // After each failed export, the folder must hold only the entry named fill: no partial
        // output and no temporary.
        EXPECT_EQ(left, QStringList{"fill"}) << left.join(' ').toStdString();
    }
}

// What killed exports left beside the file is removed by the next export;
// a temporary of a running program stays.
TEST_F(ExportFixture, TheNextExportRemovesWhatKilledExportsLeft)
{
    // Writes a 1000-byte file and sets its modification time ageSecs seconds in the past. This
    // gives temporaries of a chosen age.
    const auto make = [&](const QString &name, qint64 ageSecs) {
        QFile f(dir.path() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1000, 'z'));
        f.flush();
        f.setFileTime(QDateTime::currentDateTime().addSecs(-ageSecs), QFileDevice::FileModificationTime);
    };
    // Starts a short process and waits for it to end, so gonePid names a process that has exited.
    QProcess gone;
    gone.start("/bin/sleep", {"0.1"});
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 gonePid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    // Three temporaries are planted. One carries the exited pid. One has no pid and is 7200
    // seconds (two hours) old. One carries this process's pid. Only the last must remain after the
    // next export.
    make(QStringLiteral(".export-%1-AbCdEf.xlsx").arg(gonePid), 0);
    make(".export-QwErTy.xlsx", 7200); // an earlier release's, hours old
    const QString running = QStringLiteral(".export-%1-ZxCvBn.xlsx").arg(QCoreApplication::applicationPid());
    make(running, 0);
    DbCursor rows(db, "select * from T order by ID");
    ASSERT_TRUE(exportXlsx(rows, columns, dir.path() + "/next.xlsx", "x").ok);
    EXPECT_EQ(QDir(dir.path()).entryList({".export-*"}, QDir::Files | QDir::Hidden), QStringList{running});
}

TEST(ExportNames, DefaultAndChosenNames)
{
    // The default name is Export, then the date digits, an underscore, the time digits, and .csv.
    EXPECT_EQ(defaultExportName(QDateTime(QDate(2024, 1, 5), QTime(14, 30, 5))), "Export20240105_143005.csv");
    // A path that already has a suffix is kept as given, even .bak. A bare path gets .csv, or the
    // suffix passed in.
    EXPECT_EQ(exportFileName("/tmp/data.csv.bak"), "/tmp/data.csv.bak");
    EXPECT_EQ(exportFileName("/tmp/data"), "/tmp/data.csv");
    EXPECT_EQ(exportFileName("/tmp/data", ".xlsx"), "/tmp/data.xlsx");
}

TEST(GridLayoutKeys, WidthsAndHiddenColumnsByIndex)
{
    QTemporaryDir dir;
    DbConnection db(fileConnectionString(dir.path() + "/g.db"));
    db.open(true);
    db.exec("create table G (A TEXT, B TEXT, C TEXT)");
    DbGridModel model(db);
    model.setTable("G", "A");
    ASSERT_TRUE(model.select());
    IniFile ini(dir.path() + "/Config.ini");
    // Never laid out: every column 40 wide.
    ASSERT_TRUE(GridColsWidthLoad(ini, model, "fmSearch_ZP"));
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(model.columnWidth(c), 40);
    model.setColumnHidden(1, true);
    model.setColumnWidth(2, 120);
    ASSERT_TRUE(GridColsWidthSave(ini, model, "fmSearch_ZP"));
    // An empty window name is refused, so there is no section to write.
    EXPECT_FALSE(GridColsWidthSave(ini, model, ""));
    IniFile again(dir.path() + "/Config.ini");
    // The section is the window name upper-cased. Keys are DBGRID1.W followed by the column index.
    // A hidden column is stored as -1 instead of a width.
    EXPECT_EQ(again.readString("FMSEARCH_ZP", "DBGRID1.W1"), "-1");
    EXPECT_EQ(again.readString("FMSEARCH_ZP", "DBGRID1.W2"), "120");
    DbGridModel other(db);
    other.setTable("G", "A");
    other.select();
    // A second model loading from a fresh read of the file must get back both the hidden column
    // and the width.
    GridColsWidthLoad(again, other, "fmSearch_ZP");
    EXPECT_TRUE(other.isColumnHidden(1));
    EXPECT_EQ(other.columnWidth(2), 120);
}

TEST(GridFetch, RowsArriveAsTheViewAsks)
{
    QTemporaryDir dir;
    DbConnection db(fileConnectionString(dir.path() + "/g.db"));
    db.open(true);
    db.exec("create table G (ID INTEGER PRIMARY KEY, N TEXT)");
    {
        DbTransaction tx(db);
        for (int i = 0; i < 1000; ++i)
            db.exec("insert into G (N) values (:n)", {{"n", QString::number(i)}});
        tx.commit();
    }
    DbGridModel model(db);
    model.setTable("G", "ID");
    // With batches of 200, select loads only the first 200 of the 1000 rows. Each fetchMore adds
    // 200 more. Row 399 holds N "399" because N counts from 0 in ID order.
    model.setFetchBatch(200);
    ASSERT_TRUE(model.select(QString(), {}, "ID"));
    EXPECT_EQ(model.rowCount(), 200);
    EXPECT_TRUE(model.canFetchMore(QModelIndex()));
    model.fetchMore(QModelIndex());
    EXPECT_EQ(model.rowCount(), 400);
    EXPECT_EQ(model.text(399, "N"), "399");
    model.fetchAll();
    EXPECT_EQ(model.rowCount(), 1000);
    EXPECT_FALSE(model.hasMoreRows());
}

TEST(ValFunction, PlainNumbersAndDecoratedAmountsAgree)
{
    QTemporaryDir dir;
    DbConnection db;
    db.setConnectionString(fileConnectionString(dir.path() + "/v.db"));
    db.open(true);
    struct Case {
        const char *text;
        double value;
    } cases[] = {{"1234.50", 1234.5}, {"0.01", 0.01}, {"-12", -12}, {"5.", 5}, {".5", 0.5},
                 {"￥1,234.50", 1234.5}, {"USD12.3", 12.3}, {"12a", 12}, {".", 0}, {"", 0},
                 {"1234567890123456789", 1234567890123456789.0}, {"0.1", 0.1}};
    // val must give the same double that SQL compares against. Currency marks and letters before
    // the digits are skipped, and thousands commas are ignored. Parsing stops at trailing letters,
    // as in "12a" giving 12. A lone "." and the empty string give 0.
    for (const Case &c : cases)
        EXPECT_EQ(db.scalarText("select val(:t) = :v", {{"t", QString::fromUtf8(c.text)}, {"v", c.value}}), "1")
            << c.text;
    // Compares with a literal in the SQL as well as a bound double, so both ways of writing 0.1
    // agree with val.
    EXPECT_EQ(db.scalarText("select val('0.1') = 0.1"), "1");
}

} // namespace
