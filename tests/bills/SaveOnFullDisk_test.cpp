// A save on a full disk or a read-only database: the clerk reads the cause
// first, nothing is half-saved, and once there is room again the same bill
// saves.

#include "kinds/BillKind.h"
#include "bills/BillStore.h"
#include "templates/DataBuilder.h"
#include "db/Database.h"
#include "support/SmallDisk.h"

#include <gtest/gtest.h>

namespace {

const QList<QPair<QString, QVariant>> kBill{{QStringLiteral("收款人全称"), QStringLiteral("广州某某贸易有限公司")},
                                           {QStringLiteral("金额"), QStringLiteral("1234.50")}};

int savedBills(DbConnection &db)
{
    return db.scalarText(QStringLiteral("select count(*) from DataZPTable where 金额='1234.50'")).toInt();
}

} // namespace

TEST(SaveOnFullDisk, TheCauseComesFirstAndNothingIsHalfSaved)
{
    SmallDisk disk(64 * 1024);
    if (!disk.valid())
        GTEST_SKIP() << "needs root to mount a small file system";
    const QString runPath = disk.path() + "run/";
    ASSERT_TRUE(DataBuilder::prepareDataFiles(runPath).created);
    DbConnection db(mainConnectionString(runPath));
    BillStore store(db, chequeKind());
    store.write(-1, kBill); // the log file exists and has been used
    db.close();

    disk.fill();
    struct Case {
        const char *name;
        bool readOnly;
        QString cause;
    };
    for (const Case &c : {Case{"full disk", false, QStringLiteral("磁盘已满")},
                          Case{"read-only disk", true, QStringLiteral("文件只读")}}) {
        if (c.readOnly) {
            disk.unfill();
            ASSERT_TRUE(disk.setReadOnly(true));
        }
        DbConnection conn(mainConnectionString(runPath));
        BillStore s(conn, chequeKind());
        try {
            for (int i = 0; i < 200; ++i) // until the log's free room is used up
                s.write(-1, kBill);
            ADD_FAILURE() << c.name << ": the saves must fail";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().startsWith(c.cause)) << c.name << ": " << e.message().toStdString();
        }
    }
    ASSERT_TRUE(disk.setReadOnly(false));
    DbConnection after(mainConnectionString(runPath));
    const int before = savedBills(after);
    BillStore again(after, chequeKind());
    again.write(-1, kBill);
    EXPECT_EQ(savedBills(after), before + 1);
    EXPECT_EQ(after.scalarText("PRAGMA integrity_check"), "ok");
}
