#pragma once

// The express waybill window (快递单): the bill-entry window with a sender
// and a receiver with full postal data instead of drawer and payee, drop-down
// boxes laid over the place, contents and remark fields, charges, an amount
// in capital digits, the telephone with the mobile merged in, and a repeat
// print capped at 50 copies. Batch printing and address parsing open through
// frame commands once their windows exist.

#include "ui/bills/CheckForm.h"

#include <QPointer>

class Tfm_Main;

class TfmCheckKDD : public TfmCheckForm {
    Q_OBJECT
public:
    // Frame commands of the waybill's hand-overs.
    static const QString BatchCommand;   // batch waybill printing
    static const QString AddressCommand; // address parsing

    TfmCheckKDD(AppServices &services, BillFormHooks hooks = {}, QWidget *parent = nullptr);

    void setSender(const TPerson *person) override;
    void setReceiver(const TPerson *person) override;
    void pickDrawer() override;
    void pickPayee() override;
    void btSaveSKRenClick() override;
    void btNewCheckClick() override;

    // ckHandset2Phone clicked: merges the receiver's mobile into the
    // telephone, or takes it out again.
    void ckHandset2PhoneClick();
    // cfgDestSiteIsCity clicked / the receiver's city changed.
    void destSiteFromCity();
    // zdJEDX1 left: the typed amount shown in the chosen format.
    void zdJEDX1Exit();
    // zdJEDX1 entered: the typed amount back for editing.
    void zdJEDX1Enter();
    QString rawCapitalsAmount() const { return m_rawJEDX1; }
    // Enter in zdSKR / zdHKR: full name, then quick code.
    bool lookUpReceiver();
    bool lookUpSender();

protected:
    void buildBillControls(QWidget *picture) override;
    void buildOptionBar(QWidget *bar) override;
    bool commitTypedValues(bool forSave) override;
    void templateApplied() override;
    QList<QList<QWidget *>> tabBlocks(const QList<QWidget *> &boxes) const override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void fillSide(bool receiver, const TPerson *person);
    void fillDictionaryList(QComboBox *combo, const QString &dictionary, bool templateFirst);
    void copyHiddenMobile(bool receiver);
    void fitAddressFont(QWidget *memo);
    void showCapitals();
    void updateHandOverButtons();

    QString m_rawJEDX1;   // the amount as typed
    QString m_shownJEDX1; // what the field shows for it
    QString m_enteredJEDX1; // the field's text when it was entered
    bool m_rawSwappedIn = false;
};

// The waybill window as the frame makes it: null without a usable template.
QWidget *createCheckKDD(Tfm_Main &frame);
