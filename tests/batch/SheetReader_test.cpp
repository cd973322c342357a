/*
 * Checks SheetReader, CellText and SheetFormulas against fixture files and against workbooks, CSV
 * bytes and files that the test builds itself. The format tests compare every read with one shared
 * expected table, and the hard-cell tests compare with a second table. Each read returns a Result,
 * and the tests check its ok flag, error text, warnings and sheet: format, sheet names, rows and
 * used-row count. Damaged input and input that is not a spreadsheet must give ok false and a
 * non-empty message. The lower-level helpers are called directly with literal inputs: CSV parsing,
 * number text, format codes and formula evaluation.
 */
#include "batch/SheetReader.h"

#include "batch/CellText.h"
#include "batch/SheetFormulas.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <cmath>
#include <sys/stat.h>

namespace {

// Built from a compile-time source-directory macro, so the fixtures are found whatever the working
// directory is.
const QString Fixtures = QStringLiteral(SLIP_TEST_SOURCE_DIR "/batch/fixtures/");

// The table every fixture holds (tests/batch/fixtures/make_fixtures.py).
const QList<QStringList> Expected = {
    {"单位全称", "联系人", "电话", "邮编", "地址", "件数", "金额", "日期", "合计"},
    {"O'Neil & Co", "张三", "02112345678", "010020", "上海市浦东新区, 1号", "3", "1234.5", "2026-12-13", "3703.5"},
    {"乙公司", "李四", "13800000000", "100000", "say \"hi\"\nline2", "0", "0.1", "2027-01-05 12:30:00", "0"},
};

// Every format must give identical cells, which covers several cases. Numbers come back as plain
// text such as "1234.5". Codes keep their leading zeros, as in "010020". Quoted commas, doubled
// quotes and embedded newlines survive. Dates come back as text, with or without a time.
TEST(SheetReader, EveryFormatOfTheSameTableReadsTheSameCells)
{
    // Pairs each fixture with the format that the read must report for it.
    struct Case {
        const char *file;
        SheetReader::Format format;
    };
    const Case cases[] = {{"people.xlsx", SheetReader::Format::Xlsx},
                          {"people.ods", SheetReader::Format::Ods},
                          {"people.xls", SheetReader::Format::Xls},
                          {"people-2003.xls", SheetReader::Format::XmlSpreadsheet},
                          {"people-gbk.csv", SheetReader::Format::Csv},
                          {"people-bom.csv", SheetReader::Format::Csv}};
    for (const Case &c : cases) {
        // All six files share one assertion body, so the trace names the file that failed.
        SCOPED_TRACE(c.file);
        const SheetReader::Result r = SheetReader::read(Fixtures + c.file);
        // ASSERT returns from the whole test, so a failing file also skips the files after it.
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.sheet.format, c.format);
        // A CSV has no sheet names, so the sheet checks run only for workbook formats.
        if (c.format != SheetReader::Format::Csv) {
            EXPECT_EQ(r.sheet.sheetNames, QStringList{"收件人"});
            // The third argument picks a sheet by index, and each fixture holds exactly one sheet.
            EXPECT_FALSE(SheetReader::read(Fixtures + c.file, 0, 1).ok); // no second sheet
        }
        // The row count is checked first, so the at() calls below never index past the end.
        ASSERT_EQ(r.sheet.rows.size(), Expected.size());
        for (int i = 0; i < Expected.size(); ++i)
            EXPECT_EQ(r.sheet.rows.at(i), Expected.at(i));
    }
}

// Detection looks at the bytes, not the extension. A zip workbook renamed to .csv still reports
// Xlsx, and an .xls renamed to .et still reads.
TEST(SheetReader, TheContentNotTheNameTellsTheFormat)
{
    QTemporaryDir dir;
    const QString renamed = dir.filePath("订单.csv");
    ASSERT_TRUE(QFile::copy(Fixtures + "people.xlsx", renamed));
    EXPECT_EQ(SheetReader::detect(renamed), SheetReader::Format::Xlsx);
    const QString et = dir.filePath("订单.et");
    ASSERT_TRUE(QFile::copy(Fixtures + "people.xls", et));
    const SheetReader::Result r = SheetReader::read(et);
    ASSERT_TRUE(r.ok);
    // value() returns an empty default on a missing index, so a short row fails the comparison
    // instead of crashing. The phone text must keep its leading zero.
    EXPECT_EQ(r.sheet.rows.value(1).value(2), "02112345678");
}

