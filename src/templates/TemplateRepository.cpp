#include "templates/TemplateRepository.h"

#include "db/Database.h"
#include "db/ServerNotices.h"

#include <QCoreApplication>
#include <QSysInfo>

namespace {
const QString kTemplateChannel = QStringLiteral("slipdeck_templates");

// Who announced a change: this program on this machine.
const QString &senderToken()
{
    static const QString token =
        QString::number(QCoreApplication::applicationPid()) + u'@' + QSysInfo::machineHostName();
    return token;
}
} // namespace

TemplateChanges &TemplateChanges::instance()
{
    static TemplateChanges changes;
    return changes;
}

void TemplateChanges::listenTo(const QString &connectionString)
{
    if (!isServerConnectionString(connectionString) || connectionString == m_listeningTo)
        return;
    delete m_notices;
    m_listeningTo = connectionString;
    m_notices = new ServerNotices(connectionString, {kTemplateChannel}, this);
    connect(m_notices, &ServerNotices::notice, this, [this](const QString &, const QString &payload) {
        // "sender:templateId"; this program's own changes were announced already.
        const int colon = int(payload.lastIndexOf(u':'));
        if (colon < 0 || payload.left(colon) == senderToken())
            return;
        bool ok = false;
        const int id = payload.mid(colon + 1).toInt(&ok);
        if (ok)
            emit changed(id);
    });
}

void TemplateChanges::announce(int templateId)
{
    emit changed(templateId);
    // The other desks of the office hear it from the server.
    if (m_notices)
        m_notices->send(kTemplateChannel, senderToken() + u':' + QString::number(templateId));
}

void TemplateChanges::pollServer()
{
    if (m_notices)
        m_notices->poll();
}


TemplateSettings TemplateRepository::settings(int templateId)
{
    TemplateSettings s;
    const SqlParams id{{QStringLiteral("id"), templateId}};
    const DbQuery row = m_db.query(
        QStringLiteral("select TypeDescribe, CheckBoxs from CKTypeTable where CheckTypeID=:id"), id);
    if (row.isEmpty())
        return s;
    s.templateId = templateId;
    s.lastName = row.text(0, 0);
    s.checkBoxs = row.text(0, 1);
    const DbQuery cfg = m_db.query(
        QStringLiteral("select DMName, DMValue from DMTable where CheckTypeId=:id and DMName like 'cfg%' order by rowid"),
        id);
    // The first row of a name holds the setting, as setConfig writes it.
    for (int r = 0; r < cfg.recordCount(); ++r) {
        const QString name = cfg.text(r, 0).trimmed().toUpper();
        if (!s.config.contains(name))
            s.config.insert(name, cfg.text(r, 1).trimmed());
    }
    const DbQuery layout =
        m_db.query(QStringLiteral("select CtlName, NeedShow from CKControl where CheckTypeId=:id"), id);
    for (int r = 0; r < layout.recordCount(); ++r)
        if (layout.text(r, 1).trimmed().toInt() != 0)
            s.shownItems.insert(layout.text(r, 0).trimmed().toUpper());
    s.layoutKnown = true;
    return s;
}

void TemplateRepository::setConfig(int templateId, const QString &name, const QString &value)
{
    const SqlParams key{{QStringLiteral("id"), templateId}, {QStringLiteral("name"), name.toUpper()}};
    DbTransaction tx(m_db);
    const DbQuery row = m_db.query(
        QStringLiteral("select rowid from DMTable where CheckTypeID=:id and ucase(DMName)=:name "
                       "order by rowid limit 1"),
        key);
    if (row.isEmpty()) {
        m_db.exec(QStringLiteral("insert into DMTable (CheckTypeID,DMName,DMValue) values(:id,:name,:value)"),
                  {{QStringLiteral("id"), templateId}, {QStringLiteral("name"), name}, {QStringLiteral("value"), value}});
    } else {
        m_db.exec(QStringLiteral("update DMTable set DMValue=:value where rowid=:row"),
                  {{QStringLiteral("value"), value}, {QStringLiteral("row"), row.value(0)}});
    }
    tx.commit();
    TemplateChanges::instance().announce(templateId);
}

