#pragma once

// The custom bill window (定制单): the wire transfer's fields without stubs
// or numbers entered in advance, a third party, fifteen more free fields and
// the amount once more as eleven capital digits.

#include "ui/bills/SlipForm.h"

class Tfm_Main;

class TfmCheckDef : public TfmSlipForm {
    Q_OBJECT
public:
    TfmCheckDef(AppServices &services, BillFormHooks hooks = {}, QWidget *parent = nullptr);

    // Fills the deposit slip from this bill ("转进账单").
    void bt2CheckJZDClick() override;

protected:
    void buildSlipControls(QWidget *picture) override;
    bool hasSlipButton() const override { return true; }
};

QWidget *createCheckDef(Tfm_Main &frame);
