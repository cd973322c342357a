#pragma once

// The acceptance-draft window (承兑汇票): the bill-entry window on the
// draft's kind description. The draft differs from the cheque in its amount
// format (plain "0.00" figures, capitals with "大写圆"), its due date typed as
// a date or as "+days" and stored both as capitals and as a date the due-date
// reminder reads, and in looking its drawer and payee up as they are typed.

#include "ui/bills/CheckForm.h"

class Tfm_Main;

class TfmCheckCDHP : public TfmCheckForm {
    Q_OBJECT
public:
    TfmCheckCDHP(AppServices &services, BillFormHooks hooks = {}, QWidget *parent = nullptr);

    // zdTimeOutDate on Enter or on leaving: turns a typed date or "+days"
    // into capitals. False when the text was refused (the clerk was told).
    bool zdTimeOutDateExit();

    // The due date as stored in 到期日期 ("yyyy-MM-dd hh:mm:ss"), read back
    // from the capitals of the due-date box; empty for an empty box. An
    // unreadable text gives no date and the reason in error.
    static QString dueDateForStore(const QString &boxText, QString *error);
    // The capitals of a due date.
    static QString dueDateCapitals(const QDate &date);

protected:
    void buildBillControls(QWidget *picture) override;
    void buildOptionBar(QWidget *bar) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool commitTypedValues(bool forSave) override;

private:
    void drawerNameEnter();
    bool m_refusingDueDate = false; // the refusal's message is up
};

// The draft window as the frame makes it: null when the draft has no default
// template. A window that opens ends its creation with the due-date reminder.
QWidget *createCheckCDHP(Tfm_Main &frame);
