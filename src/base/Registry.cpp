/*
 * Stores registry-style text values in a plain file, without caching: every read or write loads
 * the whole file into a list of keys holding named values, and every write saves the whole list
 * back. fullKeyPath normalizes the key so lookups can compare paths ignoring case. escaped and
 * unescaped keep each entry on one line. loadKeys separates a missing file from an unreadable one,
 * so reads can answer differently for each. saveKeys goes through QSaveFile, which leaves the old
 * file in place until commit.
 */
#include "base/Registry.h"


#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

namespace {

// Empty means the default location under the user's configuration folder.
QString g_overrideFile;

struct Value {
    QString name;
    QString text;
};
struct Key {
    QString path;
    QList<Value> values;
};

// "HKEY_CURRENT_USER" + "\software\Veltra\..." -> "HKEY_CURRENT_USER\software\Veltra\...",
// whichever slashes and doubled separators the caller wrote.
QString fullKeyPath(const QString &root, const QString &keyPath)
{
    // For example, root "HKEY_CURRENT_USER" and keyPath "/software//X/" become
    // "HKEY_CURRENT_USER\software\X", because empty parts are dropped.
    QString joined = root + u'\\' + keyPath;
    joined.replace(u'/', u'\\');
    const QStringList parts = joined.split(u'\\', Qt::SkipEmptyParts);
    return parts.join(u'\\');
}

// One line per entry: backslashes and line breaks are escaped, and "=" in key
// paths and names, so that a line with "=" is always a value line.
QString escaped(const QString &s, bool isName)
{
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (isName && c == u'=')
            out += QStringLiteral("\\e");
        else
            out += c;
    }
    return out;
}

// Reverses escaped: "\\" gives a backslash, \n, \r and \e give a line break, a carriage return and
// "=". Any other escaped character stands for itself, and a lone trailing backslash is kept.
QString unescaped(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c != u'\\' || i + 1 == s.size()) {
            out += c;
            continue;
        }
        const QChar e = s.at(++i);
        if (e == u'n')
            out += u'\n';
        else if (e == u'r')
            out += u'\r';
        else if (e == u'e')
            out += u'=';
        else
            out += e;
    }
    return out;
}

enum class Load { Ok, Missing, Failed };

Load loadKeys(const QString &path, QList<Key> &keys)
{
    QFile f(path);
    if (!f.exists())
        return Load::Missing;
    if (!f.open(QIODevice::ReadOnly))
        return Load::Failed;
    const QString all = QString::fromUtf8(f.readAll());
    // Value lines before the first section header have no key and are dropped.
    Key *current = nullptr;
    for (QString line : all.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        const qsizetype eq = line.indexOf(u'=');
        // A header holds no "=", since escaped writes "=" in key paths as \e, so "[a]" yields the
        // path "a".
        if (eq < 0 && line.startsWith(u'[') && line.endsWith(u']')) {
            keys.append({unescaped(line.mid(1, line.size() - 2)), {}});
            // current is re-pointed right after each append, because appending can move the list's
            // elements.
            current = &keys.last();
            continue;
        }
        if (!current || eq < 0)
            continue;
        // Splits at the first "=", which is the separator because names escape theirs; values may
        // contain "=", so "a=b=c" gives name "a" and text "b=c".
        current->values.append({unescaped(line.left(eq)), unescaped(line.mid(eq + 1))});
    }
    return Load::Ok;
}

bool saveKeys(const QString &path, const QList<Key> &keys)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QString all;
    for (const Key &k : keys) {
        all += u'[' + escaped(k.path, true) + QStringLiteral("]\n");
        for (const Value &v : k.values)
            all += escaped(v.name, true) + u'=' + escaped(v.text, false) + u'\n';
        all += u'\n';
    }
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = all.toUtf8();
    // On a short write the function returns without commit, so QSaveFile discards its data and the
    // old file stays.
    if (f.write(bytes) != bytes.size())
        return false;
    return f.commit();
}

} // namespace

QString registryFile()
{
    if (!g_overrideFile.isEmpty())
        return g_overrideFile;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Slipdeck/registry.ini");
}

void setRegistryFile(const QString &path)
{
    g_overrideFile = path;
}

QString readRegistryText(const QString &root, const QString &keyPath, const QString &valueName)
{
    // The same marker covers an absent file, key or value, so a stored text equal to it cannot be
    // told apart; an unreadable file returns "" instead.
    const QString missing = QStringLiteral("空");
    QList<Key> keys;
    switch (loadKeys(registryFile(), keys)) {
    case Load::Missing:
        return missing;
    case Load::Failed:
        return QString();
    case Load::Ok:
        break;
    }
    const QString wanted = fullKeyPath(root, keyPath);
    for (const Key &k : keys) {
        if (k.path.compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        for (const Value &v : k.values) {
            // The first matching value wins; later duplicates are never read.
            if (v.name.compare(valueName, Qt::CaseInsensitive) == 0)
                return v.text;
        }
    }
    return missing;
}

bool writeRegistryText(const QString &root, const QString &keyPath, const QString &valueName,
                       const QString &text)
{
    const QString path = registryFile();
    QList<Key> keys;
    // A missing file counts as success and the key list starts empty. A file that fails to load is
    // not written at all, so its contents are not replaced by this single value.
    bool ok = loadKeys(path, keys) != Load::Failed;
    if (ok) {
        const QString wanted = fullKeyPath(root, keyPath);
        Key *key = nullptr;
        for (Key &k : keys) {
            if (k.path.compare(wanted, Qt::CaseInsensitive) == 0) {
                key = &k;
                break;
            }
        }
        if (!key) {
            // New keys go at the end with the normalized path, which is the form later lookups
            // compare against.
            keys.append({wanted, {}});
            key = &keys.last();
        }
        Value *value = nullptr;
        for (Value &v : key->values) {
            if (v.name.compare(valueName, Qt::CaseInsensitive) == 0) {
                value = &v;
                break;
            }
        }
        if (value)
            value->text = text;
        else
            key->values.append({valueName, text});
        ok = saveKeys(path, keys);
    }
    return ok;
}
