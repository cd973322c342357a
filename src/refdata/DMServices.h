#pragma once

// Drop-down dictionaries (DMTable), currencies (coins) and region codes
// (DMTable2, type "省市"): the look-ups the bill forms call through the frame
// window, and the reading and writing behind the three maintenance windows.
//
// Every value is bound; no statement text is ever built from a value. Table
// and column names are fixed in the statements.

#include "db/Database.h"
#include "templates/CheckTypeCatalog.h"

#include <QString>
#include <QStringList>

// Texts stored in the tables.
namespace DictValue {
inline const QString RegionType = QStringLiteral("省市");     // DMTable2.类型 of provinces and cities
inline const QString EmptyPlaceholder = QStringLiteral("<空>"); // value of a new dictionary name
inline const QString AllTemplates = QStringLiteral("<适用所有单据>");
} // namespace DictValue

// The look-ups of the frame window. Each call reads the database afresh.
class DictServices {
public:
    explicit DictServices(DbConnection &db);

    // Values of a dictionary for a list of template ids given as text ("0",
    // "12,0"). A template's own values come before the shared ones (id 0),
    // and a value present in both is listed twice. A malformed id list or a
    // database error raises DbError.
    QStringList loadDMListByName(const QString &name, const QString &templateIds);

    // Currency code of a name; "" when not found or on a database error.
    QString getMoneyCodeByName(const QString &name);
    // Currency name of a code; "" when not found; a database error raises DbError.
    QString getMoneyNameByCode(const QString &code);
    // Currency names, heaviest 顺序 first; empty on a database error.
    QStringList loadMoneyTypeList();

    // Province names in name order; empty on a database error.
    QStringList loadProvinces();
    // Cities of a province (trimmed; empty gives an empty list) in name order;
    // empty on a database error.
    QStringList loadCitysByProvince(const QString &province);

private:
    DbConnection &m_db;
};

// Template id of "gotoDictManage": "all" or an empty text mean 0 (shared).
int dictTemplateIdFromText(const QString &templateIdText);

// Behind the dictionary window: names and values of DMTable per template.
class DictManage {
public:
    explicit DictManage(DbConnection &db);

    // "<适用所有单据>" followed by the full names of the enabled templates.
    QStringList templateEntries();
    // Id of a template entry: "<适用所有单据>" and unknown names give 0.
    int templateIdOfEntry(const QString &entry);
    // The entry of a template id ("<适用所有单据>" for 0, "" for an id that is
    // not in the catalogue).
    QString entryOfTemplateId(int id);

    // Dictionary names of a template, settings ("cfg...") left out; a
    // template without names of its own gets the shared ones. Raises DbError.
    QStringList loadNames(int templateId);

    // One row of the values grid.
    struct ValueRow {
        qint64 id = 0;
        QString dmName;
        QString value;      // "字典内容"
        int templateId = 0; // "单据号"
    };
    // Values of a name for the template, with the shared ones (id 0) when
    // withShared is set, ordered by value. Raises DbError; sqlText() then
    // holds the statement that failed.
    QList<ValueRow> loadValues(const QString &name, int templateId, bool withShared);
    const QString &sqlText() const { return m_lastSql; }

    enum class AddNameResult { Added, Empty, Exists };
    // Adds a new name (trimmed) for the template with the placeholder value
    // "<空>". Raises DbError on a database error.
    AddNameResult addName(int templateId, const QString &name);

    // Stores a value typed into the grid: a new row, or a changed value of an
    // existing row. Return the key of the row. Raise DbError.
    qint64 appendValue(int templateId, const QString &name, const QString &value);
    void updateValue(qint64 id, const QString &value);
    // Returns the number of rows deleted. Raises DbError.
    int deleteValue(qint64 id);

private:
    DbConnection &m_db;
    CheckTypeCatalog m_catalog;
    QString m_lastSql;
};

// Behind the currency window.
class CoinManage {
public:
    explicit CoinManage(DbConnection &db);

    struct Coin {
        QString name; // 币种
        QString code; // 缩写
    };
    // Every currency, heaviest 顺序 first. Raises DbError.
    QList<Coin> loadCoins();
    // Each returns the number of rows written. Raise DbError.
    int addCoin(const QString &name, const QString &code);
    int deleteCoin(const QString &name);
    int updateCoinCode(const QString &name, const QString &code);

private:
    DbConnection &m_db;
};

// Behind the region-code window. Province and city names are compared after
// trimming both the stored and the given text.
class RegionManage {
public:
    explicit RegionManage(DbConnection &db);

    // Provinces in the order they were stored. Raises DbError.
    QStringList provinces();
    // Cities of a province in name order. Raises DbError.
    QStringList cities(const QString &province);
    bool pairExists(const QString &province, const QString &city);

    // Inserts the pair; true when it can be read back. Raises DbError.
    bool addPair(const QString &province, const QString &city);
    // Renames a city of a province; true only when a row was changed and the
    // new name can be read back. Raises DbError.
    bool renameCity(const QString &province, const QString &oldCity, const QString &newCity);
    // Deletes the pair; true when it can no longer be found afterwards (so an
    // empty city "succeeds" without deleting anything). Raises DbError.
    bool deletePair(const QString &province, const QString &city);

private:
    DbConnection &m_db;
};