TEST(SheetReader, DamagedFilesGiveAMessageNeverACrash)
{
    QTemporaryDir dir;
    // Writes the bytes into the temporary directory and returns the full path for read().
    auto write = [&dir](const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    };
    QFile xlsx(Fixtures + "people.xlsx");
    xlsx.open(QIODevice::ReadOnly);
    QByteArray zip = xlsx.readAll();
    QFile xls(Fixtures + "people.xls");
    xls.open(QIODevice::ReadOnly);
    QByteArray ole = xls.readAll();
    // The inputs are half of a zip, the first 700 bytes of the binary workbook, eight leading
    // bytes of that format followed by 3000 filler bytes, a CSV with an embedded NUL, and an empty
    // file.
    const QList<QPair<QString, QByteArray>> damaged = {
        {"cut.xlsx", zip.left(zip.size() / 2)},
        {"cut.xls", ole.left(700)},
        {"garbage.xls", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(3000, '\x7f')},
        {"binary.csv", QByteArray("a,b\0c", 5)},
        {"empty.csv", QByteArray()},
    };
    for (const auto &d : damaged) {
        SCOPED_TRACE(d.first.toStdString());
        const SheetReader::Result r = SheetReader::read(write(d.first, d.second));
        // Each damaged file must fail, and it must also carry a non-empty message.
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.isEmpty());
    }
    // Found by fuzzing: a zip directory that lies about an entry's size made
    // the library read past its buffer; a string record longer than its data
    // made FreeXL convert bytes beyond it (read in a child process).
    for (const char *file : {"damaged-directory.xlsx", "damaged-string.xls"}) {
        SCOPED_TRACE(file);
        const SheetReader::Result r = SheetReader::read(Fixtures + file);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.isEmpty());
    }
    // An .xlw file must be refused, with the extension named in the message.
    const SheetReader::Result w = SheetReader::read(write("工作区.xlw", "anything"));
    EXPECT_FALSE(w.ok);
    EXPECT_TRUE(w.error.contains(".xlw"));
}

TEST(SheetReader, AWorkbookWrittenRowByRowReadsItsInlineStrings)
{
    // Written with constant memory, as the program's own exports are: the
    // strings sit in the cells, not in a shared table; rows and cells skip.
    QTemporaryDir dir;
    const QString path = dir.filePath("导出.xlsx");
    // The options are value-initialized with {} so that every field except constant_memory keeps
    // its zero default.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    // encodeName converts the Chinese path to the local 8-bit form that the C library opens.
    lxw_workbook *wb = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_worksheet *ws = workbook_add_worksheet(wb, "收件人");
    lxw_format *date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy/m/d");
    // Only cells (0,0), (0,2), (2,0), (2,2), (2,3) and (2,4) are written. Row 1 and column 1 are
    // skipped, so the reader must fill the gaps with "" and an empty row.
    worksheet_write_string(ws, 0, 0, "单位全称", nullptr);
    worksheet_write_string(ws, 0, 2, "邮编", nullptr);
    // The ampersand and angle brackets must be escaped in the file's XML and come back as typed.
    worksheet_write_string(ws, 2, 0, "A&B <公司>", nullptr);
    worksheet_write_string(ws, 2, 2, "010020", nullptr);
    // The value is stored as a number, yet it must read as "13800000000" with no exponent.
    worksheet_write_number(ws, 2, 3, 13800000000.0, nullptr);
    lxw_datetime when{2026, 12, 13, 0, 0, 0};
    // The cell format is yyyy/m/d, but the read gives yyyy-mm-dd, so the text does not follow this
    // date code.
    worksheet_write_datetime(ws, 2, 4, &when, date);
    // The file exists only after the close, so reading it before this line would find nothing.
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    const SheetReader::Result r = SheetReader::read(path);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.sheet.sheetNames, QStringList{"收件人"});
    // Row 0 stops at its last written column, so no trailing empty cells are kept.
    EXPECT_EQ(r.sheet.rows, (QList<QStringList>{{"单位全称", "", "邮编"}, {}, {"A&B <公司>", "", "010020", "13800000000", "2026-12-13"}}));
}

