// Fuzz target over the spreadsheet readers: whatever a clerk's file holds
// must give rows or a message, never a crash, a hang or a leak. Built by
// `make fuzz`, run per format by `make fuzz-sheet-run` (seeds in
// fuzz/corpus/sheet/<format>, made by fuzz/make_sheet_seeds.py from the test
// fixtures).
//
// The first input byte chooses how the rest becomes a file:
//   'x'  the parts of an .xlsx workbook, separated by "\n@@\n", zipped
//        (stored) under the names below: the XML inside gets fuzzed, not
//        the deflate stream;
//   'o'  the same for an .ods workbook;
//   else the rest is the file as it is (.xls, XML 2003, CSV, or a raw zip).
// Each file is read as the import window reads it (first sheet, at most
// 6001 rows), then its second sheet, in this process: the program runs the
// workbook readers in a child process, which would hide their crashes here.
// Only FreeXL (Excel 5 and older .xls) runs in a child even here: it is not
// ours to mend, and its known faults would stop every run within minutes.

#include "batch/SheetReader.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include <zlib.h>

#include <cstdint>

namespace {

QTemporaryDir *workDir = nullptr;

const char *const kXlsxParts[] = {"[Content_Types].xml",      "_rels/.rels",         "xl/workbook.xml",
                                  "xl/_rels/workbook.xml.rels", "xl/worksheets/sheet1.xml", "xl/sharedStrings.xml",
                                  "xl/styles.xml"};
const char *const kOdsParts[] = {"mimetype", "META-INF/manifest.xml", "content.xml"};

void put16(QByteArray &b, quint16 v)
{
    b.append(char(v & 0xff));
    b.append(char(v >> 8));
}

void put32(QByteArray &b, quint32 v)
{
    put16(b, quint16(v & 0xffff));
    put16(b, quint16(v >> 16));
}

// A zip of stored entries.
QByteArray storedZip(const QList<QPair<QByteArray, QByteArray>> &entries)
{
    QByteArray out, dir;
    for (const auto &entry : entries) {
        const QByteArray &name = entry.first;
        const QByteArray &data = entry.second;
        const quint32 crc = crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size()));
        const quint32 offset = quint32(out.size());
        auto header = [&](QByteArray &b, bool central) {
            put32(b, central ? 0x02014b50 : 0x04034b50);
            if (central)
                put16(b, 20);
            put16(b, 20);
            put16(b, 0);
            put16(b, 0); // stored
            put16(b, 0);
            put16(b, 0);
            put32(b, crc);
            put32(b, quint32(data.size()));
            put32(b, quint32(data.size()));
            put16(b, quint16(name.size()));
            put16(b, 0);
            if (central) {
                put16(b, 0);
                put16(b, 0);
                put16(b, 0);
                put32(b, 0);
                put32(b, offset);
            }
            b.append(name);
        };
        header(out, false);
        out.append(data);
        header(dir, true);
    }
    const quint32 dirOffset = quint32(out.size());
    out.append(dir);
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint16(entries.size()));
    put16(out, quint16(entries.size()));
    put32(out, quint32(dir.size()));
    put32(out, dirOffset);
    put16(out, 0);
    return out;
}

template <size_t N> QByteArray zipParts(const QByteArray &rest, const char *const (&names)[N])
{
    QList<QPair<QByteArray, QByteArray>> entries;
    QByteArray remaining = rest;
    for (size_t i = 0; i < N; ++i) {
        const qsizetype cut = remaining.indexOf("\n@@\n");
        entries.append({QByteArray(names[i]), cut < 0 ? remaining : remaining.left(cut)});
        if (cut < 0)
            break;
        remaining = remaining.mid(cut + 4);
    }
    return storedZip(entries);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static int qtArgc = 1;
    static char arg0[] = "sheet_fuzz";
    static char *qtArgv[] = {arg0, nullptr};
    new QCoreApplication(qtArgc, qtArgv);
    workDir = new QTemporaryDir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    QByteArray file;
    if (data[0] == 'x')
        file = zipParts(rest, kXlsxParts);
    else if (data[0] == 'o')
        file = zipParts(rest, kOdsParts);
    else
        file = rest;
    const QString path = workDir->filePath(QStringLiteral("input.dat"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(file);
    }
    const SheetReader::Result first = SheetReader::readInProcess(path, 6001, 0);
    if (first.ok && first.sheet.sheetNames.size() > 1)
        SheetReader::readInProcess(path, 6001, 1);
    return 0;
}
