#pragma once

// What the deposit slip, the wire transfer, the cash payment slip and the
// custom bill share beyond the bill-entry window: their option bar and
// toolbar, the capital amount with the money name in front, the two-digit
// year, the stub copies of the parties, the address-book look-ups of names
// and accounts, and the lists of provinces, cities and dictionaries.

#include "ui/bills/CheckForm.h"

class TfmSlipForm : public TfmCheckForm {
    Q_OBJECT
public:
    TfmSlipForm(AppServices &services, const BillKind &kind, BillFormHooks hooks = {}, QWidget *parent = nullptr);

    // The account rule: the trimmed account goes into the field (and its
    // stub) and the address book names its bank ("Out" or "In" side); an
    // emptied account empties the bank.
    void accountChanged(const QString &side);
    // A typed drawer or payee name looked up by full name in the address book.
    void outCompEdited();
    void inCompEdited();

protected:
    // The kind's own controls; the shared ones are made around them.
    virtual void buildSlipControls(QWidget *picture) = 0;
    // Extra boxes on the first row of the option bar (the deposit slip's swap).
    virtual void addOptionExtras(QWidget *bar, class QHBoxLayout *row);
    // Whether the toolbar has "转进账单".
    virtual bool hasSlipButton() const { return false; }
    virtual void bt2CheckJZDClick() {}

    void buildBillControls(QWidget *picture) final;
    void buildOptionBar(QWidget *bar) final;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Controls of a party: name, account and bank with their stub copies
    // (stub names may be empty when the kind has none).
    void addDateControls();
    void addParty(const QString &side, bool withPlace, bool stubs, const QString &nameHint);
    void addAmountControls(bool stubFigures, bool stubCells);
    void addCommonFields(bool numberList, int freeFields);

private:
    void buildToolbar();
    void fillListOnFocus(QComboBox *combo);
};
