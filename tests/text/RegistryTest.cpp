#include "base/Prompt.h"
#include "base/Registry.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kKey = QStringLiteral("\\software\\Veltra\\Slipdeck\\VLTBPS_CDHP");

class Registry : public ::testing::Test {
protected:
    void SetUp() override { setRegistryFile(dir.path() + QStringLiteral("/Slipdeck/registry.ini")); }
    void TearDown() override { setRegistryFile(QString()); }
    QTemporaryDir dir;
    ScriptedPrompter prompts;
    PrompterGuard guard{&prompts};
};

TEST_F(Registry, MissingValuesReadAsEmptyMark)
{
    EXPECT_EQ(readRegistryText(kRegistryCurrentUser, kKey, "RunPath"), QStringLiteral("空"));
    ASSERT_TRUE(writeRegistryText(kRegistryCurrentUser, kKey, "RunPath", "/opt/slip/"));
    EXPECT_EQ(readRegistryText(kRegistryCurrentUser, kKey, "Version"), QStringLiteral("空"));
    EXPECT_EQ(readRegistryText(kRegistryCurrentUser, "\\software\\Other", "RunPath"), QStringLiteral("空"));
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(Registry, ValuesRoundTripAndOverwrite)
{
    const QList<QPair<QString, QString>> values = {
        {"RunPath", QStringLiteral("/home/张三/票据/")},
        {"Version", "9.33"},
        {"FullPath", "C:\\a=b\\c\nsecond line\r\n[x]"},
        {"odd=name", ""},
        {"[bracket", "v]"},
    };
    for (const auto &[name, text] : values)
        ASSERT_TRUE(writeRegistryText(kRegistryCurrentUser, kKey, name, text));
    ASSERT_TRUE(writeRegistryText(kRegistryCurrentUser, "\\software\\Other", "RunPath", "other"));
    ASSERT_TRUE(writeRegistryText(kRegistryCurrentUser, kKey, "Version", "9.34"));

    for (const auto &[name, text] : values) {
        const QString expected = name == "Version" ? QStringLiteral("9.34") : text;
        EXPECT_EQ(readRegistryText(kRegistryCurrentUser, kKey, name), expected) << name.toStdString();
    }
    // Keys and names match as registry keys do: any case, either slash.
    EXPECT_EQ(readRegistryText("hkey_current_user", "software/veltra/slipdeck/vltbps_cdhp/", "RUNPATH"),
              QStringLiteral("/home/张三/票据/"));
    EXPECT_EQ(readRegistryText(kRegistryCurrentUser, "\\software\\Other", "RunPath"), QStringLiteral("other"));
}

TEST_F(Registry, WriteFailureIsAnswered)
{
    QFile blocker(dir.path() + QStringLiteral("/blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    setRegistryFile(blocker.fileName() + QStringLiteral("/registry.ini"));

    EXPECT_FALSE(writeRegistryText(kRegistryCurrentUser, kKey, "RunPath", "/x/"));
    // The frame, which wrote it, shows the message.
    EXPECT_TRUE(prompts.shown.isEmpty());
}

} // namespace
