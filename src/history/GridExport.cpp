/*
 * Remembers each grid's column widths and hidden columns in an ini section per window, and streams
 * a cursor's rows into a CSV or .xlsx file. Both exports read one row at a time and write in the
 * order the cursor yields. A DbError thrown by the cursor discards the partial file, and the
 * target path is never left half-written. A tick callback, polled every 50 rows, may stop an
 * export early; the rows written so far are still kept and the result reports stopped. The CSV
 * path writes through QSaveFile; the xlsx path writes a temporary file beside the target and then
 * renames it over the target.
 */
#include "history/GridExport.h"
#include "base/FailureCause.h"

#include "base/IniFile.h"
#include "history/DbGridModel.h"
#include "base/Functions.h"
#include "base/TextCodec.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QCoreApplication>
#include <QSaveFile>
#include <cerrno>
#include <csignal>
#include <QTemporaryFile>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <xlsxwriter.h>

// ---------------------------------------------------------------- layout

QString gridColumnKey(const QString &gridName, int column)
{
    // Column 3 of grid "DBGrid1" gives "DBGRID1.W3"; keys are by column index, so reordering a
    // grid's fields shifts which width each column gets.
    return gridName.toUpper() + QStringLiteral(".W") + QString::number(column);
}

bool GridColsWidthSave(IniFile &ini, const DbGridModel &model, const QString &windowName, const QString &gridName)
{
    if (windowName.trimmed().isEmpty() || model.columnCount() == 0)
        return false;
    const QString section = windowName.toUpper();
    for (int c = 0; c < model.columnCount(); ++c) {
        const int w = model.columnWidth(c);
        // A hidden column is stored as -1 and a column with no width set is stored as 40, so a
        // width of 0 is never written and the loader can read any value below 1 as hidden.
        ini.writeInteger(section, gridColumnKey(gridName, c), model.isColumnHidden(c) ? -1 : (w > 0 ? w : 40));
    }
    ini.updateFile();
    return true;
}

bool GridColsWidthLoad(const IniFile &ini, DbGridModel &model, const QString &windowName, const QString &gridName)
{
    if (windowName.trimmed().isEmpty())
        return false;
    const QString section = windowName.toUpper();
    for (int c = 0; c < model.columnCount(); ++c) {
        // A column never laid out keeps the width its window gave it (40 when none).
        const int given = model.columnWidth(c);
        // The stored value wins when present: -1 (or 0) hides the column, while anything above 0
        // shows the column and sets its width.
        const int w = ini.readInteger(section, gridColumnKey(gridName, c), given > 0 ? given : 40);
        // Visibility is set explicitly on both branches, so a column hidden by an earlier load
        // shows again when its key now holds a width.
        if (w > 0) {
            model.setColumnHidden(c, false);
            model.setColumnWidth(c, w);
        } else {
            model.setColumnHidden(c, true);
        }
    }
    return true;
}

// ---------------------------------------------------------------- CSV

QString csvField(const QString &value)
{
    // For example, a,"b" becomes "a,""b""" but plain text is returned unchanged.
    if (!value.contains(u',') && !value.contains(u'"') && !value.contains(u'\r') && !value.contains(u'\n'))
        return value;
    QString v = value;
    v.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + v + u'"';
}

namespace {

QString cellText(const QVector<QVariant> &row, int field)
{
    // A column whose field index lies outside the row exports as an empty cell rather than
    // failing.
    return field >= 0 && field < row.size() ? sqlValueToText(row.at(field)) : QString();
}

constexpr int kTickEvery = 50;

} // namespace

