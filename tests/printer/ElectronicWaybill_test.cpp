// The delivered electronic-waybill labels printed by slipdeck-print: listed
// with the waybill templates, each sample on a page of its label's size, and
// its waybill number read back by a scanner program (zbarimg) as Code 128 and
// as QR code — from the page rendered at a label printer's 203 dpi, and from
// the ZPL a CUPS label-printer queue ("ZPL", the Zebra ZPL driver writing to
// a file; scripts/start-cups.sh sets it up) makes of one label.

#include "support/TestRunDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QTemporaryDir>
#include <QThread>
#include <cctype>
#include <gtest/gtest.h>

namespace {

struct Label {
    int id;
    const char *name;
    double widthMm;
    double heightMm;
};
const Label kLabels[] = {
    {56, "快递单（电子面单100×150）", 100, 150},
    {57, "快递单（电子面单100×180）", 100, 180},
    {58, "快递单（电子面单76×130）", 76, 130},
};
// The sample waybill number of the delivered waybill items.
const QString kSampleNumber = QStringLiteral("880012345678");
const QString kZplQueue = QStringLiteral("ZPL");
const QString kZplFile = QStringLiteral("/var/tmp/slipdeck-zpl/label.zpl");

struct Output {
    int exitCode = -1;
    QString out;
    QString err;
};

Output run(const QString &program, const QStringList &args, int timeoutMs = 120000)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs))
        return {};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// What zbarimg reads from a picture, one "SYMBOLOGY:data" a symbol.
QStringList scanned(const QString &picture)
{
    const Output r = run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), picture});
    return r.out.split(u'\n', Qt::SkipEmptyParts);
}

// The page size of a PDF's first page in mm, from pdfinfo.
QSizeF pdfPageMm(const QString &pdf)
{
    const Output r = run(QStringLiteral("pdfinfo"), {pdf});
    static const QRegularExpression size(QStringLiteral(R"(Page size:\s+([\d.]+) x ([\d.]+) pts)"));
    const auto m = size.match(r.out);
    if (!m.hasMatch())
        return {};
    return QSizeF(m.captured(1).toDouble() * 25.4 / 72, m.captured(2).toDouble() * 25.4 / 72);
}

// The first graphic a ZPL stream downloads (~DG name,total bytes,bytes a
// row,hex data) as a PBM picture, 1 = a printed dot. The data is hex with
// ZPL's compression: G..Y repeat the next hex digit 1..19 times, g..z add
// 20..400 repeats, ',' fills the rest of the row with 0, '!' with F, ':'
// repeats the row before. Empty when there is no graphic.
QByteArray zplGraphicAsPbm(const QByteArray &zpl)
{
    const int start = zpl.indexOf("~DG");
    if (start < 0)
        return {};
    const QList<QByteArray> head = zpl.mid(start + 3, 200).split(',');
    if (head.size() < 4)
        return {};
    const int total = head.at(1).trimmed().toInt();
    const int rowBytes = head.at(2).trimmed().toInt();
    if (rowBytes <= 0 || total <= 0 || total % rowBytes)
        return {};
    const int rows = total / rowBytes;
    int pos = start + 3 + int(head.at(0).size() + head.at(1).size() + head.at(2).size()) + 3;
    const int rowHex = 2 * rowBytes;
    QByteArray hex;
    hex.reserve(2 * total);
    QByteArray row;
    QByteArray previous(rowHex, '0');
    int repeat = 0;
    auto endRow = [&] {
        hex += row;
        previous = row;
        row.clear();
    };
    for (; pos < zpl.size() && hex.size() < 2 * total; ++pos) {
        const char c = zpl.at(pos);
        if (c == '^' || c == '~')
            break;
        if (c >= 'G' && c <= 'Y') {
            repeat += c - 'G' + 1;
        } else if (c >= 'g' && c <= 'z') {
            repeat += (c - 'g' + 1) * 20;
        } else if (c == ',') {
            row += QByteArray(rowHex - row.size(), '0');
            endRow();
        } else if (c == '!') {
            row += QByteArray(rowHex - row.size(), 'F');
            endRow();
        } else if (c == ':') {
            row = previous;
            endRow();
        } else if (std::isxdigit(static_cast<unsigned char>(c))) {
            row += QByteArray(repeat > 0 ? repeat : 1, c);
            repeat = 0;
            if (row.size() >= rowHex) {
                row.truncate(rowHex);
                endRow();
            }
        }
    }
    if (hex.size() != 2 * total)
        return {};
    QByteArray pbm = "P4\n" + QByteArray::number(rowBytes * 8) + ' ' + QByteArray::number(rows) + '\n';
    pbm += QByteArray::fromHex(hex);
    return pbm;
}

