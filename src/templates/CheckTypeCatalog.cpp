#include "templates/CheckTypeCatalog.h"

#include "kinds/BillKind.h"

#include "db/DBTable.h"
#include "db/Database.h"
#include "templates/Up2NewVersion.h"

#include <QHash>
#include <cmath>

namespace {

// Ids arrive as text from combo boxes and INI files; one that is not a number
// names no template.
std::optional<qint64> parseId(const QString &id)
{
    bool ok = false;
    const qint64 v = id.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

// The part of a full name before its bracket, or "" when it has none.
QString firstNameBeforeBracket(const QString &typeName) { return Up2NewVersion::firstNameOf(typeName); }

// Reading "select *" rows of older databases, where some columns may be
// missing: a missing column reads as the fallback.
QString textOr(const DbQuery &q, const QString &field, const QString &fallback = QString())
{
    const int i = q.fieldIndex(field);
    return i < 0 ? fallback : q.text(i);
}

int intOr(const DbQuery &q, const QString &field, int fallback = 0)
{
    const int i = q.fieldIndex(field);
    if (i < 0 || q.value(i).isNull())
        return fallback;
    return int(std::llround(sqlValueToDouble(q.value(i))));
}

// The history tables whose columns loadCheckNOList may list.
const QStringList &numberListTables()
{
    static const QStringList tables = historyTables() + QStringList{QStringLiteral("MultiPrintCDHP")};
    return tables;
}

// The spelling of name in list, compared without regard to case; "" if absent.
QString findName(const QStringList &list, const QString &name)
{
    for (const QString &n : list)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return n;
    return QString();
}

} // namespace

CheckTypeCatalog::CheckTypeCatalog(DbConnection &db) : m_db(db) {}

// ---- Name rules --------------------------------------------------------------

QString CheckTypeCatalog::fullTypeName(const QString &first, const QString &last)
{
    return first + QStringLiteral("（") + last + QStringLiteral("）");
}

QString CheckTypeCatalog::firstNameFromTypeName(const QString &typeName)
{
    const QString before = firstNameBeforeBracket(typeName);
    const bool hasBracket = typeName.contains(QStringLiteral("（")) || typeName.contains(QLatin1Char('('));
    return hasBracket ? before : typeName;
}

QString CheckTypeCatalog::getTypeCodeByTypeName(const QString &firstName)
{
    if (const BillKind *kind = billKindByName(firstName); kind && kind->kindName == firstName)
        return kind->typeCode;
    // Kinds of templates from other offices that this program has no window for.
    static const QHash<QString, QString> codes = {
        {QStringLiteral("汇票申请书"), QStringLiteral("hp")},
        {QStringLiteral("贷记凭证"), QStringLiteral("djpz")},
        {QStringLiteral("海关缴款单"), QStringLiteral("hgjkd")},
        {QStringLiteral("海关载货单"), QStringLiteral("hgzhd")},
        {QStringLiteral("普通发票收据"), QStringLiteral("fpiv")},
        {QStringLiteral("发票及收据"), QStringLiteral("fpiv")},
        {QStringLiteral("货运发票"), QStringLiteral("hyfp")},
        {QStringLiteral("出口商品发票"), QStringLiteral("cksp")},
        {QStringLiteral("国际货运发票"), QStringLiteral("ivIntel")},
    };
    return codes.value(firstName);
}

// ---- Bill kinds ----------------------------------------------------------------

QStringList CheckTypeCatalog::loadCheckTypeFirstNameList()
{
    try {
        return m_db.query(QStringLiteral(
            "select distinct CheckTypeName from NameDict order by CheckTypeName")).columnTexts();
    } catch (const DbError &) {
        return {};
    }
}

QString CheckTypeCatalog::loadDefaultTypeFirstName()
{
    try {
        return m_db.scalarText(QStringLiteral("select CheckTypeName from NameDict order by rowid limit 1"));
    } catch (const DbError &) {
        return QString();
    }
}

// ---- One template by id --------------------------------------------------------

QString CheckTypeCatalog::loadCheckTypeFirstNameByID(const QString &id)
{
    const auto key = parseId(id);
    if (!key)
        return QString();
    DbQuery q;
    try {
        q = m_db.query(QStringLiteral("select TypeFirstname, TypeName from CKTypeTable "
                                      "where CheckTypeID=:id order by rowid limit 1"),
                       {{QStringLiteral("id"), *key}});
    } catch (const DbError &e) {
        // Databases of older releases lack the column: add it for the next call.
        if (e.message().contains(QLatin1String("TypeFirstname"), Qt::CaseInsensitive))
            repairTypeFirstName(m_db);
        return QString();
    }
    if (q.isEmpty())
        return QString();
    const QString first = q.text(0);
    return first.isEmpty() ? firstNameFromTypeName(q.text(1)) : first;
}

QString CheckTypeCatalog::loadCheckTypeLastNameByID(const QString &id)
{
    const auto key = parseId(id);
    if (!key)
        return QString();
    try {
        return m_db.scalarText(QStringLiteral("select TypeDescribe from CKTypeTable "
                                              "where CheckTypeID=:id order by rowid limit 1"),
                               {{QStringLiteral("id"), *key}});
    } catch (const DbError &) {
        return QString();
    }
}

QString CheckTypeCatalog::loadCheckTypeFullNameByID(const QString &id)
{
    const auto key = parseId(id);
    if (!key)
        return QString();
    try {
        return m_db.scalarText(QStringLiteral("select TypeName from CKTypeTable "
                                              "where CheckTypeID=:id order by rowid limit 1"),
                               {{QStringLiteral("id"), *key}});
    } catch (const DbError &) {
        return QString();
    }
}

QString CheckTypeCatalog::getHXPaperIn(int id)
{
    try {
        return m_db.scalarText(QStringLiteral("select HVPrint from CKTypeTable "
                                              "where CheckTypeID=:id order by rowid limit 1"),
                               {{QStringLiteral("id"), id}});
    } catch (const DbError &) {
        return QString();
    }
}

// ---- Ids by name -----------------------------------------------------------------

QString CheckTypeCatalog::loadCheckTypeIDByTypeFullName(const QString &fullName)
{
    try {
        const DbQuery q = m_db.query(QStringLiteral("select CheckTypeID from CKTypeTable "
                                                    "where TypeName=:name collate nocase "
                                                    "order by rowid limit 1"),
                                     {{QStringLiteral("name"), fullName}});
        return q.isEmpty() ? QStringLiteral("0") : q.text(0);
    } catch (const DbError &) {
        return QStringLiteral("0");
    }
}

int CheckTypeCatalog::loadCheckTypeIDByFirstAndLastName(const QString &first, const QString &last)
{
    try {
        DbQuery q = m_db.query(QStringLiteral("select CheckTypeID from CKTypeTable "
                                              "where TypeFirstName=:first collate nocase "
                                              "and TypeDescribe=:last collate nocase "
                                              "order by rowid limit 1"),
                               {{QStringLiteral("first"), first}, {QStringLiteral("last"), last}});
        // Rows written before first and last names were kept apart carry only
        // the full name.
        if (q.isEmpty())
            q = m_db.query(QStringLiteral("select CheckTypeID from CKTypeTable "
                                          "where TypeName=:name collate nocase "
                                          "order by rowid limit 1"),
                           {{QStringLiteral("name"), fullTypeName(first, last)}});
        return q.isEmpty() ? 0 : int(q.integer(0));
    } catch (const DbError &) {
        return 0;
    }
}

int CheckTypeCatalog::loadDefaultCheckTypeId(const QString &first)
{
    try {
        // A default template counts even when it is hidden.
        DbQuery q = m_db.query(QStringLiteral("select CheckTypeID from CKTypeTable "
                                              "where IsDefault=:def and TypeFirstName=:first collate nocase "
                                              "order by rowid limit 1"),
                               {{QStringLiteral("def"), CatalogValue::Default},
                                {QStringLiteral("first"), first}});
        if (!q.isEmpty())
            return int(q.integer(0));

        m_notes << QStringLiteral("没有设定默认的") + first + QStringLiteral(",请到【系统管理】-【模板管理】，设定!");
        q = m_db.query(QStringLiteral("select CheckTypeID from CKTypeTable "
                                      "where Visiable=:on and TypeFirstName=:first collate nocase "
                                      "order by CheckTypeID limit 1"),
                       {{QStringLiteral("on"), CatalogValue::Enabled}, {QStringLiteral("first"), first}});
        if (!q.isEmpty())
            return int(q.integer(0));

        m_notes << QStringLiteral("没有找到任何启用的【") + first + QStringLiteral("】模板！");
        return -1;
    } catch (const DbError &) {
        // An unreadable catalogue has no template to offer either.
        return -1;
    }
}

// ---- Lists -------------------------------------------------------------------------

QStringList CheckTypeCatalog::loadCheckTypeLastNameList(const QString &first)
{
    if (first.isEmpty()) {
        m_notes << QStringLiteral("没有指定单据类型，无法调入确定的模板种类！");
        return {};
    }
    try {
        return m_db.query(QStringLiteral("select TypeDescribe from CKTypeTable "
                                                     "where Visiable=:on and TypeFirstName=:first collate nocase "
                                                     "order by TypeDescribe"),
                                      {{QStringLiteral("on"), CatalogValue::Enabled},
                                       {QStringLiteral("first"), first}}).columnTexts();
    } catch (const DbError &) {
        return {};
    }
}

QStringList CheckTypeCatalog::loadCheckTypeFullNameList(const QString &first)
{
    try {
        if (first.isEmpty())
            return m_db.query(QStringLiteral("select TypeName from CKTypeTable "
                                                         "where Visiable=:on order by TypeName"),
                                          {{QStringLiteral("on"), CatalogValue::Enabled}}).columnTexts();
        return m_db.query(QStringLiteral("select TypeName from CKTypeTable "
                                                     "where Visiable=:on and TypeFirstName=:first collate nocase "
                                                     "order by TypeName"),
                                      {{QStringLiteral("on"), CatalogValue::Enabled},
                                       {QStringLiteral("first"), first}}).columnTexts();
    } catch (const DbError &) {
        return {};
    }
}

QStringList CheckTypeCatalog::loadCommonTypeLastNameList(const QString &first)
{
    QStringList list;
    if (first.isEmpty())
        return list;
    DbQuery q;
    try {
        // Distinct pairs in the order their first row was stored.
        q = m_db.query(QStringLiteral("select TypeDescribe, IsDefault from CKTypeTable "
                                      "where Visiable=:on and IsCommon=:common "
                                      "and TypeFirstName=:first collate nocase "
                                      "group by TypeDescribe, IsDefault order by min(rowid)"),
                       {{QStringLiteral("on"), CatalogValue::Enabled},
                        {QStringLiteral("common"), CatalogValue::Common},
                        {QStringLiteral("first"), first}});
    } catch (const DbError &e) {
        if (e.message().contains(QLatin1String("IsCommon"), Qt::CaseInsensitive)) {
            repairIsCommon();
            m_notes << QStringLiteral("请尝试重新启动软件！");
        }
        return list;
    }
    for (int r = 0; r < q.recordCount(); ++r) {
        const QString last = q.text(r, 0);
        if (q.text(r, 1) == CatalogValue::Default)
            list.prepend(last);
        else
            list.append(last);
    }
    return list;
}

// ---- Clone, rename and import ----------------------------------------------------------

bool CheckTypeCatalog::CheckTypeExists(const QString &first, const QString &last)
{
    try {
        return !m_db.query(QStringLiteral("select 1 from CKTypeTable "
                                          "where TypeFirstName=:first collate nocase "
                                          "and TypeDescribe=:last collate nocase limit 1"),
                           {{QStringLiteral("first"), first}, {QStringLiteral("last"), last}})
                    .isEmpty();
    } catch (const DbError &e) {
        throw DbError(QStringLiteral("CheckTypeExists:") + e.message());
    }
}

QString CheckTypeCatalog::loadMaxNewCheckTypeId()
{
    try {
        // max()+1 over no rows is one row holding NULL: the first id is 1.
        const QString next = m_db.scalarText(QStringLiteral("select max(CheckTypeID)+1 as MaxId from CKTypeTable"));
        return next.isEmpty() ? QStringLiteral("1") : next;
    } catch (const DbError &e) {
        throw DbError(QStringLiteral("NewMaxCheckTypeId:") + e.message());
    }
}

bool CheckTypeCatalog::loadUserXYMoveByFirstName(const QString &first, int &xMoveTenthMm, int &yMoveTenthMm)
{
    try {
        const DbQuery q = m_db.query(QStringLiteral("select XMove, YMove from CKTypeTable "
                                                    "where TypeFirstName=:first collate nocase "
                                                    "order by IsCommon, IsDefault, rowid limit 1"),
                                     {{QStringLiteral("first"), first}});
        if (q.isEmpty())
            return false;
        xMoveTenthMm = intOr(q, QStringLiteral("XMove"));
        yMoveTenthMm = intOr(q, QStringLiteral("YMove"));
        return true;
    } catch (const DbError &e) {
        throw DbError(QStringLiteral("用户常用单据偏移参数获取失败!:") + e.message());
    }
}

// ---- Print ---------------------------------------------------------------------------------

int CheckTypeCatalog::getCellsWidth(int id, const QString &nameA, int defaultWidth, const QString &nameB)
{
    try {
        const DbQuery q = m_db.query(QStringLiteral("select CtlX from ckControl where CheckTypeID=:id "
                                                    "and (CtlName=:a collate nocase or CtlName=:b collate nocase) "
                                                    "order by rowid"),
                                     {{QStringLiteral("id"), id},
                                      {QStringLiteral("a"), nameA},
                                      {QStringLiteral("b"), nameB}});
        if (q.recordCount() < 2)
            return defaultWidth;
        const double a = sqlValueToDouble(q.rows().at(0).at(0));
        const double b = sqlValueToDouble(q.rows().at(1).at(0));
        return int(std::llround(std::fabs(a - b)));
    } catch (const DbError &) {
        return 0;
    }
}

// ---- Bill numbers ------------------------------------------------------------------------------

QStringList CheckTypeCatalog::loadCheckNOList(const QString &table, const QString &status, const QString &column)
{
    try {
        const QString t = findName(numberListTables(), table);
        if (t.isEmpty())
            return {};
        const QString c = findName(m_db.columnNames(t), column);
        if (c.isEmpty() || !DbConnection::isPlainName(c))
            return {};
        if (status.isEmpty())
            return m_db.query(QStringLiteral("select distinct %1 from %2").arg(c, t)).columnTexts();
        return m_db.query(QStringLiteral("select distinct %1 from %2 where 票据状态=:status").arg(c, t),
                                      {{QStringLiteral("status"), status}}).columnTexts();
    } catch (const DbError &) {
        return {};
    }
}

// ---- Rows -----------------------------------------------------------------------------------------

std::optional<CheckTypeRecord> CheckTypeCatalog::loadCheckTypeRecord(int id)
{
    try {
        const DbQuery q = m_db.query(QStringLiteral("select * from CKTypeTable where CheckTypeID=:id "
                                                    "order by rowid limit 1"),
                                     {{QStringLiteral("id"), id}});
        if (q.isEmpty())
            return std::nullopt;
        CheckTypeRecord r;
        r.checkTypeId = intOr(q, QStringLiteral("CheckTypeID"));
        r.typeName = textOr(q, QStringLiteral("TypeName"));
        r.typeFirstName = textOr(q, QStringLiteral("TypeFirstName"));
        if (r.typeFirstName.isEmpty())
            r.typeFirstName = firstNameFromTypeName(r.typeName);
        r.typeDescribe = textOr(q, QStringLiteral("TypeDescribe"));
        r.xMoveTenthMm = intOr(q, QStringLiteral("XMove"));
        r.yMoveTenthMm = intOr(q, QStringLiteral("YMove"));
        r.tWidthPx = intOr(q, QStringLiteral("TWidth"), r.tWidthPx);
        r.tHeightPx = intOr(q, QStringLiteral("THeight"), r.tHeightPx);
        r.pWidthTenthMm = intOr(q, QStringLiteral("PWidth"), r.pWidthTenthMm);
        r.pHeightTenthMm = intOr(q, QStringLiteral("PHeight"), r.pHeightTenthMm);
        r.hvPrint = textOr(q, QStringLiteral("HVPrint"));
        r.imgFile = textOr(q, QStringLiteral("ImgFile"));
        r.visiable = textOr(q, QStringLiteral("Visiable"));
        r.isDefault = textOr(q, QStringLiteral("IsDefault"));
        r.isCommon = textOr(q, QStringLiteral("IsCommon"));
        r.checkBoxs = textOr(q, QStringLiteral("CheckBoxs"));
        r.showOrd = intOr(q, QStringLiteral("ShowOrd"));
        r.iniFile = textOr(q, QStringLiteral("IniFile"));
        r.inputBgColor = textOr(q, QStringLiteral("InputBgColor"));
        r.inputFtColor = textOr(q, QStringLiteral("InputFtColor"));
        r.preImgUrl = textOr(q, QStringLiteral("PreImgURL"));
        return r;
    } catch (const DbError &) {
        return std::nullopt;
    }
}

QList<ItemLayout> CheckTypeCatalog::loadItemLayouts(int id)
{
    QList<ItemLayout> out;
    try {
        DbQuery q = m_db.query(QStringLiteral("select * from ckControl where CheckTypeID=:id "
                                              "order by ShowOrd, rowid"),
                               {{QStringLiteral("id"), id}});
        for (q.first(); !q.eof(); q.next()) {
            ItemLayout l;
            l.id = intOr(q, QStringLiteral("ID"));
            l.checkTypeId = intOr(q, QStringLiteral("CheckTypeID"));
            l.ctlName = textOr(q, QStringLiteral("CtlName"));
            l.ctlCName = textOr(q, QStringLiteral("CtlCName"));
            l.ctlType = textOr(q, QStringLiteral("CtlType"));
            l.ctlXTenthMm = intOr(q, QStringLiteral("CtlX"));
            l.ctlYTenthMm = intOr(q, QStringLiteral("CtlY"));
            l.ctlWTenthMm = intOr(q, QStringLiteral("CtlW"));
            l.ctlHTenthMm = intOr(q, QStringLiteral("CtlH"));
            l.ctlLHTenthMm = intOr(q, QStringLiteral("CtlLH"));
            l.srcXPx = intOr(q, QStringLiteral("SrcX"));
            l.srcYPx = intOr(q, QStringLiteral("SrcY"));
            l.srcWPx = intOr(q, QStringLiteral("SrcW"));
            l.srcHPx = intOr(q, QStringLiteral("SrcH"));
            l.needPrint = intOr(q, QStringLiteral("NeedPrint")) == 1;
            l.needShow = intOr(q, QStringLiteral("NeedShow")) == 1;
            l.ctlFontName = textOr(q, QStringLiteral("CtlFontName"));
            l.ctlFontSizePt = intOr(q, QStringLiteral("CtlFontSize"));
            l.ctlFontColor = textOr(q, QStringLiteral("CtlFontColor"));
            l.breakFontSizePt = intOr(q, QStringLiteral("BreakFontSize"));
            l.bold = intOr(q, QStringLiteral("Bold")) == 1;
            l.italic = intOr(q, QStringLiteral("Italic")) == 1;
            l.underLine = intOr(q, QStringLiteral("UnderLine")) == 1;
            l.fitParam = textOr(q, QStringLiteral("FitParam"));
            l.breakNum = textOr(q, QStringLiteral("BreakNum"));
            l.initValue = textOr(q, QStringLiteral("InitValue"));
            l.showOrd = intOr(q, QStringLiteral("ShowOrd"));
            l.barSource = textOr(q, QStringLiteral("BarSource"));
            l.barText = textOr(q, QStringLiteral("BarText"));
            l.barQuietTenthMm = intOr(q, QStringLiteral("BarQuiet"), -1);
            l.barHrt = intOr(q, QStringLiteral("BarHRT")) == 1;
            out.append(l);
        }
    } catch (const DbError &) {
        out.clear();
    }
    return out;
}

// ---- Repairs of older databases ------------------------------------------------------------------

bool CheckTypeCatalog::repairTypeFirstName(DbConnection &db)
{
    try {
        Up2NewVersion::fillTypeFirstNames(db);
        return true;
    } catch (const DbError &) {
        return false;
    }
}

void CheckTypeCatalog::repairIsCommon()
{
    if (m_schemaUpgrade) {
        m_schemaUpgrade();
        return;
    }
    const QString table = QStringLiteral("CKTypeTable");
    const QString column = QStringLiteral("IsCommon");
    if (!TDBTable::columnExists(table, column, m_db)
        && !TDBTable::addColumn(table, column, m_db, QStringLiteral("10"), QStringLiteral("String")))
        return;
    try {
        // A default template is always a common one.
        m_db.exec(QStringLiteral("update CKTypeTable set IsCommon=:common where IsDefault=:def"),
                  {{QStringLiteral("common"), CatalogValue::Common}, {QStringLiteral("def"), CatalogValue::Default}});
    } catch (const DbError &) {
        // The restart message follows either way; the next start tries again.
    }
}
