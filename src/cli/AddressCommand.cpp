/*
 * Reads address records from a file or standard input, parses each with an AddressParser and
 * writes one JSON object per record, one per line. run handles the arguments and picks the input,
 * then builds the parser: from the database under the run path, or else from the program's folder
 * and then the per-user folder. It falls back to a default-constructed parser when no database is
 * found or opening it throws DbError. readRecords splits the input into index-aligned texts and
 * errors, and resultLine turns each pair into an output line, calling the parser only when the
 * error is empty.
 */
#include "cli/AddressCommand.h"

#include "base/RunPath.h"
#include "batch/AddressParser.h"
#include "db/Database.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace AddressCommand {

namespace {

void appendJsonString(QByteArray &out, const QString &text)
{
    out += '"';
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'"': out += "\\\""; break;
        case u'\\': out += "\\\\"; break;
        case u'\n': out += "\\n"; break;
        case u'\r': out += "\\r"; break;
        case u'\t': out += "\\t"; break;
        default:
            if (u < 0x20)
                out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0')).toLatin1();
            else
                out += QString(c).toUtf8();
        }
    }
    out += '"';
}

const char *const kUsage = "usage: slipdeck-address [--run-path <folder>] [file|-]\n"
                           "Reads address texts (JSON lines with a \"text\" key, or plain-text records\n"
                           "separated by blank lines) from the file or standard input and writes one JSON\n"
                           "object per record with the parsed fields.\n"
                           "  --run-path <folder>  the data folder whose database gives the office's\n"
                           "                       replacement rows and added cities\n"
                           "  -h, --help           show this text\n";

} // namespace

Records readRecords(const QString &input)
{
    // CRLF is listed first so it matches as one break; otherwise it would yield an extra empty
    // line, and in plain-text mode that would split a record.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    const QStringList lines = input.split(lineBreak);
    Records r;
    bool jsonLines = false;
    // The format is decided once, from the first non-blank line only; input that is all blank
    // leaves jsonLines false and gives no records.
    for (const QString &l : lines)
        if (!l.trimmed().isEmpty()) {
            jsonLines = l.trimmed().startsWith(u'{');
            break;
        }
    if (jsonLines) {
        // number counts every physical line, blanks included, so error messages give the line's
        // real position in the input.
        int number = 0;
        for (const QString &l : lines) {
            ++number;
            if (l.trimmed().isEmpty())
                continue;
            QJsonParseError pe;
            const QJsonDocument doc = QJsonDocument::fromJson(l.toUtf8(), &pe);
            // A line that fails to parse, or parses to an array, still adds an entry: an empty
            // text plus its error keep texts and errors aligned, so output line N answers record
            // N.
            if (!doc.isObject()) {
                r.texts.append(QString());
                r.errors.append(QStringLiteral("line %1: not a JSON object (%2)").arg(number).arg(pe.errorString()));
                continue;
            }
            const QJsonValue v = doc.object().value(QStringLiteral("text"));
            if (!v.isString()) {
                r.texts.append(QString());
                r.errors.append(QStringLiteral("line %1: no text \"text\"").arg(number));
                continue;
            }
            r.texts.append(v.toString());
            r.errors.append(QString());
        }
        return r;
    }
    // Plain-text mode: consecutive non-blank lines form one record, joined with \n and keeping
    // their own whitespace; any run of blank lines ends it.
    QStringList record;
    auto flush = [&] {
        if (!record.isEmpty()) {
            r.texts.append(record.join(u'\n'));
            r.errors.append(QString());
            record.clear();
        }
    };
    for (const QString &l : lines) {
        if (l.trimmed().isEmpty())
            flush();
        else
            record.append(l);
    }
    // Emits the last record when the input does not end with a blank line.
    flush();
    return r;
}

