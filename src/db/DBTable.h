#pragma once

// Column test and column adder used at run time to bring an older database up
// to the columns the program expects (the due-date reminder, the schema
// upgrade, the template catalogue).

#include <QString>

class DbConnection;

class TDBTable {
public:
    // True when table has column (names compared without regard to case).
    // Reads the table's definition; a missing table, a name that is not a
    // plain name or an unreadable database answer false.
    static bool columnExists(const QString &table, const QString &column, DbConnection &conn);

    // Adds column to table. type is compared in lower case: "text"/"string"
    // make a text column of length characters ("50" when empty),
    // "numeric"/"number"/"long" a long integer, "integer" an int, "datetime" a
    // date-time kept as text yyyy-MM-dd hh:mm:ss; any other plain type name is
    // taken as given. Text columns compare without regard to case. False on
    // any failure (existing column, missing table, bad name or type); no
    // message is shown; error, when given, receives the reason.
    static bool addColumn(const QString &table, const QString &column, DbConnection &conn,
                          const QString &length, const QString &type, QString *error = nullptr);

    // The column definition addColumn uses for a type and length; empty when
    // the type or length cannot be used.
    static QString columnTypeSql(const QString &length, const QString &type);
};
