#pragma once

// Builds the database files from the schema and seed sources shipped with the
// program (compiled in as resources ":/data/..."): the main database
// "Data/EPData.ini" and the blank template package "Data/Template.a01".
//
// Sources: data/schema/main.sql, then every data/seed/*.sql whose name does not
// begin with "package", in name order, make the main database;
// data/schema/package.sql and data/seed/package*.sql make the blank package,
// whose _Config row "version" then receives the program's version text.

#include <QString>
#include <QStringList>

class DbConnection;

namespace DataBuilder {

// Creates a new main database at path (which must not exist yet) holding every
// table and the delivered content. Raises DbError; a failed build leaves no
// file behind.
void buildMainDatabase(const QString &path);
// Creates a new blank template package at path (which must not exist yet).
// Raises DbError; a failed build leaves no file behind.
void buildBlankPackage(const QString &path);
// Under runPath (with trailing '/'), creates Data/EPData.ini and
// Data/Template.a01 when missing, plus the folders Image/, Temp/ and
// Temp/CheckIni/, and (with a GUI application) the delivered template
// pictures missing from Image/. An existing file is never touched.
// Returns true when it created a database file. Raises DbError.
bool ensureDataFiles(const QString &runPath);

// The version text written into new packages: "major.minor", as the program
// reports it.
QString programVersionText();

// Splits SQL source text into single statements at the ';' that end them.
// Quoted text ('...', "...", [...], `...`) is kept whole, "--" and "/* */"
// comments are dropped, a trigger body (BEGIN ... END) stays one statement,
// and blank statements are skipped. The ending ';' is not part of a statement.
QStringList splitStatements(const QString &sql);
// Runs every statement of the source text on conn, in order; the first
// failure raises DbError naming the statement. The caller owns the transaction.
void runScript(DbConnection &conn, const QString &sql);

} // namespace DataBuilder
