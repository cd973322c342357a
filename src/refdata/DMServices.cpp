#include "refdata/DMServices.h"

#include "base/Functions.h"

namespace {

// "12,0" -> bound parameters :id0, :id1 and the placeholder text ":id0,:id1".
// The ids must be whole numbers: anything else is refused rather than
// spliced into the statement.
QString bindIdList(const QString &templateIds, SqlParams &params)
{
    QStringList placeholders;
    const QStringList parts = templateIds.split(u',');
    for (const QString &part : parts) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (!ok)
            throw DbError(QStringLiteral("模板编号列表无效: ") + templateIds);
        const QString name = QStringLiteral("id%1").arg(placeholders.size());
        placeholders << u':' + name;
        params.append({name, id});
    }
    return placeholders.join(u',');
}

} // namespace

// ------------------------------------------------------------------ look-ups

DictServices::DictServices(DbConnection &db) : m_db(db) {}

QStringList DictServices::loadDMListByName(const QString &name, const QString &templateIds)
{
    SqlParams params{{QStringLiteral("name"), name}};
    const QString ids = bindIdList(templateIds, params);
    // Grouping keeps one row per value and template, as a distinct would;
    // within one template the values keep the order they were entered.
    const DbQuery q = m_db.query(
        QStringLiteral("select DMValue, CheckTypeID from DMTable where DMName=:name and CheckTypeID in (")
            + ids + QStringLiteral(") group by DMValue, CheckTypeID order by CheckTypeID desc, min(ID)"),
        params);
    return q.columnTexts();
}

QString DictServices::getMoneyCodeByName(const QString &name)
{
    try {
        return m_db.scalarText(QStringLiteral("select 缩写 from coins where 币种=:name"),
                               {{QStringLiteral("name"), name}});
    } catch (const DbError &) {
        return {};
    }
}

QString DictServices::getMoneyNameByCode(const QString &code)
{
    return m_db.scalarText(QStringLiteral("select 币种 from coins where 缩写=:code"),
                           {{QStringLiteral("code"), code}});
}

QStringList DictServices::loadMoneyTypeList()
{
    try {
        // The weight decides the order of every currency list, so the usual
        // currency comes first in the bill forms' drop-downs too.
        return m_db.query(QStringLiteral(
            "select 币种 from coins group by 币种 order by max(顺序) desc, min(rowid)")).columnTexts();
    } catch (const DbError &) {
        return {};
    }
}

QStringList DictServices::loadProvinces()
{
    try {
        return inPinyinOrder(m_db.query(
            QStringLiteral("select distinct 一级代码 from DMTable2 where 类型=:type order by 一级代码"),
            {{QStringLiteral("type"), DictValue::RegionType}}).columnTexts());
    } catch (const DbError &) {
        return {};
    }
}

QStringList DictServices::loadCitysByProvince(const QString &province)
{
    const QString p = province.trimmed();
    if (p.isEmpty())
        return {};
    try {
        return inPinyinOrder(m_db.query(
            QStringLiteral("select distinct 二级代码 from DMTable2 where 一级代码=:province "
                           "and 类型=:type order by 二级代码"),
            {{QStringLiteral("province"), p}, {QStringLiteral("type"), DictValue::RegionType}}).columnTexts());
    } catch (const DbError &) {
        return {};
    }
}

int dictTemplateIdFromText(const QString &templateIdText)
{
    const QString t = templateIdText.trimmed();
    if (t.isEmpty() || t.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0)
        return 0;
    return t.toInt();
}

// ------------------------------------------------------------ dictionaries

DictManage::DictManage(DbConnection &db) : m_db(db), m_catalog(db) {}

QStringList DictManage::templateEntries()
{
    return QStringList{DictValue::AllTemplates} + m_catalog.loadCheckTypeFullNameList();
}

int DictManage::templateIdOfEntry(const QString &entry)
{
    if (entry == DictValue::AllTemplates || entry.isEmpty())
        return 0;
    return m_catalog.loadCheckTypeIDByTypeFullName(entry).toInt();
}

QString DictManage::entryOfTemplateId(int id)
{
    return id == 0 ? DictValue::AllTemplates : m_catalog.loadCheckTypeFullNameByID(id);
}

QStringList DictManage::loadNames(int templateId)
{
    static const QString sql = QStringLiteral(
        "select distinct DMName from DMTable where (DMName not like 'cfg%') and CheckTypeID=:id "
        "order by DMName");
    QStringList names = m_db.query(sql, {{QStringLiteral("id"), templateId}}).columnTexts();
    if (names.isEmpty() && templateId != 0)
        names = m_db.query(sql, {{QStringLiteral("id"), 0}}).columnTexts();
    return names;
}

QList<DictManage::ValueRow> DictManage::loadValues(const QString &name, int templateId, bool withShared)
{
    m_lastSql = QStringLiteral("select ID,DMName,DMValue as 字典内容,CheckTypeID as 单据号 from DMTable "
                               "where DMName=:name and ")
                + (withShared ? QStringLiteral("CheckTypeID in (:id,0)") : QStringLiteral("CheckTypeID=:id"))
                + QStringLiteral(" order by DMValue asc");
    const DbQuery q = m_db.query(m_lastSql, {{QStringLiteral("name"), name}, {QStringLiteral("id"), templateId}});
    QList<ValueRow> rows;
    rows.reserve(q.recordCount());
    for (int r = 0; r < q.recordCount(); ++r) {
        const auto &row = q.rows().at(r);
        rows.append({sqlValueToInt(row.at(0)), sqlValueToText(row.at(1)), sqlValueToText(row.at(2)),
                     int(sqlValueToInt(row.at(3)))});
    }
    return rows;
}

