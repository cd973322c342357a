/*
 * Splits a pasted block of address text into separate boxes: company, contacts, phones, region,
 * street and postcode. normalize first evens out lines, punctuation and labels and applies the
 * database's replacement pairs. parse then hands the text to an AddressReader built over a
 * RegionIndex, and applyAddressRule trims region names off the street. The delivered index and its
 * reader are built once and shared by every parser; a database-backed parser gets a copy extended
 * by DMTable2.
 */
#include "batch/AddressParser.h"

#include "batch/AddressReader.h"

#include "db/Database.h"
#include "base/Functions.h"

#include <QFile>

#include <string>


namespace {

// A lone surrogate (text cut in the middle of a character) becomes U+FFFD.
QString validUtf16(const QString &text)
{
    // Valid text is returned as it is, without the character walk below.
    if (text.isValidUtf16())
        return text;
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        // A high surrogate followed by a low one is a proper pair, and both are kept by stepping
        // over the low half; any other surrogate, high or low, stands alone.
        if (c.isHighSurrogate() && i + 1 < out.size() && out.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            out[i] = QChar(QChar::ReplacementCharacter);
    }
    return out;
}

// ---------------------------------------------------------------- text helpers

using AddressText::trim;

// Where what occurs in text from from on, or -1. The texts are short and
// most searches find nothing: a plain scan for the first character beats
// the library's general search here.
qsizetype findText(QStringView text, QStringView what, qsizetype from = 0)
{
    // An empty pattern matches at from itself, as long as from lies inside the text or at its end.
    if (what.isEmpty())
        return from <= text.size() ? from : -1;
    const char16_t first = what.front().unicode();
    // When what is longer than text, last is negative and the loop never runs, giving -1.
    const qsizetype last = text.size() - what.size();
    const char16_t *t = reinterpret_cast<const char16_t *>(text.data());
    const char16_t *w = reinterpret_cast<const char16_t *>(what.data());
    // A negative from is treated as 0; only positions whose first character matches pay for the
    // compare of the remaining size() - 1 characters.
    for (qsizetype at = qMax<qsizetype>(from, 0); at <= last; ++at)
        if (t[at] == first && std::char_traits<char16_t>::compare(t + at + 1, w + 1, size_t(what.size() - 1)) == 0)
            return at;
    return -1;
}

bool has(QStringView text, QStringView what) { return findText(text, what) >= 0; }

// Most replacements find nothing: look before building the new text.
void replaceAll(QString &text, const QString &what, const QString &with)
{
    // An empty what is ignored rather than handed to replace.
    if (!what.isEmpty() && has(text, what))
        text.replace(what, with);
}

void removeFirst(QString &text, const QString &what)
{
    if (what.isEmpty())
        return;
    // Only the first occurrence goes; later ones stay.
    const qsizetype at = findText(text, what);
    if (at >= 0)
        text.remove(at, what.size());
}

} // namespace

// ==================================================================== AddressText

QString AddressText::trim(const QString &text)
{
    qsizetype b = 0, e = text.size();
    // Every character up to U+0020 counts as space, which includes tabs, line breaks and the other
    // control characters.
    while (b < e && text.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && text.at(e - 1).unicode() <= 0x20)
        --e;
    // The input comes back unchanged when neither end had anything to cut.
    return (b == 0 && e == text.size()) ? text : text.mid(b, e - b);
}

// ==================================================================== boxes

AddressFields AddressBoxes::fields() const
{
    return {company.text, contact.text, phone.text,   mobile.text,  country.text, province.text,
            city.text,    district.text, address.text, postcode.text, remark};
}

// ==================================================================== regions

