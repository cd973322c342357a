#pragma once

// One bill as values by item name, with everything derived from them: the
// committed amount in figures, capitals and digit cells (with the currency's
// sign), the date of issue in figures or capitals, the stub copies of face
// items, the option boxes and the items they keep off the paper, and the
// template's remembered settings. The bill window is a view bound to it; the
// command-line printer, history reprints, batch printing and preview print
// the same document, so one bill always prints one way.
//
// Item names are compared without regard to letter case. An item exists once
// something declared or set it; the print engine sees a missing item as a
// control the window does not have.

#include "kinds/AmountRender.h"
#include "kinds/BillKind.h"
#include "bills/BillStore.h"
#include "print/PrintEngine.h"
#include "templates/TemplateRepository.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <functional>

// The outcome of committing an amount text.
struct AmountCommit {
    AmountError error = AmountError::None;
    QString message;      // the refusal text; empty when accepted
    bool rounded = false; // the entry was rounded to fen (and rewritten)
    int overflowDigits = 0;
};

class BillDocument : public QObject, public BillValueSource {
    Q_OBJECT
public:
    using ItemType = BillControl::Kind;

    explicit BillDocument(const BillKind &kind, QObject *parent = nullptr);

    const BillKind &kind() const { return m_kind; }

    // Becomes a copy of another bill of the same kind (values, template,
    // currency, amount, date, id) without emitting change signals: a batch
    // starts every page from the bill its window shows.
    void assign(const BillDocument &other);

    // ---- Items
    // Makes the item exist with a type (a window declares its controls).
    void declare(const QString &item, ItemType type, const QString &className = QString());
    bool has(const QString &item) const;
    QString value(const QString &item) const;
    // Sets a text item (declared as text when new); emits only on change.
    // Face items with a stub copy set their stub as well; the date picker
    // item re-renders the date.
    void setValue(const QString &item, const QString &text);
    bool isChecked(const QString &item) const;
    // Ticks a box (declared as a box when new). Option boxes re-render what
    // they govern; hiding boxes hide or restore their items.
    void setChecked(const QString &item, bool checked);
    // Hidden items never print. An item without an explicit state follows
    // the template layout (hidden where the layout does not show it).
    bool isHidden(const QString &item) const;
    void setHidden(const QString &item, bool hidden);
    // Names of every item, as first declared.
    QStringList items() const;

    // ---- Template
    // The template's option boxes, remembered options (with the kind's
    // rules), default currency (code from moneyCodeOf) and layout.
    void applyTemplate(const TemplateSettings &settings,
                       const std::function<QString(const QString &)> &moneyCodeOf = {});
    const TemplateSettings &templateSettings() const { return m_template; }
    // Items whose visibility follows the layout (the window's own layout
    // application sets explicit states instead).
    void setLayoutShown(const QSet<QString> &upperNames, bool known);
    // Option boxes of the template: DEFCHECK0, DEFCHECK1, ... with captions.
    void setOptionBoxes(const QStringList &captions);
    QStringList optionBoxCaptions() const { return m_optionCaptions; }
    QString optionTitles() const;
    void setOptionTitles(const QString &titles);

    // ---- Currency, amount, date
    void setMoney(const QString &name, const QString &code);
    QString moneyName() const { return m_moneyName; }
    QString moneyCode() const { return m_moneyCode; }
    // The amount entry (inputJEXX) committed: normalised, checked, rounded
    // once and rendered in the kind's style. A refusal keeps the previous
    // amount (the acceptance draft clears it) and returns the message.
    AmountCommit commitAmount(const QString &entryText);
    // Re-renders the committed amount (after an option or currency change).
    void renderAmount();
    // The remittance's three parts and their total from the parts' texts;
    // returns the refusal (message and caption) when the totals were emptied.
    QPair<QString, QString> renderParts();
    double amountValue() const { return m_amount; }
    QString amountEntry() const { return value(QStringLiteral("inputJEXX")); }
    void setIssueDate(const QDate &date);
    QDate issueDate() const { return m_issueDate; }
    // The time of day of the issue, for kinds whose date formats show it
    // (the remittance); kept to the minute and stored with the date.
    void setIssueTime(const QTime &time);
    QTime issueTime() const { return m_issueTime; }
    // Re-renders the date of issue in the kind's style.
    void renderDate();

    // ---- History rows
    // The 流水号 of the stored row; -1 for a bill not stored yet.
    qint64 billId() const { return m_billId; }
    void setBillId(qint64 id) { m_billId = id; }
    // The columns of the kind with their values; problems collects what
    // could not be stored as shown (the draft's unreadable due date).
    QList<QPair<QString, QVariant>> toRow(QStringList *problems = nullptr) const;
    // Reads a stored row back as the bill window reopens it. Returns the
    // messages a window would show (an amount that cannot be rendered).
    QStringList fromRow(const BillRow &row, const std::function<QString(const QString &)> &moneyCodeOf = {});

    // ---- Printing
    BillControl findControl(const QString &itemName) const override;

signals:
    void valueChanged(const QString &item);
    void checkedChanged(const QString &item);
    void hiddenChanged(const QString &item);

private:
    struct Item {
        QString name;
        ItemType type = ItemType::Text;
        QString text;
        bool checked = false;
        int hidden = -1; // -1: follows the layout
        QString className;
    };
    Item *find(const QString &item);
    const Item *find(const QString &item) const;
    Item &ensure(const QString &item, ItemType type);
    void setHiddenState(const QString &item, int state);
    void setText(const QString &item, const QString &text) { setValue(item, text); }
    void showAmountValue(double value);
    void clearAmount();
    void applyHidingBox(const HidingBox &box);

    const BillKind &m_kind;
    QHash<QString, Item> m_items; // by upper-case name
    QStringList m_order;
    TemplateSettings m_template;
    QSet<QString> m_layoutShown;
    bool m_layoutKnown = false;
    QStringList m_optionCaptions;
    QString m_moneyName = AmountText::Rmb;
    QString m_moneyCode;
    double m_amount = 0;
    qint64 m_billId = -1;
    QString m_committedEntry; // the entry text of the amount last rendered
    QDate m_issueDate;
    QTime m_issueTime{0, 0};
};
