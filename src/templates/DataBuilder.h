#pragma once

// Builds the database files from the schema and seed sources shipped with the
// program (compiled in as resources ":/data/..."): the main database
// "Data/EPData.ini" and the blank template package "Data/Template.a01".
//
// Sources: data/schema/main.sql, then every data/seed/*.sql whose name does not
// begin with "package", in name order, make the main database;
// data/schema/package.sql and data/seed/package*.sql make the blank package,
// whose _Config row "version" then receives the program's version text.

#include "db/DataFolderLock.h"

#include <QString>
#include <QStringList>
#include <memory>

class DbConnection;

namespace DataBuilder {

// Creates a new main database at path (which must not exist yet) holding every
// table and the delivered content. The file is built under a unique
// temporary name beside it and renamed into place only when complete.
// Raises DbError; a failed build leaves no file behind.
void buildMainDatabase(const QString &path);
// Creates a new blank template package at path (which must not exist yet).
// Raises DbError; a failed build leaves no file behind.
void buildBlankPackage(const QString &path);
// What an existing main database looks like to the program.
struct DatabaseCheck {
    enum class State {
        Sound,   // the engine's quick check passes, every table and column is there
        Empty,   // 0 bytes, or a database without a single table: holds no data
        Damaged, // unreadable, fails the quick check, or lacks tables or columns
    };
    State state = State::Sound;
    QString problem; // what is wrong, with the engine's words
};
// Which tables and columns must be there.
enum class SchemaCheck {
    Complete,      // every table and column of the shipped schema
    BeforeUpgrade, // not those the program adds itself when missing (schema
                   // upgrade, due-date reminder, spreadsheet import)
};
// Checks the blank package at path (it opens and holds its tables) and, when
// it is damaged or missing, builds it anew from the program's sources. Returns
// true when it was rebuilt; raises DbError when it cannot be.
bool repairBlankPackage(const QString &path);
// How deep the engine looks into the file.
enum class EngineCheck {
    Full,       // the engine's quick check reads every page: its cost grows with the data
    SchemaOnly, // only the header and the schema pages: the same cost at any size
};
// Checks the main database at path: the engine's quick check (when asked
// for), then the tables and columns of the shipped schema. Only reads.
DatabaseCheck checkMainDatabase(const QString &path, SchemaCheck schema = SchemaCheck::Complete,
                                EngineCheck engine = EngineCheck::Full);

// The same for the office's database server the URI names: a server that
// cannot be reached is Damaged with the message naming its host.
DatabaseCheck checkServerDatabase(const QString &uri, SchemaCheck schema = SchemaCheck::Complete);

struct DataFilesReport {
    bool created = false; // a database file was built
    // Told to the clerk once (a database without data was built anew).
    QStringList notices;
    // Not empty: the main database cannot be used; the whole message for the
    // clerk, naming the file and the way out.
    QString damaged;
    // An earlier program on this folder ended without its clean exit, so the
    // whole file was checked, not only its schema.
    bool uncleanEnd = false;
    // Held while the program runs: the data folder held shared and the marker
    // Data/EPData.ini.inuse.<pid>; dropping it is the clean exit. Its result
    // is Held (and nothing else was looked at) while another program takes
    // the data over or upgrades it: its message names that program.
    std::shared_ptr<DataFolderLock::InUse> inUse;
};

// Under runPath (with trailing '/'), creates Data/EPData.ini and
// Data/Template.a01 when missing, plus the folders Image/, Temp/ and
// Temp/CheckIni/, and (with a GUI application) the delivered template
// pictures missing from Image/ or unreadable there. Two programs starting at
// once on a new folder build the database once: the second waits for the
// first (the start lock Data/EPData.ini.lock, see DataFolderLock; one left by
// a killed start or a power cut is taken over at once). A folder where the
// lock cannot be made (full, read-only, no permission) is used as it is when
// nothing needs building, and the notices say why saving will fail; else the
// DbError names that cause. A damaged blank package is built anew; a
// database that cannot be written is told in the notices ("文件只读：…").
// An existing database is checked; it
// is built anew only when it holds no data (0 bytes, no tables), which the
// report's notices say; a damaged one is reported and left as it is (a
// database of an earlier release that lacks only what the program adds
// itself is not damaged). The schema is checked on every start; the whole
// file (the engine's quick check, whose cost grows with the data) only when
// a program that used this folder before ended without its clean exit: its
// in-use marker is still there while its process is gone.
// Raises DbError when a file cannot be built.
DataFilesReport prepareDataFiles(const QString &runPath);
// The same; returns true when it created a database file. Raises DbError
// also when the main database is damaged (with the report's message).
bool ensureDataFiles(const QString &runPath);
// The message for a damaged main database: the file, what is wrong, and the
// way out.
QString damagedDatabaseMessage(const QString &path, const QString &problem);

// Why the main database at path cannot be written, cause first ("文件只读：…",
// "没有写入权限：…") and what it means for the clerk; "" when it can.
QString databaseWriteProblem(const QString &path);

// The version text written into new packages: "major.minor", as the program
// reports it.
QString programVersionText();

// Runs the shipped main schema (every table and index), and then the shipped
// seed, on conn: the caller owns the transaction. For databases not built
// as a file (the office's server).
void runMainSchema(DbConnection &conn);
void runMainSeed(DbConnection &conn);

// Splits SQL source text into single statements at the ';' that end them.
// Quoted text ('...', "...", [...], `...`) is kept whole, "--" and "/* */"
// comments are dropped, a trigger body (BEGIN ... END) stays one statement,
// and blank statements are skipped. The ending ';' is not part of a statement.
QStringList splitStatements(const QString &sql);
// Runs every statement of the source text on conn, in order; the first
// failure raises DbError naming the statement. The caller owns the transaction.
void runScript(DbConnection &conn, const QString &sql);

} // namespace DataBuilder
