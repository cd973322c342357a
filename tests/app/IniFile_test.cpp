/*
 * Checks IniFile, the reader and writer used for Config.ini and the check INI files. It covers
 * matching sections and keys without letter case, exact round trips of values, keys and section
 * names, and reading GB18030 or BOM-marked UTF-8 files while writing UTF-8. It also checks that
 * hand-written lines are kept and that changes stay in memory until updateFile. Each test works
 * inside a QTemporaryDir that is removed with the fixture.
 */
#include "base/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The open result is not checked, so a missing file gives an empty array.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// On failure, ASSERT_TRUE returns only from this helper and not from the calling test.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class IniFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString &name = QStringLiteral("test.ini")) const { return dir.path() + u'/' + name; }
};

// The later VIEWX/zdqy.X write lands on the existing entry, which keeps its first spelling and
// position. The expected text also shows a blank line between sections.
TEST_F(IniFileTest, MatchesWithoutLetterCaseAndKeepsOrder)
{
    {
        IniFile ini(path());
        ini.writeString("FM_MAIN", "TOOLBARMAIN", "0");
        ini.writeString("viewx", "ZDQY.x", "120");
        ini.writeString("viewx", "ZDBY.x", "140");
        ini.writeString("Config", "KDDView_DBLOPEN", "1");
        // Same key and section in other letter case: one entry, original spelling and place kept.
        ini.writeString("VIEWX", "zdqy.X", "125");
        // Flushing inside the block makes the file complete before the second IniFile reads it.
        ASSERT_TRUE(ini.updateFile());
    }
    EXPECT_EQ(QString::fromUtf8(fileBytes(path())),
              QStringLiteral("[FM_MAIN]\nTOOLBARMAIN=0\n\n[viewx]\nZDQY.x=125\nZDBY.x=140\n\n"
                             "[Config]\nKDDView_DBLOPEN=1\n"));

    IniFile back(path());
    EXPECT_EQ(back.readString("fm_main", "toolbarMain"), "0");
    EXPECT_EQ(back.readInteger("ViewX", "zdby.x", 0), 140);
    EXPECT_TRUE(back.sectionExists("CONFIG"));
    EXPECT_TRUE(back.valueExists("config", "kddview_dblopen"));
    EXPECT_EQ(back.sections(), QStringList({"FM_MAIN", "viewx", "Config"}));
    EXPECT_EQ(back.keys("VIEWX"), QStringList({"ZDQY.x", "ZDBY.x"}));
}

// Quotes, equals signs, outer spaces, backslashes, a leading semicolon and full-width text all
// come back unchanged. Line breaks are the exception: each CR LF or LF becomes one space, so
// "first\r\nsecond\nthird" reads back as "first second third".
TEST_F(IniFileTest, ValuesComeBackAsWritten)
{
    struct Case {
        QString key;
        QString value;
        QString expected; // what a fresh reader gets
    };
    const std::vector<Case> cases = {
        {"name", "O'Neil", "O'Neil"},
        {"sql", "a='1' or b=\"2\"", "a='1' or b=\"2\""},
        {"equals", "x=y=z", "x=y=z"},
        {"padded", "  two sides  ", "  two sides  "},
        {"quoted", "\"in quotes\"", "\"in quotes\""},
        {"empty", "", ""},
        {"path", "C:\\Veltra\\new\\Temp\\", "C:\\Veltra\\new\\Temp\\"},
        {"semicolon", ";not a comment", ";not a comment"},
        {"打印机", "中文值（全角）", "中文值（全角）"},
        {"lines", "first\r\nsecond\nthird", "first second third"},
    };
    {
        IniFile ini(path());
        for (const Case &c : cases)
            ini.writeString("Values", c.key, c.value);
        ASSERT_TRUE(ini.updateFile());
    }
    IniFile back(path());
    for (const Case &c : cases)
        EXPECT_EQ(back.readString("values", c.key, "<missing>"), c.expected) << c.key.toStdString();
    // Plain UTF-8 text a person can read.
    const QString text = QString::fromUtf8(fileBytes(path()));
    EXPECT_TRUE(text.contains("name=O'Neil\n"));
    EXPECT_TRUE(text.contains("打印机=中文值（全角）\n"));
}

