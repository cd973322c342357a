#pragma once

// An office's shared database on a server: building it, moving one clerk's
// data folder into it, and the template pictures it keeps for every desk.
//
// The server holds every table of the main database plus TemplatePicture
// (the pictures of the templates, by file name). Each machine keeps the
// pictures in its own Image/ folder as a cache and refreshes a picture when
// the server's copy differs.

#include <QString>
#include <QStringList>

class DbConnection;

namespace ServerData {

// Refuses (DbError) a database that holds any table: nothing of an office's
// work is ever written over.
void requireEmpty(DbConnection &server);

// Builds the schema and the delivered content (templates, dictionaries,
// settings, template pictures) on an empty server database, in one
// transaction. Raises DbError; a failed build leaves the database empty.
void buildDelivered(DbConnection &server);

struct CopyReport {
    QStringList tables;   // "table: n rows"
    int rows = 0;         // rows copied in all
    int pictures = 0;     // template pictures stored
    QStringList problems; // differences found when reading back; empty when sound
};
// Copies the data folder (a program folder with Data/EPData.ini and Image/,
// or its Data/ folder itself) into an empty server database: every table
// with every row and key, and the pictures the templates name. Then reads
// every row back and compares it with the file's. Raises DbError; a failed
// copy leaves the database empty.
CopyReport copyFolder(DbConnection &server, const QString &dataFolder);

// The picture of a template as the server keeps it; empty when it has none.
QByteArray picture(DbConnection &server, const QString &fileName);
// Stores (or replaces) a template picture on the server.
void storePicture(DbConnection &server, const QString &fileName, const QByteArray &bytes);
// Writes every picture the server keeps into imageDir where the file there
// is missing or differs; returns the names written.
QStringList refreshPictureCache(DbConnection &server, const QString &imageDir);

} // namespace ServerData
