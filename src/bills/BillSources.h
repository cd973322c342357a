#pragma once

// Values for the print engine without a bill window: a bill stored in the
// history table of its kind (as a BillDocument), or a template's items filled
// with their sample values (NameDict.CtlData). Used by the command-line
// printer.

#include "bills/BillDocument.h"
#include "db/Database.h"
#include "print/PrintEngine.h"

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
// sample is neither empty nor "0". With a template, what a bill on it would
// print: a tick box the layout starts ticked ("V") is ticked, a text's
// initial value (the window's prompt) is not printed, and what the window
// hides there stays off the paper: items its layout does not show or print
// (no layout row, NeedShow 0, NeedPrint 0) and the items of the kind's
// hiding boxes that the template remembers ticked. Raises DbError.
// What an item with an empty sample shows: nothing (as printed), or its
// label (the print preview names the place of every item).
enum class SampleEmpty { Blank, Label };

class SampleValueSource : public MapValueSource {
public:
    SampleValueSource(DbConnection &db, const QString &kindName, int templateId = 0,
                      SampleEmpty empty = SampleEmpty::Blank);

private:
    void hideAsWindow(DbConnection &db, const QString &kindName, int templateId);
};

// A stored bill as the document its window would show for it, on the
// template with id templateId: the template's settings first, then the row
// read back as the window reopens it. messages gets what the window would
// show (an amount that cannot be rendered). Raises DbError.
std::unique_ptr<BillDocument> storedBillDocument(DbConnection &db, const BillKind &kind, const BillRow &row,
                                                 int templateId, QStringList *messages = nullptr);

// Stored bills of one kind on one template, one after another, for a print
// run of many pages: the template's settings are read once, each row by one
// prepared statement, and one document is filled again for every bill, so a
// run holds one bill whatever its length. Each page is what
// storedBillDocument() gives for the row. Destroy before the connection.
class StoredBillPages {
public:
    // Raises DbError.
    StoredBillPages(DbConnection &db, const BillKind &kind, int templateId);

    // The bill's document, valid until the next call; null when there is no
    // such bill. messages: as storedBillDocument(). Raises DbError.
    const BillDocument *page(qint64 billId, QStringList *messages = nullptr);

private:
    QString moneyCode(const QString &name);

    DbConnection &m_db;
    DbPrepared m_row;
    BillDocument m_base;
    BillDocument m_page;
    QHash<QString, QString> m_moneyCodes; // by currency name
};

// The money code ("￥") of a currency name; "" when unknown or on error.
QString moneyCodeOf(DbConnection &db, const QString &moneyName);
