#pragma once

// Values for the print engine without a bill window: a bill stored in the
// history table of its kind, or a template's items filled with their sample
// values (NameDict.CtlData). Used by the command-line printer.

#include "bills/PrintEngine.h"

#include <QHash>
#include <QString>
#include <optional>

class DbConnection;

// A bill kind as the history and the print engine name it.
struct BillKindInfo {
    QString kindName;  // NameDict.CheckTypeName, first name of its templates ("支票")
    QString typeCode;  // "zp"
    QString table;     // its history table ("DataZPTable")
    QString noTemplateMessage;
};

// The kind by its name ("支票") or type code ("zp"), letters in any case;
// nullopt for an unknown kind.
std::optional<BillKindInfo> billKindByName(const QString &nameOrCode);
// Every kind, in menu order.
QList<BillKindInfo> allBillKinds();

// Items whose values were read from somewhere; every other item is missing.
class MapValueSource : public BillValueSource {
public:
    BillControl findControl(const QString &itemName) const override;
    void setText(const QString &itemName, const QString &text);
    void setBox(const QString &itemName, bool checked);
    QString text(const QString &itemName) const { return m_controls.value(itemName.toUpper()).text; }
    // Keeps an item off the paper, as a hidden control on the bill window.
    void hide(const QString &itemName);

protected:
    // Upper-case names of the items that have a value.
    QList<QString> controlNames() const { return m_controls.keys(); }

private:
    QHash<QString, BillControl> m_controls; // by upper-case item name
};

// The sample values of a kind's items. A tick box counts as ticked when its
// sample is neither empty nor "0". Raises DbError.
class SampleValueSource : public MapValueSource {
public:
    SampleValueSource(DbConnection &db, const QString &kindName);
};

// One history row of a kind by its 流水号, with what the bill window derives
// from the stored columns: the amount in capitals and over the digit cells
// (with the bill's money code) and the date parts.
class StoredBillSource : public MapValueSource {
public:
    // Raises DbError on a failed read; found() tells whether the row exists.
    StoredBillSource(DbConnection &db, const BillKindInfo &kind, qint64 billId);
    bool found() const { return m_found; }
    // 模板种类 of the row: the last name of the template it was printed with.
    const QString &templateLastName() const { return m_templateLastName; }
    const QString &moneyCode() const { return m_moneyCode; }
    // Hides what the bill window hides on the template it prints with: the
    // items the layout does not show (no layout row, or NeedShow 0) and the
    // items of the kind's hiding boxes that the template remembers ticked.
    // Raises DbError.
    void hideAsWindow(DbConnection &db, int templateId);

private:
    void deriveAmount(const QString &amountText);
    void deriveDate(const QString &dateText);

    bool m_found = false;
    QString m_typeCode;
    QString m_templateLastName;
    QString m_moneyCode;
};

// The money code ("￥") of a currency name; "" when unknown or on error.
QString moneyCodeOf(DbConnection &db, const QString &moneyName);
