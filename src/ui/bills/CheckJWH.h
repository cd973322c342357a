#pragma once

// The overseas remittance application window (境外汇款申请书): about 45
// fields, the amount in three parts (现汇, 购汇, 其他) typed through the amount
// entry and totalled, tick-box groups of which the first ticked box answers,
// the application date in a chosen format, and drop-down boxes laid over the
// remitter, the payee and the foreign-currency accounts.

#include "ui/bills/CheckForm.h"

#include <QPointer>

class Tfm_Main;

class TfmCheckJWH : public TfmCheckForm {
    Q_OBJECT
public:
    TfmCheckJWH(AppServices &services, BillFormHooks hooks = {}, QWidget *parent = nullptr);

    void setSender(const TPerson *person) override;
    void setReceiver(const TPerson *person) override;
    void pickDrawer() override;
    void pickPayee() override;
    void btSaveSKRenClick() override;
    void btNewCheckClick() override;
    // Commits the amount entry into the part it serves and totals the parts.
    void commitAmount() override;
    // The amount entry laid over one of XIANHJE, GOUHJE, QITAJE.
    void partEnter(QWidget *part);
    // Runs the amount rule and shows a refusal.
    void setAmounts();

protected:
    void buildBillControls(QWidget *picture) override;
    void buildOptionBar(QWidget *bar) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void lookUpCompany(bool payee, bool quickCodeToo);

    bool m_committing = false;
};

// The remittance window as the frame makes it: null without a usable template.
QWidget *createCheckJWH(Tfm_Main &frame);
