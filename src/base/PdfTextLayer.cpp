#include "base/PdfTextLayer.h"

#include "base/FontMap.h"

#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QHash>
#include <QRawFont>

#include <mutex>
#include <tuple>

namespace PdfTextLayer {

namespace {

// CJK Radicals Supplement and Kangxi Radicals.
constexpr char32_t kRadicalsFirst = 0x2E80;
constexpr char32_t kRadicalsLast = 0x2FDF;

// Radicals of the supplement block have no decomposition: take the
// ideograph that shares the radical's glyph in the fonts bills print with.
QHash<char32_t, char32_t> radicalsFromFonts()
{
    QHash<char32_t, char32_t> out;
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return out;
    QString ideographs;
    for (char32_t u = 0x4E00; u <= 0x9FFF; ++u)
        ideographs += QChar(char16_t(u));
    QString radicals;
    for (char32_t r = kRadicalsFirst; r <= kRadicalsLast; ++r)
        radicals += QChar(char16_t(r));
    for (const FontMap::Substitution &s : FontMap::substitutions()) {
        for (const QString &family : s.installed) {
            const QRawFont font = QRawFont::fromFont(QFont(family));
            if (!font.isValid() || !font.familyName().contains(family.section(u' ', 0, 0), Qt::CaseInsensitive))
                continue;
            // The radicals still without an ideograph, by glyph; then the
            // first ideograph drawn with each of those glyphs. Only the few
            // hundred radical glyphs are kept, not a table of every ideograph.
            const QList<quint32> rg = font.glyphIndexesForString(radicals);
            QHash<quint32, QList<char32_t>> radicalsOfGlyph;
            for (int i = 0; i < rg.size(); ++i) {
                const char32_t r = kRadicalsFirst + char32_t(i);
                if (rg.at(i) != 0 && !out.contains(r))
                    radicalsOfGlyph[rg.at(i)].append(r);
            }
            if (radicalsOfGlyph.isEmpty())
                continue;
            const QList<quint32> ig = font.glyphIndexesForString(ideographs);
            for (int i = 0; i < ig.size() && !radicalsOfGlyph.isEmpty(); ++i) {
                const auto it = radicalsOfGlyph.find(ig.at(i));
                if (it == radicalsOfGlyph.end())
                    continue;
                for (const char32_t r : it.value())
                    out.insert(r, char32_t(0x4E00 + i));
                radicalsOfGlyph.erase(it);
            }
        }
    }
    return out;
}

const QHash<char32_t, char32_t> &radicalTable()
{
    static QHash<char32_t, char32_t> table;
    static std::once_flag once;
    std::call_once(once, [] { table = radicalsFromFonts(); });
    return table;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Renames the 4-digit character names at the given token positions.
bool renameAt(QByteArray &block, qsizetype open)
{
    // <XXXX>
    if (open + 5 >= block.size() || block.at(open + 5) != '>')
        return false;
    char32_t c = 0;
    for (int i = 1; i <= 4; ++i) {
        const int v = hexValue(block.at(open + i));
        if (v < 0)
            return false;
        c = c * 16 + char32_t(v);
    }
    const char32_t named = namedCharacter(c);
    if (named == c || named > 0xFFFF)
        return false;
    const QByteArray hex = QByteArray::number(uint(named), 16).toUpper().rightJustified(4, '0');
    block.replace(open + 1, 4, hex);
    return true;
}

// One bfrange or bfchar section: its lines are "<src> <dst>", "<lo> <hi>
// <dst>" or "<lo> <hi> [<dst> ...]"; the tokens after the sources are names.
bool repairSection(QByteArray &section, int sourceTokens)
{
    bool changed = false;
    qsizetype line = 0;
    while (line < section.size()) {
        qsizetype end = section.indexOf('\n', line);
        if (end < 0)
            end = section.size();
        int token = 0;
        for (qsizetype i = line; i < end; ++i) {
            if (section.at(i) != '<')
                continue;
            if (token++ >= sourceTokens)
                changed |= renameAt(section, i);
        }
        line = end + 1;
    }
    return changed;
}

} // namespace

char32_t namedCharacter(char32_t c)
{
    if (c == 0x0009)
        return 0x0020;
    if (c < kRadicalsFirst || c > kRadicalsLast)
        return c;
    const QString decomposed = QString(QChar(char16_t(c))).normalized(QString::NormalizationForm_KC);
    if (decomposed.size() == 1 && decomposed.at(0).unicode() != c)
        return decomposed.at(0).unicode();
    return radicalTable().value(c, c);
}

bool repairToUnicode(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    // The character maps sit in the file's tail, after the pages, as plain
    // text; read the file in pieces so a long batch does not fill memory.
    constexpr qint64 kChunk = 4 << 20;
    constexpr qint64 kOverlap = 64 << 10; // longer than any one section Qt writes
    const qint64 size = f.size();
    qint64 from = 0;
    // A section in the overlap is seen twice; renaming is idempotent.
    while (from < size) {
        if (!f.seek(from))
            return false;
        QByteArray chunk = f.read(kChunk + kOverlap);
        if (chunk.isEmpty())
            break;
        for (const auto &[begin, endWord, sources] :
             {std::tuple{QByteArrayLiteral("beginbfrange"), QByteArrayLiteral("endbfrange"), 2},
              std::tuple{QByteArrayLiteral("beginbfchar"), QByteArrayLiteral("endbfchar"), 1}}) {
            qsizetype at = 0;
            while ((at = chunk.indexOf(begin, at)) >= 0) {
                const qsizetype end = chunk.indexOf(endWord, at);
                if (end < 0)
                    break; // continues in the next piece, which starts before it
                QByteArray section = chunk.mid(at, end - at);
                if (repairSection(section, sources)) {
                    if (!f.seek(from + at) || f.write(section) != section.size())
                        return false;
                }
                at = end;
            }
        }
        from += kChunk;
    }
    return f.flush();
}

} // namespace PdfTextLayer
