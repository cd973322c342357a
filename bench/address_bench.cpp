// Address parsing: accuracy over corpora of pasted party texts (whole case
// and per field) and throughput on one core (the first corpus's texts parsed
// round and round by one parser, reference data loaded once).
// Run: <build>/address_bench [corpus.jsonl ...] [n] [-v]   (-v lists the wrong cases)
// Without corpora: our own corpus, the texts in layouts of other shops, chats
// and spreadsheets, and the part of them kept aside, which is only scored
// here and never tuned on.
// Fields compare as a clerk reads them: full-width characters as their ASCII
// forms, the street without white space, provinces by their short name.

#include "BenchStats.h"
#include "batch/AddressParser.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

const char *const kFields[] = {"company", "contact", "phone",   "mobile",  "country",
                               "province", "city",   "district", "address", "postcode"};

QString field(const AddressFields &f, int i)
{
    const QString *all[] = {&f.company, &f.contact, &f.phone,    &f.mobile,  &f.country,
                            &f.province, &f.city,   &f.district, &f.address, &f.postcode};
    return *all[i];
}

QString canonical(int i, const QString &value)
{
    QString v = value.normalized(QString::NormalizationForm_KC).trimmed();
    if (QLatin1String(kFields[i]) == QLatin1String("address"))
        v.remove(QRegularExpression(QStringLiteral("\\s+")));
    if (QLatin1String(kFields[i]) == QLatin1String("province")) {
        for (const char16_t *s : {u"内蒙古", u"黑龙江", u"广西", u"西藏", u"宁夏", u"新疆", u"香港", u"澳门"})
            if (v.startsWith(QStringView(s)))
                return QString::fromUtf16(s);
        if (v.endsWith(u'省') || v.endsWith(u'市'))
            v.chop(1);
    }
    return v;
}

struct Corpus {
    QString path;
    QStringList texts;
    QList<QJsonObject> expected;
};

bool load(const QString &path, Corpus &c)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    c.path = path;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        c.texts.append(o.value(QStringLiteral("text")).toString());
        c.expected.append(o.value(QStringLiteral("expect")).toObject());
    }
    return !c.texts.isEmpty();
}

void score(const AddressParser &parser, const Corpus &corpus, bool verbose)
{
    int whole = 0;
    int right[10] = {};
    for (qsizetype c = 0; c < corpus.texts.size(); ++c) {
        const AddressFields got = parser.parseText(corpus.texts.at(c));
        bool all = true;
        QStringList wrong;
        for (int i = 0; i < 10; ++i) {
            const QString want = corpus.expected.at(c).value(QLatin1String(kFields[i])).toString();
            if (canonical(i, field(got, i)) == canonical(i, want)) {
                ++right[i];
            } else {
                all = false;
                wrong << QStringLiteral("%1: %2 (want %3)").arg(QLatin1String(kFields[i]), field(got, i), want);
            }
        }
        whole += all;
        if (verbose && !all)
            std::printf("-- %s\n   %s\n",
                        qPrintable(QString(corpus.texts.at(c)).replace(u'\n', QStringLiteral(" | "))),
                        qPrintable(wrong.join(QStringLiteral("\n   "))));
    }
    const int cases = int(corpus.texts.size());
    std::printf("accuracy on %s (%d texts): whole case (every field right) %d/%d = %.1f%%\n",
                qPrintable(corpus.path), cases, whole, cases, 100.0 * whole / cases);
    QStringList fields;
    for (int i = 0; i < 10; ++i)
        fields << QStringLiteral("%1 %2%").arg(QLatin1String(kFields[i])).arg(100.0 * right[i] / cases, 0, 'f', 1);
    std::printf("  %s\n", qPrintable(fields.join(QStringLiteral("  "))));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList paths;
    long n = 200000;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("-v"))
            verbose = true;
        else if (a.toLong() > 0)
            n = a.toLong();
        else
            paths << a;
    }
    if (paths.isEmpty())
        for (const char *name : {"address_corpus.jsonl", "address_layouts.jsonl", "address_layouts_heldout.jsonl"})
            paths << QStringLiteral(SLIP_SOURCE_DIR "/tests/batch/fixtures/") + QLatin1String(name);
    QList<Corpus> corpora;
    for (const QString &p : paths) {
        Corpus c;
        if (!load(p, c)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(p));
            return 2;
        }
        corpora.append(c);
    }

    QElapsedTimer load;
    load.start();
    const AddressParser parser;
    const double loadMs = load.nsecsElapsed() / 1e6;

    for (const Corpus &c : corpora)
        score(parser, c, verbose);
    const QStringList &texts = corpora.first().texts;
    const int cases = int(texts.size());
    std::printf("workload: %d address texts from %s\n", cases, qPrintable(corpora.first().path));

    // Throughput: n parses on one core, in five rounds of n / 5; the machine
    // is shared, so the best and the median round are both shown.
    const int rounds = 5;
    const long perRound = qMax(1L, n / rounds);
    std::vector<double> walls, cpus;
    qsizetype sink = 0;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer wall;
        const std::clock_t c0 = std::clock();
        wall.start();
        for (long i = 0; i < perRound; ++i)
            sink += parser.parseText(texts.at((r * perRound + i) % cases)).address.size();
        walls.push_back(wall.nsecsElapsed() / 1e9);
        cpus.push_back(double(std::clock() - c0) / CLOCKS_PER_SEC);
    }
    double wallSum = 0, cpuSum = 0;
    for (int r = 0; r < rounds; ++r) {
        wallSum += walls[r];
        cpuSum += cpus[r];
    }
    std::sort(cpus.begin(), cpus.end());
    std::sort(walls.begin(), walls.end());
    std::printf("throughput: n %ld parses (normalise + read) in %d rounds, reference data loaded once "
                "in %.1f ms\n",
                perRound * rounds, rounds, loadMs);
    std::printf("  total wall %.2f s  cpu %.2f s  -> %.0f addresses/s (wall), %.0f/s (cpu), %.0f fields/s (cpu)\n",
                wallSum, cpuSum, perRound * rounds / wallSum, perRound * rounds / cpuSum,
                10.0 * perRound * rounds / cpuSum);
    std::printf("  per round: best %.0f/s (cpu) %.0f/s (wall), median %.0f/s (cpu) %.0f/s (wall)\n",
                perRound / cpus.front(), perRound / walls.front(), perRound / cpus[rounds / 2],
                perRound / walls[rounds / 2]);
    std::printf("  peak memory (VmHWM) %ld MB   [checksum %lld]\n", procKb("VmHWM:") / 1024, (long long)sink);
    return 0;
}
