#pragma once

// Section/key=value text files ("Config.ini", check INI, "Debug.ini").
// Sections and keys match without regard to letter case; the order of
// sections and keys is kept; files are written as UTF-8; a file that is not
// valid UTF-8 is read as GB18030 (files written by older tools). Changes stay
// in memory until updateFile().
//
// Values are stored as written, on one line: line breaks become spaces. A
// value with leading or trailing blanks, or one that is itself wrapped in
// double quotes, is written inside a pair of double quotes, which reading
// removes again. Keys are trimmed; a key that holds "=", is empty, or begins
// with ";", "#", "[" or a double quote is written in double quotes (inner
// quotes doubled), so that every key reads back as written. A section name
// may hold "]". Comment lines (";" or "#") and other lines without "=" are
// kept as they were when the file is written back.

#include <QList>
#include <QString>
#include <QStringList>

class IniFile {
public:
    explicit IniFile(const QString &path);
    ~IniFile(); // does not write: callers flush with updateFile()

    const QString &fileName() const { return m_path; }

    QString readString(const QString &section, const QString &key, const QString &def = QString()) const;
    int readInteger(const QString &section, const QString &key, int def) const; // def when not a number
    bool readBool(const QString &section, const QString &key, bool def) const;  // non-zero number is true
    // False (nothing changes, lastError() says why) for an empty section name
    // or a section name or key with a line break.
    bool writeString(const QString &section, const QString &key, const QString &value);
    // The same for a key the caller knows is not in the section yet (a log
    // of thousands of rows): appended without searching the section.
    bool appendString(const QString &section, const QString &key, const QString &value);
    bool writeInteger(const QString &section, const QString &key, int value);
    bool writeBool(const QString &section, const QString &key, bool value);
    const QString &lastError() const { return m_lastError; }

    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    QStringList sections() const;
    QStringList keys(const QString &section) const;
    void eraseSection(const QString &section);
    void deleteKey(const QString &section, const QString &key);

    bool isModified() const { return m_dirty; }
    // Writes the file (creating its folder) when it was changed or does not
    // exist yet; false when it cannot be written.
    bool updateFile();
    // Re-reads the file from disk, dropping unsaved changes.
    void reload();

    // The text of file bytes as this class reads them: UTF-8 (with or without
    // a byte-order mark), UTF-16 with a byte-order mark, otherwise GB18030.
    static QString decodeText(const QByteArray &bytes);

private:
    struct Entry {
        QString key;
        QString value;
        bool raw = false; // comment or other line kept verbatim in value
    };
    struct Section {
        QString name;
        QList<Entry> entries;
    };
    Section *findSection(const QString &name);
    // The section a key is about to be written to, made when missing; null
    // (with the error noted) for a name that cannot stand on its one line.
    Section *sectionToWrite(const QString &section, const QString &key);
    const Section *findSection(const QString &name) const;
    void parse(const QString &text);

    QString m_path;
    QList<Section> m_sections;
    bool m_dirty = false;
    QString m_lastError;
};
