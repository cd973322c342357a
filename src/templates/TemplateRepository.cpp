#include "templates/TemplateRepository.h"

#include "db/Database.h"

TemplateChanges &TemplateChanges::instance()
{
    static TemplateChanges changes;
    return changes;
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
