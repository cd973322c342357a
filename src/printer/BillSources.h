#pragma once

// Values for the print engine without a bill window: a bill stored in the
// history table of its kind (as a BillDocument), or a template's items filled
// with their sample values (NameDict.CtlData). Used by the command-line
// printer.

#include "bills/BillDocument.h"
#include "bills/PrintEngine.h"

#include <QHash>
#include <QString>
#include <memory>
#include <optional>

class DbConnection;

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

// A stored bill as the document its window would show for it, on the
// template with id templateId: the template's settings first, then the row
// read back as the window reopens it. messages gets what the window would
// show (an amount that cannot be rendered). Raises DbError.
std::unique_ptr<BillDocument> storedBillDocument(DbConnection &db, const BillKind &kind, const BillRow &row,
                                                 int templateId, QStringList *messages = nullptr);

// The money code ("￥") of a currency name; "" when unknown or on error.
QString moneyCodeOf(DbConnection &db, const QString &moneyName);
