// slipdeck-mkdata <outdir>: writes <outdir>/EPData.ini, <outdir>/Template.a01,
// the pictures <outdir>/Image/*.jpg, and the shipped <outdir>/Config.ini and
// 使用说明.txt from the schema, seed and content sources compiled into the
// program, replacing older copies. The
// build runs it whenever those sources change.
// slipdeck-mkdata --icons <themedir>: draws the program's icon into an icon
// theme folder (<themedir>/<n>x<n>/apps/slipdeck.png), for the package.

#include "base/RunPath.h"
#include "templates/DataBuilder.h"
#include "db/Database.h"
#include "templates/ContentBuilder.h"
#include "templates/SystemPictures.h"

#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

namespace {
const char kUsage[] =
    "usage: slipdeck-mkdata <outdir>\n"
    "       slipdeck-mkdata --icons <themedir>\n"
    "Writes <outdir>/EPData.ini, Template.a01, Image/*.jpg, Config.ini and\n"
    "使用说明.txt, the content a new data folder starts from.\n"
    "  --icons <themedir>   draw the program's icon into an icon theme folder\n"
    "                       (<themedir>/<n>x<n>/apps/slipdeck.png, every size)\n"
    "  -h, --help           show this text\n";
}

int main(int argc, char **argv)
{
    // Pictures are drawn with fonts, which need the GUI application; the
    // build has no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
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
    if (args.size() != 2 || args.at(1).startsWith(u'-')) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const QDir out(args.at(1));
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "slipdeck-mkdata: cannot create %s\n", qPrintable(out.path()));
        return 1;
    }
    const QString mainDb = out.filePath(QStringLiteral("EPData.ini"));
    const QString blankPackage = out.filePath(QStringLiteral("Template.a01"));
    try {
        QFile::remove(mainDb);
        DataBuilder::buildMainDatabase(mainDb);
        QFile::remove(blankPackage);
        DataBuilder::buildBlankPackage(blankPackage);
        ContentBuilder::writePictures(out.filePath(QStringLiteral("Image")), false);
        const QStringList unwritten = SystemPictures::writeAll(out.filePath(QStringLiteral("Image")), false);
        // The same files the program puts beside itself on first start.
        const QString outPath = out.absolutePath() + u'/';
        QFile::remove(outPath + QStringLiteral("Config.ini"));
        RunPath::ensureUserConfig(outPath);
        QFile::remove(outPath + QStringLiteral("使用说明.txt"));
        RunPath::ensureUserGuide(outPath);
        if (!unwritten.isEmpty()) {
            std::fprintf(stderr, "slipdeck-mkdata: cannot write %s\n", qPrintable(unwritten.join(u' ')));
            return 1;
        }
    } catch (const DbError &e) {
        std::fprintf(stderr, "slipdeck-mkdata: %s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
