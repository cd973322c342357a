// slipdeck-mkdata <outdir>: writes <outdir>/EPData.ini and <outdir>/Template.a01
// from the schema and seed sources compiled into the program, replacing older
// copies. The build runs it whenever those sources change.

#include "db/DataBuilder.h"
#include "db/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: slipdeck-mkdata <outdir>\n");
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
    } catch (const DbError &e) {
        std::fprintf(stderr, "slipdeck-mkdata: %s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
