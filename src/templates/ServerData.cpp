/*
 * Builds an office's server database and fills it, either from the program's own delivered sources
 * or from one clerk's main database file, and keeps the template pictures in TemplatePicture. Both
 * builders call requireEmpty first, then do all their work inside one DbTransaction whose commit
 * is their last step, reached only when nothing threw. Both also run prepareSchema before any rows
 * go in. copyFolder then copies the columns the file and the server share, reads every table back
 * to compare, and stores the pictures that CKTypeTable.ImgFile names. refreshPictureCache works
 * the other way, writing the server's pictures into a local folder.
 */
#include "templates/ServerData.h"

#include "db/Database.h"
#include "db/SqlDialect.h"
#include "templates/ContentBuilder.h"
#include "templates/DataBuilder.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

namespace ServerData {

namespace {

const QString kPictureTable = QStringLiteral("TemplatePicture");

// FileName is unique regardless of case, matching templatePictureNames, which lists names
// differing only in case once. storePicture's update-then-insert relies on there being at most one
// row per name.
void createPictureTable(DbConnection &server)
{
    server.exec(QStringLiteral("CREATE TABLE TemplatePicture (FileName TEXT COLLATE NOCASE NOT NULL, "
                               "Picture BLOB, Changed TEXT COLLATE NOCASE)"));
    server.exec(QStringLiteral("CREATE UNIQUE INDEX TemplatePicture_FileName ON TemplatePicture (FileName)"));
}

// The order is the server prelude, then the main schema, then the picture table. Both callers run
// this inside their transaction, before any data is written.
void prepareSchema(DbConnection &server)
{
    for (const QString &statement : serverPreludeStatements())
        server.exec(statement);
    DataBuilder::runMainSchema(server);
    createPictureTable(server);
}

// A missing or unreadable file yields empty bytes, so callers treat it like a file with no content
// and skip it.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The picture names the templates use (file names in Image/).
QStringList templatePictureNames(DbConnection &db)
{
    QStringList names;
    const DbQuery q = db.query(QStringLiteral("select distinct ImgFile from CKTypeTable"));
    for (const QString &name : q.columnTexts(0)) {
        // Only the trimmed file-name part of each ImgFile is kept, so " sub/a.jpg " and "a.jpg"
        // both become "a.jpg". Empty values are dropped, and the first spelling of a name wins
        // over later ones that differ only in case.
        const QString file = QFileInfo(name.trimmed()).fileName();
        if (!file.isEmpty() && !names.contains(file, Qt::CaseInsensitive))
            names << file;
    }
    return names;
}

} // namespace

// Any table at all makes it refuse, even one the program does not know. The message gives the
// count and at most the first three names; with five tables it says 5 and names three.
void requireEmpty(DbConnection &server)
{
    const QStringList tables = server.tableNames();
    if (!tables.isEmpty())
        throw DbError(QStringLiteral("数据库 %1 不是空的（已有 %2 个数据表，例如 %3），为了不覆盖别人的数据，"
                                     "只能在空数据库上建立。请让管理员新建一个空数据库后再试。")
                          .arg(serverUriForDisplay(server.connectionString()), QString::number(tables.size()),
                               tables.mid(0, 3).join(QStringLiteral("、"))));
}

QByteArray picture(DbConnection &server, const QString &fileName)
{
    const DbQuery q = server.query(QStringLiteral("select Picture from TemplatePicture where FileName=:f"),
                                   {{QStringLiteral("f"), fileName}});
    // An absent row and a row whose Picture is null both give empty bytes, so callers cannot tell
    // them apart.
    return q.isEmpty() ? QByteArray() : q.rows().first().value(0).toByteArray();
}

// The update runs first; when it touches no row, exec returns 0 and the same parameters are
// inserted as a new row. Changed always gets the current local time.
void storePicture(DbConnection &server, const QString &fileName, const QByteArray &bytes)
{
    const SqlParams params{{QStringLiteral("f"), fileName},
                           {QStringLiteral("p"), bytes},
                           {QStringLiteral("t"), QDateTime::currentDateTime()}};
    if (server.exec(QStringLiteral("update TemplatePicture set Picture=:p, Changed=:t where FileName=:f"), params) == 0)
        server.exec(QStringLiteral("insert into TemplatePicture (FileName, Picture, Changed) values (:f, :p, :t)"),
                    params);
}

// Without a TemplatePicture table it returns an empty list and touches no disk.
QStringList refreshPictureCache(DbConnection &server, const QString &imageDir)
{
    QStringList written;
    if (!server.tableExists(kPictureTable))
        return written;
    QDir().mkpath(imageDir);
    const DbQuery q = server.query(QStringLiteral("select FileName, Picture from TemplatePicture"));
    for (const auto &row : q.rows()) {
        // Only the file-name part of the stored name is used, so every file is written directly
        // inside imageDir. Rows with an empty name or empty picture are skipped.
        const QString name = QFileInfo(sqlValueToText(row.value(0))).fileName();
        const QByteArray bytes = row.value(1).toByteArray();
        if (name.isEmpty() || bytes.isEmpty())
            continue;
        const QString path = QDir(imageDir).filePath(name);
        // The whole local file is compared byte for byte; a local file that cannot be read counts
        // as empty, so it is rewritten.
        if (fileBytes(path) == bytes)
            continue;
        QSaveFile out(path);
        // QSaveFile replaces the file only on commit, so a failed write keeps the old file. A
        // failure only leaves that name out of the result.
        if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit())
            written << name;
    }
    return written;
}

