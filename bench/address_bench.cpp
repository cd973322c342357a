// Address parsing: accuracy over the shop-order corpus (whole case and per
// field) and throughput on one core (the corpus texts parsed round and round
// by one parser, reference data loaded once).
// Run: <build>/address_bench [corpus.jsonl] [n] [-v]   (-v lists the wrong cases)

#include "BenchStats.h"
#include "batch/AddressParser.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString corpus = QStringLiteral(SLIP_SOURCE_DIR "/tests/batch/fixtures/address_corpus.jsonl");
    long n = 200000;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("-v"))
            verbose = true;
        else if (a.toLong() > 0)
            n = a.toLong();
        else
            corpus = a;
    }
    QFile f(corpus);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(corpus));
        return 2;
    }
    QStringList texts;
    QList<QJsonObject> expected;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        texts.append(o.value(QStringLiteral("text")).toString());
        expected.append(o.value(QStringLiteral("expect")).toObject());
    }

    QElapsedTimer load;
    load.start();
    const AddressParser parser;
    const double loadMs = load.nsecsElapsed() / 1e6;

    // Accuracy.
    int whole = 0;
    int right[10] = {};
    for (qsizetype c = 0; c < texts.size(); ++c) {
        const AddressFields got = parser.parseText(texts.at(c));
        bool all = true;
        QStringList wrong;
        for (int i = 0; i < 10; ++i) {
            const QString want = expected.at(c).value(QLatin1String(kFields[i])).toString();
            if (field(got, i) == want) {
                ++right[i];
            } else {
                all = false;
                wrong << QStringLiteral("%1: %2 (want %3)").arg(QLatin1String(kFields[i]), field(got, i), want);
            }
        }
        whole += all;
        if (verbose && !all)
            std::printf("-- %s\n   %s\n", qPrintable(QString(texts.at(c)).replace(u'\n', QStringLiteral(" | "))),
                        qPrintable(wrong.join(QStringLiteral("\n   "))));
    }
    const int cases = int(texts.size());
    std::printf("workload: %d shop-order address texts from %s\n", cases, qPrintable(corpus));
    std::printf("accuracy: whole case (every field right) %d/%d = %.1f%%\n", whole, cases, 100.0 * whole / cases);
    for (int i = 0; i < 10; ++i)
        std::printf("  %-9s %3d/%d = %5.1f%%\n", kFields[i], right[i], cases, 100.0 * right[i] / cases);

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
    std::printf("throughput: n %ld parses (normalise + rules + region check) in %d rounds, reference data loaded once "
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
