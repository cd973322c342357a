#pragma once

// Builds the database files from the schema and seed sources shipped with the
// program (compiled in as resources ":/data/..."): the main database
// "Data/EPData.ini" and the blank template package "Data/Template.a01".

#include <QString>

namespace DataBuilder {

// Creates a new main database at path (which must not exist yet) holding every
// table and the delivered content. Raises DbError.
void buildMainDatabase(const QString &path);
// Creates a new blank template package at path. Raises DbError.
void buildBlankPackage(const QString &path);
// Under runPath (with trailing '/'), creates Data/EPData.ini and
// Data/Template.a01 when missing, plus the folders Image/ and Temp/.
// Returns true when it created a database file.
bool ensureDataFiles(const QString &runPath);

} // namespace DataBuilder
