/*
 * Builds the wire-transfer window's controls, including stub copies of the date and the purpose,
 * and copies a bill into the deposit slip window. fillDepositSlipCommon is the shared last step
 * for this window and the custom bill. It commits the source amount and carries the currency,
 * amount, bill number and issue date. It also resets the bill kind and count fields on both face
 * and stub, then shows the slip. bt2CheckJZDClick first copies the party names, banks and accounts
 * as plain text.
 */
#include "ui/bills/CheckDHD.h"

#include "ui/app/MainMDI.h"
#include "kinds/KindSlips.h"
#include "ui/bills/BillFormHost.h"
#include "ui/app/WindowRegistry.h"
#include "kinds/KindSlips.h"
#include "base/Functions.h"

#include <QComboBox>
#include <QDateEdit>

TfmCheckDHD::TfmCheckDHD(AppServices &services, BillFormHooks hooks, QWidget *parent)
    : TfmSlipForm(services, wireTransferKind(), std::move(hooks), parent)
{
}

void TfmCheckDHD::buildSlipControls(QWidget *picture)
{
    using namespace BillColors;
    addDateControls();
    addEdit(QStringLiteral("cgNian"), QStringLiteral("存根年"), Stub);
    addEdit(QStringLiteral("cgYue"), QStringLiteral("存根月"), Stub);
    addEdit(QStringLiteral("cgRi"), QStringLiteral("存根日"), Stub);
    addEdit(QStringLiteral("cgNianYueRi"), QString(), Stub, 0, true);
    addParty(QStringLiteral("Out"), true, true, QStringLiteral("出票单位全称，支持助记码输入"));
    addParty(QStringLiteral("In"), true, true, QStringLiteral("收款单位全称(支持助记码，输入助记码按回车键)"));
    addCombo(QStringLiteral("zdYT"), QStringLiteral("用途"), Face);
    addEdit(QStringLiteral("cgYT"), QString(), Stub);
    addEdit(QStringLiteral("zdZFMM"), QStringLiteral("支付密码"), Face, 40);
    addAmountControls(true, true);
    addCommonFields(true, 5);
    (new BillPickFrame(QStringLiteral("shpHKR"), Qt::DotLine, QStringLiteral("点击选取出票账户"), picture))->hide();
    (new BillPickFrame(QStringLiteral("shpskr"), Qt::DashDotLine, QStringLiteral("点击选取收款单位"), picture))->hide();
}

// Only the drawer's name, bank and account come from the row; the payee is left as it is.
void TfmCheckDHD::fillFromPreEntered(const BillRow &row)
{
    setOutComp(row.value(QStringLiteral("出票人全称")));
    setOutBank(row.value(QStringLiteral("出票人开户行")));
    setOutBankAcct(row.value(QStringLiteral("出票人账号")));
}

void fillDepositSlipCommon(TfmCheckForm &from, TfmCheckForm &slip)
{
    from.commitAmount();
    slip.setMoneyName(from.moneyName());
    // The figures typed in inputJEXX are entered afresh on the slip instead of its capitals being
    // copied over.
    slip.enterAmount(from.controlText(QStringLiteral("inputJEXX")));
    slip.setControlText(QStringLiteral("zdPJZL"), QString());
    slip.setControlText(QStringLiteral("cgPJZL"), QString());
    // The slip counts one bill, on the face and on the stub alike.
    slip.setControlText(QStringLiteral("zdPJZS"), QStringLiteral("1"));
    slip.setControlText(QStringLiteral("cgPJZS"), QStringLiteral("1"));
    // The source's zdPJBH becomes the slip's zdPJHM.
    slip.setControlText(QStringLiteral("zdPJHM"), from.controlText(QStringLiteral("zdPJBH")));
    // The date is copied only when both windows have a SelDate picker. SelDateCloseUp runs either
    // way, on whatever date the slip holds.
    if (auto *mine = qobject_cast<QDateEdit *>(from.control(QStringLiteral("SelDate"))))
        if (auto *theirs = qobject_cast<QDateEdit *>(slip.control(QStringLiteral("SelDate"))))
            theirs->setDate(mine->date());
    slip.SelDateCloseUp();
    slip.show();
}

void TfmCheckDHD::bt2CheckJZDClick()
{
    BillFormHost *host = billFormHost();
    // Without a host there is no slip window to fill, so nothing happens.
    if (!host)
        return;
    commitAmount();
    auto *slip = qobject_cast<TfmCheckForm *>(host->billWindow(depositSlipKind().typeCode));
    if (!slip)
        return;
    slip->setOutComp(controlText(QStringLiteral("zdOutComp")));
    slip->setOutBank(controlText(QStringLiteral("zdOutBank")));
    slip->setOutBankAcct(controlText(QStringLiteral("zdOutBankAcct")));
    QString payeeName = controlText(QStringLiteral("zdInComp"));
    // The payee prompt text counts as no payee and is sent as an empty name.
    if (payeeName == kind().payeePrompt)
        payeeName.clear();
    slip->setInComp(payeeName);
    slip->setInBank(controlText(QStringLiteral("zdInBank")));
    slip->setInBankAcct(controlText(QStringLiteral("zdInBankAcct")));
    fillDepositSlipCommon(*this, *slip);
}

QWidget *createCheckDHD(Tfm_Main &frame)
{
    auto *form = new TfmCheckDHD(frame.services());
    if (!form->openForm()) {
        delete form;
        return nullptr;
    }
    return form;
}
