// The number pool of a template: the courier's range, numbers taken in
// committed blocks that no later take (another connection, a restart) hands
// out again, the 90 % warning, and a pool too small refusing whole.

#include "bills/NumberPool.h"

#include "db/Database.h"
#include "support/TestRunDir.h"

#include <gtest/gtest.h>

namespace {

TEST(NumberRange, ParsedFromTheCouriersFirstAndLastNumber)
{
    struct Case {
        const char *first, *last;
        bool ok;
        const char *prefix;
        int digits;
        qint64 size;
    };
    const Case cases[] = {
        {"SF1000000001", "SF1000009999", true, "SF", 10, 9999},
        {"sf0001", "SF0100", true, "SF", 4, 100},   // letters in any case, leading zeros kept
        {"880000000001", "880000000001", true, "", 12, 1},
        {"SF0001", "YT0100", false, "", 0, 0},      // other letters
        {"SF001", "SF0100", false, "", 0, 0},       // other length
        {"SF0100", "SF0001", false, "", 0, 0},      // last before first
        {"SF-001", "SF-100", false, "", 0, 0},
        {"", "", false, "", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.first);
        QString why;
        const std::optional<NumberPool::Pool> p = NumberPool::parseRange(c.first, c.last, &why);
        ASSERT_EQ(p.has_value(), c.ok) << why.toStdString();
        if (!c.ok) {
            EXPECT_FALSE(why.isEmpty());
            continue;
        }
        EXPECT_EQ(p->prefix, c.prefix);
        EXPECT_EQ(p->digits, c.digits);
        EXPECT_EQ(p->size(), c.size);
        EXPECT_EQ(p->text(p->first), QString::fromLatin1(c.first).toUpper());
    }
}

class NumberPoolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(run.isValid());
        db.setConnectionString(run.connectionString());
        db.open();
        const auto range = NumberPool::parseRange("SF0001", "SF0010", nullptr);
        ASSERT_TRUE(range);
        NumberPool::assign(db, 56, *range);
    }
    TestRunDir run;
    DbConnection db;
};

TEST_F(NumberPoolTest, NumbersAreTakenInOrderNeverTwiceAndWarnAt90Percent)
{
    NumberPool::Taken t = NumberPool::take(db, 56, 3);
    EXPECT_EQ(t.numbers, QStringList({"SF0001", "SF0002", "SF0003"}));
    EXPECT_TRUE(t.error.isEmpty());
    EXPECT_TRUE(t.warning.isEmpty());

    // A second connection to the same file (another window, or the program
    // after a crash) goes on after what the first one committed.
    DbConnection other(run.connectionString());
    t = NumberPool::take(other, 56, 2);
    EXPECT_EQ(t.numbers, QStringList({"SF0004", "SF0005"}));
    other.close();

    // More than is left: nothing is taken.
    t = NumberPool::take(db, 56, 6);
    EXPECT_TRUE(t.numbers.isEmpty());
    EXPECT_NE(t.error.indexOf("剩余5个"), -1) << t.error.toStdString();
    EXPECT_EQ(NumberPool::load(db, 56)->next, 6);

    t = NumberPool::take(db, 56, 4); // 9 of 10 used
    EXPECT_EQ(t.numbers.last(), "SF0009");
    EXPECT_NE(t.warning.indexOf("已用90%"), -1) << t.warning.toStdString();
    EXPECT_EQ(NumberPool::take(db, 56, 1).numbers, QStringList{"SF0010"});
    EXPECT_FALSE(NumberPool::take(db, 56, 1).error.isEmpty());
    EXPECT_EQ(NumberPool::load(db, 56)->left(), 0);
}

TEST_F(NumberPoolTest, ANewRangeOverlappingHandedOutNumbersStartsAfterThem)
{
    NumberPool::take(db, 56, 4); // SF0001..SF0004 are out
    NumberPool::Pool p = NumberPool::assign(db, 56, *NumberPool::parseRange("SF0003", "SF0050", nullptr));
    EXPECT_EQ(p.next, 5);
    EXPECT_EQ(NumberPool::take(db, 56, 1).numbers, QStringList{"SF0005"});
    // Another series, or a range clear of them, starts at its first number.
    EXPECT_EQ(NumberPool::assign(db, 56, *NumberPool::parseRange("YT0001", "YT0050", nullptr)).next, 1);
    EXPECT_EQ(NumberPool::assign(db, 56, *NumberPool::parseRange("YT0100", "YT0200", nullptr)).next, 100);
}

TEST_F(NumberPoolTest, TemplatesWithoutPoolOrOlderDatabasesTakeNothing)
{
    EXPECT_FALSE(NumberPool::load(db, 57));
    EXPECT_TRUE(NumberPool::take(db, 57, 1).numbers.isEmpty());
    db.exec("drop table WaybillNumberPool");
    EXPECT_FALSE(NumberPool::load(db, 56));
    EXPECT_TRUE(NumberPool::take(db, 56, 1).numbers.isEmpty());
    const auto range = NumberPool::parseRange("1", "5", nullptr);
    NumberPool::assign(db, 56, *range); // creates the table again
    EXPECT_EQ(NumberPool::take(db, 56, 2).numbers, QStringList({"1", "2"}));
}

} // namespace