TEST(SheetReader, CsvQuotingAndCodePages)
{
    struct Case {
        QByteArray bytes;
        QList<QStringList> rows;
    };
    const QList<Case> cases = {
        {"a,\"b,c\",\"d\"\"e\"\r\n", {{"a", "b,c", "d\"e"}}},
        {"\"line\nbreak\",x\n\n,y", {{"line\nbreak", "x"}, {}, {"", "y"}}},
        {"\xC4\xE3\xBA\xC3,\xB9\xFA", {{"你好", "国"}}},            // GBK
        {"\xEF\xBB\xBF\xE4\xBD\xA0,1", {{"你", "1"}}},              // UTF-8 with BOM
        {"\xE4\xBD\xA0\xE5\xA5\xBD", {{"你好"}}},                   // UTF-8 without BOM
    };
    for (const Case &c : cases)
        EXPECT_EQ(SheetReader::parseCsv(c.bytes), c.rows) << c.bytes.toStdString();
    // The second argument caps the rows. Four lines with a cap of 2 give two rows.
    EXPECT_EQ(SheetReader::parseCsv("1\n2\n3\n4", 2).size(), 2);
}

// Numbers are shown with at most 15 significant digits. 1/3 becomes fifteen 3s after the point.
// 123456789012345678 is rounded to 15 digits and then padded with zeros. Large values are written
// out in full, while 1e-20 keeps its exponent. The 15-digit rounding also removes the binary error
// in 0.1+0.2.
TEST(SheetReader, NumbersReadAsACellShowsThem)
{
    const QList<QPair<double, QString>> cases = {
        {13800000000.0, "13800000000"}, {3.0, "3"},     {0.1, "0.1"},         {1234.5, "1234.5"},
        {1e20, "100000000000000000000"}, {-2.5, "-2.5"}, {1.0 / 3, "0.333333333333333"},
        {123456789012345678.0, "123456789012346000"},
        // A 19-digit account typed as a number: 15 digits as the sheet shows,
        // not the double's exact value 6228480012345679872.
        {6228480012345679872.0, "6228480012345680000"}, {-6228480012345679872.0, "-6228480012345680000"},
        {38650.57 * 3, "115951.71"}, {0.1 + 0.2, "0.3"}, {1e-20, "1e-20"}};
    for (const auto &c : cases)
        EXPECT_EQ(SheetReader::numberText(c.first), c.second) << c.second.toStdString();
}

