// Address-book look-up timings on 10,000 entries: the bill forms' look-ups by
// quick code, name and account, and the address-book window's searches.
// Run: <build>/person_bench [entries]

#include "templates/DataBuilder.h"
#include "db/Database.h"
#include "history/DbGridModel.h"
#include "refdata/DAOPerson.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Calls once(i) runs times and times each call separately. Both vectors are sorted so that back()
// is the maximum and index size/2 is the median, for example index 250 of 500 runs. Every call
// below passes at least 20 runs, so both vectors have elements.
void report(const char *what, int runs, const std::function<void(int)> &once)
{
    // Wall clock per run, and the process's CPU time per run (which a busy
    // machine does not inflate).
    std::vector<double> ms, cpu;
    ms.reserve(runs);
    cpu.reserve(runs);
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        // std::clock counts the process's CPU time, so the difference, scaled by CLOCKS_PER_SEC,
        // is milliseconds of CPU per run.
        const std::clock_t c0 = std::clock();
        t.start();
        once(i);
        ms.push_back(t.nsecsElapsed() / 1e6);
        cpu.push_back((std::clock() - c0) * 1000.0 / CLOCKS_PER_SEC);
    }
    std::sort(ms.begin(), ms.end());
    std::sort(cpu.begin(), cpu.end());
    // The mean is taken over the sorted wall times; sorting does not change the sum.
    double sum = 0;
    for (double v : ms)
        sum += v;
    std::printf("%-42s runs %4d  wall median %7.3f ms  mean %7.3f  max %7.3f  | cpu median %7.3f ms\n", what,
                runs, ms[ms.size() / 2], sum / ms.size(), ms.back(), cpu[cpu.size() / 2]);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int entries = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    QTemporaryDir dir;
    const QString path = dir.path() + "/EPData.ini";
    DataBuilder::buildMainDatabase(path);
    DbConnection db(fileConnectionString(path));

    {
        // All inserts share one transaction and are committed once.
        DbTransaction tx(db);
        for (int i = 0; i < entries; ++i) {
            // For i = 5 the entry gets quick code GZ5 and account 6222000000000005, the index
            // zero-padded to 12 digits. Its 省 is 广东, since odd i take 广东. Its 单位类型 is 往来单位, since
            // only multiples of 3 get 我方单位.
            db.exec("insert into CKPersonalInfoTable (全称,助记码,开户行账号,开户银行,联系人,电话,省,地址,单位类型) "
                    "values (:n,:c,:a,:b,:p,:t,:s,:d,:k)",
                    {{"n", QString("广州市第%1贸易有限公司").arg(i)},
                     {"c", QString("GZ%1").arg(i)},
                     {"a", QString("6222%1").arg(i, 12, 10, QChar('0'))},
                     {"b", "中国工商银行广州分行"},
                     {"p", QString("联系人%1").arg(i)},
                     {"t", QString("020-%1").arg(80000000 + i)},
                     {"s", i % 2 ? "广东" : "北京"},
                     {"d", QString("人民路%1号").arg(i)},
                     {"k", i % 3 ? "往来单位" : "我方单位"}});
        }
        tx.commit();
    }
    std::printf("address book: %d entries, SQLite %s\n", entries, qPrintable(db.scalarText("select sqlite_version()")));

    DAOPerson dao(db);
    // Each run draws a uniformly random entry index in [0, entries).
    auto pick = [&](int) { return int(QRandomGenerator::global()->bounded(entries)); };
    // The key is lower case while stored codes are upper case, so this times a look-up whose case
    // differs from the data.
    report("findByQuickCode (exact)", 500, [&](int i) { dao.findByQuickCode(QString("gz%1").arg(pick(i))); });
    // The trailing "*" is what the label calls a contains search.
    report("findByQuickCode (contains, \"*\")", 200, [&](int i) { dao.findByQuickCode(QString("Z%1*").arg(pick(i))); });
    report("findByFullName", 500, [&](int i) { dao.findByFullName(QString("广州市第%1贸易有限公司").arg(pick(i))); });
    report("findByAccount", 500, [&](int i) { dao.findByAccount(QString("6222%1").arg(pick(i), 12, 10, QChar('0'))); });
    // No entry has this code, so this times a look-up that finds nothing.
    report("findByQuickCode (no such code)", 200, [&](int) { dao.findByQuickCode("NOSUCH"); });

    DbGridModel model(db);
    model.setTable(PersonText::Table, "ID");
    const QStringList columns = db.columnNames(PersonText::Table);
    // Each window search builds its WHERE clause, parameters and order from a PersonSearch over
    // the table's real columns, then reselects the grid model.
    auto gridSearch = [&](const QString &key) {
        PersonSearch s;
        s.key = key;
        const PersonQuery q = DAOPerson::buildSearch(s, columns);
        model.select(q.where, q.params, q.orderBy);
    };
    report("window search by quick code (1-11 rows)", 100, [&](int i) { gridSearch(QString("GZ%1").arg(pick(i))); });
    report("window search by name (1 row)", 100, [&](int i) { gridSearch(QString("第%1贸易").arg(pick(i))); });
    report("window search by account (1 row)", 100,
           [&](int i) { gridSearch(QString("6222%1").arg(pick(i), 12, 10, QChar('0'))); });
    // listAll with no key lists every entry. The row count printed after it shows how many rows
    // the model holds.
    report("window search, no key: all entries listed", 20, [&](int) {
        PersonSearch s;
        s.listAll = true;
        const PersonQuery q = DAOPerson::buildSearch(s, columns);
        model.select(q.where, q.params, q.orderBy);
    });
    std::printf("rows listed by the last search: %d\n", model.rowCount());
    return 0;
}
