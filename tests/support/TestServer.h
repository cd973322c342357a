#pragma once

// The throw-away PostgreSQL cluster `make test` starts (scripts/start-postgres.sh):
// its URI comes from SLIP_TEST_PG_URI or the file the script writes into the
// build folder. Tests on the server skip only when there is no cluster.

#include <QString>
#include <gtest/gtest.h>
#include <string>

enum class TestEngine { Embedded, Server };

// The engine of a TestRunDir made without one: the server when the test
// program runs with SLIP_TEST_ENGINE=server (a whole program's tests run
// again on the server), else the embedded file.
TestEngine defaultTestEngine();

// The URI of the cluster's maintenance database; empty when no cluster runs.
QString testServerUri();

// A new empty database on the test cluster, dropped again at the end.
class TestServerDatabase {
public:
    TestServerDatabase();
    ~TestServerDatabase();
    TestServerDatabase(const TestServerDatabase &) = delete;
    TestServerDatabase &operator=(const TestServerDatabase &) = delete;
    bool isValid() const { return !m_uri.isEmpty(); }
    const QString &uri() const { return m_uri; }
    const QString &name() const { return m_name; }
    // A copy of the database with the delivered content, made once per test
    // program (much faster than building it again).
    static TestServerDatabase delivered();

private:
    struct FromTemplate {};
    TestServerDatabase(FromTemplate, const QString &templateName);
    QString m_uri;
    QString m_name;
};

// "Embedded" / "Server" as the name of a parameterised test's instance.
std::string engineName(const ::testing::TestParamInfo<TestEngine> &info);

// Inside a test on the server: skips when no cluster runs.
#define SKIP_WITHOUT_TEST_SERVER()                                                        \
    do {                                                                                   \
        if (testServerUri().isEmpty())                                                     \
            GTEST_SKIP() << "no PostgreSQL test cluster (make test starts one)";           \
    } while (0)
