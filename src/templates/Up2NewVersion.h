#pragma once

// Brings a database of an earlier release (and the blank template package
// "Data/Template.a01") up to the structure this build expects, and takes the
// data over from an older installation folder of the program.
//
// The upgrade only adds: missing columns (through TDBTable, with the types of
// the current schema), missing waybill items, first names of templates that
// have none, the common-template marks and the stored "version". Every step
// is skipped where there is nothing to do, so a second run changes nothing.
//
// The takeover copies the older installation's database and template pictures
// over this installation's, after a backup of everything it replaces, and can
// be undone from that backup. A database file of the original desktop engine
// (the format before SQLite) cannot be opened: it is recognised and reported.

#include "db/PreviousFormat.h"
#include <QString>
#include <QStringList>
#include <functional>

class DbConnection;

namespace Up2NewVersion {

inline constexpr int kProgressMax = 150;

// A column the upgrade adds when missing; type and length as TDBTable takes them.
struct ColumnSpec {
    QString table;
    QString column;
    QString type;   // "String" (text of length characters), "long", "datetime"
    QString length; // for text
};
// Columns of the program's database and of the blank package, in upgrade order.
const QList<ColumnSpec> &databaseColumns();
const QList<ColumnSpec> &packageColumns();
// Columns later releases added that bills, their layouts and the batch list
// are stored and printed with. Every start adds those a database lacks (a
// bill of this release must be storable whole at once, a template printable);
// returns the problems, empty when all are there.
const QList<ColumnSpec> &startColumns();
QStringList addMissingStartColumns(DbConnection &db);

// A waybill item the upgrade makes sure of.
struct ItemSpec {
    QString label; // CtlLabel
    QString code;  // CtlName as given; stored upper case
    int showOrd;
    QString type = QStringLiteral("Text"); // CtlType
};
const QList<ItemSpec> &waybillItems();

// The part of a full template name before its first "（" (else "("); "" when
// it has none.
QString firstNameOf(const QString &typeName);
// Fills CKTypeTable.TypeFirstName (added when missing) for templates that have
// none. Returns the rows changed; raises DbError.
int fillTypeFirstNames(DbConnection &db);

// The version text the data of this build carries ("9.33").
QString currentVersion();
// configtable "version" of the database; "" when missing or unreadable.
QString storedVersion(DbConnection &db);

struct Report {
    bool ok = false;             // ran to the end
    bool alreadyCurrent = false; // stopped at once: the stored version is this build's
    int changes = 0;             // columns added + rows changed
    QStringList failures;        // the messages of steps that failed (the run went on)
    QString error;               // why it stopped, when !ok and !alreadyCurrent
};

class Upgrader {
public:
    // advance: progress steps to add; text: the step text ("" keeps the last).
    using Progress = std::function<void(int advance, const QString &text)>;

    // db: the program's database; blankPackage: path of "Data/Template.a01"
    // (rebuilt from the program's sources when missing).
    Upgrader(DbConnection &db, const QString &blankPackage);
    void setProgress(Progress progress) { m_progress = std::move(progress); }

    // The whole upgrade. force runs it even when the stored version is this
    // build's (the steps are still skipped where nothing is to do).
    Report run(bool force = false);

private:
    void advance(int n, const QString &text);
    int addColumns(DbConnection &db, const QList<ColumnSpec> &columns, Report &report);
    int upgradePackage(Report &report);
    int addWaybillItems(Report &report);
    int normaliseItems();
    int markCommonTemplates(Report &report);
    int storeVersion();

    DbConnection &m_db;
    QString m_blankPackage;
    Progress m_progress;
};

// ---------------------------------------------------------------- takeover

// The check of "  升级环境检测" for a chosen program file of an older
// installation: ok with "环境OK，可以升级~", or the reason it cannot be used.
struct FolderCheck {
    bool ok = false;
    QString folder; // the installation folder, with a trailing '/'
    QString message;
};
FolderCheck checkInstallation(const QString &programFile);

struct TakeoverResult {
    bool ok = false;
    QString backupFolder; // where everything replaced was kept (undo from here)
    int pictures = 0;     // pictures copied
    QString message;      // the reason when !ok
};

// Copies sourceRunPath's Data/EPData.ini and its template pictures into
// targetRunPath, after a backup under targetRunPath's Data/Backup/. target is
// the connection to targetRunPath's database: it is closed before the file is
// replaced (it reopens on the next statement). Any failure restores the
// backup, so the installation is either taken over or as it was.
TakeoverResult takeOver(const QString &sourceRunPath, const QString &targetRunPath, DbConnection &target);

// The backup of a takeover that was cut short (killed, power cut) before it
// finished: the newest backup still carries its running mark. "" when none;
// sourceRunPath receives the folder it took over from.
QString interruptedTakeover(const QString &targetRunPath, QString *sourceRunPath = nullptr);
// What the clerk is told at start about it; "" when nothing was cut short.
QString interruptedTakeoverMessage(const QString &targetRunPath);

// The newest backup of targetRunPath; "" when there is none.
QString latestBackup(const QString &targetRunPath);
// Puts back what the takeover with that backup replaced and removes the
// pictures it added. target is closed first.
bool undoTakeover(const QString &backupFolder, const QString &targetRunPath, DbConnection &target,
                  QString *error = nullptr);

} // namespace Up2NewVersion