// Rows are buffered as text and converted to GB18030 in blocks of kTickEvery lines. The tick runs
// only after a block is flushed, so a stop keeps every row counted in r.rows.
ExportResult exportCsv(DbCursor &rows, const QList<ExportColumn> &columns, const QString &path, const ExportTick &tick)
{
    ExportResult r;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        r.error = FailureCause::withCause(FailureCause::probeWrite(path), file.errorString());
        return r;
    }
    QStringList header;
    // Titles are always quoted, unlike data fields, which go through csvField and are quoted only
    // when needed.
    for (const ExportColumn &c : columns)
        header << u'"' + QString(c.title).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
    file.write(TextCodec::toGb18030(header.join(u',') + QStringLiteral("\r\n")));
    QVector<QVariant> row;
    QString block;
    try {
        while (rows.next(row)) {
            QString line;
            for (int i = 0; i < columns.size(); ++i) {
                if (i)
                    line += u',';
                line += csvField(cellText(row, columns.at(i).field));
            }
            block += line + QStringLiteral("\r\n");
            ++r.rows;
            if (r.rows % kTickEvery == 0) {
                file.write(TextCodec::toGb18030(block));
                block.clear();
                if (tick && !tick(r.rows)) {
                    r.stopped = true;
                    break;
                }
            }
        }
    } catch (const DbError &e) {
        // QSaveFile never replaces the target unless commit succeeds, so cancelling here leaves
        // any earlier file at that path untouched.
        file.cancelWriting();
        r.error = e.message();
        return r;
    }
    // Writes the final partial block, which holds fewer than 50 lines or is empty. The file is
    // committed even after a stop, so ok is true with stopped set.
    file.write(TextCodec::toGb18030(block));
    if (!file.commit()) {
        r.error = FailureCause::withCause(FailureCause::probeWrite(path), file.errorString());
        return r;
    }
    r.ok = true;
    return r;
}

// ---------------------------------------------------------------- xlsx

namespace {

// The library's words ("Zip generic error ZIP_ERRNO") after the cause the
// folder shows (a full disk, a read-only folder).
QString xlsxError(lxw_error e, const QString &path, int err)
{
    QString cause = FailureCause::probeWrite(path);
    if (cause.isEmpty())
        cause = FailureCause::fromErrno(err);
    return FailureCause::withCause(cause, QString::fromUtf8(lxw_strerror(e)));
}

// What a killed export left in this folder: ".export-<pid>-XXXXXX.xlsx" of a
// program that is gone, or an old one without a pid (earlier releases).
void removeAbandonedExports(const QDir &dir)
{
    const QDateTime hourAgo = QDateTime::currentDateTime().addSecs(-3600);
    for (const QFileInfo &f : dir.entryInfoList({QStringLiteral(".export-*.xlsx")}, QDir::Files | QDir::Hidden)) {
        const QStringList parts = f.completeBaseName().split(u'-');
        bool ok = false;
        const qint64 pid = parts.size() == 3 ? parts.at(1).toLongLong(&ok) : 0;
        // A name with a pid counts as gone only when signal 0 reports no such process; any other
        // error, such as EPERM, keeps the file. A name without a readable pid is removed once it
        // is over an hour old.
        const bool gone = ok ? (::kill(pid_t(pid), 0) == -1 && errno == ESRCH) : f.lastModified() < hourAgo;
        if (gone && !f.isSymLink())
            QFile::remove(f.absoluteFilePath());
    }
}

} // namespace

