#pragma once

// Reads a pasted party text the way a clerk reads it, whatever its layout:
// the sure things first (labels and their values, mobiles in every common
// spelling, landlines with area code, brackets and extension, postcodes with
// or without a label, the region chain province → city → county from the
// region list), then the runs of text left between them go to street,
// company and contact by their shape and position. Every character ends up
// in one field, in a label or among the separators, so nothing of a phone,
// a name or a region is left in the street address.
//
// Built once from a region list; reading is const and keeps no state.

#include <QString>
#include <QStringList>
#include <QVector>
#include <QHash>

#include <bitset>
#include <memory>

class RegionIndex;
struct AddressBoxes;
namespace addressreading {
struct ReadState;
}

class AddressReader {
public:
    explicit AddressReader(const RegionIndex &regions);

    // Fills every box but the remark from text (the boxes are cleared
    // first; the remark is left alone).
    void read(const QString &text, AddressBoxes &boxes) const;

    // A region spelling: a province, a city or a county.
    struct Form {
        QString text;
        int id = -1;         // index into m_provinces, m_cities or m_counties
        quint8 kind = 0;     // 0 province, 1 city, 2 county
        bool full = true;    // the official name (not a short form)
        bool needsGap = false; // a bare county name: only before a gap
    };
    struct Province {
        QString name; // as the region list spells it
        QVector<int> cities;
        QVector<Form> forms;
    };
    struct City {
        int province = -1;
        QString name;
        QVector<Form> forms;
        QVector<int> counties;
    };
    struct County {
        int city = -1;
        QString name;
        QVector<Form> forms;
    };

private:
    QVector<Province> m_provinces;
    QVector<City> m_cities;
    QVector<County> m_counties;
    // Forms of every name by their first two characters, for a region that
    // does not follow a province or city.
    QHash<quint32, QVector<Form>> m_byStart;
    std::shared_ptr<std::bitset<65536>> m_firstChars;

    friend struct addressreading::ReadState;
};
