// The waybill and the remittance as the frame opens them: from the menu, and
// from the history's hand-over by 流水号 (the windows are common bill forms).

#include "mainwindow/FrameFixture.h"

#include "history/HistoryKinds.h"
#include "ui/history/HistoryCommands.h"
#include "ui/bills/CheckJWH.h"
#include "ui/bills/CheckKDD.h"
#include "db/Database.h"

#include <QAction>
#include <QMdiSubWindow>

namespace {

class InFrame : public FrameFixture {};

TEST_F(InFrame, MenuOpensTheWaybillAndHistoryReopensByNumber)
{
    registerProgramWindows();
    Tfm_Main &f = makeFrame();
    QAction *item = f.menuItem(waybillKind().newBillCommand);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());
    item->trigger();
    auto *waybill = qobject_cast<TfmCheckKDD *>(f.billForm(waybillKind().typeCode));
    ASSERT_NE(waybill, nullptr);

    f.services().db().exec(QStringLiteral("insert into DataKDDTable (流水号, 收件单位) values (12, '收件公司')"));
    ASSERT_TRUE(reopenStoredBill(f, *historyKindOf(QStringLiteral("快递单")), QString(), 12));
    EXPECT_EQ(f.billForm(waybillKind().typeCode), waybill);
    EXPECT_EQ(waybill->controlText(QStringLiteral("zdSKR")).toStdString(), "收件公司");
    EXPECT_EQ(waybill->windowTitle().toStdString(), "历史快递单查看（流水号为：12)");

    // The remittance opens on the same path, its window made on first use.
    f.services().db().exec(QStringLiteral("insert into DataJWHTable (流水号, 收款人名称, 现汇金额, 票据状态) "
                                          "values (3, 'SAMPLE LTD', '10', '已用')"));
    prompts.answers << true; // close the waybill
    ASSERT_TRUE(reopenStoredBill(f, *historyKindOf(QStringLiteral("jwh")), QString(), 3));
    auto *remittance = qobject_cast<TfmCheckJWH *>(f.billForm(remittanceKind().typeCode));
    ASSERT_NE(remittance, nullptr);
    EXPECT_EQ(remittance->controlText(QStringLiteral("InnerComp")).toStdString(), "SAMPLE LTD");
    EXPECT_FALSE(remittance->controlText(QStringLiteral("TOTALJEXX")).isEmpty());
}

} // namespace