TEST(CellText, FormatCodesThatPadOrFixDigitsAndDatesAsShown)
{
    struct Case {
        double value;
        const char *code;
        QString shown;
    };
    const double sep26 = 45561 + 16.0 / 24; // 2024-09-26 16:00
    // Percent codes multiply by 100 and round, so 0.125 becomes 12.5 and then "13%". Literal text
    // and padding are dropped, and "#.##" gives no leading zero. The red negative section keeps
    // the minus sign instead of the parentheses. Every date code gives ISO text, with ":00"
    // seconds when the code has a time. Time-only codes on 0.5 give noon. The exponent code gives
    // plain digits.
    const Case cases[] = {
        {10020, "000000", "010020"},
        {12, "00000", "00012"},
        {2.675, "0.00", "2.68"},          // halves away from zero on the shown digits
        {5, "0.00", "5.00"},
        {38650.57 * 3, "0.00", "115951.71"},
        {1234.5, "#,##0.00", "1234.50"},  // no grouping: an amount stays an amount
        {-3.5, "0.00;[Red](0.00)", "-3.50"},
        {0.5, "#.##", ".5"},
        {0.125, "0%", "13%"},
        {1234.5, "\"¥\"#,##0.0_);\\(\"¥\"#,##0.0\\)", "1234.5"},
        {sep26, "yyyy-mm-dd", "2024-09-26"},
        {sep26, "yyyy\"年\"m\"月\"d\"日\"", "2024-09-26"},
        {sep26, "[$-804]yyyy/m/d h:mm", "2024-09-26 16:00:00"},
        {0.5, "h:mm", "12:00:00"},
        {0.5, "mm:ss", "12:00:00"},
        {12345.678, "General", "12345.678"},
        {12345.678, "@", "12345.678"},
        {1.5e10, "0.00E+00", "15000000000"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CellText::shown(c.value, QString::fromUtf8(c.code)), c.shown) << c.code;
    // Built-in format ids map to codes: id 14 to a date code and id 2 to two decimals.
    EXPECT_EQ(CellText::builtInCode(14), "yyyy-mm-dd");
    EXPECT_EQ(CellText::builtInCode(2), "0.00");
    // BIFF error bytes map to the text a sheet shows for them.
    EXPECT_EQ(CellText::biffErrorText(0x2A), "#N/A");
    EXPECT_EQ(CellText::biffErrorText(0x07), "#DIV/0!");
}

// The "hard cells" table as five programs write it (make_hard_fixtures.py):
// formulas with and without stored results, a 000000 postcode, a 19-digit
// account typed as a number, a date whose format hides its time, #N/A.
TEST(SheetReader, HardCellsReadAsTheSheetShowsThemFromEveryWriter)
{
    // The account is typed as a number and reads at 15 significant digits, and 115951.71 is the
    // float product 38650.57 * 3 at two decimals. The date's format hides its time.
    const QList<QStringList> expected = {
        {"收件人", "邮编", "账号", "日期", "单价", "数量", "费用", "金额", "备注"},
        {"张三", "010020", "6228480012345680000", "2024-09-26", "12.5", "3", "37.5", "115951.71", "#N/A"},
        {"李四", "100000", "123", "2027-01-05", "0.1", "7", "0.7", "5.00", "加急"},
    };
    for (const char *file : {"hard-openpyxl.xlsx", "hard-lo.xlsx", "hard-lo.ods", "hard.xls", "hard-xlwt.xls"}) {
        SCOPED_TRACE(file);
        const SheetReader::Result r = SheetReader::read(Fixtures + file);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        // A good read must also be a quiet one, so any warning fails the test.
        EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.join(';').toStdString();
        EXPECT_EQ(r.sheet.rows, expected);
    }
}

// Large .xls string tables go on in CONTINUE records, where a string cut
// inside its characters resumes after a fresh flags byte (here 16-bit to 8-bit).
TEST(SheetReader, ASharedStringTableGoesOnInItsContinueRecords)
{
    // The continued table must give each of the three strings whole, with no loss at the breaks.
    const SheetReader::Result r = SheetReader::read(Fixtures + "continued-sst.xls");
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.sheet.rows, (QList<QStringList>{{"收件人ABC"}, {"OK"}, {"李四"}}));
}

TEST(SheetFormulas, AFunctionTheEngineLacksLeavesOnlyItsOwnFormulasEmpty)
{
    using C = SheetFormulas::Cell;
    // The last number cell sits on the second sheet, 其他, so the formula at column 5 can refer to
    // '其他'!A1.
    const QList<C> cells = {
        {0, 0, 0, C::Kind::Number, 2.5, {}},
        {0, 0, 1, C::Kind::Formula, 0, "=ROUND(A1,0)"}, // not in the engine: it would stop the whole calculation
        {0, 0, 2, C::Kind::Formula, 0, "A1*2"},
        {0, 0, 3, C::Kind::Formula, 0, "1/0"},
        {0, 0, 4, C::Kind::Formula, 0, "A1&\"元\""},
        {0, 0, 5, C::Kind::Formula, 0, "SUM(A1:C1)+'其他'!A1"},
        {1, 0, 0, C::Kind::Number, 10, {}},
        {0, 0, 6, C::Kind::Formula, 0, "A1*("},
    };
    // One value comes back for each formula cell, which makes six. The ROUND formula gets no
    // value, yet the others are still computed.
    const QList<SheetFormulas::Value> v = SheetFormulas::compute({"收件人", "其他"}, cells, SheetFormulas::Syntax::ExcelA1);
    ASSERT_EQ(v.size(), 6);
    EXPECT_EQ(v.at(0).kind, SheetFormulas::Value::Kind::None);
    EXPECT_EQ(v.at(1).kind, SheetFormulas::Value::Kind::Number);
    // A1*2 is 2.5*2, which is 5.
    EXPECT_EQ(v.at(1).number, 5.0);
    // Division by zero gives the sheet's error text rather than a number or a failure.
    EXPECT_EQ(v.at(2).text, "#DIV/0!");
    EXPECT_EQ(v.at(3).text, "2.5元");
    // SUM(A1:C1) adds 2.5 and the 5 in C1, and B1 adds nothing. Adding 10 from '其他'!A1 gives 17.5.
    EXPECT_EQ(v.at(4).number, 17.5);
    EXPECT_NE(v.at(5).kind, SheetFormulas::Value::Kind::Number); // no number from a formula cut short
}