namespace {
// Canonical spellings of the region code table for the official names.
const QHash<QString, QString> &officialToCanonical()
{
    // Both spellings of Xinjiang's official name map to the same short form.
    static const QHash<QString, QString> map{
        {QStringLiteral("北京市"), QStringLiteral("北京")},
        {QStringLiteral("天津市"), QStringLiteral("天津")},
        {QStringLiteral("上海市"), QStringLiteral("上海")},
        {QStringLiteral("重庆市"), QStringLiteral("重庆")},
        {QStringLiteral("内蒙古自治区"), QStringLiteral("内蒙古")},
        {QStringLiteral("广西壮族自治区"), QStringLiteral("广西")},
        {QStringLiteral("西藏自治区"), QStringLiteral("西藏")},
        {QStringLiteral("宁夏回族自治区"), QStringLiteral("宁夏")},
        {QStringLiteral("新疆维吾尔自治区"), QStringLiteral("新疆")},
        {QStringLiteral("新疆维吾尔族自治区"), QStringLiteral("新疆")},
        {QStringLiteral("香港特别行政区"), QStringLiteral("香港")},
        {QStringLiteral("澳门特别行政区"), QStringLiteral("澳门")},
    };
    return map;
}

const QStringList kMunicipalities{QStringLiteral("北京"), QStringLiteral("天津"), QStringLiteral("上海"),
                                  QStringLiteral("重庆")};

// "杭州市" -> "杭州"; names of two characters keep their suffix.
QString shortName(const QString &name)
{
    // Suffixes are tried in this order and the first that fits wins: "杭州市" loses "市". A
    // two-character name such as "沙市" keeps its suffix, since only one character would remain.
    static const QStringList suffixes{QStringLiteral("自治州"), QStringLiteral("地区"), QStringLiteral("市"),
                                      QStringLiteral("盟"), QStringLiteral("省")};
    for (const QString &s : suffixes)
        if (name.endsWith(s) && name.size() - s.size() >= 2)
            return name.left(name.size() - s.size());
    return name;
}
} // namespace

void RegionIndex::addProvince(const QString &canonical)
{
    // The canonical name is always inserted as its own key, so finding it means this province and
    // all its other spellings were already added.
    if (m_provinceNames.contains(canonical))
        return;
    // Every spelling maps to the canonical name. "北京" gets the keys "北京" and "北京市", the second
    // through both the municipality list and the official table; "广西" also gets "广西壮族自治区".
    m_provinceNames.insert(canonical, canonical);
    m_provinceNames.insert(shortName(canonical), canonical);
    if (kMunicipalities.contains(canonical))
        m_provinceNames.insert(canonical + QStringLiteral("市"), canonical);
    // The whole official table is scanned for each new province; it has twelve entries.
    for (auto it = officialToCanonical().begin(); it != officialToCanonical().end(); ++it)
        if (it.value() == canonical)
            m_provinceNames.insert(it.key(), canonical);
}

void RegionIndex::addLine(const QString &province, const QString &city, const QStringList &districts)
{
    addProvince(province);
    // A city is filed under its full and its short name. A name shared by cities of different
    // provinces keeps a list, and the same province-and-name pair is never listed twice under one
    // key, nor twice in m_allCities.
    auto addCity = [&](const QString &name) {
        const City c{province, name};
        for (const QString &written : {name, shortName(name)}) {
            QList<City> &list = m_cities[written];
            bool known = false;
            for (const City &k : list)
                known = known || (k.province == c.province && k.name == c.name);
            if (!known)
                list.append(c);
        }
        bool listed = false;
        for (const City &k : m_allCities)
            listed = listed || (k.province == c.province && k.name == c.name);
        if (!listed)
            m_allCities.append(c);
        return c;
    };
    // County-level cities governed by the province directly are cities here.
    if (city.endsWith(QStringLiteral("直辖县级行政区划"))) {
        // Such a line carries county-level cities in its district part; each becomes a city, and
        // no districts are recorded for them.
        for (const QString &d : districts)
            addCity(d);
        return;
    }
    const City c = addCity(city);
    // Districts are keyed by "province|city" with the full city name, so districts() must be given
    // the full name.
    QStringList &known = m_cityDistricts[province + u'|' + city];
    // Empty and repeated district names are skipped, and the first-seen order is kept.
    for (const QString &d : districts)
        if (!d.isEmpty() && !known.contains(d))
            known.append(d);
}

