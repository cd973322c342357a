#pragma once

// A throw-away program folder for one test: Data/ with a fresh database built
// from the shipped sources, Image/ and Temp/. Never touches the user's data.

#include "support/TestServer.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

class TestRunDir {
public:
    TestRunDir();
    // On the server: the folder's Config.ini names a fresh database with the
    // delivered content on the test cluster (the caller skips without one).
    explicit TestRunDir(TestEngine engine);
    ~TestRunDir();
    bool isValid() const { return m_dir.isValid(); }
    bool onServer() const { return m_server != nullptr; }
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
    std::unique_ptr<TestServerDatabase> m_server;
};
