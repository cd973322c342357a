// The data folder in use changes between the program folder and the
// per-user one with the program folder's permissions: the clerk is told
// once at each change, never at a start that uses the same folder again.

#include "base/RunPath.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(RunPathSwitch, IsToldOnceAtEachChange)
{
    QTemporaryDir tmp;
    const QString program = tmp.path() + "/program/";
    const QString own = tmp.path() + "/home/Veltra/Slipdeck/";
    const QString record = tmp.path() + "/home/Veltra/Slipdeck/RunPath.ini";

    struct Step {
        const char *name;
        QString runPath;
        bool told;
        QString mentions; // what the message must name
    };
    const std::vector<Step> steps = {
        {"first start", program, false, QString()},
        {"same folder again", program, false, QString()},
        {"program folder read-only", own, true, QDir::toNativeSeparators(own + "Data/")},
        {"still read-only", own, false, QString()},
        {"writable again", program, true, QDir::toNativeSeparators(own + "Data/")},
        {"and once more", program, false, QString()},
    };
    for (const Step &s : steps) {
        const QString message = RunPath::noteRunPathInUse(s.runPath, program, record);
        EXPECT_EQ(!message.isEmpty(), s.told) << s.name << ": " << message.toStdString();
        if (s.told) {
            EXPECT_TRUE(message.contains(s.mentions)) << s.name << ": " << message.toStdString();
            EXPECT_TRUE(message.contains(QDir::toNativeSeparators(s.runPath + "Data/"))) << s.name;
        }
    }
}

TEST(RunPathSwitch, CopiesInOtherFoldersAreNotASwitch)
{
    QTemporaryDir tmp;
    const QString record = tmp.path() + "/RunPath.ini";
    const QString first = tmp.path() + "/copy1/";
    const QString second = tmp.path() + "/copy2/";
    EXPECT_TRUE(RunPath::noteRunPathInUse(first, first, record).isEmpty());
    EXPECT_TRUE(RunPath::noteRunPathInUse(second, second, record).isEmpty());
    EXPECT_TRUE(RunPath::noteRunPathInUse(first, first, record).isEmpty());
}

// A first start of a copy whose own folder cannot be written says where its
// data are kept; a first start in its own folder, or of an installed copy
// (whose data are always kept per user), says nothing.
TEST(RunPathSwitch, AFirstStartAwayFromTheProgramFolderIsTold)
{
    QTemporaryDir tmp;
    const QString own = tmp.path() + "/home/Veltra/Slipdeck/";
    const QString portable = tmp.path() + "/readonly-copy/";
    const QString installedBin = tmp.path() + "/usr/bin/";
    ASSERT_TRUE(QDir().mkpath(tmp.path() + "/usr/share/slipdeck"));
    ASSERT_TRUE(QDir().mkpath(installedBin));

    const QString told = RunPath::noteRunPathInUse(own, portable, tmp.path() + "/a.ini");
    EXPECT_TRUE(told.contains(QDir::toNativeSeparators(own + "Data/"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QDir::toNativeSeparators(portable))) << told.toStdString();
    EXPECT_TRUE(RunPath::noteRunPathInUse(own, portable, tmp.path() + "/a.ini").isEmpty()); // once
    EXPECT_TRUE(RunPath::noteRunPathInUse(own, installedBin, tmp.path() + "/b.ini").isEmpty());
}