DictManage::AddNameResult DictManage::addName(int templateId, const QString &name)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        return AddNameResult::Empty;
    const SqlParams params{{QStringLiteral("id"), templateId}, {QStringLiteral("name"), n}};
    if (!m_db.query(QStringLiteral("select ID from DMTable where CheckTypeID=:id and DMName=:name"), params)
             .isEmpty())
        return AddNameResult::Exists;
    m_db.exec(QStringLiteral("insert into DMTable (CheckTypeID,DMName,DMValue) values (:id,:name,:value)"),
              {{QStringLiteral("id"), templateId},
               {QStringLiteral("name"), n},
               {QStringLiteral("value"), DictValue::EmptyPlaceholder}});
    return AddNameResult::Added;
}

qint64 DictManage::appendValue(int templateId, const QString &name, const QString &value)
{
    m_db.exec(QStringLiteral("insert into DMTable (CheckTypeID,DMName,DMValue) values (:id,:name,:value)"),
              {{QStringLiteral("id"), templateId}, {QStringLiteral("name"), name}, {QStringLiteral("value"), value}});
    return m_db.lastInsertRowId();
}

void DictManage::updateValue(qint64 id, const QString &value)
{
    m_db.exec(QStringLiteral("update DMTable set DMValue=:value where ID=:id"),
              {{QStringLiteral("value"), value}, {QStringLiteral("id"), id}});
}

int DictManage::deleteValue(qint64 id)
{
    return m_db.exec(QStringLiteral("delete from DMTable where ID=:id"), {{QStringLiteral("id"), id}});
}

// --------------------------------------------------------------- currencies

CoinManage::CoinManage(DbConnection &db) : m_db(db) {}

QList<CoinManage::Coin> CoinManage::loadCoins()
{
    const DbQuery q = m_db.query(QStringLiteral("select 币种,缩写 from coins order by 顺序 desc, rowid"));
    QList<Coin> out;
    out.reserve(q.recordCount());
    for (int r = 0; r < q.recordCount(); ++r)
        out.append({q.text(r, 0), q.text(r, 1)});
    return out;
}

int CoinManage::addCoin(const QString &name, const QString &code)
{
    return m_db.exec(QStringLiteral("insert into coins (币种,缩写,顺序) values (:name,:code,0)"),
                     {{QStringLiteral("name"), name}, {QStringLiteral("code"), code}});
}

int CoinManage::deleteCoin(const QString &name)
{
    return m_db.exec(QStringLiteral("delete from coins where 币种=:name"), {{QStringLiteral("name"), name}});
}

int CoinManage::updateCoinCode(const QString &name, const QString &code)
{
    return m_db.exec(QStringLiteral("update coins set 缩写=:code where 币种=:name"),
                     {{QStringLiteral("code"), code}, {QStringLiteral("name"), name}});
}

// ------------------------------------------------------------- region codes

RegionManage::RegionManage(DbConnection &db) : m_db(db) {}

QStringList RegionManage::provinces()
{
    return m_db.query(
        QStringLiteral("select 一级代码 from DMTable2 where trim(类型)=:type group by 一级代码 "
                       "order by min(rowid)"),
        {{QStringLiteral("type"), DictValue::RegionType}}).columnTexts();
}

QStringList RegionManage::cities(const QString &province)
{
    return inPinyinOrder(m_db.query(
        QStringLiteral("select distinct 二级代码 from DMTable2 where trim(一级代码)=:province order by 二级代码"),
        {{QStringLiteral("province"), province.trimmed()}}).columnTexts());
}

bool RegionManage::pairExists(const QString &province, const QString &city)
{
    return !m_db
                .query(QStringLiteral("select 二级代码 from DMTable2 where 类型=:type and trim(一级代码)=:province "
                                      "and trim(二级代码)=:city limit 1"),
                       {{QStringLiteral("type"), DictValue::RegionType},
                        {QStringLiteral("province"), province.trimmed()},
                        {QStringLiteral("city"), city.trimmed()}})
                .isEmpty();
}

bool RegionManage::addPair(const QString &province, const QString &city)
{
    m_db.exec(QStringLiteral("insert into DMTable2 (类型,一级代码,二级代码) values (:type,:province,:city)"),
              {{QStringLiteral("type"), DictValue::RegionType},
               {QStringLiteral("province"), province.trimmed()},
               {QStringLiteral("city"), city.trimmed()}});
    return pairExists(province, city);
}

bool RegionManage::renameCity(const QString &province, const QString &oldCity, const QString &newCity)
{
    // The list shows cities with a leading space: compare the old name
    // trimmed, as the stored one is.
    const int changed = m_db.exec(
        QStringLiteral("update DMTable2 set 二级代码=:newCity where 类型=:type and trim(一级代码)=:province "
                       "and trim(二级代码)=:oldCity"),
        {{QStringLiteral("newCity"), newCity.trimmed()},
         {QStringLiteral("type"), DictValue::RegionType},
         {QStringLiteral("province"), province.trimmed()},
         {QStringLiteral("oldCity"), oldCity.trimmed()}});
    // A pair that already existed under the new name must not make a rename
    // that changed nothing look successful.
    return changed > 0 && pairExists(province, newCity);
}

bool RegionManage::deletePair(const QString &province, const QString &city)
{
    m_db.exec(QStringLiteral("delete from DMTable2 where 类型=:type and trim(一级代码)=:province "
                             "and trim(二级代码)=:city"),
              {{QStringLiteral("type"), DictValue::RegionType},
               {QStringLiteral("province"), province.trimmed()},
               {QStringLiteral("city"), city.trimmed()}});
    return !pairExists(province, city);
}
