#pragma once

// The cheque window (支票): the bill-entry window on the cheque's kind
// description, with the cheque's controls, option bar and toolbar.

#include "ui/bills/CheckForm.h"

class Tfm_Main;

class TfmCheckZP : public TfmCheckForm {
    Q_OBJECT
public:
    TfmCheckZP(AppServices &services, BillFormHooks hooks = {}, QWidget *parent = nullptr);

    // Fills the deposit slip from this cheque ("转进账单"); enabled only
    // while a deposit-slip window can be made.
    void bt2CheckJZDClick();

protected:
    void buildBillControls(QWidget *picture) override;
    void buildOptionBar(QWidget *bar) override;
};

// The cheque window as the frame makes it: null when the cheque has no
// usable template (the catalogue has said why).
QWidget *createCheckZP(Tfm_Main &frame);
