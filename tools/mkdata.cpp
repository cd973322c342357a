// slipdeck-mkdata <outdir>: writes <outdir>/EPData.ini, <outdir>/Template.a01,
// the pictures <outdir>/Image/*.jpg, and the shipped <outdir>/Config.ini and
// 使用说明.txt from the schema, seed and content sources compiled into the
// program, replacing older copies. The
// build runs it whenever those sources change.
// slipdeck-mkdata --server URI [--from DATA_FOLDER]: builds an office's shared
// database on an empty server database, with the delivered content or with
// one clerk's data folder.
// slipdeck-mkdata --icons <themedir>: draws the program's icon into an icon
// theme folder (<themedir>/<n>x<n>/apps/slipdeck.png), for the package.

#include "base/RunPath.h"
#include "templates/DataBuilder.h"
#include "db/Database.h"
#include "templates/ContentBuilder.h"
#include "templates/SystemPictures.h"
#include "templates/ServerData.h"

#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

namespace {
// Printed to stdout on --help or -h (exit 0) and to stderr whenever the arguments match none of
// the accepted shapes (exit 2).
const char kUsage[] =
    "usage: slipdeck-mkdata <outdir>\n"
    "       slipdeck-mkdata --server <URI> [--from <datafolder>]\n"
    "       slipdeck-mkdata --icons <themedir>\n"
    "Writes <outdir>/EPData.ini, Template.a01, Image/*.jpg, Config.ini and\n"
    "使用说明.txt, the content a new data folder starts from.\n"
    "  --server <URI>       build an office's shared database on an empty\n"
    "                       PostgreSQL database (URI such as\n"
    "                       postgresql://slipdeck@dbhost/office): the schema and\n"
    "                       the delivered content; a database that is not\n"
    "                       empty is refused. The password comes from ~/.pgpass.\n"
    "  --from <datafolder>  with --server: copy this program folder (or its\n"
    "                       Data folder) instead: bills, address book,\n"
    "                       dictionaries, templates with their pictures,\n"
    "                       settings; every row is read back and compared\n"
    "  --icons <themedir>   draw the program's icon into an icon theme folder\n"
    "                       (<themedir>/<n>x<n>/apps/slipdeck.png, every size)\n"
    "  -h, --help           show this text\n";
}

// Dispatches on the exact argument count. Exit status is 0 on success, 1 when a file or the
// database fails, and 2 for a usage error.
int main(int argc, char **argv)
{
    // Pictures are drawn with fonts, which need the GUI application; the
    // build has no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Built only after the platform variable is set, so the offscreen platform is the one it picks
    // up.
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // --icons takes exactly one folder. writeIconTheme returns the files it could not write; each
    // is reported, and any such file makes the status 1.
    if (args.size() == 3 && args.at(1) == QLatin1String("--icons")) {
        const QStringList unwritten = SystemPictures::writeIconTheme(args.at(2));
        for (const QString &file : unwritten)
            std::fprintf(stderr, "slipdeck-mkdata: cannot write %s\n", qPrintable(file));
        return unwritten.isEmpty() ? 0 : 1;
    }
    if (args.size() == 2 && (args.at(1) == QLatin1String("--help") || args.at(1) == QLatin1String("-h"))) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // --server accepts either just the URI (three arguments) or the URI plus --from and a folder
    // (five). Four arguments skip this branch and are refused as usage below, because the count is
    // not 2.
    if ((args.size() == 3 || args.size() == 5) && args.at(1) == QLatin1String("--server")) {
        const QString uri = args.at(2);
        QString from;
        if (args.size() == 5) {
            if (args.at(3) != QLatin1String("--from")) {
                std::fputs(kUsage, stderr);
                return 2;
            }
            from = args.at(4);
        }
        // The URI's form is checked before any connection is attempted. The message shows the URI
        // as serverUriForDisplay renders it, not the raw argument.
        if (!isServerConnectionString(uri)) {
            std::fprintf(stderr, "slipdeck-mkdata: not a server URI (postgresql://...): %s\n",
                         qPrintable(serverUriForDisplay(uri)));
            return 2;
        }
        // Any DbError raised while connecting, building or copying ends the run with status 1 and
        // its message.
        try {
            DbConnection server(uri);
            // An empty --from value also lands here, so it builds the delivered content rather
            // than copying a folder.
            if (from.isEmpty()) {
                ServerData::buildDelivered(server);
                std::printf("slipdeck-mkdata: %s built with the delivered content\n",
                            qPrintable(serverUriForDisplay(uri)));
            } else {
                // The copy report lists the tables, one per line, and then the row and picture
                // totals.
                const ServerData::CopyReport r = ServerData::copyFolder(server, from);
                for (const QString &t : r.tables)
                    std::printf("  %s\n", t.toUtf8().constData());
                std::printf("slipdeck-mkdata: %d rows and %d pictures copied to %s, every row checked\n", r.rows,
                            r.pictures, qPrintable(serverUriForDisplay(uri)));
            }
        } catch (const DbError &e) {
            std::fprintf(stderr, "slipdeck-mkdata: %s\n", e.message().toUtf8().constData());
            return 1;
        }
        return 0;
    }
    // The remaining form is exactly one argument that does not start with '-'. For example, "-x"
    // or a lone "--from" is refused with the usage text and status 2.
    if (args.size() != 2 || args.at(1).startsWith(u'-')) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const QDir out(args.at(1));
    // mkpath(".") creates the output folder and any missing parents; an existing folder also
    // succeeds.
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "slipdeck-mkdata: cannot create %s\n", qPrintable(out.path()));
        return 1;
    }
    const QString mainDb = out.filePath(QStringLiteral("EPData.ini"));
    const QString blankPackage = out.filePath(QStringLiteral("Template.a01"));
    try {
        // The old database is removed first, and a missing file is not an error, so the builder
        // starts from nothing. The same holds for the package below.
        QFile::remove(mainDb);
        DataBuilder::buildMainDatabase(mainDb);
        QFile::remove(blankPackage);
        DataBuilder::buildBlankPackage(blankPackage);
        ContentBuilder::writePictures(out.filePath(QStringLiteral("Image")), false);
        // Unwritten pictures are only reported after Config.ini and the guide are written, so
        // those two files are still produced when a picture fails.
        const QStringList unwritten = SystemPictures::writeAll(out.filePath(QStringLiteral("Image")), false);
        // The same files the program puts beside itself on first start.
        const QString outPath = out.absolutePath() + u'/';
        // Removed first so that the shipped text replaces any older copy in the folder.
        QFile::remove(outPath + QStringLiteral("Config.ini"));
        RunPath::ensureUserConfig(outPath);
        QFile::remove(outPath + QStringLiteral("使用说明.txt"));
        RunPath::ensureUserGuide(outPath);
        if (!unwritten.isEmpty()) {
            std::fprintf(stderr, "slipdeck-mkdata: cannot write %s\n", qPrintable(unwritten.join(u' ')));
            return 1;
        }
    } catch (const DbError &e) {
        // Unlike the --server branch, which writes the message as UTF-8, this one uses the local
        // 8-bit encoding.
        std::fprintf(stderr, "slipdeck-mkdata: %s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
