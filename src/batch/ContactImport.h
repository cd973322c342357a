#pragma once

// Importing senders and receivers from a spreadsheet sheet: the column
// matching rules (table MatchColumn), the automatic matching of a header row
// to the program's items, and the run that writes the rows into the address
// book (CKPersonalInfoTable) or the batch waybill list (ReceiverList), with
// the duplicate check and the log file ImportLog.txt.
//
// The window asks the clerk; the run gets its answers through callbacks.
// Every value is bound; columns come only from the item table below.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class DbConnection;

namespace ContactImport {

inline const QString kMatchType = QStringLiteral("收件信息导入");
inline constexpr int kMaxRow = 6000;    // last sheet row one run imports
inline constexpr int kMaxHeaderColumns = 61;

enum class Scene { AddressBook, BatchList };

// One item a column can be matched to: its box in the window, the rule it
// matches by, and the column it fills in each scene ("" = not in that scene).
struct Item {
    QString box;
    QString label;
    QString rule;
    QString bookColumn;
    QString listColumn;
};
// In the order automatic matching tries them.
const QList<Item> &items();
const Item *itemByBox(const QString &box);

// ---- Rules ----
// The default rows (item, accepted header names).
const QList<QPair<QString, QString>> &defaultRules();
// Creates MatchColumn when missing and fills it when it has no rows.
void ensureRules(DbConnection &db);
// Deletes every rule and writes the defaults. Raises DbError.
void resetRules(DbConnection &db);
// The rule of an item: its first row's SourceName, else the item's own name.
QString ruleOf(DbConnection &db, const QString &item);
// A header matches a rule when some entry equals it (letter case ignored),
// or an entry with "*" has its text without the "*" inside the header
// (both upper-cased).
bool headerMatches(const QString &rule, const QString &header);
// A rule text as the editor stores it: trimmed, without ' and ?, full-width
// commas made ASCII, doubled commas single. "" when nothing is left.
QString cleanRuleText(const QString &text);

// ---- Header and matching ----
struct Column {
    int number = 0; // 1-based sheet column
    QString text;
    QString entry() const { return QStringLiteral("列") + QString::number(number) + u':' + text; }
};
// The header row's non-empty cells (at most kMaxHeaderColumns columns).
QList<Column> headerColumns(const QStringList &headerRow);
// The column number an entry "列3:收件人" names; 0 for any other text.
int columnOfEntry(const QString &entry);
// Box name -> column number for the scene, each header given to the first
// item (in matching order) whose rule matches it and that has no column yet.
QHash<QString, int> autoMatch(const QList<Column> &header, const std::function<QString(const QString &)> &rule,
                              Scene scene);

// ---- The run ----
struct Options {
    Scene scene = Scene::AddressBook;
    QHash<QString, int> columns; // box name -> 1-based column, 0/absent = unset
    bool fixedType = true;       // the unit type is typeText for every row
    QString typeText = QStringLiteral("往来单位");
    bool orderIdOn = false;      // append " 订单号:…;" to the remark
    bool memberIdOn = false;     // append "会员ID:…" to the remark
    bool judgeRepeated = true;
    bool byContact = true, byName = true, byPhone = true;
    bool askOnDuplicate = false;
    int usedRows = 0;            // the sheet's used rows, header included (0: rows.size())
    QString filePath;            // for the log
    QString logPath;             // ImportLog.txt
};

struct Callbacks {
    // A duplicate was found and the clerk is to be asked: true skips it.
    std::function<bool(const QString &question)> skipDuplicate;
    // After each row: the row number, the last one; true stops the run.
    std::function<bool(int row, int lastRow)> stop;
};

struct Report {
    bool ran = false;      // false: nothing was read (error says why)
    QString error;
    int written = 0;
    int skipped = 0;
    bool cappedAtMaxRow = false;
    bool stopped = false;
    QString summary;
};

// The question asked for a duplicate.
QString duplicateQuestion(const QString &name, const QString &contact, bool withContact);

// Imports rows 2.. of the sheet (rows[0] is the header).
Report run(DbConnection &db, const QList<QStringList> &rows, const Options &options, const Callbacks &callbacks = {});

} // namespace ContactImport