int TemplateRepository::setPlacement(int templateId, const Placement &p)
{
    SqlParams params{
        {QStringLiteral("x"), p.xMoveTenthMm},  {QStringLiteral("y"), p.yMoveTenthMm},
        {QStringLiteral("th"), p.tHeightPx},    {QStringLiteral("tw"), p.tWidthPx},
        {QStringLiteral("hv"), p.landscape ? 1 : 0}, {QStringLiteral("id"), templateId},
    };
    QString sql = QStringLiteral("update CKTypeTable set XMove=:x, YMove=:y, THeight=:th, TWidth=:tw, HVPrint=:hv");
    if (p.withPaper) {
        sql += QStringLiteral(", PWidth=:pw, PHeight=:ph");
        params.append({QStringLiteral("pw"), p.pWidthTenthMm});
        params.append({QStringLiteral("ph"), p.pHeightTenthMm});
    }
    sql += QStringLiteral(" where CheckTypeID=:id");
    const int rows = m_db.exec(sql, params);
    if (rows > 0)
        TemplateChanges::instance().announce(templateId);
    return rows;
}

int TemplateRepository::setOffsetOfAll(int xMoveTenthMm, int yMoveTenthMm, int hvPrint)
{
    DbTransaction tx(m_db);
    const int rows = m_db.exec(QStringLiteral("update CKTypeTable set XMove=:xmove, YMove=:ymove, HVPrint=:hv"),
                               {{QStringLiteral("xmove"), xMoveTenthMm},
                                {QStringLiteral("ymove"), yMoveTenthMm},
                                {QStringLiteral("hv"), hvPrint}});
    tx.commit();
    if (rows > 0)
        TemplateChanges::instance().announce(0);
    return rows;
}

void TemplateRepository::setIniFile(int templateId, const QString &fileName)
{
    m_db.exec(QStringLiteral("update CKTypeTable set IniFile=:file where CheckTypeId=:id"),
              {{QStringLiteral("file"), fileName}, {QStringLiteral("id"), templateId}});
}

// ---- Item layouts ---------------------------------------------------------------

const QStringList &TemplateRepository::itemColumns()
{
    static const QStringList columns{
        QStringLiteral("CtlCName"),    QStringLiteral("CtlX"),      QStringLiteral("CtlY"),
        QStringLiteral("CtlW"),        QStringLiteral("CtlH"),      QStringLiteral("CtlLH"),
        QStringLiteral("SrcX"),        QStringLiteral("SrcY"),      QStringLiteral("SrcW"),
        QStringLiteral("SrcH"),        QStringLiteral("NeedPrint"), QStringLiteral("NeedShow"),
        QStringLiteral("CtlFontName"), QStringLiteral("CtlFontSize"), QStringLiteral("CtlFontColor"),
        QStringLiteral("BreakFontSize"), QStringLiteral("Bold"),    QStringLiteral("Italic"),
        QStringLiteral("UnderLine"),   QStringLiteral("FitParam"),  QStringLiteral("BreakNum"),
        QStringLiteral("InitValue"),   QStringLiteral("BarSource"), QStringLiteral("BarText"),
        QStringLiteral("BarQuiet"),    QStringLiteral("BarHRT"),
    };
    return columns;
}

namespace {

QString knownItemColumn(const QString &column)
{
    for (const QString &c : TemplateRepository::itemColumns())
        if (c.compare(column, Qt::CaseInsensitive) == 0)
            return c;
    throw DbError(QStringLiteral("unknown layout column: ") + column);
}

} // namespace

QVariantHash TemplateRepository::itemRow(int templateId, const QString &ctlName)
{
    const DbQuery q = m_db.query(QStringLiteral("select * from ckControl where CheckTypeID=:id and CtlName=:name "
                                                "order by rowid limit 1"),
                                 {{QStringLiteral("id"), templateId}, {QStringLiteral("name"), ctlName}});
    QVariantHash row;
    if (q.isEmpty())
        return row;
    for (const QString &c : itemColumns()) {
        const int i = q.fieldIndex(c);
        if (i >= 0)
            row.insert(c, q.rows().at(0).at(i));
    }
    return row;
}

