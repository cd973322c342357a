// The PDF text layer names the characters that were printed: radicals that
// share an ideograph's glyph and the tab that shares the space's are renamed
// in Qt's character maps, in place.

#include "base/PdfTextLayer.h"
#include "base/PrinterDevice.h"

#include <QFile>
#include <QFont>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each case names the code point given to namedCharacter and the one expected back. Radicals map
// to their ideographs, the tab maps to the space, and characters that are already plain come back
// unchanged.
TEST(PdfTextLayer, NamesTheIdeographOfARadicalThatSharesItsGlyph)
{
    const struct {
        char32_t named;
        char32_t wanted;
    } cases[] = {
        {0x2F70, U'示'}, {0x2F8F, U'行'}, {0x2F40, U'支'}, {0x2F49, U'月'}, {0x2EC6, U'角'},
        {0x2EA0, U'民'}, {0x2F2F, U'工'}, {0x0009, U' '},   {U'A', U'A'},   {U'示', U'示'},
    };
    // Both sides are compared as uint so a failure prints numbers, and the input is printed in
    // hex.
    for (const auto &c : cases)
        EXPECT_EQ(uint(PdfTextLayer::namedCharacter(c.named)), uint(c.wanted)) << std::hex << uint(c.named);
}

TEST(PdfTextLayer, RenamesInsideTheCharacterMapsOnlyAndKeepsTheFileLength)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("map.pdf");
    // Only the bfrange and bfchar sections may change. The <2F70> before them sits outside any
    // character map and must stay as it is, as must source codes such as <0006> <0008> and the
    // first <2F8F>.
    const QByteArray before = "stream <2F70> untouched\n"
                              "2 beginbfrange\n<0000> <0000> <0000>\n<0006> <0008> [<0009> <2F70> <2EC6> ]\nendbfrange\n"
                              "1 beginbfchar\n<2F8F> <2F8F>\nendbfchar\n";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(before);
    f.close();
    ASSERT_TRUE(PdfTextLayer::repairToUnicode(path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray after = f.readAll();
    // Each renamed destination keeps four hex digits, for example <0009> becoming <0020> and
    // <2EC6> becoming <89D2>, so the file is rewritten in place without changing its length.
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(after.toStdString(),
              "stream <2F70> untouched\n"
              "2 beginbfrange\n<0000> <0000> <0000>\n<0006> <0008> [<0020> <793A> <89D2> ]\nendbfrange\n"
              "1 beginbfchar\n<2F8F> <884C>\nendbfchar\n");
}

TEST(PdfTextLayer, PrintedPdfTextReadsAsPrinted)
{
    QFont::insertSubstitutions(QStringLiteral("宋体"), {QStringLiteral("Noto Serif CJK SC")});
    QTemporaryDir dir;
    const QString path = dir.filePath("text.pdf");
    const QString printed = QStringLiteral("A10086 示行支月角民 中国工商银行 1,234.57");
    {
        PdfPrinterDevice pdf(path, 180);
        pdf.beginDocument();
        pdf.setFont(DeviceFont{QStringLiteral("宋体"), 12});
        pdf.textOut(100, 100, printed);
        pdf.endDocument();
    }
    QProcess p;
    p.start("pdftotext", {path, "-"});
    ASSERT_TRUE(p.waitForFinished(60000));
    // pdftotext's plain output, once trimmed, must equal the printed string exactly, including the
    // ideographs that share radical glyphs and the spaces.
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed().toStdString(), printed.toStdString());
}

} // namespace
