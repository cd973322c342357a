// A save while another program writes the database: it waits, and when the
// lock stays, the clerk is told in Chinese what to do and the bill stays
// unsaved in its window, ready to be saved again.

#include "ChequeFixture.h"

TEST_F(ChequeFixture, ASaveThatCannotGetTheLockKeepsTheBillUnsaved)
{
    openCheque();
    typeAmount(QStringLiteral("10"));
    typeInto(QStringLiteral("zdRemark"), QStringLiteral("等待保存"));
    typeInto(QStringLiteral("zdInComp"), QStringLiteral("收款单位"));
    services.db().setBusyTimeout(200);

    {
        DbConnection other(run.connectionString());
        DbTransaction writing(other);
        other.exec("insert into configtable (cname, cvalue) values ('another program', '1')");
        try {
            form->save();
            FAIL() << "the save must not report success while another program writes";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.isBusy());
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(kDatabaseBusyText))) << e.message().toStdString();
        }
        EXPECT_FALSE(form->saveState().saved());
        EXPECT_EQ(form->saveState().billId(), -1);

        // Closing asks to save; when that save fails the window stays open
        // with the bill instead of dropping it.
        prompts.answers << true;
        prompts.shown.clear();
        EXPECT_FALSE(form->close());
        ASSERT_FALSE(prompts.shown.isEmpty());
        EXPECT_TRUE(prompts.lastMessage().startsWith(QString::fromUtf8(kDatabaseBusyText)))
            << prompts.lastMessage().toStdString();
    }

    // The other program is done: the same bill saves.
    EXPECT_TRUE(form->save());
    EXPECT_TRUE(form->saveState().saved());
    EXPECT_EQ(db().scalarText("select count(*) from DataZPTable where 备注='等待保存'"), "1");
}
