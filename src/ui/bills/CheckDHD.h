#pragma once

// The wire transfer window (电汇单): drawer and payee with province and
// city, stub copies, bill numbers entered in advance, and the amount as a
// plain "0.00" figure on the face and with the money code on the stub.

#include "ui/bills/SlipForm.h"

class Tfm_Main;

class TfmCheckDHD : public TfmSlipForm {
    Q_OBJECT
public:
    TfmCheckDHD(AppServices &services, BillFormHooks hooks = {}, QWidget *parent = nullptr);

    // Fills the deposit slip from this transfer ("转进账单").
    void bt2CheckJZDClick() override;

protected:
    void buildSlipControls(QWidget *picture) override;
    bool hasSlipButton() const override { return true; }
    void fillFromPreEntered(const BillRow &row) override;
};

QWidget *createCheckDHD(Tfm_Main &frame);

// Fills a deposit slip with what every kind hands over: the money name and
// amount, an empty bill kind, one bill, the slip number and the date.
void fillDepositSlipCommon(TfmCheckForm &from, TfmCheckForm &slip);
