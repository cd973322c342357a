#pragma once

// The deposit slip window (进账单): drawer and payee with their stub copies,
// the deposited bill's kind, count and number, and the amount always shown
// with its money code and thousands separators ("0.00" when there is none).

#include "ui/bills/SlipForm.h"

class Tfm_Main;

class TfmCheckJZD : public TfmSlipForm {
    Q_OBJECT
public:
    TfmCheckJZD(AppServices &services, BillFormHooks hooks = {}, QWidget *parent = nullptr);

    // cfgChangeInOuter: drawer and payee change places.
    void cfgChangeInOuterClick();

protected:
    void buildSlipControls(QWidget *picture) override;
    void addOptionExtras(QWidget *bar, QHBoxLayout *row) override;
};

// The deposit slip as the frame makes it: null without a usable template.
QWidget *createCheckJZD(Tfm_Main &frame);
