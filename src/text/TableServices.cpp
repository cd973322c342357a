#include "text/TableServices.h"

#include "bills/BillKind.h"

#include "db/Database.h"
#include "text/Prompt.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace {

// The canonical spelling of a listed table name, or "" when it is not listed.
QString listedName(const QStringList &list, const QString &table)
{
    const QString t = table.trimmed();
    for (const QString &name : list) {
        if (name.compare(t, Qt::CaseInsensitive) == 0)
            return name;
    }
    return QString();
}

} // namespace

const QStringList &historyTableNames()
{
    static const QStringList names = historyTables();
    return names;
}

const QStringList &mainTableNames()
{
    static const QStringList names = historyTableNames() + QStringList{
        QStringLiteral("configtable"),   QStringLiteral("DMTable"),
        QStringLiteral("DMTable2"),      QStringLiteral("coins"),
        QStringLiteral("UserTable"),     QStringLiteral("CKPersonalInfoTable"),
        QStringLiteral("CKTypeTable"),   QStringLiteral("ckControl"),
        QStringLiteral("NameDict"),      QStringLiteral("MatchColumn"),
        QStringLiteral("ReceiverList"),  QStringLiteral("MultiPrintCDHP"),
    };
    return names;
}

const QStringList &packageTableNames()
{
    static const QStringList names = {
        QStringLiteral("_CKTypeTable"), QStringLiteral("_CKControl"), QStringLiteral("_Config"),
    };
    return names;
}

const QStringList &knownTableNames()
{
    static const QStringList names = mainTableNames() + packageTableNames();
    return names;
}

int CountTableAllRows(DbConnection &db, const QString &table)
{
    const QString prefix = QStringLiteral("计算表格总数失败:") + table + u'-';
    const QString name = listedName(knownTableNames(), table);
    if (name.isEmpty()) {
        alert(prefix + QStringLiteral("不是本系统的数据表"), QStringLiteral("错误"));
        return 0;
    }
    try {
        return int(db.query(QStringLiteral("select count(*) from ") + name).integer(0));
    } catch (const DbError &e) {
        alert(prefix + e.message(), QStringLiteral("错误"));
        return 0;
    }
}

QStringList loadHistoryTypeNameList(DbConnection &db, const QString &table)
{
    const QString name = listedName(historyTableNames(), table);
    if (name.isEmpty())
        return {};
    QStringList out;
    try {
        const DbQuery q = db.query(QStringLiteral("select distinct 模板种类 from ") + name);
        for (int row = 0; row < q.recordCount(); ++row)
            out << q.text(row, 0);
    } catch (const DbError &) {
        return {};
    }
    // NULL and '' both read as "": keep one.
    out.removeDuplicates();
    return out;
}

bool BrowseLocalFile(const QString &path, const QString &parameters)
{
    const QFileInfo info(path);
    if (!parameters.trimmed().isEmpty() && info.isFile() && info.isExecutable())
        return QProcess::startDetached(info.absoluteFilePath(), QProcess::splitCommand(parameters));
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
