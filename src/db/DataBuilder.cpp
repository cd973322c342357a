#include "db/DataBuilder.h"

#include "app/Version.h"
#include "db/Database.h"
#include "templates/ContentBuilder.h"
#include "templates/SystemPictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <sqlite3.h>

namespace DataBuilder {

namespace {

const QString kSchemaDir = QStringLiteral(":/data/schema/");
const QString kSeedDir = QStringLiteral(":/data/seed/");

QString readSource(const QString &resourcePath)
{
    QFile f(resourcePath);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("Data source missing from the program: %1").arg(resourcePath));
    return QString::fromUtf8(f.readAll());
}

// Seed files of the main database or of the blank package, in name order so
// that later files may rely on rows of earlier ones.
QStringList seedFiles(bool forPackage)
{
    QStringList out;
    const QStringList names =
        QDir(kSeedDir).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        if (name.startsWith(QLatin1String("package"), Qt::CaseInsensitive) == forPackage)
            out << kSeedDir + name;
    }
    return out;
}

void removeDatabaseFiles(const QString &path)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

// Builds beside the target and renames at the end, so that an interrupted or
// failed build never leaves a half-made file that would later be taken for a
// real database.
void buildFile(const QString &path, const QString &schemaFile, bool forPackage)
{
    if (QFileInfo::exists(path))
        throw DbError(QStringLiteral("The database file exists already: %1").arg(path));
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString part = path + QStringLiteral(".part");
    removeDatabaseFiles(part);
    try {
        {
            DbConnection conn(fileConnectionString(part));
            conn.open(true);
            {
                DbTransaction tx(conn);
                runScript(conn, readSource(schemaFile));
                for (const QString &seed : seedFiles(forPackage))
                    runScript(conn, readSource(seed));
                // The delivered templates and their items come from the
                // content sources (data/content/).
                if (!forPackage)
                    ContentBuilder::writeDatabaseContent(conn);
                if (forPackage) {
                    conn.exec(QStringLiteral("insert into _Config (DMName, DMValue, CheckTypeId) "
                                             "values (:name, :value, 0)"),
                              {{QStringLiteral("name"), QStringLiteral("version")},
                               {QStringLiteral("value"), programVersionText()}});
                }
                tx.commit();
            }
            // A delivered file stands alone: no write-ahead log beside it, so it
            // can be copied (new packages are copies) and read from anywhere.
            try {
                conn.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
            } catch (const DbError &) {
            }
            conn.close();
        }
        if (!QFile::rename(part, path))
            throw DbError(QStringLiteral("Cannot write the database file: %1").arg(path));
    } catch (...) {
        removeDatabaseFiles(part);
        throw;
    }
}

} // namespace

QString programVersionText()
{
    return QStringLiteral("%1.%2").arg(SLIP_VERSION_MAJOR).arg(SLIP_VERSION_MINOR);
}

void buildMainDatabase(const QString &path)
{
    buildFile(path, kSchemaDir + QStringLiteral("main.sql"), false);
}

void buildBlankPackage(const QString &path)
{
    buildFile(path, kSchemaDir + QStringLiteral("package.sql"), true);
}

bool ensureDataFiles(const QString &runPath)
{
    const QDir root(runPath);
    for (const char *folder : {"Data", "Image", "Temp", "Temp/CheckIni"})
        root.mkpath(QLatin1String(folder));

    bool created = false;
    const QString mainDb = root.filePath(QStringLiteral("Data/EPData.ini"));
    if (!QFileInfo::exists(mainDb)) {
        buildMainDatabase(mainDb);
        created = true;
    }
    const QString blankPackage = root.filePath(QStringLiteral("Data/Template.a01"));
    if (!QFileInfo::exists(blankPackage)) {
        buildBlankPackage(blankPackage);
        created = true;
    }
    // Template pictures are drawn from the same sources; a lost one is drawn
    // again, but only for a template the database still has (the template
    // manager deletes the picture with the template). Drawing text needs the
    // GUI application (fonts).
    // A picture that cannot be drawn or written leaves its bill window with
    // the fallback picture; it does not stop the program from starting.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        try {
            QStringList pictures;
            {
                DbConnection conn(fileConnectionString(mainDb));
                pictures = conn.query(QStringLiteral("select ImgFile from CKTypeTable")).columnTexts();
            }
            ContentBuilder::writePictures(root.filePath(QStringLiteral("Image")), true, &pictures);
        } catch (const DbError &) {
        }
        // The program's own pictures (fallback form, splash, background,
        // explanations); the cache clearing removes some of them.
        SystemPictures::writeAll(root.filePath(QStringLiteral("Image")), true);
    }
    return created;
}

QStringList splitStatements(const QString &sql)
{
    enum class State { Normal, Quoted, LineComment, BlockComment };
    QStringList out;
    QString current;
    bool hasContent = false; // anything but blanks and comments since the last end
    State state = State::Normal;
    QChar closing;
    const qsizetype n = sql.size();

    auto finish = [&]() {
        if (hasContent)
            out << current.trimmed();
        current.clear();
        hasContent = false;
    };

    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        const QChar next = i + 1 < n ? sql.at(i + 1) : QChar();
        switch (state) {
        case State::Normal:
            if (c == u'-' && next == u'-') {
                state = State::LineComment;
                current += u' ';
                ++i;
            } else if (c == u'/' && next == u'*') {
                state = State::BlockComment;
                current += u' ';
                ++i;
            } else if (c == u';') {
                if (!hasContent) {
                    current.clear();
                    break;
                }
                // Inside a trigger body the ';' ends an inner statement only;
                // the engine's own test knows where the whole one ends.
                const QByteArray probe = (current + u';').toUtf8();
                if (sqlite3_complete(probe.constData()))
                    finish();
                else
                    current += c;
            } else {
                if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
                    state = State::Quoted;
                    closing = c == u'[' ? QChar(u']') : c;
                }
                if (!c.isSpace())
                    hasContent = true;
                current += c;
            }
            break;
        case State::Quoted:
            // A doubled quote closes and at once reopens: the text stays whole.
            current += c;
            if (c == closing)
                state = State::Normal;
            break;
        case State::LineComment:
            if (c == u'\n') {
                state = State::Normal;
                current += c;
            }
            break;
        case State::BlockComment:
            if (c == u'*' && next == u'/') {
                state = State::Normal;
                ++i;
            }
            break;
        }
    }
    finish();
    return out;
}

void runScript(DbConnection &conn, const QString &sql)
{
    for (const QString &statement : splitStatements(sql)) {
        try {
            conn.exec(statement);
        } catch (const DbError &e) {
            throw DbError(e.message() + QStringLiteral(" [in: ") + statement.left(200) + u']');
        }
    }
}

} // namespace DataBuilder
