#pragma once

// The address book: companies and persons with one bank account each, kept in
// CKPersonalInfoTable. TPerson is one entry; DAOPerson holds every look-up the
// bill forms and the address-book windows use. All values are bound.

#include "db/Database.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace PersonText {
inline const QString Table = QStringLiteral("CKPersonalInfoTable");
inline const QString Own = QStringLiteral("我方单位");
inline const QString Customer = QStringLiteral("往来单位");
inline const QString DefaultDrawer = QStringLiteral("默认出票人");
inline const QString AllGroups = QStringLiteral("全部分组");
} // namespace PersonText

// One address-book entry. An id of 0 or less means "not stored yet".
class TPerson {
public:
    virtual ~TPerson() = default;

    qint64 id = 0;
    QString fullName;    // 全称
    QString identity;    // 识别号
    QString quickCode;   // 助记码
    QString contact;     // 联系人
    QString bank;        // 开户银行
    QString account;     // 开户行账号
    QString bankAddress; // 开户行地址
    QString bankNo;      // 开户行行号
    QString phone;       // 电话
    QString mobile;      // 手机
    QString postcode;    // 邮编
    QString country;     // 国家
    QString address;     // 地址
    QString province;    // 省
    QString city;        // 市
    QString district;    // 镇区
    QString group;       // 分组
    QString companyType; // 单位类型
    QString custom1;     // 自定义1
    QString custom2;     // 自定义2
    QString custom3;     // 自定义3
    QString extension;   // 扩展信息

    // Clears every text; the id becomes 0.
    virtual void reset();
    // Copies every column of the row that this record knows, by name; a
    // column the row lacks leaves the field empty.
    virtual void readFrom(const DbQuery &rows, int row);
    // Sets every column (not the key) on a row set in append or edit mode.
    void writeTo(DbRowSet &rs) const;

    struct Column {
        QString name;
        QString TPerson::*field;
    };
    // The stored columns in table order, without the key.
    static const QList<Column> &columns();
};

// The waybill form's extension: goods and destination for address parsing
// and the batch list.
class TPersonKDD : public TPerson {
public:
    QString goods;       // 内件说明
    QString destination; // 目的站

    // Clears every text and sets the id to -1.
    void reset() override;
    void readFrom(const DbQuery &rows, int row) override;
};

// Criteria of the address-book search.
struct PersonSearch {
    QString key;              // the search edit: contains-search over the usual columns
    bool exact = false;       // the exact-search panel is open
    QString exactColumn;      // column to search in
    bool exactEquals = false; // "等于" instead of "包含"
    QString typeFilter;       // "我方单位", "往来单位" or empty
    QString group;            // empty or "全部分组" for none
    QString sortColumn;       // empty: the default order
    QString sortDirection;    // "ASC" / "DESC"
    bool listAll = false;     // "全部(&A)": every entry, by sort weight and name
};

struct PersonQuery {
    QString where;   // without the word "where"; empty for none
    SqlParams params;
    QString orderBy; // for DbGridModel::select
    QString error;   // a criterion that cannot be used (unknown column)
};

class DAOPerson {
public:
    explicit DAOPerson(DbConnection &db);

    // Fills person from the row with its id: 1 found, 0 not found, -1 when
    // the id is not positive or on a database error.
    int loadById(TPerson &person);

    // The first matching entry, or null (also for an empty argument and on
    // database errors). A quick code holding "%" or "*" finds codes that
    // contain the rest; otherwise the code must match (letter case ignored).
    std::unique_ptr<TPerson> findByQuickCode(const QString &code);
    std::unique_ptr<TPerson> findByFullName(const QString &name);
    std::unique_ptr<TPerson> findByNameAndAccount(const QString &name, const QString &account);
    std::unique_ptr<TPerson> findByNameAndContact(const QString &name, const QString &contact);
    std::unique_ptr<TPerson> findByContact(const QString &contact);
    std::unique_ptr<TPerson> findByAccount(const QString &account);
    std::unique_ptr<TPerson> loadDefaultDrawer();

    // Inserts the record when no row has its id, otherwise updates that row,
    // and sets person.id to the stored row's key so that saving again
    // changes the same row. Returns 1. Raises DbError with the engine's text.
    int storePerson(TPerson &person);

    // Drop-down lists of the bill forms.
    QStringList loadCompanyList(const QString &companyType);
    QStringList loadAccountsByCompany(const QString &fullName);
    QStringList loadBankNamesByAccount(const QString &account);
    QStringList loadPersonTableGroupList();
    QStringList loadPersonTableProvinceList();

    // Region and country lists of the entry editor.
    QStringList loadProvinces();
    QStringList loadCitiesOfProvince(const QString &province);
    QStringList loadCountries();

    // The stored entry that a record typed on a bill form most likely is:
    // by name and account, else name and contact, else name alone (when no
    // contact is given), else contact alone. Null when none.
    std::unique_ptr<TPerson> findExistingFor(const TPerson &typed);
    // Copies the non-empty typed fields over an entry shown in the editor;
    // the company type becomes "往来单位" when typed so, else "我方单位".
    static void mergeTyped(TPerson &into, const TPerson &typed);

    // Makes the entry the only default drawer and an own company, in one
    // transaction. False (nothing changed) when no entry has that id.
    // Raises DbError.
    bool setDefaultDrawer(qint64 id);
    // Deletes every entry, or every entry of one company type. Raises DbError.
    int deleteAll(const QString &companyType);
    int totalCount(); // 0 on errors

    // The address-book search as a condition for DbGridModel::select.
    // tableColumns: the table's columns (the only names allowed).
    static PersonQuery buildSearch(const PersonSearch &search, const QStringList &tableColumns);

private:
    std::unique_ptr<TPerson> findFirst(const QString &where, const SqlParams &params);
    QStringList firstColumn(const QString &sql, const SqlParams &params, bool skipBlank);

    DbConnection &m_db;
};
