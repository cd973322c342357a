#pragma once

// The cash payment slip window (缴款单, "现金缴款单" in the menu): a payee
// without a drawer, the person who pays in, and the amount with its money
// code and separators, the currency's name printed beside it.

#include "ui/bills/SlipForm.h"

class Tfm_Main;

class TfmCheckJKD : public TfmSlipForm {
    Q_OBJECT
public:
    TfmCheckJKD(AppServices &services, BillFormHooks hooks = {}, QWidget *parent = nullptr);

protected:
    void buildSlipControls(QWidget *picture) override;
};

QWidget *createCheckJKD(Tfm_Main &frame);