std::shared_ptr<const RegionIndex> RegionIndex::delivered()
{
    // Built on the first call only, as a function-local static whose first-time initialisation the
    // language serialises, and shared after that as a const index.
    static const std::shared_ptr<const RegionIndex> index = [] {
        auto idx = std::make_shared<RegionIndex>();
        QFile f(QStringLiteral(":/data/regions/areas.txt"));
        // If the resource cannot be opened, the index stays empty rather than failing.
        if (f.open(QIODevice::ReadOnly)) {
            const QString all = QString::fromUtf8(f.readAll());
            // Each line reads "province|city|district,district"; empty lines, lines starting with
            // '#' and lines without exactly three parts are skipped.
            for (const QStringView line : QStringView(all).split(u'\n')) {
                if (line.isEmpty() || line.startsWith(u'#'))
                    continue;
                const auto parts = line.split(u'|');
                if (parts.size() != 3)
                    continue;
                QStringList districts;
                for (const QStringView d : parts.at(2).split(u',', Qt::SkipEmptyParts))
                    districts.append(d.toString());
                idx->addLine(parts.at(0).toString(), parts.at(1).toString(), districts);
            }
        }
        return std::shared_ptr<const RegionIndex>(idx);
    }();
    return index;
}

std::shared_ptr<const RegionIndex> RegionIndex::withTable(DbConnection &db)
{
    // A copy of the delivered index, so rows from the table never reach the shared one.
    auto idx = std::make_shared<RegionIndex>(*delivered());
    try {
        const DbQuery q = db.query(QStringLiteral("select 一级代码, 二级代码 from DMTable2 where 类型=:type"),
                                   {{QStringLiteral("type"), QStringLiteral("省市")}});
        for (int r = 0; r < q.recordCount(); ++r) {
            const QString province = AddressText::trim(q.text(r, 0));
            const QString city = AddressText::trim(q.text(r, 1));
            // Rows with an empty code are skipped. A municipality row is filed under the city
            // "<province>市" with the row's code as its district. Any other row adds a city only
            // when no city is yet known under that written name, even one from another province.
            if (province.isEmpty() || city.isEmpty())
                continue;
            // The table lists a municipality's districts as its cities.
            if (kMunicipalities.contains(province))
                idx->addLine(province, province + QStringLiteral("市"), {city});
            else if (!idx->m_cities.contains(city))
                idx->addLine(province, city, {});
        }
    } catch (const DbError &) {
    }
    // A database error ends the reading; the index then holds the delivered copy plus any rows
    // added before the error.
    return idx;
}

// Returns a copy, in the order cities were first added.
QList<RegionIndex::City> RegionIndex::allCities() const { return m_allCities; }

QStringList RegionIndex::districts(const City &city) const
{
    // An unknown city gives an empty list.
    return m_cityDistricts.value(city.province + u'|' + city.name);
}

// ==================================================================== parser

AddressParser::AddressParser() : AddressParser({}, RegionIndex::delivered()) {}

// A null regions pointer falls back to the delivered index.
AddressParser::AddressParser(QList<QPair<QString, QString>> replacements, std::shared_ptr<const RegionIndex> regions)
    : m_replacements(std::move(replacements)), m_regions(regions ? std::move(regions) : RegionIndex::delivered())
{
    // The delivered list is read by every window and command: its reader is
    // built once.
    static const std::shared_ptr<const AddressReader> delivered =
        std::make_shared<AddressReader>(*RegionIndex::delivered());
    // Pointer equality decides: only the delivered index itself shares the prebuilt reader, and
    // any other index builds its own reader, even one with the same content.
    m_reader = m_regions == RegionIndex::delivered() ? delivered : std::make_shared<AddressReader>(*m_regions);
}

AddressParser AddressParser::fromDatabase(DbConnection &db)
{
    QList<QPair<QString, QString>> rows;
    try {
        // Rows of type "其他字符" are replacement pairs: the first code is the text to find and the
        // second what replaces it, applied by normalize in row order.
        const DbQuery q = db.query(QStringLiteral("select 一级代码,二级代码 from DMTable2 where 类型=:type"),
                                   {{QStringLiteral("type"), QStringLiteral("其他字符")}});
        for (int r = 0; r < q.recordCount(); ++r)
            rows.append({q.text(r, 0), q.text(r, 1)});
    } catch (const DbError &) {
    }
    // On a database error the parser keeps the pairs read before it, none when the query itself
    // failed.
    return AddressParser(rows, RegionIndex::withTable(db));
}

