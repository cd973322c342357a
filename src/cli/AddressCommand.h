#pragma once

// slipdeck-address: address texts in, parsed fields out, for shops' scripts.
// Input: JSON lines with a "text" key (other keys ignored), or plain-text
// records separated by blank lines. Output: one JSON object per record with
// the keys company, contact, phone, mobile, country, province, city,
// district, address, postcode, remark.

#include <QByteArray>
#include <QString>
#include <QStringList>

class AddressParser;

namespace AddressCommand {

// The records of an input. JSON lines when the first non-blank line begins
// with "{"; a line that is not a JSON object with a text "text" gives an
// empty text and its error in errors (same index).
struct Records {
    QStringList texts;
    QStringList errors;
};
Records readRecords(const QString &input);

// One output line (no line break) for the parsed fields of text; error, when
// not empty, is added under "error".
QByteArray resultLine(const AddressParser &parser, const QString &text, const QString &error = QString());

// The whole command: args without the program name. Returns the exit status
// (0 all records read, 1 some record unreadable, 2 usage or input error).
int run(const QStringList &args, const QByteArray &stdinData, QByteArray &out, QString &err);

// Where the reference data come from: a run folder holding Data/EPData.ini,
// or "" for the delivered region list alone.
QString findDatabase(const QString &runPath);

} // namespace AddressCommand
