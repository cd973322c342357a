/*
 * Builds the deposit slip window on the slip form base: the slip and stub dates, the drawer and
 * payee parties, the deposited bill's kind, count and number with their stub copies, the amount
 * controls, the common fields and two hidden pick frames. One option check swaps the parties by
 * reading what the slip shows on each side and passing each side to the other side's setter.
 * createCheckJZD opens the form and discards it when opening fails.
 */
#include "ui/bills/CheckJZD.h"

#include "ui/app/MainMDI.h"
#include "kinds/KindSlips.h"
#include "refdata/DAOPerson.h"
#include "base/Functions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>

TfmCheckJZD::TfmCheckJZD(AppServices &services, BillFormHooks hooks, QWidget *parent)
    : TfmSlipForm(services, depositSlipKind(), std::move(hooks), parent)
{
}

void TfmCheckJZD::buildSlipControls(QWidget *picture)
{
    using namespace BillColors;
    addDateControls();
    addEdit(QStringLiteral("cgNian"), QStringLiteral("存根年"), Stub);
    addEdit(QStringLiteral("cgYue"), QStringLiteral("存根月"), Stub);
    addEdit(QStringLiteral("cgRi"), QStringLiteral("存根日"), Stub);
    addParty(QStringLiteral("Out"), false, true, QStringLiteral("出票单位全称，支持助记码输入"));
    addParty(QStringLiteral("In"), false, true, QStringLiteral("收款单位全称,支持助记码输入"));
    addCombo(QStringLiteral("zdPJZL"), QStringLiteral("票据种类"), Face);
    addCombo(QStringLiteral("zdPJZS"), QStringLiteral("票据张数"), Face);
    addEdit(QStringLiteral("zdPJHM"), QStringLiteral("票据号码"), Face);
    // The stub copies of kind, count and number carry no hint of their own.
    addEdit(QStringLiteral("cgPJZL"), QString(), Stub, 0, true);
    addEdit(QStringLiteral("cgPJZS"), QString(), Stub, 0, true);
    addEdit(QStringLiteral("cgPJHM"), QString(), Stub, 0, true);
    addAmountControls(true, true);
    addCommonFields(false, 5);
    (new BillPickFrame(QStringLiteral("shpHKR"), Qt::DotLine, QStringLiteral("点击选取出票账户"), picture))->hide();
    (new BillPickFrame(QStringLiteral("shpskr"), Qt::DashDotLine, QStringLiteral("点击选取收款单位"), picture))->hide();
}

void TfmCheckJZD::addOptionExtras(QWidget *bar, QHBoxLayout *row)
{
    auto *swap = addOptionCheck(bar, QStringLiteral("cfgChangeInOuter"), QStringLiteral("交换收款单位和出票单位"), false);
    connect(swap, &QCheckBox::clicked, this, [this] { cfgChangeInOuterClick(); });
    row->addWidget(swap);
}

void TfmCheckJZD::cfgChangeInOuterClick()
{
    // The parties as the slip shows them: typed names and accounts count,
    // not only entries picked from the address book.
    auto shown = [this](const TPerson *record, const QString &side) {
        TPerson p = record ? *record : TPerson();
        p.fullName = controlText(QStringLiteral("zd%1Comp").arg(side));
        // The payee prompt is not a name, so it is dropped rather than moved onto the drawer's
        // side.
        if (side == QLatin1String("In") && p.fullName == kind().payeePrompt)
            p.fullName.clear();
        p.bank = controlText(QStringLiteral("zd%1Bank").arg(side));
        p.account = controlText(QStringLiteral("zd%1BankAcct").arg(side));
        return p;
    };
    // Both sides are read before either setter runs, because setSender rewrites the Out fields
    // that the drawer's copy is taken from.
    const TPerson drawerNow = shown(drawer(), QStringLiteral("Out"));
    const TPerson payeeNow = shown(payee(), QStringLiteral("In"));
    setSender(&payeeNow);
    setReceiver(&drawerNow);
}

QWidget *createCheckJZD(Tfm_Main &frame)
{
    auto *form = new TfmCheckJZD(frame.services());
    // When openForm fails the window is deleted here and the caller gets null.
    if (!form->openForm()) {
        delete form;
        return nullptr;
    }
    return form;
}