int TemplateRepository::itemRowCount(int templateId, const QString &ctlName)
{
    return m_db
        .scalarText(QStringLiteral("select count(*) from ckControl where CheckTypeID=:id and CtlName=:name"),
                    {{QStringLiteral("id"), templateId}, {QStringLiteral("name"), ctlName}})
        .toInt();
}

int TemplateRepository::setItemColumns(int templateId, const QString &ctlName, const QVariantHash &columns)
{
    if (columns.isEmpty())
        return 0;
    QStringList sets;
    SqlParams params{{QStringLiteral("id"), templateId}, {QStringLiteral("name"), ctlName}};
    int n = 0;
    for (auto it = columns.constBegin(); it != columns.constEnd(); ++it, ++n) {
        const QString column = knownItemColumn(it.key());
        const QString p = QStringLiteral("v") + QString::number(n);
        sets << column + QStringLiteral("=:") + p;
        params.append({p, it.value()});
    }
    const int rows = m_db.exec(QStringLiteral("update ckControl set ") + sets.join(QLatin1Char(','))
                                   + QStringLiteral(" where CheckTypeID=:id and CtlName=:name"),
                               params);
    if (rows > 0)
        TemplateChanges::instance().announce(templateId);
    return rows;
}

void TemplateRepository::insertItem(int templateId, const QString &ctlName, const QVariantHash &columns)
{
    QStringList names{QStringLiteral("CheckTypeID"), QStringLiteral("CtlName")};
    QStringList values{QStringLiteral(":id"), QStringLiteral(":name")};
    SqlParams params{{QStringLiteral("id"), templateId}, {QStringLiteral("name"), ctlName.toUpper()}};
    int n = 0;
    for (auto it = columns.constBegin(); it != columns.constEnd(); ++it, ++n) {
        const QString p = QStringLiteral("v") + QString::number(n);
        names << knownItemColumn(it.key());
        values << QStringLiteral(":") + p;
        params.append({p, it.value()});
    }
    m_db.exec(QStringLiteral("insert into ckControl (") + names.join(QLatin1Char(',')) + QStringLiteral(") values(")
                  + values.join(QLatin1Char(',')) + QStringLiteral(")"),
              params);
    TemplateChanges::instance().announce(templateId);
}

int TemplateRepository::addToItemColumn(int templateId, const QString &ctlName, const QString &column, int delta)
{
    const QString c = knownItemColumn(column);
    const int rows = m_db.exec(QStringLiteral("update ckControl set ") + c + QStringLiteral("=coalesce(") + c
                                   + QStringLiteral(",0)+:d where CheckTypeID=:id and CtlName=:name"),
                               {{QStringLiteral("d"), delta},
                                {QStringLiteral("id"), templateId},
                                {QStringLiteral("name"), ctlName}});
    if (rows > 0)
        TemplateChanges::instance().announce(templateId);
    return rows;
}

int TemplateRepository::setPaperSize(int templateId, int pWidthTenthMm, int pHeightTenthMm)
{
    const int rows = m_db.exec(QStringLiteral("update CKTypeTable set PWidth=:pw, PHeight=:ph where CheckTypeID=:id"),
                               {{QStringLiteral("pw"), pWidthTenthMm},
                                {QStringLiteral("ph"), pHeightTenthMm},
                                {QStringLiteral("id"), templateId}});
    if (rows > 0)
        TemplateChanges::instance().announce(templateId);
    return rows;
}

int TemplateRepository::setCheckBoxs(int templateId, const QString &captions)
{
    const int rows = m_db.exec(QStringLiteral("update CKTypeTable set CheckBoxs=:v where CheckTypeID=:id"),
                               {{QStringLiteral("v"), captions}, {QStringLiteral("id"), templateId}});
    if (rows > 0)
        TemplateChanges::instance().announce(templateId);
    return rows;
}

int TemplateRepository::setSampleText(const QString &kindName, const QString &ctlName, const QString &text)
{
    const int rows = m_db.exec(
        QStringLiteral("update NameDict set CtlData=:pdata where CheckTypeName=:typname and CtlName=:ctlName"),
        {{QStringLiteral("pdata"), text}, {QStringLiteral("typname"), kindName}, {QStringLiteral("ctlName"), ctlName}});
    if (rows > 0)
        TemplateChanges::instance().announce(0);
    return rows;
}
