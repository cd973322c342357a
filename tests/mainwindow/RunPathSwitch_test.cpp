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
