// The overseas remittance window as a clerk uses it.

#include "KindFixture.h"

#include "kinds/KindRules.h"
#include "refdata/DMServices.h"

namespace {

class Remittance : public KindFixture {
protected:
    // Enters one amount part the way a clerk does. Entering the part shows the shared inputJEXX
    // editor; after the typed text is committed, the editor must be hidden again.
    void typePart(TfmCheckJWH &w, const QString &part, const QString &typed)
    {
        w.partEnter(ctl(part));
        auto *entry = ctl<QLineEdit>(QStringLiteral("inputJEXX"));
        ASSERT_FALSE(entry->isHidden());
        entry->setText(typed);
        w.commitAmount();
        EXPECT_TRUE(entry->isHidden());
    }
};

// Amounts are shown with the chosen currency's code taken from the dictionary. They are stored as
// plain numbers with two decimals, and a part never entered is stored as an empty column.
TEST_F(Remittance, PartsAreTotalledAndStoredAsNumbers)
{
    auto &w = open<TfmCheckJWH>();
    ctl<QComboBox>(QStringLiteral("cfgMoneyType"))->setCurrentText(QStringLiteral("人民币"));
    const QString code = services.dict().getMoneyCodeByName(QStringLiteral("人民币"));
    typePart(w, QStringLiteral("XIANHJE"), QStringLiteral("1,000"));
    typePart(w, QStringLiteral("GOUHJE"), QStringLiteral("234.5"));
    EXPECT_EQ(text(QStringLiteral("XIANHJE")), code + QStringLiteral("1,000.00"));
    EXPECT_EQ(text(QStringLiteral("TOTALJEXX")), code + QStringLiteral("1,234.50"));
    EXPECT_EQ(s(text(QStringLiteral("TOTALJEDX"))), "人民币壹仟贰佰叁拾肆元伍角整");
    EXPECT_EQ(s(text(QStringLiteral("zdMoney"))), "人民币");
    // Each group answers one question: the later tick is the answer.
    tick(QStringLiteral("CK_FEE_OUR"), true);
    tick(QStringLiteral("CK_FEE_SHA"), true);
    EXPECT_FALSE(ctl<QCheckBox>(QStringLiteral("CK_FEE_OUR"))->isChecked());
    tick(QStringLiteral("CK_DUIS_CHINESE"), true);
    tick(QStringLiteral("CK_DUIS_NOCHINESE"), true);
    EXPECT_FALSE(ctl<QCheckBox>(QStringLiteral("CK_DUIS_CHINESE"))->isChecked());
    tick(QStringLiteral("CK_DUIG"), true);
    tick(QStringLiteral("CK_DUIS"), true);
    EXPECT_FALSE(ctl<QCheckBox>(QStringLiteral("CK_DUIG"))->isChecked());
    set(QStringLiteral("DUIGIDENTITY"), QStringLiteral("机构代码"));
    set(QStringLiteral("DUISIDENTITY"), QStringLiteral("身份证号"));
    // In each box pair the later tick wins. The fee group therefore stores 共同付 and the remitter
    // type stores 对私, and only the identity of the ticked private side is stored.
    ASSERT_TRUE(form->save());
    const BillRow r = row(form->saveState().billId());
    EXPECT_EQ(s(r.value(QStringLiteral("金额"))), "1234.50");
    EXPECT_EQ(s(r.value(QStringLiteral("现汇金额"))), "1000.00");
    EXPECT_EQ(s(r.value(QStringLiteral("购汇金额"))), "234.50");
    EXPECT_EQ(s(r.value(QStringLiteral("其他金额"))), "");
    EXPECT_EQ(s(r.value(QStringLiteral("费用承担"))), "共同付");
    EXPECT_EQ(s(r.value(QStringLiteral("汇款人类型"))), "对私");
    EXPECT_EQ(s(r.value(QStringLiteral("汇款人身份编号"))), "身份证号");
    EXPECT_EQ(s(r.value(QStringLiteral("票据状态"))), "已用");
    EXPECT_EQ(s(r.value(QStringLiteral("币种"))), "人民币");
}

// Once a valid part has produced totals, a part that is no number raises a prompt with the 金额输入错误
// caption. It also clears both the figure total and the capital total rather than keeping the
// earlier sum.
TEST_F(Remittance, PartThatIsNoNumberEmptiesTheTotals)
{
    auto &w = open<TfmCheckJWH>();
    typePart(w, QStringLiteral("XIANHJE"), QStringLiteral("100"));
    ASSERT_FALSE(text(QStringLiteral("TOTALJEXX")).isEmpty());
    // Cleared so that the check below sees only the prompts raised by the bad part.
    prompts.shown.clear();
    typePart(w, QStringLiteral("QITAJE"), QStringLiteral("1.2.3"));
    ASSERT_FALSE(prompts.shown.isEmpty());
    EXPECT_EQ(s(prompts.shown.last().caption), "金额输入错误");
    EXPECT_TRUE(text(QStringLiteral("TOTALJEXX")).isEmpty());
    EXPECT_TRUE(text(QStringLiteral("TOTALJEDX")).isEmpty());
}

TEST_F(Remittance, DateShowsInTheChosenFormat)
{
    open<TfmCheckJWH>();
    ctl<QDateEdit>(QStringLiteral("SelDate"))->setDate(QDate(2024, 3, 5));
    // The form's initial date format gives the 年月日 layout.
    EXPECT_EQ(s(text(QStringLiteral("zdNianYueRi"))), "2024年03月05日");
    ctl<QComboBox>(QStringLiteral("cfgDateFormat"))->setCurrentText(QStringLiteral("YYYY/MM/DD"));
    EXPECT_EQ(s(text(QStringLiteral("zdNianYueRi"))), "2024/03/05");
    tick(QStringLiteral("cfgNoPrtDate"), true);
    // The tick hides the date item in the bill document.
    EXPECT_TRUE(form->document().isHidden(QStringLiteral("zdNianYueRi")));
}

// The pickPerson hook returns a copy of picked, so pickPayee fills the payee controls from it,
// including the custom fields used for the agent bank's account, name and address. Saving the
// payee offers a person built back from the form, with the company type given as 往来单位.
TEST_F(Remittance, PayeeComesFromTheAddressBookAndGoesBack)
{
    TPerson p;
    p.fullName = QStringLiteral("SAMPLE TRADING PTE LTD");
    p.address = QStringLiteral("20 SAMPLE STREET");
    p.bank = QStringLiteral("SAMPLE BANK");
    p.account = QStringLiteral("0123456789");
    p.bankAddress = QStringLiteral("10 SAMPLE ROAD");
    p.country = QStringLiteral("新加坡");
    p.custom1 = QStringLiteral("400012345");
    p.custom2 = QStringLiteral("EXAMPLE BANK NY");
    p.custom3 = QStringLiteral("1 EXAMPLE PLAZA");
    p.companyType = PersonText::Customer;
    picked = std::make_unique<TPerson>(p);
    open<TfmCheckJWH>();
    form->pickPayee();
    EXPECT_EQ(s(text(QStringLiteral("InnerBankAddr"))), "10 SAMPLE ROAD");
    EXPECT_EQ(s(text(QStringLiteral("INNERAGENTBANKAcct"))), "400012345");
    EXPECT_EQ(s(text(QStringLiteral("INNERAGENTBANK"))), "EXAMPLE BANK NY");
    form->btSaveSKRenClick();
    ASSERT_TRUE(offered);
    EXPECT_EQ(s(offered->custom3), "1 EXAMPLE PLAZA");
    EXPECT_EQ(s(offered->bank), "SAMPLE BANK");
    EXPECT_EQ(s(offered->companyType), "往来单位");
}

} // namespace