// The import log says how many rows the sheet has, also past what one run imports.
TEST(SheetReader, UsedRowsCountTheWholeSheetWhenReadingStopsAtTheCap)
{
    // A header plus 7000 data rows make 7001 used rows, while the cap of 6001 keeps only that many
    // in rows.
    QTemporaryDir dir;
    const QString xlsx = dir.filePath("7000.xlsx");
    lxw_workbook *wb = workbook_new(QFile::encodeName(xlsx).constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, "收件人");
    worksheet_write_string(ws, 0, 0, "联系人", nullptr);
    QByteArray csv = "联系人\r\n";
    // The same table goes into both the workbook and the CSV bytes, so the two formats face the
    // same cap.
    for (int r = 1; r <= 7000; ++r) {
        worksheet_write_string(ws, lxw_row_t(r), 0, QByteArray::number(r).constData(), nullptr);
        csv += QByteArray::number(r) + "\r\n";
    }
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    QFile f(dir.filePath("7000.csv"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(csv);
    f.close();
    for (const QString &path : {xlsx, f.fileName()}) {
        SCOPED_TRACE(path.toStdString());
        // The second argument is the row cap. usedRows() must still count past it.
        const SheetReader::Result r = SheetReader::read(path, 6001);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.sheet.rows.size(), 6001);
        EXPECT_EQ(r.sheet.usedRows(), 7001);
    }
}

TEST(SheetReader, AFileThatIsNoSpreadsheetSaysWhatItIs)
{
    QTemporaryDir dir;
    auto write = [&dir](const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    };
    const QString fifo = dir.filePath("管道.xls");
    // mkfifo makes a named pipe, and the test passes only if read() reports the pipe instead of
    // waiting for a writer.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A directory whose name ends in .xlsx must be reported as a folder and not opened as a file.
    QDir(dir.path()).mkdir("文件夹.xlsx");
    // HTML tables saved as .xls, with or without a BOM and head, count as web pages. The PDF,
    // image, folder and pipe cases must each be named in the error text.
    const QList<QPair<QString, QString>> cases = {
        {write("网页.xls", "\xEF\xBB\xBF<html><head><meta charset=utf-8></head><body><table><tr><td>联系人</td></tr></table>"),
         "网页"},
        {write("表格.xls", "<table border=1><tr><td>联系人</td></tr></table>"), "网页"},
        {write("扫描.xls", "%PDF-1.4\n..."), "PDF"},
        {write("照片.xlsx", "\x89PNG\r\n\x1a\n...."), "图片"},
        {dir.filePath("文件夹.xlsx"), "文件夹"},
        {fifo, "管道"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first.toStdString());
        const SheetReader::Result r = SheetReader::read(c.first);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains(c.second)) << r.error.toStdString();
    }
    // Found by fuzzing: after a processing instruction without name="value"
    // pairs the XML 2003 parser stopped and kept 3 of 4 rows without a word.
    const SheetReader::Result pi = SheetReader::read(Fixtures + "xml2003-bare-pi.xls");
    // The bare processing instruction must make the whole read fail, and the message must name it.
    EXPECT_FALSE(pi.ok);
    EXPECT_TRUE(pi.error.contains("处理指令")) << pi.error.toStdString();
}

} // namespace
