#include "TestRunDir.h"

#include "templates/DataBuilder.h"
#include "db/Database.h"

#include "base/IniFile.h"

#include <QDir>
#include <QFile>

namespace {
// Built once per test program, copied for each test.
QString pristineDatabase()
{
    static QTemporaryDir cacheDir;
    static QString path;
    if (path.isEmpty()) {
        path = cacheDir.path() + "/EPData.ini";
        DataBuilder::buildMainDatabase(path);
    }
    return path;
}
} // namespace

TestRunDir::TestRunDir(TestEngine engine)
{
    QDir root(m_dir.path());
    root.mkpath("Data");
    root.mkpath("Image");
    root.mkpath("Temp/CheckIni");
    if (engine == TestEngine::Embedded) {
        QFile::copy(pristineDatabase(), dbPath());
        QFile(dbPath()).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return;
    }
    m_server.reset(new TestServerDatabase(TestServerDatabase::delivered()));
    IniFile config(runPath() + "Config.ini");
    config.writeString("Database", "Server", m_server->uri());
    config.updateFile();
}

TestRunDir::~TestRunDir() = default;

TestRunDir::TestRunDir() : TestRunDir(defaultTestEngine()) {}

QString TestRunDir::runPath() const { return m_dir.path() + "/"; }
QString TestRunDir::dbPath() const { return runPath() + "Data/EPData.ini"; }
QString TestRunDir::connectionString() const { return mainConnectionString(runPath()); }
QString TestRunDir::path(const QString &relative) const { return runPath() + relative; }

void TestRunDir::clearTemplates() const
{
    DbConnection db(connectionString());
    for (const char *sql : {"delete from CKTypeTable", "delete from ckControl", "delete from NameDict",
                            "delete from DMTable where DMName like 'cfg%'"})
        db.exec(QString::fromLatin1(sql));
}
