#include "support/TestServer.h"

#include "db/Database.h"
#include "templates/ServerData.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <atomic>

namespace {

QString withDatabase(const QString &uri, const QString &name)
{
    // postgresql://user@host/db?params → .../name?params
    static const QRegularExpression db(QStringLiteral(R"(^([a-z]+://[^/]*)(/[^?]*)?(\?.*)?$)"));
    const auto m = db.match(uri);
    if (!m.hasMatch())
        return {};
    return m.captured(1) + u'/' + name + m.captured(3);
}

QString newName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("slip_t_%1_%2").arg(QCoreApplication::applicationPid()).arg(counter++);
}

void adminExec(const QString &sql)
{
    DbConnection admin(testServerUri());
    admin.exec(sql);
}

} // namespace

TestEngine defaultTestEngine()
{
    return qEnvironmentVariable("SLIP_TEST_ENGINE") == QLatin1String("server") ? TestEngine::Server
                                                                             : TestEngine::Embedded;
}

QString testServerUri()
{
    static const QString uri = [] {
        QString u = qEnvironmentVariable("SLIP_TEST_PG_URI").trimmed();
#ifdef SLIP_TEST_PG_URI_FILE
        if (u.isEmpty()) {
            QFile f(QStringLiteral(SLIP_TEST_PG_URI_FILE));
            if (f.open(QIODevice::ReadOnly))
                u = QString::fromUtf8(f.readAll()).trimmed();
        }
#endif
        if (u.isEmpty())
            return QString();
        try {
            DbConnection probe(u);
            probe.scalarText(QStringLiteral("select 1"));
        } catch (const DbError &) {
            return QString();
        }
        return u;
    }();
    return uri;
}

TestServerDatabase::TestServerDatabase()
{
    if (testServerUri().isEmpty())
        return;
    m_name = newName();
    adminExec(QStringLiteral("CREATE DATABASE ") + m_name);
    m_uri = withDatabase(testServerUri(), m_name);
}

TestServerDatabase::TestServerDatabase(FromTemplate, const QString &templateName)
{
    m_name = newName();
    adminExec(QStringLiteral("CREATE DATABASE ") + m_name + QStringLiteral(" TEMPLATE ") + templateName);
    m_uri = withDatabase(testServerUri(), m_name);
}

TestServerDatabase::~TestServerDatabase()
{
    if (m_name.isEmpty())
        return;
    try {
        adminExec(QStringLiteral("DROP DATABASE IF EXISTS ") + m_name + QStringLiteral(" WITH (FORCE)"));
    } catch (const DbError &) {
    }
}

TestServerDatabase TestServerDatabase::delivered()
{
    // Built once; its connections are closed so that it can be copied.
    static TestServerDatabase pristine;
    static bool built = false;
    if (!pristine.isValid())
        return TestServerDatabase(FromTemplate{}, QString()); // never reached: callers skip first
    if (!built) {
        DbConnection conn(pristine.uri());
        ServerData::buildDelivered(conn);
        built = true;
    }
    return TestServerDatabase(FromTemplate{}, pristine.name());
}

std::string engineName(const ::testing::TestParamInfo<TestEngine> &info)
{
    return info.param == TestEngine::Server ? "Server" : "Embedded";
}
