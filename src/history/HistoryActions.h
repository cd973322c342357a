#pragma once

// What the history windows do to stored bills besides searching: void,
// renumber, record runs of blank numbers, fill numbers from a start, copy
// drafts into the batch list, delete the listed rows or the whole table, the
// waybill after-entries and its tracking address. Every value is bound; the
// windows ask and report, these only do the work and say what happened.

#include "db/Database.h"
#include "history/HistoryKinds.h"
#include "history/HistorySearch.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <functional>

// The confirmation code of the guarded deletes of the acceptance-draft
// history: a setting (configtable) shown in the prompt, not a secret.
namespace HistorySetting {
inline const QString ConfirmCode = QStringLiteral("HistoryConfirmCode");
inline const QString ConfirmCodeDefault = QStringLiteral("246810");
// Stored for the spreadsheet application preference; the export writes its
// workbooks itself and does not read it.
inline const QString ExcelFirst = QStringLiteral("MS EXCEL FIRST");
} // namespace HistorySetting

// ---- numbers

// A run of blank bill numbers ("登记联号票据").
struct NumberRun {
    QString start, end; // as typed
    int width = 8;      // 4..20
    QString prefix;     // at most 3 characters
    QString templateName, company, bank, account;
};

struct NumberRunResult {
    QString error;              // the run was refused as a whole (nothing written)
    QStringList recorded;       // numbers written
    QStringList failed;         // numbers refused (already recorded, or the engine's error)
    QStringList failureMessages; // one message per failed number
};

// The number text of n: left-padded with zeros to width (only the last width
// digits when it has more), after the prefix.
QString runNumberText(qint64 n, int width, const QString &prefix);

// The numbers for a list of rows from a first number such as "AB0098C" or a
// 16–30-digit number: the digit part counts up as decimal text, keeping its
// length ("AB0098C" → AB0098C, AB0099C, AB0100C). Full-width digits count as
// digits. Empty when the start holds no digit.
QStringList fillNumberSequence(const QString &start, int count);

class HistoryActions {
public:
    HistoryActions(const HistoryKind &kind, DbConnection &db);

    // 票据状态 = "作废" for these keys; the number of rows changed. Raises DbError.
    int voidRows(const QVariantList &keys);
    // 票据编号 (waybill: 快递单号) of one row; rows changed. Raises DbError.
    int changeNumber(const QVariant &key, const QString &number);
    // "【修改编号】": like changeNumber, but a number another bill of the
    // table already has is refused and nothing is written (taken). Raises DbError.
    struct Renumbered {
        int changed = 0;
        bool taken = false;
    };
    Renumbered renumber(const QVariant &key, const QString &number);
    // Waybill remark; rows changed. Raises DbError.
    int changeRemark(const QVariant &key, const QString &remark);
    // The i-th key gets the i-th number of fillNumberSequence(start); rows changed.
    int fillNumbers(const QVariantList &keys, const QString &start);

    // Records the run; status(number) is told before each number. A number
    // already in the table is refused and the run goes on.
    NumberRunResult recordNumberRun(const NumberRun &run,
                                    const std::function<void(const QString &)> &status = {});

    // Copies the drafts into MultiPrintCDHP under the batch group, in the
    // order given; returns the rows actually inserted. Stored waybills give
    // their receivers to ReceiverList instead (without a group).
    int addToBatch(const QVariantList &keys, const QString &group);
    // Copies every row the select lists, in its order; returns the rows inserted.
    // Raises DbError.
    int addListedToBatch(const QString &selectSql, const SqlParams &params, const QString &group);

    // Deletes every row the select lists (any select of the table, also the
    // due lists); the number deleted. Raises DbError.
    int deleteListed(const QString &selectSql, const SqlParams &params);
    // Deletes these rows; the number deleted. Raises DbError.
    int deleteKeys(const QVariantList &keys);
    // Deletes the whole table; the number deleted. Raises DbError.
    int clearAll();

private:
    QString keyList(const QVariantList &keys, SqlParams &params) const;

    const HistoryKind &m_kind;
    DbConnection &m_db;
};

// The waybill tracking page for a template and a waybill number.
QUrl waybillTrackingUrl(const QString &templateName, const QString &waybillNumber);
