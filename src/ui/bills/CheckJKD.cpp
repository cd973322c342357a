/*
 * Builds the cash payment slip form on the shared slip-form base, bound to the cash slip kind.
 * buildSlipControls adds its controls in a fixed order, ending with a hidden pick frame for the
 * payee. createCheckJKD opens a new form and returns null when openForm fails.
 */
#include "ui/bills/CheckJKD.h"

#include "ui/app/MainMDI.h"
#include "kinds/KindSlips.h"
#include "base/Functions.h"

TfmCheckJKD::TfmCheckJKD(AppServices &services, BillFormHooks hooks, QWidget *parent)
    : TfmSlipForm(services, cashSlipKind(), std::move(hooks), parent)
{
}

void TfmCheckJKD::buildSlipControls(QWidget *picture)
{
    using namespace BillColors;
    addDateControls();
    addParty(QStringLiteral("In"), false, false, QStringLiteral("收款单位全称,支持助记码输入"));
    addCombo(QStringLiteral("zdInContactor"), QStringLiteral("缴款人"), Face);
    addCombo(QStringLiteral("zdYT"), QStringLiteral("用途"), Face);
    addEdit(QStringLiteral("zdMoney"), QStringLiteral("币种"), Face);
    addAmountControls(false, false);
    addCommonFields(false, 5);
    (new BillPickFrame(QStringLiteral("shpskr"), Qt::DashDotLine, QStringLiteral("点击选取收款单位"), picture))->hide();
}

QWidget *createCheckJKD(Tfm_Main &frame)
{
    auto *form = new TfmCheckJKD(frame.services());
    // A form that fails to open is deleted here, so the caller gets either a usable window or
    // null, never a half-built one.
    if (!form->openForm()) {
        delete form;
        return nullptr;
    }
    return form;
}
