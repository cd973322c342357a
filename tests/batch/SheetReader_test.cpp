#include "batch/SheetReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <xlsxwriter.h>

namespace {

const QString Fixtures = QStringLiteral(SLIP_TEST_SOURCE_DIR "/batch/fixtures/");

// The table every fixture holds (tests/batch/fixtures/make_fixtures.py).
const QList<QStringList> Expected = {
    {"单位全称", "联系人", "电话", "邮编", "地址", "件数", "金额", "日期", "合计"},
    {"O'Neil & Co", "张三", "02112345678", "010020", "上海市浦东新区, 1号", "3", "1234.5", "2026-12-13", "3703.5"},
    {"乙公司", "李四", "13800000000", "100000", "say \"hi\"\nline2", "0", "0.1", "2027-01-05 12:30:00", "0"},
};

TEST(SheetReader, EveryFormatOfTheSameTableReadsTheSameCells)
{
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
        SCOPED_TRACE(c.file);
        const SheetReader::Result r = SheetReader::read(Fixtures + c.file);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.sheet.format, c.format);
        if (c.format != SheetReader::Format::Csv) {
            EXPECT_EQ(r.sheet.sheetNames, QStringList{"收件人"});
            EXPECT_FALSE(SheetReader::read(Fixtures + c.file, 0, 1).ok); // no second sheet
        }
        ASSERT_EQ(r.sheet.rows.size(), Expected.size());
        for (int i = 0; i < Expected.size(); ++i)
            EXPECT_EQ(r.sheet.rows.at(i), Expected.at(i));
    }
}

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
    EXPECT_EQ(r.sheet.rows.value(1).value(2), "02112345678");
}

TEST(SheetReader, DamagedFilesGiveAMessageNeverACrash)
{
    QTemporaryDir dir;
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
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook *wb = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_worksheet *ws = workbook_add_worksheet(wb, "收件人");
    lxw_format *date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy/m/d");
    worksheet_write_string(ws, 0, 0, "单位全称", nullptr);
    worksheet_write_string(ws, 0, 2, "邮编", nullptr);
    worksheet_write_string(ws, 2, 0, "A&B <公司>", nullptr);
    worksheet_write_string(ws, 2, 2, "010020", nullptr);
    worksheet_write_number(ws, 2, 3, 13800000000.0, nullptr);
    lxw_datetime when{2026, 12, 13, 0, 0, 0};
    worksheet_write_datetime(ws, 2, 4, &when, date);
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    const SheetReader::Result r = SheetReader::read(path);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.sheet.sheetNames, QStringList{"收件人"});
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
    EXPECT_EQ(SheetReader::parseCsv("1\n2\n3\n4", 2).size(), 2);
}

TEST(SheetReader, NumbersReadAsACellShowsThem)
{
    const QList<QPair<double, QString>> cases = {
        {13800000000.0, "13800000000"}, {3.0, "3"},     {0.1, "0.1"},         {1234.5, "1234.5"},
        {1e20, "100000000000000000000"}, {-2.5, "-2.5"}, {1.0 / 3, "0.333333333333333"},
        {123456789012345678.0, "123456789012346000"}};
    for (const auto &c : cases)
        EXPECT_EQ(SheetReader::numberText(c.first), c.second);
}

} // namespace
