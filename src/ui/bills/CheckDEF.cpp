/*
 * Builds the custom bill's controls on TfmSlipForm and sends the bill to the deposit slip window.
 * bt2CheckJZDClick commits the amount, gets the slip window from the host and hands it the drawer
 * and payee records. It then leaves the amount, the date and the other shared fields to
 * fillDepositSlipCommon.
 */
#include "ui/bills/CheckDEF.h"

#include "ui/app/MainMDI.h"
#include "kinds/KindSlips.h"
#include "ui/bills/BillFormHost.h"
#include "ui/app/WindowRegistry.h"
#include "kinds/KindSlips.h"
#include "ui/bills/CheckDHD.h"
#include "refdata/DAOPerson.h"
#include "base/Functions.h"

#include <QLineEdit>

TfmCheckDef::TfmCheckDef(AppServices &services, BillFormHooks hooks, QWidget *parent)
    : TfmSlipForm(services, customBillKind(), std::move(hooks), parent)
{
}

void TfmCheckDef::buildSlipControls(QWidget *picture)
{
    using namespace BillColors;
    addDateControls();
    addParty(QStringLiteral("Out"), true, false, QStringLiteral("出票单位全称，支持助记码输入"));
    addParty(QStringLiteral("In"), true, false, QStringLiteral("收款单位全称(支持助记码，输入助记码按回车键)"));
    addEdit(QStringLiteral("zdThirdComp"), QStringLiteral("第三方全称"), Face);
    addEdit(QStringLiteral("zdThirdBankAcct"), QStringLiteral("第三方账号"), Face);
    addEdit(QStringLiteral("zdThirdBank"), QStringLiteral("第三方开户行"), Face);
    addEdit(QStringLiteral("zdThirdProv"), QStringLiteral("第三方省"), Face);
    addEdit(QStringLiteral("zdThirdCity"), QStringLiteral("第三方市县"), Face);
    addCombo(QStringLiteral("zdYT"), QStringLiteral("用途"), Face);
    addEdit(QStringLiteral("zdZFMM"), QStringLiteral("支付密码"), Face, 40);
    addAmountControls(false, false);
    for (const QString &cell : SlipKindParts::capitalCellNames())
        addEdit(cell, QString(), Cell, 0, true)->setAlignment(Qt::AlignCenter);
    addCommonFields(false, 20);
    (new BillPickFrame(QStringLiteral("shpHKR"), Qt::DotLine, QStringLiteral("点击选取出票账户"), picture))->hide();
    (new BillPickFrame(QStringLiteral("shpskr"), Qt::DashDotLine, QStringLiteral("点击选取收款单位"), picture))->hide();
}

void TfmCheckDef::bt2CheckJZDClick()
{
    BillFormHost *host = billFormHost();
    // Without a host there is no slip window to fill, so nothing happens.
    if (!host)
        return;
    // The amount is committed before any value is read from this window.
    commitAmount();
    auto *slip = qobject_cast<TfmCheckForm *>(host->billWindow(depositSlipKind().typeCode));
    if (!slip)
        return;
    const QString payeeName = controlText(QStringLiteral("zdInComp")).trimmed();
    // A payee record is passed only while the payee box holds a real name. Empty text, or the
    // kind's prompt text, sends null even when a payee record exists.
    slip->setReceiver(payee() && !payeeName.isEmpty() && payeeName != kind().payeePrompt ? payee() : nullptr);
    const QString drawerName = controlText(QStringLiteral("zdOutComp")).trimmed();
    // The drawer follows the same rule, except that there is no prompt text to check.
    slip->setSender(drawer() && !drawerName.isEmpty() ? drawer() : nullptr);
    fillDepositSlipCommon(*this, *slip);
}

QWidget *createCheckDef(Tfm_Main &frame)
{
    auto *form = new TfmCheckDef(frame.services());
    // A window that fails to open is deleted here, and the frame gets null.
    if (!form->openForm()) {
        delete form;
        return nullptr;
    }
    return form;
}