QString AddressParser::normalize(const QString &memoText) const
{
    // Lines end at CR LF, LF or CR; every empty line but the last goes.
    QString t;
    t.reserve(memoText.size() + 16);
    const QStringView text(memoText);
    qsizetype start = 0;
    while (true) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        const bool last = end >= text.size();
        const QStringView line = text.sliced(start, end - start);
        bool blank = true;
        for (const QChar c : line)
            if (c.unicode() > 0x20) {
                blank = false;
                break;
            }
        // A blank line is dropped unless it is the last one, and each kept line after the first is
        // preceded by CR LF: "张三\r\n\r\n电话" gives "张三\r\n电话".
        if (!blank || last) {
            if (!t.isEmpty() || start > 0)
                t += QStringLiteral("\r\n");
            t += line;
        }
        if (last)
            break;
        // CR LF counts as one break, and so does a lone CR or a lone LF.
        start = end + (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n' ? 2 : 1);
    }
    // A first line that was blank and dropped leaves no leading break.
    if (t.startsWith(QStringLiteral("\r\n")))
        t.remove(0, 2);
    // Text that is only blank comes back without any replacement and without the "\n\r" frame.
    if (trim(t).isEmpty())
        return t;

    static const QString online1 = QStringLiteral("旺旺在线"), online2 = QStringLiteral("旺旺离线"),
                         online3 = QStringLiteral("手机在线"), comma = QStringLiteral(","), space = QStringLiteral(" "),
                         twoSpaces = QStringLiteral("  "), colonSpace = QStringLiteral(": "), colon = QStringLiteral(":"),
                         wideDash = QStringLiteral("－"), dash = QStringLiteral("-"), wideColon = QStringLiteral("："),
                         wideComma = QStringLiteral("，"), commaSpace = QStringLiteral(", "),
                         spaceComma = QStringLiteral(" ,"), regionLabel = QStringLiteral("地区:"),
                         areaLabel = QStringLiteral("区域:"), xinjiang = QStringLiteral("新疆维吾尔自治区"),
                         xinjiangFull = QStringLiteral("新疆维吾尔族自治区"), crlf = QStringLiteral("\r\n");
    static const QList<QPair<QString, QString>> labels{{QStringLiteral("地址"), QStringLiteral("地址:")},
                                                       {QStringLiteral("姓名"), QStringLiteral("姓名:")},
                                                       {QStringLiteral("联系人"), QStringLiteral("联系人:")}};
    // Each replacement is tried only when one character of its pattern is present, a cheap test
    // that spares most searches.
    auto may = [&t](char16_t c) { return t.contains(QChar(c)); };
    if (may(u'旺'))
        for (const QString *w : {&online1, &online2})
            replaceAll(t, *w, comma);
    if (may(u'手'))
        replaceAll(t, online3, comma);
    // Full-width space, dash and colon become ASCII before the space and colon steps below, so "：
    // " ends up as ":".
    if (may(u'\u3000'))
        t.replace(QChar(0x3000), QLatin1Char(' '));
    if (may(u'－'))
        replaceAll(t, wideDash, dash);
    if (may(u'：'))
        replaceAll(t, wideColon, colon);
    // Each pair of spaces becomes one, in a single pass.
    replaceAll(t, twoSpaces, space);
    replaceAll(t, colonSpace, colon);
    // A bare label such as "地址" gets its colon only when no "地址:" appears anywhere in the text.
    for (const auto &[label, withColon] : labels)
        if (may(label.front().unicode()) && !has(t, withColon))
            replaceAll(t, label, withColon);
    if (may(u'，'))
        replaceAll(t, wideComma, comma);
    // Commas with a space after or before them become bare commas; full-width commas were already
    // turned into ASCII ones.
    replaceAll(t, commaSpace, comma);
    replaceAll(t, spaceComma, comma);
    if (may(u'地'))
        replaceAll(t, regionLabel, areaLabel);
    // Only the first occurrence of the shorter Xinjiang name is changed to the spelling with "族".
    if (may(u'新')) {
        const qsizetype at = findText(t, xinjiang);
        if (at >= 0)
            t.replace(at, xinjiang.size(), xinjiangFull);
    }
    // Database pairs run last, in row order, so they see the text after all the built-in changes.
    for (const auto &[from, to] : m_replacements)
        replaceAll(t, from, to);
    // "地址:" and "电话:" begin a line, with the words of a longer label
    // before them ("收件地址:", "联系电话:") kept on it.
    static const QList<QPair<QString, QStringList>> lineLabels{
        {QStringLiteral("地址:"),
         QString::fromUtf16(u"详细收货 收货人 收件人 收货 收件 详细 街道 送货 配送 通讯 联系 寄件 所在 单位 公司")
             .split(u' ')},
        {QStringLiteral("电话:"),
         QString::fromUtf16(u"收货人 收件人 联系人 联系 移动 固定 办公 收货 收件 手机/ 单位 公司").split(u' ')}};
    for (const auto &[label, prefixes] : lineLabels) {
        // When a label already begins some line, the whole text is left alone for that label.
        if (has(t, crlf + label))
            continue;
        for (qsizetype at = findText(t, label); at >= 0; at = findText(t, label, at + label.size() + 2)) {
            qsizetype start = at;
            // The first prefix in list order that stands right before the label is taken, so
            // longer prefixes come first: "详细收货地址:" moves as a whole, not just "收货地址:".
            for (const QString &p : prefixes)
                if (start >= p.size() && QStringView(t).mid(start - p.size(), p.size()) == p) {
                    start -= p.size();
                    break;
                }
            // "张三收件地址:杭州" becomes "张三\r\n收件地址:杭州".
            t.insert(start, crlf);
            // at moves with the inserted CR LF so it still points at the label, and the next
            // search starts past it.
            at += 2;
        }
    }
    // The result is framed by "\n\r" at both ends.
    return QStringLiteral("\n\r") + t + QStringLiteral("\n\r");
}

