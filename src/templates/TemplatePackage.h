#pragma once

// Template packages (".vpk"): one or more complete templates — catalogue row,
// picture, item layouts and settings — in an SQLite file, to hand templates
// from one office to another.
//
// Export starts from the blank package "Data/Template.a01", writes into a
// temporary file next to the target and renames it when complete.
//
// Import treats every package as hostile: it arrives by e-mail from another
// office. The file is copied privately, checked (size, header, our
// application id, quick_check, the tables and their columns) and read on a
// read-only connection of its own in defensive mode; every value of every
// template is checked (names, kinds, items, ranges, lengths, the picture)
// before anything is written, and each template goes into the program's
// database in one transaction of its own. A bad template fails alone.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

class DbConnection;

namespace TemplatePackage {

// PRAGMA application_id of every package this program writes ("SLPK") and
// the package format version (PRAGMA user_version).
inline constexpr int kApplicationId = 0x534C504B;
inline constexpr int kFormatVersion = 1;

// Limits of what an import reads.
inline constexpr qint64 kMaxPackageBytes = 64ll * 1024 * 1024;
inline constexpr qint64 kMaxPictureBytes = 8ll * 1024 * 1024;
inline constexpr int kMaxPictureSide = 6000;

// The package file name proposed for the chosen templates: "支票-某行.vpk",
// "支票-某行等2个模板.vpk", "Veltra票据模板.vpk" for none. Characters a file
// name cannot hold ("/", "\", ":") become "_".
QString proposedFileName(const QStringList &fullNames);

// Called after each template with the number done and the total; answering
// false stops the run after that template.
using Progress = std::function<bool(int done, int total)>;

struct RunReport {
    int succeeded = 0;
    int failed = 0;
    QStringList messages; // one per failure or warning, in order, for the clerk
    QStringList log;      // the same with the reasons, for the error log
    QString summary;      // the closing message
};

// Writes the templates of the given full names (in that order) into a new
// package at target, replacing a file there only when the whole package was
// written. runPath: the program folder (Data/Template.a01, Image/).
// version: the program's version text for the "version" row.
RunReport exportTemplates(DbConnection &db, const QString &runPath, const QStringList &fullNames,
                          const QString &target, const QString &version, const Progress &progress = {});

// One template as read from a package, checked.
struct PackageTemplate {
    qint64 packageId = 0;
    QString typeName, firstName, lastName;
    // CKTypeTable columns carried as they are (NULL stays NULL), by name.
    QList<QPair<QString, QVariant>> columns;
    QByteArray picture; // empty: the template has no picture
    QList<QVector<QVariant>> layouts; // values in layoutColumns() order (without CheckTypeID)
    QList<QPair<QVariant, QVariant>> settings; // DMName, DMValue
};

// The ckControl columns a package carries, CheckTypeID first.
const QStringList &layoutColumns();
// The CKTypeTable columns a package carries besides the ones import sets itself.
const QStringList &catalogueColumns();

class Reader {
public:
    Reader();
    ~Reader();
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    // Copies, checks and opens a package. False with error() set when the
    // file is not a package this program can read. kinds: the bill kinds of
    // the program's database (first names) with their item names, used to
    // check each template; empty to skip that check (tests of the file layer).
    bool open(const QString &path);
    void close();
    bool isOpen() const;
    QString error() const { return m_error; }
    // "V928" with settings and layouts, "V927" without a settings table.
    QString level() const;
    // Full names of the package's templates in package order.
    QStringList templateNames() const;

    // Reads and checks one template by full name. False with the reason in
    // why when it cannot be imported. itemNamesOfKind answers the item names
    // (upper case) of a bill kind, empty when the kind is unknown.
    bool read(const QString &fullName, const std::function<QStringList(const QString &)> &itemNamesOfKind,
              PackageTemplate &out, QString &why) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
    QString m_error;
};

// Imports the named templates of an open package into the program's
// database (runPath: the program folder, pictures go to Image/).
RunReport importTemplates(DbConnection &db, const QString &runPath, const Reader &reader,
                          const QStringList &fullNames, const Progress &progress = {});

// Checks a picture the way an import does: size, JPEG signature, the size the
// header claims (before decoding) and a decode with an allocation limit.
bool checkPicture(const QByteArray &bytes, QString &why);

// Checks a last name of a template: 1-50 characters, none of ( ) （ ） ' % * ?,
// blanks, control characters, "/" or "\".
bool isAcceptableLastName(const QString &lastName);

} // namespace TemplatePackage
