#pragma once

// Address parsing: a block of text copied from a shop's order page, a chat or
// a spreadsheet row (or typed) turned into the fields of one waybill party.
// The text is first tidied (labels, punctuation, the office's replacement
// rows), then read by AddressReader: the sure things first (labels, mobiles,
// landlines, postcodes, the region from the county list), then the runs left
// between them go to street, company and contact by their shape and place.
// Every field is a box of candidates plus the chosen text, so that the window
// can offer the other candidates in its drop-downs.
//
// Lengths count double-byte widths (ASCII 1, everything else 2) through
// doubleByteWidth; "trim" strips the characters up to 0x20 only (not the
// full-width space).
//
// Province, city and district come from the delivered region list (GB/T
// 2260 counties of every city) and are spelled as the region code table
// spells them: "浙江省", but "上海" and "广西".
//
// Load the reference data once (AddressParser), parse many texts; parsing is
// const and keeps no state, so one parser may serve any number of texts.

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>

class DbConnection;

// One box of the parse: the candidates found and the chosen text.
struct AddressBox {
    QStringList candidates;
    QString text;
    void clear()
    {
        candidates.clear();
        text.clear();
    }
};

// The result as plain texts.
struct AddressFields {
    QString company, contact, phone, mobile, country, province, city, district, address, postcode, remark;
    bool operator==(const AddressFields &) const = default;
};

// The boxes of one parse, as the window shows them.
struct AddressBoxes {
    AddressBox company, contact, phone, mobile, country, province, city, district, address, postcode;
    QString remark; // the parse never touches it
    AddressFields fields() const;
};

// The modes of the window ("淘宝收货地址", "拍拍收货地址" …) change nothing in
// the reading: every layout is read the same way.
struct AddressOptions {
    bool containProvinceCity = false; // "含省市": the address keeps province, city, district
};

// Counties and districts of every city, provinces spelled as the region
// code table spells them.
class RegionIndex {
public:
    // The delivered list compiled into the program.
    static std::shared_ptr<const RegionIndex> delivered();
    // The delivered list plus the table's own 省市 rows (cities an office
    // added); errors reading the table leave the delivered list alone.
    static std::shared_ptr<const RegionIndex> withTable(DbConnection &db);

    struct City {
        QString province; // canonical spelling
        QString name;     // "杭州市"
    };
    // Every written province name with its canonical spelling.
    const QHash<QString, QString> &provinceSpellings() const { return m_provinceNames; }
    // Every city once, in the order the list gives them.
    QList<City> allCities() const;
    // The counties and districts of a city.
    QStringList districts(const City &city) const;

    void addLine(const QString &province, const QString &city, const QStringList &districts);

private:
    void addProvince(const QString &canonical);
    QHash<QString, QString> m_provinceNames;        // written -> canonical
    QHash<QString, QList<City>> m_cities;           // written -> cities
    QHash<QString, QStringList> m_cityDistricts;    // province + "|" + city -> districts
    QList<City> m_allCities;
};

class AddressReader;

class AddressParser {
public:
    // Without replacements; regions from the delivered list.
    AddressParser();
    // replacements: the 其他字符 rows (text -> replacement) in table order.
    AddressParser(QList<QPair<QString, QString>> replacements, std::shared_ptr<const RegionIndex> regions);
    // Reads the 其他字符 rows and the region rows of the database.
    static AddressParser fromDatabase(DbConnection &db);

    const QList<QPair<QString, QString>> &replacements() const { return m_replacements; }

    // The source text tidied for the rules (labels, punctuation, the
    // replacement rows); lines joined with CR LF.
    QString normalize(const QString &memoText) const;
    // Reads the normalised text into the boxes (the remark is left alone);
    // the street address then follows "含省市". A blank text changes nothing.
    void parse(const QString &memoText, AddressBoxes &boxes, const AddressOptions &options = {}) const;
    // normalize + parse from empty boxes.
    AddressFields parseText(const QString &text, const AddressOptions &options = {}) const;

    // The street address made to hold (ticked) or not to hold province, city
    // and district; run whenever the address or the option changes.
    static void applyAddressRule(AddressBoxes &boxes, bool containProvinceCity);

private:
    QList<QPair<QString, QString>> m_replacements;
    std::shared_ptr<const RegionIndex> m_regions;
    std::shared_ptr<const AddressReader> m_reader;
};

// Shared with the window.
namespace AddressText {
// Strips the characters up to 0x20 at both ends.
QString trim(const QString &text);
} // namespace AddressText
