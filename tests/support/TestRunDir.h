#pragma once

// A throw-away program folder for one test: Data/ with a fresh database built
// from the shipped sources, Image/ and Temp/. Never touches the user's data.

#include <QString>
#include <QTemporaryDir>

class TestRunDir {
public:
    TestRunDir();
    bool isValid() const { return m_dir.isValid(); }
    // With a trailing '/'.
    QString runPath() const;
    QString dbPath() const;
    QString connectionString() const;
    QString path(const QString &relative) const;
    // Removes the delivered templates, their items, layouts and settings, for
    // tests that make a catalogue of their own.
    void clearTemplates() const;

private:
    QTemporaryDir m_dir;
};
