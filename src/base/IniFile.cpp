/*
 * Loads a section/key=value text file into an ordered list of sections, each holding key/value
 * entries and verbatim lines, and writes that list back. reload reads and decodes the bytes and
 * parse builds m_sections; every read and write after that works on memory only, matching names
 * without regard to case, and any change sets m_dirty. updateFile turns the list back into text,
 * quoting keys and values through the anonymous-namespace helpers so that parse reads them back as
 * written, and replaces the file through QSaveFile. m_lastError is set only when sectionToWrite
 * refuses a name.
 */
#include "base/IniFile.h"

#include "base/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>


namespace {

// Used for every section and key lookup, so "Main" and "MAIN" name the same section.
bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A value must stay on its one line.
QString singleLine(const QString &value)
{
    // Most values have no break and come back unchanged; "\r\n" is replaced before the single
    // characters so "a\r\nb" gives "a b", not "a  b".
    if (!value.contains(u'\n') && !value.contains(u'\r'))
        return value;
    QString v = value;
    v.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    v.replace(u'\r', u' ');
    v.replace(u'\n', u' ');
    return v;
}

bool wrappedInQuotes(const QString &v)
{
    return v.size() >= 2 && v.startsWith(u'"') && v.endsWith(u'"');
}

QString encodeValue(const QString &value)
{
    if (value.isEmpty())
        return value;
    // decodeValue trims and strips one outer pair of quotes, so an unprotected " x" would read
    // back as "x" and "\"q\"" as "q"; one extra pair keeps both: "\"\"q\"\"" reads back "\"q\"".
    const bool blankEdge = value.front().isSpace() || value.back().isSpace();
    if (blankEdge || wrappedInQuotes(value))
        return u'"' + value + u'"';
    return value;
}

QString decodeValue(const QString &text)
{
    // Only one outer pair is removed and inner quotes are not undoubled, matching encodeValue,
    // which never doubles them.
    const QString v = text.trimmed();
    return wrappedInQuotes(v) ? v.mid(1, v.size() - 2) : v;
}

// A key that would read back as something else (a comment, a section, a key
// cut at its '=', nothing) is written in double quotes, inner quotes doubled.
bool keyNeedsQuotes(const QString &key)
{
    // Each case would be misread by parse: a leading ";" or "#" as a comment, "[" as a header, a
    // quote as a quoted key, an inner "=" would cut the key, and an empty key leaves "=" first, a
    // raw line.
    return key.isEmpty() || key.contains(u'=') || key.startsWith(u';') || key.startsWith(u'#')
           || key.startsWith(u'[') || key.startsWith(u'"');
}

QString encodeKey(const QString &key)
{
    if (!keyNeedsQuotes(key))
        return key;
    QString k = key;
    // readQuotedKey turns each doubled quote back into one; the key a=b is written "a=b" and reads
    // back a=b.
    k.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + k + u'"';
}

// A quoted key at the start of line: its text and where its '=' is; false
// when the line does not hold one.
bool readQuotedKey(const QString &line, QString *key, int *equals)
{
    if (!line.startsWith(u'"'))
        return false;
    QString k;
    // Scans to the closing quote, taking each doubled quote as a literal one.
    int i = 1;
    for (; i < line.size(); ++i) {
        if (line.at(i) == u'"') {
            if (i + 1 < line.size() && line.at(i + 1) == u'"') {
                k += u'"';
                ++i;
                continue;
            }
            break;
        }
        k += line.at(i);
    }
    // No closing quote: not a quoted key, and parse falls back to the first "=".
    if (i >= line.size())
        return false;
    // Blanks are allowed between the closing quote and "="; anything else means no quoted key.
    int j = i + 1;
    while (j < line.size() && line.at(j).isSpace())
        ++j;
    if (j >= line.size() || line.at(j) != u'=')
        return false;
    *key = k;
    *equals = j;
    return true;
}

bool hasLineBreak(const QString &text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

} // namespace

// Reads at once; a missing file gives an empty object that updateFile will create.
IniFile::IniFile(const QString &path) : m_path(path) { reload(); }

IniFile::~IniFile() = default;

QString IniFile::decodeText(const QByteArray &bytes)
{
    return TextCodec::decodeText(bytes);
}

void IniFile::reload()
{
    // Cleared before opening, so a file that cannot be opened leaves no old content behind.
    m_sections.clear();
    m_dirty = false;
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    parse(decodeText(f.readAll()));
}

void IniFile::parse(const QString &text)
{
    Section *current = nullptr;
    // Splitting on "\n" and chopping a trailing "\r" reads LF and CRLF files alike.
    const QStringList lines = text.split(u'\n');
    for (QString line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString t = line.trimmed();
        if (t.isEmpty())
            continue;
        if (t.startsWith(u'[')) {
            // A name may itself hold ']': the header ends with the line.
            const int close = t.endsWith(u']') ? int(t.size()) - 1 : int(t.indexOf(u']'));
            const QString name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
            // A section that appears twice is one section, as readers expect.
            current = findSection(name);
            if (!current) {
                m_sections.append(Section{name, {}});
                current = &m_sections.last();
            }
            continue;
        }
        if (!current) {
            // Lines before the first section header.
            m_sections.append(Section{QString(), {}});
            current = &m_sections.last();
        }
        QString quotedKey;
        int quotedEq = -1;
        // Tried before the "=" search because a quoted key may itself hold "=".
        if (readQuotedKey(t, &quotedKey, &quotedEq)) {
            current->entries.append(Entry{quotedKey, decodeValue(t.mid(quotedEq + 1)), false});
            continue;
        }
        const int eq = int(t.indexOf(u'='));
        // Kept as its trimmed text; raw entries never match a key lookup and are written back as
        // stored.
        if (t.startsWith(u';') || t.startsWith(u'#') || eq <= 0) {
            current->entries.append(Entry{QString(), t, true});
            continue;
        }
        current->entries.append(Entry{t.left(eq).trimmed(), decodeValue(t.mid(eq + 1)), false});
    }
}

IniFile::Section *IniFile::findSection(const QString &name)
{
    const QString n = name.trimmed();
    for (Section &s : m_sections)
        if (sameName(s.name, n))
            return &s;
    return nullptr;
}

const IniFile::Section *IniFile::findSection(const QString &name) const
{
    // Reuses the non-const search, which only reads.
    return const_cast<IniFile *>(this)->findSection(name);
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const Section *s = findSection(section);
    if (!s)
        return def;
    // Keys are trimmed here as when stored; with duplicate keys the first entry wins.
    const QString k = key.trimmed();
    for (const Entry &e : s->entries)
        if (!e.raw && sameName(e.key, k))
            return e.value;
    return def;
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    // An empty value and a missing key both give def.
    const QString v = readString(section, key).trimmed();
    if (v.isEmpty())
        return def;
    bool ok = false;
    int n = 0;
    // "$1F" and "0x1F" both give 31, "-5" gives -5, "abc" gives def.
    if (v.startsWith(u'$'))
        n = v.mid(1).toInt(&ok, 16);
    else if (v.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
        n = v.mid(2).toInt(&ok, 16);
    else
        n = v.toInt(&ok, 10);
    return ok ? n : def;
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    // "0" is false, "2" true; a missing key or a non-number returns def.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

IniFile::Section *IniFile::sectionToWrite(const QString &section, const QString &key)
{
    // A name that cannot stand on its one line is refused, never written
    // so that it reads back as something else.
    if (section.trimmed().isEmpty() || hasLineBreak(section) || hasLineBreak(key)) {
        m_lastError = QStringLiteral("INI 文件不能保存这个节名或键名：[%1] %2").arg(section, key);
        return nullptr;
    }
    Section *s = findSection(section);
    if (!s) {
        m_sections.append(Section{section.trimmed(), {}});
        s = &m_sections.last();
    }
    // Marked dirty before the value is compared, so writing an unchanged value still makes
    // updateFile write.
    m_dirty = true;
    return s;
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    Section *s = sectionToWrite(section, key);
    if (!s)
        return false;
    const QString k = key.trimmed();
    for (Entry &e : s->entries) {
        if (!e.raw && sameName(e.key, k)) {
            // Only the first matching entry changes; later duplicates stay.
            e.value = singleLine(value);
            return true;
        }
    }
    s->entries.append(Entry{k, singleLine(value), false});
    return true;
}

bool IniFile::appendString(const QString &section, const QString &key, const QString &value)
{
    Section *s = sectionToWrite(section, key);
    if (!s)
        return false;
    // With an existing key this makes a second entry, which reads never reach because the first
    // wins.
    s->entries.append(Entry{key.trimmed(), singleLine(value), false});
    return true;
}

bool IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    // "1" and "0" read back through readBool as true and false.
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::sectionExists(const QString &section) const { return findSection(section) != nullptr; }

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    const Section *s = findSection(section);
    if (!s)
        return false;
    const QString k = key.trimmed();
    for (const Entry &e : s->entries)
        if (!e.raw && sameName(e.key, k))
            return true;
    return false;
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const Section &s : m_sections)
        if (!s.name.isEmpty())
            out << s.name;
    return out;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList out;
    if (const Section *s = findSection(section))
        for (const Entry &e : s->entries)
            if (!e.raw)
                out << e.key;
    return out;
}

void IniFile::eraseSection(const QString &section)
{
    const QString n = section.trimmed();
    for (int i = 0; i < m_sections.size(); ++i) {
        if (sameName(m_sections[i].name, n)) {
            // Only the first match goes; parse and sectionToWrite reuse an existing section, so a
            // name normally has one.
            m_sections.removeAt(i);
            m_dirty = true;
            return;
        }
    }
}

void IniFile::deleteKey(const QString &section, const QString &key)
{
    Section *s = findSection(section);
    if (!s)
        return;
    const QString k = key.trimmed();
    for (int i = 0; i < s->entries.size(); ++i) {
        if (!s->entries[i].raw && sameName(s->entries[i].key, k)) {
            s->entries.removeAt(i);
            m_dirty = true;
            return;
        }
    }
}

bool IniFile::updateFile()
{
    // A missing file is written even when unchanged, so an untouched object still creates it.
    if (!m_dirty && QFileInfo::exists(m_path))
        return true;

    QString text;
    bool first = true;
    for (const Section &s : m_sections) {
        if (!s.name.isEmpty()) {
            // first turns false after any section, the nameless one included, so a blank line also
            // separates leading lines from the first header.
            if (!first)
                text += u'\n';
            text += u'[' + s.name + QStringLiteral("]\n");
        }
        for (const Entry &e : s.entries) {
            if (e.raw)
                text += e.value + u'\n';
            else
                text += encodeKey(e.key) + u'=' + encodeValue(e.value) + u'\n';
        }
        first = false;
    }

    // The result of mkpath is not checked; a folder that cannot be made shows up as a failed open.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // QSaveFile replaces the target only on commit, so a failed write leaves the old file as it
    // was.
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // Always UTF-8 without a byte-order mark, whatever encoding the file was read in.
    f.write(text.toUtf8());
    if (!f.commit())
        return false;
    // Cleared only after a successful commit, so a failed write keeps the changes pending.
    m_dirty = false;
    return true;
}