QByteArray resultLine(const AddressParser &parser, const QString &text, const QString &error)
{
    // For an erroneous record every field stays empty and the parser is never called.
    const AddressFields f = error.isEmpty() ? parser.parseText(text) : AddressFields{};
    const QList<QPair<const char *, const QString *>> keys{
        {"company", &f.company},   {"contact", &f.contact}, {"phone", &f.phone},
        {"mobile", &f.mobile},     {"country", &f.country}, {"province", &f.province},
        {"city", &f.city},         {"district", &f.district}, {"address", &f.address},
        {"postcode", &f.postcode}, {"remark", &f.remark}};
    QByteArray out = "{";
    for (const auto &[key, value] : keys) {
        // Anything beyond the opening brace means a key was already written, so every key but the
        // first gets a leading comma.
        if (out.size() > 1)
            out += ',';
        out += '"';
        out += key;
        out += "\":";
        appendJsonString(out, *value);
    }
    if (!error.isEmpty()) {
        out += ",\"error\":";
        appendJsonString(out, error);
    }
    out += '}';
    return out;
}

// Appends a slash only to a non-empty folder, so an empty runPath gives a path relative to the
// current directory. The result is "" unless the file exists, is a regular file and is non-empty.
QString findDatabase(const QString &runPath)
{
    QString folder = runPath;
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    const QString file = folder + QLatin1String(RunPath::kDataDir) + QStringLiteral("EPData.ini");
    return QFileInfo(file).isFile() && QFileInfo(file).size() > 0 ? file : QString();
}

int run(const QStringList &args, const QByteArray &stdinData, QByteArray &out, QString &err)
{
    QString runPath;
    bool runPathGiven = false;
    QString inputFile;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        // A trailing --run-path with no value falls through to the "--" branch and becomes a usage
        // error with status 2.
        if (a == QLatin1String("--run-path") && i + 1 < args.size()) {
            runPath = args.at(++i);
            runPathGiven = true;
        } else if (a.startsWith(QLatin1String("--run-path="))) {
            // 11 is the length of "--run-path=".
            runPath = a.mid(11);
            runPathGiven = true;
        } else if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            out += kUsage;
            return 0;
        } else if (a.startsWith(QLatin1String("--")) || !inputFile.isEmpty()) {
            err += QString::fromLatin1(kUsage);
            return 2;
        } else {
            inputFile = a;
        }
    }

    // With no file argument, or "-", the given standard-input bytes are used.
    QByteArray data = stdinData;
    if (!inputFile.isEmpty() && inputFile != QLatin1String("-")) {
        QFile f(inputFile);
        if (!f.open(QIODevice::ReadOnly)) {
            err += QStringLiteral("slipdeck-address: cannot read %1: %2\n").arg(inputFile, f.errorString());
            return 2;
        }
        data = f.readAll();
    }

    // The office's replacement rows and added cities when its database is
    // found (read only); otherwise the delivered region list alone.
    QString database;
    // An explicit run path is the only place searched; no database there is not an error, just the
    // default parser.
    if (runPathGiven) {
        database = findDatabase(runPath);
    } else {
        // applicationDirPath needs an application instance; without one, the empty folder makes
        // the lookup relative to the current directory.
        const QString programDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
        database = findDatabase(programDir);
        if (database.isEmpty())
            database = findDatabase(RunPath::perUserFolder());
    }
    std::unique_ptr<AddressParser> parser;
    if (!database.isEmpty()) {
        // Any DbError while connecting, opening read-only or building the parser is only reported;
        // the default parser is used and the exit status is unaffected.
        try {
            DbConnection db(fileConnectionString(database));
            db.setReadOnly(true);
            db.open();
            parser = std::make_unique<AddressParser>(AddressParser::fromDatabase(db));
        } catch (const DbError &e) {
            err += QStringLiteral("slipdeck-address: %1: %2 (using the delivered region list)\n")
                       .arg(database, e.message());
        }
    }
    if (!parser)
        parser = std::make_unique<AddressParser>();

    // The input is decoded as UTF-8 whatever its source.
    const Records records = readRecords(QString::fromUtf8(data));
    int status = 0;
    for (qsizetype i = 0; i < records.texts.size(); ++i) {
        out += resultLine(*parser, records.texts.at(i), records.errors.at(i));
        out += '\n';
        // A bad record still gets an output line with empty fields and "error"; it sets status 1
        // but the remaining records are still written.
        if (!records.errors.at(i).isEmpty()) {
            err += QStringLiteral("slipdeck-address: %1\n").arg(records.errors.at(i));
            status = 1;
        }
    }
    return status;
}

} // namespace AddressCommand
