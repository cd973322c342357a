// Makes a program folder whose database holds many stored bills, for the
// benchmarks that must run on a filled database (history windows, start-up,
// slipdeck-print):
//
//   bench_data <folder> <waybills> <drafts> [cheques]
//
// The folder gets Data/EPData.ini as the program builds it, then the rows:
// waybills (DataKDDTable) on the delivered waybill templates in turn,
// acceptance drafts (DataCDHPTable) on the draft templates, cheques
// (DataZPTable) all on the default cheque template. Issue dates run evenly
// from 2023-07-01 to 2026-06-30 at every row count, so a search for any month
// of those three years finds rows. Each table is filled by one statement in
// one transaction; the history indexes are then built as the first history
// window would build them. An existing folder is reused as it is (its counts
// are printed). Keep the folders under build/: they are large.

#include "BenchStats.h"
#include "templates/DataBuilder.h"
#include "db/Database.h"
#include "history/HistorySearch.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>

namespace {

// 2023-07-01 00:00:00 UTC and three years (1095 days) on.
constexpr qint64 kFirstDay = 1688169600;
constexpr qint64 kSpan = 1095LL * 86400;

// The kind's template short names into a numbered temporary table.
int templateNames(DbConnection &db, const QString &table, const QString &kind, bool defaultOnly)
{
    db.exec(QStringLiteral("create temp table if not exists %1 (k integer primary key, v text)").arg(table));
    db.exec(QStringLiteral("delete from %1").arg(table));
    QString sql = QStringLiteral("select TypeDescribe from CKTypeTable where TypeFirstName=:kind");
    if (defaultOnly)
        sql += QStringLiteral(" order by IsDefault='默认' desc, CheckTypeID limit 1");
    else
        sql += QStringLiteral(" order by CheckTypeID");
    const QStringList names = db.query(sql, {{QStringLiteral("kind"), kind}}).columnTexts();
    for (int i = 0; i < names.size(); ++i)
        db.exec(QStringLiteral("insert into %1 (k, v) values (:k, :v)").arg(table),
                {{QStringLiteral("k"), i}, {QStringLiteral("v"), names.at(i)}});
    return int(names.size());
}

void fill(DbConnection &db, const char *what, qint64 rows, const QString &sql)
{
    if (rows <= 0)
        return;
    QElapsedTimer t;
    t.start();
    const double cpu0 = cpuSeconds();
    DbTransaction tx(db);
    db.exec(sql, {{QStringLiteral("n"), rows}, {QStringLiteral("first"), kFirstDay}, {QStringLiteral("span"), kSpan}});
    tx.commit();
    std::printf("filled %lld %s in %.1f s (CPU %.1f s)\n", rows, what, t.elapsed() / 1000.0, cpuSeconds() - cpu0);
    std::fflush(stdout);
}

// The issue date of row i of n: evenly over the three years.
const QString kDate = QStringLiteral("datetime(:first + (i - 1) * :span / :n, 'unixepoch')");

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_data <folder> <waybills> <drafts> [cheques]\n");
        return 1;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + u'/';
    const qint64 waybills = QByteArray(argv[2]).toLongLong();
    const qint64 drafts = QByteArray(argv[3]).toLongLong();
    const qint64 cheques = argc > 4 ? QByteArray(argv[4]).toLongLong() : 0;
    const QString dbPath = folder + QStringLiteral("Data/EPData.ini");
    const bool reuse = QFileInfo::exists(dbPath);
    DataBuilder::ensureDataFiles(folder);
    DbConnection db(fileConnectionString(dbPath));
    if (!reuse) {
        const int kddNames = templateNames(db, QStringLiteral("bench_kdd"), QStringLiteral("快递单"), false);
        const int cdhpNames = templateNames(db, QStringLiteral("bench_cdhp"), QStringLiteral("承兑汇票"), false);
        templateNames(db, QStringLiteral("bench_zp"), QStringLiteral("支票"), true);
        const QString rows = QStringLiteral("with recursive c(i) as (select 1 union all select i+1 from c where i<:n) ");
        fill(db, "waybills", waybills,
             QStringLiteral("insert into DataKDDTable (模板种类,寄件单位,寄件联系人,寄件地址,寄件电话,收件单位,收件联系人,"
                            "收件地址,收件电话,收方手机,寄件日期,物品内容,件数,重量,总费用,快递单号,备注) ")
                 + rows
                 + QStringLiteral("select (select v from bench_kdd where k = i % {K}), '我方贸易有限公司', '张三', "
                                  "'广东省深圳市南山区科技园路' || (i % 97) || '号', '0755-8888' || (i % 10000), "
                                  "'收件单位' || (i % 5000) || '有限公司', '联系人' || (i % 977), "
                                  "'浙江省杭州市西湖区文三路' || (i % 389) || '号', '0571-' || (10000000 + i % 9000000), "
                                  "'139' || (10000000 + i % 90000000), {DATE}, '文件', '1', '0.5', "
                                  "printf('%.2f', 8 + (i % 9000) / 7.0), printf('SF%012d', i), '' from c")
                       .replace(QStringLiteral("{K}"), QString::number(qMax(kddNames, 1)))
                       .replace(QStringLiteral("{DATE}"), kDate));
        fill(db, "acceptance drafts", drafts,
             QStringLiteral("insert into DataCDHPTable (模板种类,票据编号,票据状态,币种,金额,出票日期,汇票到期日,到期日期,"
                            "收款人全称,收款人开户行,收款人账号,出票人全称,出票人账号,付款行名称) ")
                 + rows
                 + QStringLiteral("select (select v from bench_cdhp where k = i % {K}), printf('%d', 1020005221000000 + i), "
                                  "'已用', '人民币', printf('%.2f', 1000 + (i % 100000) / 3.0), {DATE}, "
                                  "strftime('%Y年%m月%d日', {DATE}, '+180 days'), datetime({DATE}, '+180 days'), "
                                  "'收款单位' || (i % 5000) || '有限公司', '某某银行杭州分行', '6222' || (100000000 + i % 800000000), "
                                  "'我方贸易有限公司', '4400123456789', '某某银行深圳分行' from c")
                       .replace(QStringLiteral("{K}"), QString::number(qMax(cdhpNames, 1)))
                       .replace(QStringLiteral("{DATE}"), kDate));
        fill(db, "cheques", cheques,
             QStringLiteral("insert into DataZPTable (模板种类,票据编号,票据状态,币种,金额,出票日期,收款人全称,出票人全称,"
                            "出票人账号,付款行名称,支付密码,用途) ")
                 + rows
                 + QStringLiteral("select (select v from bench_zp where k = 0), printf('%08d', i), '已用', '人民币', "
                                  "printf('%.2f', 1000 + (i % 100000) / 3.0), {DATE}, "
                                  "'收款单位' || (i % 5000) || '有限公司', '我方贸易有限公司', '4400123456789', "
                                  "'某某银行深圳分行', printf('%016d', i), '货款' from c")
                       .replace(QStringLiteral("{DATE}"), kDate));
        QElapsedTimer t;
        t.start();
        ensureHistoryIndexes(db);
        db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        std::printf("history indexes built in %.1f s\n", t.elapsed() / 1000.0);
    }
    std::printf("folder %s: %s waybills, %s acceptance drafts, %s cheques; database %.0f MB\n",
                qPrintable(folder), qPrintable(db.scalarText(QStringLiteral("select count(*) from DataKDDTable"))),
                qPrintable(db.scalarText(QStringLiteral("select count(*) from DataCDHPTable"))),
                qPrintable(db.scalarText(QStringLiteral("select count(*) from DataZPTable"))),
                QFileInfo(dbPath).size() / 1048576.0);
    return 0;
}
