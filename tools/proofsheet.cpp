// slipdeck-proof <run or data dir> <template id|all> <out.png>: draws a
// template's picture with its items' sample values where the print engine
// puts them (see TemplateProof). The folder is a program folder (Data/EPData.ini and
// Image/) or the build's data folder (EPData.ini and Image/). With "all",
// one sheet per template is written, named <out>-<id>.png.

#include "db/Database.h"
#include "bills/TemplateProof.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>

namespace {
// Printed to stdout for --help or -h and to stderr for a wrong argument count.
const char kUsage[] =
    "usage: slipdeck-proof <folder> <template id|all> <out.png>\n"
    "       slipdeck-proof --help\n"
    "Draws a template's picture with its items' sample values where the print\n"
    "engine puts them. <folder> holds Data/EPData.ini and Image/ (a data folder)\n"
    "or EPData.ini and Image/ directly. With \"all\", one sheet per template is\n"
    "written, named <out>-<id>.png; the names written are printed.\n"
    "  -h, --help   show this text\n";
}

// Exit status is 0 when every sheet is saved, 1 for a missing database, a database error or an
// unsaved picture, and 2 for bad arguments.
int main(int argc, char **argv)
{
    // Uses the offscreen platform unless one is set, so sheets can be drawn without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 2 && (args.at(1) == QLatin1String("--help") || args.at(1) == QLatin1String("-h"))) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (args.size() != 4) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const QDir dir(args.at(1));
    // The program-folder layout (Data/EPData.ini) is tried first, then the build's data-folder
    // layout; with neither, the status is 1.
    QString dbPath = dir.filePath(QStringLiteral("Data/EPData.ini"));
    if (!QFileInfo::exists(dbPath))
        dbPath = dir.filePath(QStringLiteral("EPData.ini"));
    if (!QFileInfo::exists(dbPath)) {
        std::fprintf(stderr, "slipdeck-proof: no database in %s\n", qPrintable(dir.path()));
        return 1;
    }
    const QString imageDir = dir.filePath(QStringLiteral("Image"));
    try {
        DbConnection db(fileConnectionString(dbPath));
        db.open();
        QList<int> ids;
        const bool all = args.at(2) == QLatin1String("all");
        if (all) {
            // With "all", every template id is taken in ascending order. An empty table draws
            // nothing, prints nothing and still returns 0.
            const DbQuery q = db.query(QStringLiteral("select CheckTypeID from CKTypeTable order by CheckTypeID"));
            for (int r = 0; r < q.recordCount(); ++r)
                ids << q.text(r, 0).toInt();
        } else {
            bool ok = false;
            // Any text that does not convert wholly to an integer, such as "12a", gives status 2.
            // This check runs only after the database has been opened.
            ids << args.at(2).toInt(&ok);
            if (!ok) {
                std::fprintf(stderr, "slipdeck-proof: not a template id: %s\n", qPrintable(args.at(2)));
                return 2;
            }
        }
        QString out = args.at(3);
        // A ".png" ending is stripped case-insensitively, so "sheet.PNG" with "all" and id 3
        // becomes "sheet-3.png". A single id saves to the path exactly as given.
        const QString stem = out.endsWith(QLatin1String(".png"), Qt::CaseInsensitive) ? out.chopped(4) : out;
        for (int id : ids) {
            const QString path = all ? QStringLiteral("%1-%2.png").arg(stem).arg(id) : out;
            // The first sheet that fails to save stops the loop with status 1. Sheets already
            // saved stay on disk, and their names have already been printed.
            if (!TemplateProof::drawProofSheet(db, id, imageDir).save(path, "PNG")) {
                std::fprintf(stderr, "slipdeck-proof: cannot write %s\n", qPrintable(path));
                return 1;
            }
            std::printf("%s\n", qPrintable(path));
        }
    } catch (const DbError &e) {
        std::fprintf(stderr, "slipdeck-proof: %s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
