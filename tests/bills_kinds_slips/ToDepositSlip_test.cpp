// "转进账单": the cheque, the wire transfer and the custom bill fill the
// deposit slip of the frame, which then prints and stores what it shows.

#include "ui/bills/CheckZP.h"
#include "ui/bills/CheckDEF.h"
#include "ui/bills/CheckDHD.h"
#include "ui/bills/CheckJZD.h"
#include "mainwindow/FrameFixture.h"
#include "refdata/DAOPerson.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QToolButton>

namespace {

// Converts to std::string for gtest comparisons and messages.
std::string str(const QString &q) { return q.toStdString(); }

// Runs inside the main frame with every program window registered, so a bill window can hand its
// values to the frame's jzd window.
class ToDepositSlip : public FrameFixture {
protected:
    void SetUp() override
    {
        // The base setup runs first, and the windows are registered before the frame is made and
        // shown.
        FrameFixture::SetUp();
        registerProgramWindows();
        makeFrame().show();
    }

    // Opens the window through the frame and returns it cast to W, or nullptr if the frame's
    // window for that code is of another class.
    template <class W>
    W *openForm(const QString &code)
    {
        EXPECT_TRUE(frame->openBillForm(code, false)) << str(code);
        return qobject_cast<W *>(frame->billForm(code));
    }
    // Opens the entry through zdJEDXEnter, sets the whole amount on the inputJEXX overlay and
    // commits it with commitAmount, without any key events.
    static void enterAmount(TfmCheckForm &form, const QString &amount)
    {
        form.zdJEDXEnter(form.control(QStringLiteral("zdJEDX")));
        qobject_cast<QLineEdit *>(form.control(QStringLiteral("inputJEXX")))->setText(amount);
        form.commitAmount();
    }
    // The frame's jzd window, or nullptr when that window is not a TfmCheckJZD.
    TfmCheckJZD *slip() const { return qobject_cast<TfmCheckJZD *>(frame->billForm(WindowRegistry::kJZD)); }
    QString slipText(const QString &name) const { return slip()->controlText(name); }
};

TEST_F(ToDepositSlip, FromTheChequeTheSlipKeepsTheAmountThroughItsSave)
{
    auto *cheque = openForm<TfmCheckZP>(WindowRegistry::kZP);
    ASSERT_NE(cheque, nullptr);
    ASSERT_TRUE(cheque->control(QStringLiteral("bt2CheckJZD"))->isEnabled());
    cheque->setControlText(QStringLiteral("zdInComp"), QStringLiteral("收款公司"));
    cheque->setControlText(QStringLiteral("zdPJBH"), QStringLiteral("NO123"));
    qobject_cast<QDateEdit *>(cheque->control(QStringLiteral("SelDate")))->setDate(QDate(2026, 3, 4));
    enterAmount(*cheque, QStringLiteral("1234.5"));

    // The button is clicked instead of its handler being called, so the connection is tested too;
    // the slip gets the payee, amount, bill kind, a count of 1, the number and the cheque's day,
    // with 4 shown as "04".
    qobject_cast<QToolButton *>(cheque->control(QStringLiteral("bt2CheckJZD")))->click();
    ASSERT_NE(slip(), nullptr);
    EXPECT_EQ(str(slipText("zdInComp")), "收款公司");
    EXPECT_EQ(str(slipText("cgInComp")), "收款公司");
    EXPECT_EQ(str(slipText("zdJEXX")), "￥1,234.50");
    EXPECT_EQ(str(slipText("zdPJZL")), "支票");
    EXPECT_EQ(str(slipText("cgPJZS")), "1");
    EXPECT_EQ(str(slipText("zdPJHM")), "NO123");
    EXPECT_EQ(str(slipText("cgPJHM")), "NO123");
    EXPECT_EQ(str(slipText("cgRi")), "04");

    // The slip's save commits its entry: the amount it was given stays.
    slip()->btSaveCheckClick();
    // Only the transferred bill is stored, with the amount, kind and payee the slip showed.
    DbQuery row = frame->services().db().query("select 金额, 票据种类, 收款人全称 from DataJZDTable");
    ASSERT_EQ(row.recordCount(), 1);
    EXPECT_EQ(str(row.text(0)), "￥1,234.50");
    EXPECT_EQ(str(row.text(1)), "支票");
    EXPECT_EQ(str(row.text(2)), "收款公司");
}

TEST_F(ToDepositSlip, FromTheWireTransferAndTheCustomBill)
{
    auto *wire = openForm<TfmCheckDHD>(WindowRegistry::kDHD);
    ASSERT_NE(wire, nullptr);
    wire->setControlText(QStringLiteral("zdOutComp"), QStringLiteral("汇款公司"));
    wire->setControlText(QStringLiteral("zdOutBankAcct"), QStringLiteral("1001"));
    wire->setControlText(QStringLiteral("zdOutBank"), QStringLiteral("汇款银行"));
    wire->setControlText(QStringLiteral("zdInComp"), QStringLiteral("收款公司"));
    wire->setControlText(QStringLiteral("zdInBankAcct"), QStringLiteral("2002"));
    wire->setControlText(QStringLiteral("zdInBank"), QStringLiteral("收款银行"));
    wire->setControlText(QStringLiteral("zdPJBH"), QStringLiteral("DH9"));
    enterAmount(*wire, QStringLiteral("88"));
    // Called directly: the slip takes both sides, the formatted amount and the number, leaves
    // zdPJZL empty and counts one bill.
    wire->bt2CheckJZDClick();
    ASSERT_NE(slip(), nullptr);
    EXPECT_EQ(str(slipText("zdOutComp")), "汇款公司");
    EXPECT_EQ(str(slipText("cgOutBankAcct")), "1001");
    EXPECT_EQ(str(slipText("zdOutBank")), "汇款银行");
    EXPECT_EQ(str(slipText("zdInBankAcct")), "2002");
    EXPECT_EQ(str(slipText("cgInBank")), "收款银行");
    EXPECT_EQ(str(slipText("zdJEXX")), "￥88.00");
    EXPECT_EQ(str(slipText("zdPJZL")), "");
    EXPECT_EQ(str(slipText("zdPJZS")), "1");
    EXPECT_EQ(str(slipText("zdPJHM")), "DH9");

    // The custom bill hands over its address-book records; none clears.
    auto *custom = openForm<TfmCheckDef>(WindowRegistry::kDef);
    ASSERT_NE(custom, nullptr);
    TPerson payee;
    payee.fullName = QStringLiteral("记录公司");
    payee.bank = QStringLiteral("记录银行");
    payee.account = QStringLiteral("3003");
    // The receiver's record fills the payee side, and a null sender leaves the drawer fields
    // empty.
    custom->setReceiver(&payee);
    custom->setSender(nullptr);
    enterAmount(*custom, QStringLiteral("5"));
    custom->bt2CheckJZDClick();
    EXPECT_EQ(str(slipText("zdInComp")), "记录公司");
    EXPECT_EQ(str(slipText("zdInBank")), "记录银行");
    EXPECT_EQ(str(slipText("zdOutComp")), "");
    EXPECT_EQ(str(slipText("zdOutBankAcct")), "");
    // 5 appears on the slip formatted as ￥5.00.
    EXPECT_EQ(str(slipText("zdJEXX")), "￥5.00");
}

} // namespace
