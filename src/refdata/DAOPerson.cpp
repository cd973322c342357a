#include "refdata/DAOPerson.h"

#include "base/Functions.h"

namespace {

const QString kSelectAll = QStringLiteral("select * from CKPersonalInfoTable where ");

// The columns the search edit looks in.
const QStringList kKeyColumns = {
    QStringLiteral("全称"), QStringLiteral("联系人"), QStringLiteral("电话"),     QStringLiteral("手机"),
    QStringLiteral("开户行账号"), QStringLiteral("省"), QStringLiteral("助记码"), QStringLiteral("地址"),
};

QString columnIn(const QStringList &columns, const QString &name)
{
    for (const QString &c : columns)
        if (c.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return c;
    return {};
}

} // namespace

// ---------------------------------------------------------------- TPerson

const QList<TPerson::Column> &TPerson::columns()
{
    static const QList<Column> cols = {
        {QStringLiteral("全称"), &TPerson::fullName},
        {QStringLiteral("识别号"), &TPerson::identity},
        {QStringLiteral("助记码"), &TPerson::quickCode},
        {QStringLiteral("联系人"), &TPerson::contact},
        {QStringLiteral("开户银行"), &TPerson::bank},
        {QStringLiteral("开户行账号"), &TPerson::account},
        {QStringLiteral("开户行地址"), &TPerson::bankAddress},
        {QStringLiteral("开户行行号"), &TPerson::bankNo},
        {QStringLiteral("电话"), &TPerson::phone},
        {QStringLiteral("手机"), &TPerson::mobile},
        {QStringLiteral("邮编"), &TPerson::postcode},
        {QStringLiteral("国家"), &TPerson::country},
        {QStringLiteral("地址"), &TPerson::address},
        {QStringLiteral("省"), &TPerson::province},
        {QStringLiteral("市"), &TPerson::city},
        {QStringLiteral("镇区"), &TPerson::district},
        {QStringLiteral("分组"), &TPerson::group},
        {QStringLiteral("单位类型"), &TPerson::companyType},
        {QStringLiteral("自定义1"), &TPerson::custom1},
        {QStringLiteral("自定义2"), &TPerson::custom2},
        {QStringLiteral("自定义3"), &TPerson::custom3},
        {QStringLiteral("扩展信息"), &TPerson::extension},
    };
    return cols;
}

void TPerson::reset()
{
    id = 0;
    for (const Column &c : columns())
        (this->*c.field).clear();
}

void TPerson::readFrom(const DbQuery &rows, int row)
{
    const int idField = rows.fieldIndex(QStringLiteral("ID"));
    id = idField >= 0 ? sqlValueToInt(rows.rows().at(row).at(idField)) : 0;
    for (const Column &c : columns()) {
        const int f = rows.fieldIndex(c.name);
        this->*c.field = f >= 0 ? rows.text(row, f) : QString();
    }
}

void TPerson::writeTo(DbRowSet &rs) const
{
    for (const Column &c : columns())
        rs.setField(c.name, this->*c.field);
}

void TPersonKDD::reset()
{
    TPerson::reset();
    goods.clear();
    destination.clear();
    id = -1;
}

void TPersonKDD::readFrom(const DbQuery &rows, int row)
{
    TPerson::readFrom(rows, row);
    const int g = rows.fieldIndex(QStringLiteral("内件说明"));
    const int d = rows.fieldIndex(QStringLiteral("目的站"));
    goods = g >= 0 ? rows.text(row, g) : QString();
    destination = d >= 0 ? rows.text(row, d) : QString();
}

// ---------------------------------------------------------------- look-ups

DAOPerson::DAOPerson(DbConnection &db) : m_db(db) {}

int DAOPerson::loadById(TPerson &person)
{
    if (person.id <= 0)
        return -1;
    try {
        const DbQuery q = m_db.query(kSelectAll + QStringLiteral("ID=:id"), {{QStringLiteral("id"), person.id}});
        if (q.isEmpty())
            return 0;
        person.readFrom(q, 0);
        return 1;
    } catch (const DbError &) {
        return -1;
    }
}

std::unique_ptr<TPerson> DAOPerson::findFirst(const QString &where, const SqlParams &params)
{
    try {
        const DbQuery q = m_db.query(kSelectAll + where + QStringLiteral(" limit 1"), params);
        if (q.isEmpty())
            return nullptr;
        auto p = std::make_unique<TPerson>();
        p->readFrom(q, 0);
        return p;
    } catch (const DbError &) {
        // Look-ups never trouble the clerk: no entry is the answer.
        return nullptr;
    }
}

std::unique_ptr<TPerson> DAOPerson::findByQuickCode(const QString &code)
{
    if (code.isEmpty())
        return nullptr;
    if (code.contains(u'%') || code.contains(u'*')) {
        QString rest = code;
        rest.remove(u'%').remove(u'*');
        if (rest.isEmpty())
            return nullptr;
        return findFirst(QStringLiteral("助记码 like '%' || :code || '%'"), {{QStringLiteral("code"), rest}});
    }
    // Quick codes are typed in either case.
    return findFirst(QStringLiteral("助记码=:code COLLATE NOCASE"), {{QStringLiteral("code"), code}});
}

std::unique_ptr<TPerson> DAOPerson::findByFullName(const QString &name)
{
    if (name.isEmpty())
        return nullptr;
    return findFirst(QStringLiteral("全称=:name COLLATE NOCASE"), {{QStringLiteral("name"), name}});
}

std::unique_ptr<TPerson> DAOPerson::findByNameAndAccount(const QString &name, const QString &account)
{
    if (name.isEmpty() || account.isEmpty())
        return nullptr;
    return findFirst(QStringLiteral("全称=:name COLLATE NOCASE and 开户行账号=:acct COLLATE NOCASE"),
                     {{QStringLiteral("name"), name}, {QStringLiteral("acct"), account}});
}

std::unique_ptr<TPerson> DAOPerson::findByNameAndContact(const QString &name, const QString &contact)
{
    if (name.isEmpty() || contact.isEmpty())
        return nullptr;
    return findFirst(QStringLiteral("全称=:name COLLATE NOCASE and 联系人=:contact COLLATE NOCASE"),
                     {{QStringLiteral("name"), name}, {QStringLiteral("contact"), contact}});
}

std::unique_ptr<TPerson> DAOPerson::findByContact(const QString &contact)
{
    if (contact.isEmpty())
        return nullptr;
    return findFirst(QStringLiteral("联系人=:contact COLLATE NOCASE"), {{QStringLiteral("contact"), contact}});
}

std::unique_ptr<TPerson> DAOPerson::findByAccount(const QString &account)
{
    if (account.isEmpty())
        return nullptr;
    return findFirst(QStringLiteral("开户行账号=:acct COLLATE NOCASE"), {{QStringLiteral("acct"), account}});
}

std::unique_ptr<TPerson> DAOPerson::loadDefaultDrawer()
{
    return findFirst(QStringLiteral("分组=:g"), {{QStringLiteral("g"), PersonText::DefaultDrawer}});
}

int DAOPerson::storePerson(TPerson &person)
{
    DbRowSet rs(m_db, PersonText::Table, QStringLiteral("ID=:id"), {{QStringLiteral("id"), person.id}});
    if (rs.isEmpty()) {
        rs.append();
    } else {
        rs.first();
        rs.edit();
    }
    person.writeTo(rs);
    rs.post();
    // Keep the key of the stored row: a second save of the same record must
    // change this row instead of adding another one.
    person.id = sqlValueToInt(rs.value(QStringLiteral("ID")));
    return 1;
}

// ---------------------------------------------------------------- lists

QStringList DAOPerson::firstColumn(const QString &sql, const SqlParams &params, bool skipBlank)
{
    QStringList out;
    try {
        const DbQuery q = m_db.query(sql, params);
        for (int r = 0; r < q.recordCount(); ++r) {
            const QString v = q.text(r, 0);
            if (skipBlank && v.trimmed().isEmpty())
                continue;
            out << v;
        }
    } catch (const DbError &) {
    }
    return out;
}

QStringList DAOPerson::loadCompanyList(const QString &companyType)
{
    if (companyType.isEmpty())
        return firstColumn(QStringLiteral("select distinct 全称 from CKPersonalInfoTable"), {}, false);
    return firstColumn(QStringLiteral("select distinct 全称 from CKPersonalInfoTable where 单位类型=:t"),
                       {{QStringLiteral("t"), companyType}}, false);
}

QStringList DAOPerson::loadAccountsByCompany(const QString &fullName)
{
    const QString name = fullName.trimmed();
    if (name.isEmpty())
        return {};
    return firstColumn(QStringLiteral("select distinct 开户行账号 from CKPersonalInfoTable where 全称=:n COLLATE NOCASE"),
                       {{QStringLiteral("n"), name}}, false);
}

QStringList DAOPerson::loadBankNamesByAccount(const QString &account)
{
    const QString acct = account.trimmed();
    if (acct.isEmpty())
        return {};
    return firstColumn(
        QStringLiteral("select distinct 开户银行 from CKPersonalInfoTable where 开户行账号=:a COLLATE NOCASE"),
        {{QStringLiteral("a"), acct}}, false);
}

QStringList DAOPerson::loadPersonTableGroupList()
{
    return firstColumn(QStringLiteral("select distinct 分组 from CKPersonalInfoTable where 分组 is not null "
                                      "and 分组<>:d order by 分组"),
                       {{QStringLiteral("d"), PersonText::DefaultDrawer}}, true);
}

QStringList DAOPerson::loadPersonTableProvinceList()
{
    return inPinyinOrder(firstColumn(
        QStringLiteral("select distinct 省 from CKPersonalInfoTable where 省 is not null order by 省"), {}, true));
}

QStringList DAOPerson::loadProvinces()
{
    return inPinyinOrder(firstColumn(
        QStringLiteral("select distinct 一级代码 from DMTable2 where 类型=:t order by 一级代码"),
        {{QStringLiteral("t"), QStringLiteral("省市")}}, false));
}

QStringList DAOPerson::loadCitiesOfProvince(const QString &province)
{
    const QString p = province.trimmed();
    if (p.isEmpty())
        return {};
    return firstColumn(QStringLiteral("select 二级代码 from DMTable2 where 类型=:t and rtrim(ltrim(一级代码))=:p "
                                      "order by 一级代码"),
                       {{QStringLiteral("t"), QStringLiteral("省市")}, {QStringLiteral("p"), p}}, false);
}

QStringList DAOPerson::loadCountries()
{
    return firstColumn(QStringLiteral("select distinct DMValue,CheckTypeID from DMTable where DMName=:n "
                                      "and CheckTypeID in (0) order by CheckTypeID desc"),
                       {{QStringLiteral("n"), QStringLiteral("国家")}}, false);
}

// ---------------------------------------------------------------- saving from a bill form

std::unique_ptr<TPerson> DAOPerson::findExistingFor(const TPerson &typed)
{
    const bool hasName = !typed.fullName.isEmpty();
    const bool hasAccount = !typed.account.isEmpty();
    const bool hasContact = !typed.contact.isEmpty();
    if (hasName && hasAccount)
        return findByNameAndAccount(typed.fullName, typed.account);
    if (hasName && hasContact)
        return findByNameAndContact(typed.fullName, typed.contact);
    if (hasName)
        return findByFullName(typed.fullName);
    if (hasContact)
        return findByContact(typed.contact);
    return nullptr;
}

void DAOPerson::mergeTyped(TPerson &into, const TPerson &typed)
{
    const QList<QString TPerson::*> copied = {
        &TPerson::fullName, &TPerson::country,  &TPerson::mobile,      &TPerson::contact, &TPerson::address,
        &TPerson::phone,    &TPerson::province, &TPerson::city,        &TPerson::district, &TPerson::postcode,
        &TPerson::bank,     &TPerson::account,  &TPerson::bankAddress, &TPerson::bankNo,  &TPerson::custom1,
        &TPerson::custom2,  &TPerson::custom3,
    };
    for (auto field : copied)
        if (!(typed.*field).isEmpty())
            into.*field = typed.*field;
    into.companyType = typed.companyType == PersonText::Customer ? PersonText::Customer : PersonText::Own;
}

// ---------------------------------------------------------------- maintenance

bool DAOPerson::setDefaultDrawer(qint64 id)
{
    DbTransaction tx(m_db);
    m_db.exec(QStringLiteral("update CKPersonalInfoTable set 分组='' where 分组=:d"),
              {{QStringLiteral("d"), PersonText::DefaultDrawer}});
    const int changed = m_db.exec(QStringLiteral("update CKPersonalInfoTable set 分组=:d,单位类型=:own where ID=:id"),
                                  {{QStringLiteral("d"), PersonText::DefaultDrawer},
                                   {QStringLiteral("own"), PersonText::Own},
                                   {QStringLiteral("id"), id}});
    if (changed == 0)
        return false; // the entry is gone: keep the old default drawer (rolled back)
    tx.commit();
    return true;
}

int DAOPerson::deleteAll(const QString &companyType)
{
    if (companyType.isEmpty())
        return m_db.exec(QStringLiteral("delete from CKPersonalInfoTable"));
    return m_db.exec(QStringLiteral("delete from CKPersonalInfoTable where 单位类型=:t"),
                     {{QStringLiteral("t"), companyType}});
}

int DAOPerson::totalCount()
{
    try {
        return int(m_db.scalarText(QStringLiteral("select count(*) from CKPersonalInfoTable")).toLongLong());
    } catch (const DbError &) {
        return 0;
    }
}

// ---------------------------------------------------------------- search

PersonQuery DAOPerson::buildSearch(const PersonSearch &s, const QStringList &tableColumns)
{
    PersonQuery out;
    QStringList conds;
    const QString key = s.key.trimmed();
    if (s.exact) {
        const QString col = columnIn(tableColumns, s.exactColumn);
        if (col.isEmpty()) {
            out.error = QStringLiteral("unknown column: ") + s.exactColumn;
            return out;
        }
        if (s.exactEquals) {
            conds << QStringLiteral("(") + col + QStringLiteral("=:key)");
            out.params.append({QStringLiteral("key"), key});
        } else {
            // The key is bound as typed: a "%" or "_" in it still works as a
            // wildcard, as the clerk may mean it.
            conds << QStringLiteral("(") + col + QStringLiteral(" like :pat)");
            out.params.append({QStringLiteral("pat"), u'%' + key + u'%'});
        }
    } else if (!key.isEmpty()) {
        QStringList ors;
        for (const QString &c : kKeyColumns)
            ors << c + QStringLiteral(" like :pat");
        conds << QStringLiteral("(") + ors.join(QStringLiteral(" or ")) + QStringLiteral(")");
        out.params.append({QStringLiteral("pat"), u'%' + key + u'%'});
    }
    if (!s.typeFilter.isEmpty()) {
        conds << QStringLiteral("(单位类型=:type)");
        out.params.append({QStringLiteral("type"), s.typeFilter});
    }
    if (!s.group.isEmpty() && s.group != PersonText::AllGroups) {
        conds << QStringLiteral("分组=:grp");
        out.params.append({QStringLiteral("grp"), s.group});
    }
    out.where = conds.join(QStringLiteral(" and "));

    const QString dir = s.sortDirection.compare(QStringLiteral("ASC"), Qt::CaseInsensitive) == 0
                            ? QStringLiteral("ASC")
                            : QStringLiteral("DESC");
    const QString sortCol = columnIn(tableColumns, s.sortColumn);
    if (!sortCol.isEmpty()) {
        out.orderBy = sortCol + u' ' + dir;
    } else if (s.listAll && !columnIn(tableColumns, QStringLiteral("排序")).isEmpty()) {
        out.orderBy = QStringLiteral("排序 DESC,全称 DESC");
    } else {
        out.orderBy = QStringLiteral("全称 ") + dir;
    }
    return out;
}