// Printer-model names and the like become keys: whatever a key or a section
// name holds, a fresh reader finds the value under it, and nothing else of
// the file changes meaning.
TEST_F(IniFileTest, KeysAndSectionNamesComeBackAsWritten)
{
    struct Case {
        QString section;
        QString key;
    };
    // The names look like comments, section headers, quoted text, an empty key and a UNC-style
    // path. The extra "after" section written later checks that none of them leaks into what
    // follows.
    const std::vector<Case> cases = {
        {"printeruse", "LQ=630K.x"},
        {"printeruse", ";LQ-630K"},
        {"printeruse", "#2 printer"},
        {"printeruse", "[draft]"},
        {"printeruse", "\"quoted\" model"},
        {"printeruse", "a \"\"=b"},
        {"printeruse", ""},
        {"printeruse", "\\\\server\\LQ630K"},
        {"[型号] 甲]", "x"},
        {"a]b", "=y"},
    };
    {
        IniFile ini(path());
        for (int i = 0; i < int(cases.size()); ++i)
            EXPECT_TRUE(ini.writeString(cases[i].section, cases[i].key, QString::number(i)))
                << cases[i].key.toStdString();
        ini.writeString("after", "plain", "still here");
        ASSERT_TRUE(ini.updateFile());
    }
    IniFile back(path());
    for (int i = 0; i < int(cases.size()); ++i)
        EXPECT_EQ(back.readString(cases[i].section, cases[i].key, "<missing>"), QString::number(i))
            << cases[i].section.toStdString() << " / " << cases[i].key.toStdString();
    EXPECT_EQ(back.readString("after", "plain"), "still here");
    // Eight of the ten cases sit in printeruse, and each of them stays a separate key.
    EXPECT_EQ(back.keys("printeruse").size(), 8);
    // Splitting "LQ=630K.x" at its first '=' would create a key LQ, and that key reads back empty.
    EXPECT_EQ(back.readString("printeruse", "LQ"), ""); // not cut at its '='

    // A name that cannot stand on one line is refused, and says so.
    IniFile refusing(path("refused.ini"));
    // A line break in a key or section, or an empty section name, is refused with false and a
    // lastError, while an empty key was accepted above. Nothing refused is kept in memory.
    EXPECT_FALSE(refusing.writeString("printeruse", "two\nlines", "v"));
    EXPECT_FALSE(refusing.writeString("", "key", "v"));
    EXPECT_FALSE(refusing.writeString("sec\ntion", "key", "v"));
    EXPECT_FALSE(refusing.lastError().isEmpty());
    EXPECT_TRUE(refusing.sections().isEmpty());
}

// The older file uses CR LF and has no BOM. Rewriting keeps the entries in order and writes them
// as UTF-8 with LF line ends.
TEST_F(IniFileTest, ReadsGb18030AndWritesUtf8)
{
    // "[打印]\n名称=支票\n" as an older tool wrote it.
    writeBytes(path(), QByteArray("[\xB4\xF2\xD3\xA1]\r\n\xC3\xFB\xB3\xC6=\xD6\xA7\xC6\xB1\r\n"));
    IniFile ini(path());
    EXPECT_EQ(ini.readString("打印", "名称"), "支票");

    ini.writeString("打印", "份数", "2");
    ASSERT_TRUE(ini.updateFile());
    EXPECT_EQ(fileBytes(path()), QStringLiteral("[打印]\n名称=支票\n份数=2\n").toUtf8());

    // A UTF-8 file with a byte-order mark is UTF-8, not GB18030.
    writeBytes(path("bom.ini"), QByteArray("\xEF\xBB\xBF") + QStringLiteral("[甲]\n乙=丙\n").toUtf8());
    EXPECT_EQ(IniFile(path("bom.ini")).readString("甲", "乙"), "丙");
}

// The reader skips comments starting with ; or # and trims the spaces around keys and values. A
// section repeated in another case counts as the same section, and readInteger falls back to its
// default for a value that is not a number. On rewrite, comments and unparsed lines stay, the
// trimmed line is written without its spaces, and the later section's key joins the first header.
TEST_F(IniFileTest, HandWrittenFilesSurviveARewrite)
{
    writeBytes(path(), "; presets shipped with the program\n"
                       "[PrinterWeKnow]\n"
                       "  printers = LQ-630K,OKI 5860  \n"
                       "# kept\n"
                       "width=abc\n"
                       "[printeruse]\n"
                       "x=1\n"
                       "[PRINTERWEKNOW]\n"
                       "later=2\n");
    IniFile ini(path());
    EXPECT_EQ(ini.readString("PrinterWeKnow", "printers"), "LQ-630K,OKI 5860");
    EXPECT_EQ(ini.readString("printerweknow", "later"), "2"); // a repeated section is the same section
    EXPECT_EQ(ini.readInteger("PrinterWeKnow", "width", 7), 7);
    EXPECT_EQ(ini.readInteger("PrinterWeKnow", "missing", -3), -3);
    // readBool reads the value "1" as true.
    EXPECT_TRUE(ini.readBool("printeruse", "x", false));
    EXPECT_FALSE(ini.readBool("printeruse", "missing", false));

    ini.deleteKey("PRINTERUSE", "X");
    ini.writeString("printeruse", "y", "5");
    ASSERT_TRUE(ini.updateFile());
    const QString text = QString::fromUtf8(fileBytes(path()));
    EXPECT_TRUE(text.startsWith("; presets shipped with the program\n"));
    EXPECT_TRUE(text.contains("[PrinterWeKnow]\nprinters=LQ-630K,OKI 5860\n# kept\nwidth=abc\nlater=2\n"));
    EXPECT_FALSE(text.contains("x=1"));
    EXPECT_TRUE(text.contains("[printeruse]\ny=5\n"));
}

// Writes stay in memory, so no file exists before updateFile, and reload drops them by reading the
// disk again. updateFile creates the missing sub/dir folders. eraseSection matches the name
// without letter case, and the section is gone after the next flush.
TEST_F(IniFileTest, ChangesStayInMemoryUntilFlushed)
{
    IniFile ini(path("sub/dir/late.ini"));
    ini.writeString("a", "k", "v");
    EXPECT_FALSE(QFile::exists(ini.fileName()));
    ini.reload(); // drops the unsaved change
    EXPECT_EQ(ini.readString("a", "k", "none"), "none");

    ini.writeString("a", "k", "v");
    ini.writeString("b", "k", "w");
    ASSERT_TRUE(ini.updateFile()); // creates the missing folders
    ini.eraseSection("A");
    ASSERT_TRUE(ini.updateFile());
    IniFile back(ini.fileName());
    EXPECT_FALSE(back.sectionExists("a"));
    EXPECT_EQ(back.readString("b", "k"), "w");
}

} // namespace