class ElectronicWaybill : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(runDir.isValid());
    }
    Output print(const QStringList &args)
    {
        return run(QStringLiteral(SLIPDECK_PRINT_PROGRAM), QStringList{QStringLiteral("--run-path"), runDir.runPath()} + args);
    }
    QTemporaryDir dir;
    TestRunDir runDir;
};

TEST_F(ElectronicWaybill, LabelsAreListedWithTheWaybillTemplates)
{
    const Output r = print({QStringLiteral("--list-templates"), QStringLiteral("--kind"), QStringLiteral("快递单")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    for (const Label &l : kLabels)
        EXPECT_TRUE(r.out.contains(QStringLiteral("%1\t%2").arg(l.id).arg(QString::fromUtf8(l.name))))
            << l.name << "\n" << r.out.toStdString();
}

TEST_F(ElectronicWaybill, SamplePdfIsTheLabelAndItsCodesScanAt203Dpi)
{
    for (const Label &l : kLabels) {
        SCOPED_TRACE(l.name);
        const QString pdf = dir.filePath(QStringLiteral("%1.pdf").arg(l.id));
        const Output r = print({QStringLiteral("--template"), QString::number(l.id), QStringLiteral("--pdf"), pdf});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

        const QSizeF page = pdfPageMm(pdf);
        EXPECT_NEAR(page.width(), l.widthMm, 0.5);
        EXPECT_NEAR(page.height(), l.heightMm, 0.5);

        const QString base = dir.filePath(QStringLiteral("page-%1").arg(l.id));
        const Output raster = run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("203"),
                                                            QStringLiteral("-gray"), QStringLiteral("-png"),
                                                            QStringLiteral("-singlefile"), pdf, base});
        ASSERT_EQ(raster.exitCode, 0) << raster.err.toStdString();
        const QStringList codes = scanned(base + QStringLiteral(".png"));
        EXPECT_TRUE(codes.contains(QStringLiteral("CODE-128:") + kSampleNumber)) << codes.join(u' ').toStdString();
        EXPECT_TRUE(codes.contains(QStringLiteral("QR-Code:") + kSampleNumber)) << codes.join(u' ').toStdString();
    }
}

TEST(ZplGraphic, CompressedRowsExpandToTheirDots)
{
    // Two rows of 2 bytes: "80" then zeros (","), a repeat (":"), then
    // "F" × 4 as "JF" (4 repeats).
    const QByteArray pbm = zplGraphicAsPbm("~DGR:T.GRF,6,2,\n80,\n:\nJF\n^XA^XZ");
    ASSERT_FALSE(pbm.isEmpty());
    EXPECT_EQ(pbm, QByteArray("P4\n16 3\n") + QByteArray::fromHex("800080" "00ffff"));
}

TEST_F(ElectronicWaybill, OneLabelThroughTheZebraZplQueueScans)
{
    const Output list = print({QStringLiteral("--list-printers")});
    if (!list.out.split(u'\n').contains(kZplQueue))
        GTEST_SKIP() << "no CUPS queue named ZPL (scripts/start-cups.sh adds it)";
    QFile::remove(kZplFile);

    const Output r = print({QStringLiteral("--template"), QStringLiteral("56"), QStringLiteral("--printer"), kZplQueue});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    // The queue writes the file when its filters are done.
    QByteArray zpl;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 90000) {
        QFile f(kZplFile);
        if (f.open(QIODevice::ReadOnly)) {
            zpl = f.readAll();
            if (zpl.contains("^XZ") && run(QStringLiteral("lpstat"), {QStringLiteral("-o"), kZplQueue}).out.trimmed().isEmpty())
                break;
        }
        QThread::msleep(250);
    }
    ASSERT_TRUE(zpl.contains("~DG")) << "no ZPL graphic in " << kZplFile.toStdString();
    const QByteArray pbm = zplGraphicAsPbm(zpl);
    ASSERT_FALSE(pbm.isEmpty()) << zpl.left(200).toStdString();
    const QString picture = dir.filePath(QStringLiteral("label.pbm"));
    {
        QFile f(picture);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pbm);
    }
    const QStringList codes = scanned(picture);
    EXPECT_TRUE(codes.contains(QStringLiteral("CODE-128:") + kSampleNumber)) << codes.join(u' ').toStdString();
    EXPECT_TRUE(codes.contains(QStringLiteral("QR-Code:") + kSampleNumber)) << codes.join(u' ').toStdString();
}

} // namespace
