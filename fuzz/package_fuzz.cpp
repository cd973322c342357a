// Fuzz target over what a template import reads from a stranger's file: the
// package reader (copy, header, application id, quick_check, tables, every
// template's values) and the picture check. Built by `make fuzz`.
//
// The first input byte chooses the path: even = the bytes are a package
// file, odd = the rest is a picture. `package_fuzz --make-seeds=DIR` writes
// seed packages made by the real export into DIR and exits.

#include "templates/DataBuilder.h"
#include "db/Database.h"
#include "templates/ContentBuilder.h"
#include "templates/TemplatePackage.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

QTemporaryDir *workDir = nullptr;
QHash<QString, QStringList> *itemsByKind = nullptr;

QStringList itemNames(const QString &kind)
{
    return itemsByKind->value(kind);
}

// A fresh program folder with the delivered database; item names by kind.
void prepare()
{
    workDir = new QTemporaryDir;
    QDir(workDir->path()).mkpath(QStringLiteral("Data"));
    QDir(workDir->path()).mkpath(QStringLiteral("Image"));
    const QString db = workDir->filePath(QStringLiteral("Data/EPData.ini"));
    DataBuilder::buildMainDatabase(db);
    DataBuilder::buildBlankPackage(workDir->filePath(QStringLiteral("Data/Template.a01")));
    itemsByKind = new QHash<QString, QStringList>;
    DbConnection conn(fileConnectionString(db));
    const DbQuery q = conn.query(QStringLiteral("select CheckTypeName, CtlName from NameDict"));
    for (int r = 0; r < q.recordCount(); ++r)
        (*itemsByKind)[q.text(r, 0)] << q.text(r, 1).trimmed().toUpper();
}

int makeSeeds(const QString &dir)
{
    QDir().mkpath(dir);
    DbConnection conn(mainConnectionString(workDir->path() + u'/'));
    // Small pictures keep the seeds small.
    QImage image(64, 32, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 50);
    const DbQuery q = conn.query(QStringLiteral("select CheckTypeID, TypeName from CKTypeTable order by CheckTypeID"));
    QStringList names;
    for (int r = 0; r < q.recordCount(); ++r) {
        const QString file = QStringLiteral("seed%1.jpg").arg(q.text(r, 0));
        conn.exec(QStringLiteral("update CKTypeTable set ImgFile=:f where CheckTypeID=:id"),
                  {{QStringLiteral("f"), file}, {QStringLiteral("id"), q.text(r, 0)}});
        QFile f(workDir->filePath(QStringLiteral("Image/") + file));
        f.open(QIODevice::WriteOnly);
        f.write(jpeg);
        names << q.text(r, 1);
    }
    const QString root = workDir->path() + u'/';
    int written = 0;
    auto seed = [&](const QStringList &chosen, const QString &file) {
        const auto report = TemplatePackage::exportTemplates(conn, root, chosen, QDir(dir).filePath(file), "9.33");
        written += report.succeeded > 0;
    };
    seed({names.value(0)}, QStringLiteral("one.vpk"));
    seed({names.value(0), names.value(2)}, QStringLiteral("two.vpk"));
    // Package inputs start with their selector byte.
    for (const QString &file : {QStringLiteral("one.vpk"), QStringLiteral("two.vpk")}) {
        QFile f(QDir(dir).filePath(file));
        f.open(QIODevice::ReadOnly);
        const QByteArray package = f.readAll();
        f.close();
        QFile out(QDir(dir).filePath(file.left(3) + QStringLiteral(".seed")));
        out.open(QIODevice::WriteOnly);
        out.write(QByteArray(1, '\0') + package);
        out.close();
        QFile::remove(f.fileName());
    }
    QFile pic(QDir(dir).filePath(QStringLiteral("picture.seed")));
    pic.open(QIODevice::WriteOnly);
    pic.write(QByteArray(1, '\1') + jpeg);
    std::printf("seeds written: %d packages and 1 picture in %s\n", written, qPrintable(dir));
    return written == 2 ? 0 : 1;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Decoder complaints about broken inputs are expected by the thousand.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    static int qtArgc = 1;
    static char arg0[] = "package_fuzz";
    static char *qtArgv[] = {arg0, nullptr};
    new QGuiApplication(qtArgc, qtArgv);
    prepare();
    for (int i = 1; i < *argc; ++i)
        if (std::strncmp((*argv)[i], "--make-seeds=", 13) == 0)
            std::exit(makeSeeds(QString::fromLocal8Bit((*argv)[i] + 13)));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    if (data[0] & 1) {
        QString why;
        TemplatePackage::checkPicture(bytes, why);
        return 0;
    }
    const QString path = workDir->filePath(QStringLiteral("input.vpk"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(bytes);
    }
    TemplatePackage::Reader reader;
    if (reader.open(path)) {
        for (const QString &name : reader.templateNames()) {
            TemplatePackage::PackageTemplate t;
            QString why;
            reader.read(name, itemNames, t, why);
        }
    }
    return 0;
}