void buildDelivered(DbConnection &server)
{
    // The emptiness check comes before the transaction opens. After it run the schema, the seed,
    // the delivered content and the pictures, all in that order.
    requireEmpty(server);
    DbTransaction tx(server);
    prepareSchema(server);
    DataBuilder::runMainSeed(server);
    ContentBuilder::writeDatabaseContent(server);
    // The delivered pictures, drawn as for a new program folder.
    QTemporaryDir drawn;
    if (!drawn.isValid())
        throw DbError(QStringLiteral("无法建立临时文件夹来绘制模板图片。"));
    ContentBuilder::writePictures(drawn.path(), false);
    // Only pictures that some template names are stored. A name with no drawn file there is
    // skipped.
    for (const QString &name : templatePictureNames(server)) {
        const QByteArray bytes = fileBytes(QDir(drawn.path()).filePath(name));
        if (!bytes.isEmpty())
            storePicture(server, name, bytes);
    }
    tx.commit();
}

CopyReport copyFolder(DbConnection &server, const QString &dataFolder)
{
    const QDir folder(dataFolder);
    // The folder is tried first as a program folder and then as the Data folder itself. For "/p",
    // the file is "/p/Data/EPData.ini" with "/p/Image"; for "/p/Data", that path fails and the
    // fallback finds "/p/Data/EPData.ini" with "/p/Image" beside it.
    QString file = folder.filePath(QStringLiteral("Data/EPData.ini"));
    QString imageDir = folder.filePath(QStringLiteral("Image"));
    if (!QFileInfo(file).isFile()) {
        file = folder.filePath(QStringLiteral("EPData.ini"));
        imageDir = folder.filePath(QStringLiteral("../Image"));
    }
    if (!QFileInfo(file).isFile())
        throw DbError(QStringLiteral("在 %1 中找不到数据库文件 EPData.ini（也不在其中的 Data 文件夹里）。")
                          .arg(QDir::toNativeSeparators(dataFolder)));
    // The full check runs before the server is touched. Both Empty and Damaged files are refused,
    // with the check's problem text.
    const DataBuilder::DatabaseCheck check = DataBuilder::checkMainDatabase(file);
    if (check.state != DataBuilder::DatabaseCheck::State::Sound)
        throw DbError(QStringLiteral("数据库文件 %1 不能使用：%2").arg(QDir::toNativeSeparators(file), check.problem));

    DbConnection source(fileConnectionString(file));
    source.setReadOnly(true);
    requireEmpty(server);

    CopyReport report;
    DbTransaction tx(server);
    prepareSchema(server);
    QStringList copied;
    // Table and column names are spliced into SQL text, so names that are not plain are skipped
    // silently. Tables the server lacks are listed as not copied. A table with no shared column is
    // skipped without any report line.
    for (const QString &table : source.tableNames()) {
        if (!DbConnection::isPlainName(table))
            continue;
        if (!server.tableExists(table)) {
            report.tables << table + QStringLiteral("：不是本软件的数据表，未复制");
            continue;
        }
        const QStringList theirs = server.columnNames(table);
        QStringList columns;
        for (const QString &c : source.columnNames(table))
            if (theirs.contains(c, Qt::CaseInsensitive) && DbConnection::isPlainName(c))
                columns << c;
        if (columns.isEmpty())
            continue;
        // Which server columns hold integers decides, per copied column, whether an empty text
        // becomes null. For example, "  " in an integer column is inserted as NULL.
        const QStringList numbers = server.integerColumns(table);
        QList<bool> isNumber;
        for (const QString &c : columns)
            isNumber << numbers.contains(c, Qt::CaseInsensitive);
        const QString list = columns.join(u',');
        // Reading by rowid order both here and on read-back lets the two results be compared row
        // against row.
        const DbQuery rows = source.query(QStringLiteral("select ") + list + QStringLiteral(" from ") + table
                                          + QStringLiteral(" order by rowid"));
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral(":p%1").arg(i);
        DbPrepared insert(server, QStringLiteral("insert into ") + table + QStringLiteral(" (") + list
                                      + QStringLiteral(") values (") + marks.join(u',') + u')');
        for (const auto &row : rows.rows()) {
            SqlParams params;
            for (int i = 0; i < columns.size(); ++i) {
                QVariant v = row.value(i);
                // An empty text in a number column reads as no number.
                if (isNumber.at(i) && v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty())
                    v = QVariant();
                params.append({QStringLiteral("p%1").arg(i), v});
            }
            // The error is rewrapped to name the table, and it keeps the original error code.
            try {
                insert.run(params);
            } catch (const DbError &e) {
                throw DbError(QStringLiteral("复制 %1 的第 %2 行失败：%3")
                                  .arg(table)
                                  .arg(report.rows + 1)
                                  .arg(e.message()),
                              e.code());
            }
        }
        // Called once per table, after all its rows are inserted and before the read-back.
        server.syncCounters(table);
        report.rows += rows.recordCount();
        report.tables << QStringLiteral("%1：%2 行").arg(table).arg(rows.recordCount());

        // Read back in the same order and compared cell by cell.
        const DbQuery back = server.query(QStringLiteral("select ") + list + QStringLiteral(" from ") + table
                                          + QStringLiteral(" order by rowid"));
        // When the row counts differ, the problem is recorded and the cell comparison for that
        // table is skipped.
        if (back.recordCount() != rows.recordCount()) {
            report.problems << QStringLiteral("%1：文件中 %2 行，服务器上 %3 行")
                                   .arg(table)
                                   .arg(rows.recordCount())
                                   .arg(back.recordCount());
            continue;
        }
        // The limit is checked only at the start of each row, so one row with many differing cells
        // can push the list past 20.
        for (int r = 0; r < rows.recordCount() && report.problems.size() < 20; ++r)
            for (int c = 0; c < columns.size(); ++c)
                if (rows.text(r, c) != back.text(r, c))
                    report.problems << QStringLiteral("%1 第 %2 行 %3：文件中“%4”，服务器上“%5”")
                                           .arg(table)
                                           .arg(r + 1)
                                           .arg(columns.at(c), rows.text(r, c), back.text(r, c));
    }
    // The pictures of the templates.
    for (const QString &name : templatePictureNames(server)) {
        // Pictures are read from the imageDir chosen above; a missing or empty file is skipped.
        // Each stored picture is read back and compared, and it is counted even when it differs.
        const QByteArray bytes = fileBytes(QDir(imageDir).filePath(name));
        if (bytes.isEmpty())
            continue;
        storePicture(server, name, bytes);
        if (picture(server, name) != bytes)
            report.problems << QStringLiteral("模板图片 %1 在服务器上与文件不同").arg(name);
        ++report.pictures;
    }
    // Any problem throws before the commit, so a report that is returned always has an empty
    // problems list.
    if (!report.problems.isEmpty())
        throw DbError(QStringLiteral("复制后核对不一致，服务器上什么也没有留下：\n")
                      + report.problems.join(u'\n'));
    tx.commit();
    return report;
}

} // namespace ServerData