void AddressParser::applyAddressRule(AddressBoxes &b, bool containProvinceCity)
{
    QString a = trim(b.address.text);
    // Only the first space in the street is removed.
    removeFirst(a, QStringLiteral(" "));
    // Province, city and district written at the street's start go, the
    // longest first ("上海市" before "上海"); one inside the street stays
    // ("上海东路545号" keeps its "上海").
    // A short name ("北京", "广西") goes only before another of them or a
    // gap: "北京南路" is a street.
    const QString *parts[] = {&b.province.text, &b.city.text, &b.district.text};
    const auto goes = [&](const QString &part) {
        if (part.isEmpty() || !a.startsWith(part))
            return false;
        // A name ending in a region suffix (省, 市, 区, 县, 旗, 州, 盟 or 地区) always goes when it starts
        // the street.
        if (QStringView(u"省市区县旗州盟").contains(part.back()) || part.endsWith(QStringLiteral("地区")))
            return true;
        const QStringView rest = QStringView(a).mid(part.size());
        // A short name goes only when nothing follows it, or a space, a comma, or another of the
        // three region names.
        if (rest.isEmpty() || rest.front() == u' ' || rest.front() == u',')
            return true;
        for (const QString *other : parts)
            if (other != &part && !other->isEmpty() && rest.startsWith(*other))
                return true;
        return false;
    };
    // Cuts repeat until no region name starts the street. Each round removes the longest candidate
    // and then leading commas and spaces, so "浙江省,杭州市西湖区文三路" with those three names loses all of
    // them and leaves "文三路".
    for (bool cut = true; cut;) {
        cut = false;
        const QString *longest = nullptr;
        for (const QString *part : parts)
            if (goes(*part) && (!longest || part->size() > longest->size()))
                longest = part;
        if (longest) {
            a = trim(a.mid(longest->size()));
            while (a.startsWith(u',') || a.startsWith(u' '))
                a.remove(0, 1);
            cut = true;
        }
    }
    if (containProvinceCity) {
        // A municipality's city already names its province ("上海市").
        QString front;
        // When the city begins with the province name, the province is not written twice: "上海"
        // with "上海市" and "黄浦区" gives "上海市黄浦区" before the street.
        if (!b.city.text.startsWith(b.province.text))
            front += b.province.text;
        front += b.city.text + b.district.text;
        a = front + a;
    }
    b.address.text = a;
}

void AddressParser::parse(const QString &source, AddressBoxes &b, const AddressOptions &options) const
{
    const QString memoText = validUtf16(source);
    // Blank input leaves every box as it was.
    if (trim(memoText).isEmpty())
        return;
    // The reader fills the boxes, and the address rule then works on what it put in them.
    m_reader->read(memoText, b);
    applyAddressRule(b, options.containProvinceCity);
}

AddressFields AddressParser::parseText(const QString &text, const AddressOptions &options) const
{
    AddressBoxes boxes;
    // parse itself does not normalize, so parseText runs normalize first and hands back the filled
    // boxes as plain fields.
    parse(normalize(text), boxes, options);
    return boxes.fields();
}