ExportResult exportXlsx(DbCursor &rows, const QList<ExportColumn> &columns, const QString &path,
                        const QString &sheetTitle, const ExportTick &tick)
{
    ExportResult r;
    // A unique name beside the target; renamed over it when complete.
    QString partPath;
    {
        const QDir folder = QFileInfo(path).absoluteDir();
        removeAbandonedExports(folder);
        // Created in the target's own folder so that the final rename stays on one filesystem,
        // with the pid in the name so removeAbandonedExports can tell whose file it is.
        QTemporaryFile part(folder.filePath(QStringLiteral(".export-%1-XXXXXX.xlsx").arg(QCoreApplication::applicationPid())));
        // Only the unique name is wanted here. The file is closed when this scope ends and then
        // reopened by the workbook writer through partName.
        part.setAutoRemove(false);
        if (!part.open()) {
            r.error = FailureCause::withCause(FailureCause::probeWrite(path), part.errorString());
            return r;
        }
        partPath = part.fileName();
    }
    const QByteArray partName = QFile::encodeName(partPath);
    lxw_workbook_options options = {};
    // In constant-memory mode the library flushes each row once a later one starts, so rows must
    // be written strictly in increasing order, as the loop below does.
    options.constant_memory = LXW_TRUE;
    lxw_workbook *book = workbook_new_opt(partName.constData(), &options);
    if (!book) {
        QFile::remove(partPath);
        r.error = QStringLiteral("无法创建工作簿");
        return r;
    }
    // Sheet names: at most 31 characters, none of []:*?/\ .
    QString name = sheetTitle;
    for (const QChar bad : {u'[', u']', u':', u'*', u'?', u'/', u'\\'})
        name.replace(bad, u'_');
    name = name.left(31);
    // An empty name after cleaning passes nullptr, which lets the library pick its default sheet
    // name.
    lxw_worksheet *sheet = workbook_add_worksheet(book, name.isEmpty() ? nullptr : name.toUtf8().constData());
    lxw_format *head = workbook_add_format(book);
    format_set_bold(head);
    format_set_font_size(head, 9);
    // The "@" format marks cells as text, so long digit strings such as account numbers are not
    // turned into numbers.
    format_set_num_format(head, "@");
    lxw_format *text = workbook_add_format(book);
    format_set_font_size(text, 9);
    format_set_num_format(text, "@");

    // Widths start at 4 and grow to the widest first line of any cell plus 2, capped at 80. A
    // title measured at 8 gives a width of 10.
    QVector<int> widths(columns.size(), 4);
    auto measure = [&widths](int c, const QString &s) {
        // Width in half-width characters, as a spreadsheet measures it.
        widths[c] = qMax(widths[c], qMin(doubleByteWidth(s.section(u'\n', 0, 0)) + 2, 80));
    };
    for (int c = 0; c < columns.size(); ++c) {
        worksheet_write_string(sheet, 0, lxw_col_t(c), columns.at(c).title.toUtf8().constData(), head);
        measure(c, columns.at(c).title);
    }
    QVector<QVariant> row;
    try {
        while (rows.next(row)) {
            const lxw_row_t sheetRow = lxw_row_t(r.rows + 1);
            for (int c = 0; c < columns.size(); ++c) {
                const QString v = cellText(row, columns.at(c).field);
                measure(c, v);
                // Empty values are skipped, which leaves the cell blank instead of writing an
                // empty string.
                if (!v.isEmpty())
                    worksheet_write_string(sheet, sheetRow, lxw_col_t(c), v.toUtf8().constData(), text);
            }
            ++r.rows;
            // 1048575 data rows plus the header fill the 1048576 rows an .xlsx sheet allows, so
            // the export stops there, reporting stopped without an error.
            if (r.rows >= 1048575) {
                r.stopped = true; // the sheet is full
                break;
            }
            if (r.rows % kTickEvery == 0 && tick && !tick(r.rows)) {
                r.stopped = true;
                break;
            }
        }
    } catch (const DbError &e) {
        workbook_close(book);
        QFile::remove(partPath);
        r.error = e.message();
        return r;
    }
    for (int c = 0; c < columns.size(); ++c)
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), widths[c], nullptr);
    // errno is cleared first so that a value seen after a failed close comes from the close and
    // not from earlier calls.
    errno = 0;
    const lxw_error closed = workbook_close(book);
    if (closed != LXW_NO_ERROR) {
        const int err = errno;
        QFile::remove(partPath);
        r.error = xlsxError(closed, path, err);
        return r;
    }
    // The temporary file was made private; the export gets the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(partName.constData(), 0666 & ~mask);
    // On POSIX, rename replaces an existing target in one step. If it fails, the temporary file is
    // removed and the old target remains.
    if (std::rename(partName.constData(), QFile::encodeName(path).constData()) != 0) {
        const int err = errno;
        QFile::remove(partPath);
        r.error = FailureCause::withCause(FailureCause::fromErrno(err), QString::fromLocal8Bit(std::strerror(err)));
        return r;
    }
    r.ok = true;
    return r;
}

QString defaultExportName(const QDateTime &now, const QString &suffix)
{
    // At 14:30:05 on a day, the name is "Export" plus the date as yyyyMMdd, "_143005", and the
    // suffix.
    return QStringLiteral("Export") + now.toString(QStringLiteral("yyyyMMdd_hhmmss")) + suffix;
}

QString exportFileName(const QString &chosen, const QString &suffix)
{
    // The suffix is matched anywhere and in any case, so "list.CSV.old" is kept as it is. An empty
    // choice stays empty, meaning the dialog was cancelled.
    if (chosen.isEmpty() || chosen.contains(suffix, Qt::CaseInsensitive))
        return chosen;
    return chosen + suffix;
}
