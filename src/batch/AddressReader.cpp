/*
 * Reads one tidied block of text into the boxes of a waybill party. The constructor turns a
 * RegionIndex into province, city and county tables, and indexes each written form by its first
 * two characters. read builds a ReadState over the folded text. Its per-position owner array lets
 * each stage claim characters in a fixed order: label words, then mobiles, landlines, postcodes
 * and short numbers, then the single best region chain. The characters still free, split at
 * separators, become runs. The runs are handed out by label, shape and position to country,
 * company, contact and street address, and a used flag keeps each later step away from runs an
 * earlier one took.
 */
#include "batch/AddressReader.h"

#include "batch/AddressParser.h"

#include <QSet>

#include <algorithm>
#include <string>

namespace addressreading {

// ---------------------------------------------------------------- characters

// Full-width ASCII, the ideographic space and the dashes folded to ASCII, one
// character for one, so that positions in the folded text are positions in
// the source.
QString fold(const QString &text)
{
    // Replacing characters in place keeps the length, so an index into the folded text is an index
    // into the source. For example U+FF11 (full-width 1) minus 0xFEE0 is 0x31, '1'. The full-width
    // comma and colon become ',' and ':' the same way, which is why the tests below list only the
    // ASCII forms of those.
    QString s = text;
    for (QChar &ch : s) {
        const char16_t c = ch.unicode();
        if (c >= 0xFF01 && c <= 0xFF5E)
            ch = QChar(char16_t(c - 0xFEE0));
        else if (c == 0x3000 || c == 0x00A0)
            ch = QLatin1Char(' ');
        else if (c == 0x2014 || c == 0x2013 || c == 0x2212 || c == 0x2010)
            ch = QLatin1Char('-');
    }
    return s;
}

// Only ASCII digits and letters count; full-width ones reach these tests already folded.
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
// ASCII white space only; the ideographic and no-break spaces qualify only because fold has
// already made them ' '.
bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f'; }
bool isLineBreak(char16_t c) { return c == u'\r' || c == u'\n'; }
// Covers CJK Extension A and the Unified Ideographs one UTF-16 unit at a time; characters beyond
// the Basic Multilingual Plane arrive as surrogates and are not Han here.
bool isHan(char16_t c) { return c >= 0x3400 && c <= 0x9FFF; }

// Characters that part fields: white space and punctuation between fields.
bool isSeparator(char16_t c)
{
    // Dash, '#', '.' and '+' are not separators, so house numbers like "3-302" and telephone
    // numbers stay inside one run.
    if (isSpace(c))
        return true;
    switch (c) {
    case u',': case u';': case u'、': case u'|': case u'。': case u':': case u'=': case u'"': case u'\'':
    case u'[': case u']': case u'【': case u'】': case u'(': case u')': case u'<': case u'>': case u'《':
    case u'》': case u'{': case u'}': case u'!': case u'?': case u'“': case u'”': case u'‘': case u'’':
    case u'～': case u'~': case u'*': case u'/': case u'\\': case u'「': case u'」': case u'〔': case u'〕':
        return true;
    default:
        return false;
    }
}

// What may stand between the parts of a region ("浙江省 杭州市\t西湖区").
bool isGap(char16_t c) { return isSpace(c) || c == u',' || c == u'、' || c == u'/' || c == u'-' || c == u'|'; }

// Range-checked first, so a word running past the end simply fails. The comparison is exact and
// case-sensitive, which is why the label lists carry each Latin word in several cases.
bool startsAt(QStringView s, qsizetype at, QStringView what)
{
    if (at < 0 || at + what.size() > s.size())
        return false;
    return std::char_traits<char16_t>::compare(reinterpret_cast<const char16_t *>(s.data() + at),
                                               reinterpret_cast<const char16_t *>(what.data()),
                                               size_t(what.size())) == 0;
}

// ---------------------------------------------------------------- word lists

enum Owner : quint8 { Free = 0, LabelOwned, MobileOwned, PhoneOwned, PostcodeOwned, RegionOwned, Taken };

// Ignore marks labels whose values read sets aside; labelKindAt also returns it when no label
// holds a position.
enum class LabelKind : quint8 { Contact, Tel, Address, Region, Postcode, Company, Country, Ignore };

struct LabelWord {
    QString text;
    LabelKind kind;
};

// Built once on first use. Sorting longest first makes findLabels try "收货人手机号码" before "收货人" or
// "手机" at the same position. The stable sort keeps list order among words of equal length.
const QVector<LabelWord> &labelWords()
{
    static const QVector<LabelWord> words = [] {
        QVector<LabelWord> w;
        auto add = [&w](LabelKind k, std::initializer_list<const char16_t *> list) {
            for (const char16_t *t : list)
                w.append({QString::fromUtf16(t), k});
        };
        // Sender and buyer words count as contact labels too, and read treats their values as the
        // receiver's name.
        add(LabelKind::Contact, {u"收货人姓名", u"收件人姓名", u"联系人姓名", u"收货人", u"收件人", u"联系人", u"姓名",
                                 u"名字", u"收货姓名", u"收件姓名", u"客户姓名", u"顾客姓名", u"客户名称", u"客户",
                                 u"顾客", u"买家姓名", u"买家", u"寄件人", u"发件人", u"收方姓名", u"收方", u"收件方",
                                 u"称呼", u"接收人", u"签收人", u"Name", u"name", u"NAME"});
        add(LabelKind::Tel, {u"收货人手机号码", u"收货人手机号", u"收货人手机", u"收货人电话", u"收件人手机号码",
                             u"收件人手机号", u"收件人手机", u"收件人电话", u"联系人电话", u"联系人手机",
                             u"手机号码", u"手机号", u"手机", u"移动电话", u"联系电话", u"联系手机", u"联系方式",
                             u"联系号码", u"电话号码", u"电话", u"固话", u"座机号码", u"座机", u"固定电话",
                             u"办公电话", u"收货电话", u"收件电话", u"手机/电话", u"电话/手机", u"号码",
                             u"Tel", u"TEL", u"tel", u"Phone", u"phone", u"PHONE", u"Mobile", u"mobile", u"MOBILE"});
        add(LabelKind::Address, {u"收货人地址", u"收件人地址", u"收货地址", u"收件地址", u"详细地址", u"街道地址",
                                 u"送货地址", u"配送地址", u"通讯地址", u"联系地址", u"寄件地址", u"所在地址",
                                 u"详细收货地址", u"地址", u"门牌号", u"Address", u"address", u"ADDRESS"});
        // One-character region words such as "省" or "市" become labels only with a colon after them
        // and a boundary before them (see findLabels).
        add(LabelKind::Region, {u"所在地区", u"所在区域", u"所在地", u"省市区县", u"省市区", u"省市县", u"省/市/区",
                                u"省份", u"城市", u"所在城市", u"地区", u"区域", u"省", u"市", u"区", u"县"});
        add(LabelKind::Postcode, {u"邮政编码", u"邮编", u"邮码", u"邮 编"});
        add(LabelKind::Company, {u"公司名称", u"单位名称", u"单位全称", u"公司全称", u"收货单位", u"收件单位",
                                 u"工作单位", u"公司名", u"公司", u"单位", u"店铺名称", u"店铺", u"店名"});
        add(LabelKind::Country, {u"国家"});
        // Values of these labels are set aside by read and never reach a box.
        add(LabelKind::Ignore, {u"订单编号", u"订单号", u"买家留言", u"订单备注", u"备注", u"留言", u"附言",
                                u"旺旺", u"昵称", u"会员名", u"买家昵称", u"快递", u"物流"});
        std::stable_sort(w.begin(), w.end(), [](const LabelWord &a, const LabelWord &b) {
            return a.text.size() > b.text.size();
        });
        return w;
    }();
    return words;
}

const QStringList &compoundSurnames()
{
    static const QStringList list = QString::fromUtf16(
        u"欧阳 上官 司马 诸葛 东方 皇甫 尉迟 公孙 慕容 令狐 司徒 夏侯 宇文 长孙 端木 澹台 万俟 闻人 独孤 南宫 "
        u"西门 百里 呼延 赫连 轩辕 申屠 太史 钟离 公羊 濮阳 淳于 单于 司空 左丘 东郭 拓跋 第五")
                                        .split(u' ', Qt::SkipEmptyParts);
    return list;
}

// Bit n is set when UTF-16 unit n is one of the listed surnames, so a test costs one lookup;
// nameShape checks only a run's first character against it.
const std::bitset<65536> &surnameChars()
{
    static const std::bitset<65536> set = [] {
        std::bitset<65536> b;
        const QString all = QString::fromUtf16(
            u"王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈姚"
            u"卢姜崔钟谭陆汪范金石廖贾夏韦付傅方白邹孟熊秦邱江尹薛闫阎段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤"
            u"常温康施文牛樊葛邢安齐易乔伍庞颜倪庄聂章鲁岳翟殷詹申欧耿关兰焦俞左柳甘祝包宁尚符舒阮柯纪梅童凌毕单季裴"
            u"霍涂成苗谷盛曲翁冉骆蓝路游辛靳管柴蒙鲍华喻祁蒲房滕屈饶解牟艾尤阳时穆农司卓古吉缪简车项连芦麦褚娄窦戚岑"
            u"景党宫费卜冷晏席卫米柏宗瞿桂全佟应臧闵苟邬边卞姬师和仇栾隋商刁沙荣巫寇桑郎甄丛仲虞敖巩明佘池查麻苑迟邝"
            u"官封谈匡鞠惠荆乐冀郁胥南班储原栗燕楚鄢劳谌奚皮粟冼蔺楼满闻位厉伊仝区郜阚花权强帅屠豆朴盖练廉禹井祖漆巴"
            u"丰支卿国狄平计索宣晋相初门容敬来扈晁芮都普阙浦戈伏鹿薄邸雍辜羊乌母裘亓修邰赫杭况那宿鲜印逯隆茹诸战慕危"
            u"银亢嵇公湛宾戎勾茅利於呼居揭干但尉冶斯元束檀衣信展阴昝智幸奉植衡富尧萧");
        for (const QChar c : all)
            b.set(c.unicode());
        return b;
    }();
    return set;
}

// nameShape treats a run that ends in one of these, with one to three characters before it, as a
// sure name ("王先生").
const QStringList &honorifics()
{
    static const QStringList list = QString::fromUtf16(u"先生 女士 小姐 老师 师傅 经理 老板 总 哥 姐 阿姨 叔叔 同学 医生 律师")
                                        .split(u' ', Qt::SkipEmptyParts);
    return list;
}

// Endings of a company, an office or a shop, longest first.
const QStringList &companyEndings()
{
    // Sorted longest first so that companyEnd reports "有限公司" rather than "公司" for "某某有限公司". The
    // one-character endings come last, and companySplit skips them.
    static const QStringList list = [] {
        QStringList l = QString::fromUtf16(
            u"有限责任公司 股份有限公司 有限公司 分公司 公司 集团 经营部 门市部 营业部 批发部 销售部 服务部 经销部 "
            u"工作室 事务所 办事处 商行 商店 商贸 贸易行 商城 超市 药房 药店 诊所 医院 卫生院 学校 大学 学院 中学 小学 "
            u"幼儿园 研究所 研究院 银行 支行 分行 酒店 宾馆 饭店 餐厅 合作社 委员会 管理局 税务局 公安局 法院 检察院 "
            u"厂 店 行 社 馆 所 局 站 中心 基地 农场 车队 专卖 加工部 维修部 经营店")
                            .split(u' ', Qt::SkipEmptyParts);
        std::stable_sort(l.begin(), l.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
        return l;
    }();
    return list;
}

// Characters that make a run look like a street address.
const std::bitset<65536> &addressChars()
{
    // addressCharCount counts these characters. Each one adds 3 to addressScore, and nameShape
    // refuses a maybe-name that holds any.
    static const std::bitset<65536> set = [] {
        std::bitset<65536> b;
        for (const QChar c : QString::fromUtf16(u"路街道巷弄号室楼栋幢座单元村组镇乡院园苑区厦场寓层户门里胡同栋#社屯庄"))
            b.set(c.unicode());
        return b;
    }();
    return set;
}

// Where a street address may end: the name of someone written straight
// after it starts behind one of these.
bool endsStreet(char16_t c)
{
    // Walking back from the end of the street, read stops at the first character that passes this
    // test. In "新华大街1号刘伟" it stops at '号', which leaves "刘伟" as the tail.
    return isDigit(c) || isLetter(c) || c == u'#' || c == u'-'
           || QStringView(u"号室楼栋幢座层户弄院组单元舍铺").contains(QChar(c));
}

// Ethnic names in the official names of autonomous prefectures, counties and
// banners: what stands before the first of them is the name people write.
const QStringList &ethnicNames()
{
    static const QStringList list = QString::fromUtf16(
        u"蒙古 回 藏 维吾尔 苗 彝 壮 布依 朝鲜 满 侗 瑶 白 土家 哈尼 哈萨克 傣 黎 傈僳 佤 畲 高山 拉祜 水 东乡 纳西 "
        u"景颇 柯尔克孜 土 达斡尔 仫佬 羌 布朗 撒拉 毛南 仡佬 锡伯 阿昌 普米 塔吉克 怒 乌孜别克 俄罗斯 鄂温克 德昂 "
        u"保安 裕固 京 塔塔尔 独龙 鄂伦春 赫哲 门巴 珞巴 基诺 各族")
                                        .split(u' ', Qt::SkipEmptyParts);
    return list;
}

// The search starts at index 2 so that the kept name has at least two characters, and the earliest
// ethnic name found wins. Example: "延边朝鲜族自治州" loses "自治州", "朝鲜" is found at 2, and "延边" is
// returned. An empty result means the name lacks the suffix or holds no ethnic name after its
// first two characters.
QString ethnicBase(const QString &name, const QString &suffix)
{
    if (!name.endsWith(suffix))
        return QString();
    const QString body = name.left(name.size() - suffix.size());
    qsizetype best = -1;
    for (const QString &e : ethnicNames()) {
        const qsizetype at = body.indexOf(e, 2);
        if (at >= 2 && (best < 0 || at < best))
            best = at;
    }
    return best >= 2 ? body.left(best) : QString();
}

// Packs two UTF-16 units into one hash key: the first in the high 16 bits, the second in the low
// 16 bits.
quint32 key2(char16_t a, char16_t b) { return (quint32(a) << 16) | b; }

} // namespace addressreading

using namespace addressreading;

// ==================================================================== tables

AddressReader::AddressReader(const RegionIndex &regions)
    : m_firstChars(std::make_shared<std::bitset<65536>>())
{
    // Each canonical spelling gets one Province the first time provinceId meets it, so several
    // written spellings share one id. Ids follow the order the hash yields spellings, then the
    // order in which cities name provinces not seen yet.
    const QHash<QString, QString> spellings = regions.provinceSpellings();
    QHash<QString, int> provinceIds;
    auto provinceId = [&](const QString &canonical) {
        auto it = provinceIds.find(canonical);
        if (it != provinceIds.end())
            return *it;
        Province p;
        p.name = canonical;
        m_provinces.append(p);
        return *provinceIds.insert(canonical, int(m_provinces.size() - 1));
    };
    for (auto it = spellings.begin(); it != spellings.end(); ++it) {
        const int id = provinceId(it.value());
        const QString &w = it.key();
        // A written form ending in 省, 市, 自治区 or 行政区 is full; "浙江" for "浙江省" is short, and
        // chainFrom asks more of short forms. A form's third value is its level as chainFrom reads
        // it (0 province, 1 city, 2 county), and its last value demands a gap after it.
        const bool full = w.endsWith(u'省') || w.endsWith(u'市') || w.endsWith(QStringLiteral("自治区"))
                          || w.endsWith(QStringLiteral("行政区"));
        // One-character spellings are dropped because the index keys every form by its first two
        // characters.
        if (w.size() >= 2)
            m_provinces[id].forms.append({w, id, 0, full, false});
    }
    // A province often written short in addresses.
    if (provinceIds.contains(QStringLiteral("内蒙古"))) {
        const int id = provinceIds.value(QStringLiteral("内蒙古"));
        m_provinces[id].forms.append({QStringLiteral("内蒙"), id, 0, false, false});
    }

    // City ids are positions in m_cities, in the order the region list gives the cities. Besides
    // its full name, a city gets at most one form without 市, 地区 or 盟, and only when two characters
    // remain; the break stops at the first suffix that fits. So "杭州市" also reads as "杭州".
    for (const RegionIndex::City &c : regions.allCities()) {
        City city;
        city.province = provinceId(c.province);
        city.name = c.name;
        const int id = int(m_cities.size());
        city.forms.append({c.name, id, 1, true, false});
        for (const QString &suffix : {QStringLiteral("市"), QStringLiteral("地区"), QStringLiteral("盟")})
            if (c.name.endsWith(suffix) && c.name.size() - suffix.size() >= 2) {
                city.forms.append({c.name.left(c.name.size() - suffix.size()), id, 1, false, false});
                break;
            }
        // An autonomous prefecture is also read by the part before its ethnic name, with and
        // without 州.
        const QString base = ethnicBase(c.name, QStringLiteral("自治州"));
        if (!base.isEmpty()) {
            city.forms.append({base + u'州', id, 1, false, false});
            city.forms.append({base, id, 1, false, false});
        }
        // Counties of fewer than two characters are left out. Each county's id is its position in
        // m_counties, and it records its city.
        for (const QString &d : regions.districts(c)) {
            if (d.size() < 2)
                continue;
            County county;
            county.city = id;
            county.name = d;
            const int cid = int(m_counties.size());
            county.forms.append({d, cid, 2, true, false});
            // An autonomous county or banner also reads as its base plus 县 or 旗, the last
            // character of the suffix.
            for (const QString &suffix : {QStringLiteral("自治县"), QStringLiteral("自治旗")}) {
                const QString b = ethnicBase(d, suffix);
                if (!b.isEmpty())
                    county.forms.append({b + suffix.back(), cid, 2, false, false});
            }
            // "海淀" for "海淀区", only where a gap follows.
            if (d.size() >= 3 && (d.endsWith(u'区') || d.endsWith(u'县')) && !d.endsWith(QStringLiteral("新区")))
                county.forms.append({d.left(d.size() - 1), cid, 2, false, true});
            // The county joins its city's list before the city itself is appended; both refer to
            // it by id.
            city.counties.append(cid);
            m_counties.append(county);
        }
        m_cities.append(city);
        m_provinces[city.province].cities.append(id);
    }

    // Every form is filed under its first two characters, and its first character is marked in
    // m_firstChars, which lets findRegion skip most positions with one bit test.
    auto index = [this](const Form &f) {
        if (f.text.size() < 2)
            return;
        m_byStart[key2(f.text.at(0).unicode(), f.text.at(1).unicode())].append(f);
        m_firstChars->set(f.text.at(0).unicode());
    };
    // Province and city forms are sorted longest first because bestOf takes the first form that
    // fits.
    for (Province &p : m_provinces) {
        std::stable_sort(p.forms.begin(), p.forms.end(),
                         [](const Form &a, const Form &b) { return a.text.size() > b.text.size(); });
        for (const Form &f : p.forms)
            index(f);
    }
    for (City &c : m_cities) {
        std::stable_sort(c.forms.begin(), c.forms.end(),
                         [](const Form &a, const Form &b) { return a.text.size() > b.text.size(); });
        for (const Form &f : c.forms)
            index(f);
    }
    // Only the full names of counties are indexed. A short county form ("海淀", an autonomous
    // county's short name) is found only by countyAt after a province or city, never as the start
    // of a chain.
    for (County &c : m_counties)
        for (const Form &f : c.forms)
            if (f.full)
                index(f);
    // Each bucket ends up longest first, so findRegion meets the longest county written at a
    // position before shorter ones that share its first two characters.
    for (auto &list : m_byStart)
        std::stable_sort(list.begin(), list.end(),
                         [](const Form &a, const Form &b) { return a.text.size() > b.text.size(); });
}

// ==================================================================== reading

namespace addressreading {

// Declared here because chainFrom, inside ReadState, tests the word after a region before these
// are defined.
qsizetype companyEnd(QStringView t);
bool hasDigit(QStringView t);

// start and end span the label word, any spaces or tabs after it, and its colon when it has one;
// valueEnd is set by the second pass of findLabels.
struct LabelAt {
    qsizetype start, end; // the label word with its colon
    qsizetype valueEnd;   // where its value ends
    LabelKind kind;
};

// A maximal stretch of free characters with no separator inside, kept in text order; text is a
// copy of that stretch.
struct Run {
    qsizetype start, end;
    int label = -1; // the label whose value holds it
    QString text;
};

// A default chain (depth 0) means none. chainFrom returns one to reject a start, and findRegion
// keeps it when nothing scores above 0. province, city and county are ids into the reader's
// tables.
struct RegionChain {
    qsizetype start = -1, end = -1;
    int province = -1, city = -1, county = -1;
    int depth = 0;
    int score = 0;
    bool gapAfter = false;
    bool inCompany = false; // begins a company's name: read, but left to the company
};

// All the state of one read. owner, labelOf and labelWord run parallel to the folded text s, one
// entry per character. A stage claims characters by setting owner, and every later stage looks
// only at characters still Free.
struct ReadState {
    const AddressReader &r;
    QString s;
    QVector<quint8> owner;
    QVector<LabelAt> labels;
    QVector<int> labelOf;   // index of the label whose value holds a position, -1 none
    QVector<int> labelWord; // index of the label a position belongs to, -1 none

    // Everything works on the folded copy, whose positions equal the source's; all positions start
    // Free and unlabelled.
    ReadState(const AddressReader &reader, const QString &text) : r(reader), s(fold(text))
    {
        owner.fill(Free, s.size());
        labelOf.fill(-1, s.size());
        labelWord.fill(-1, s.size());
    }

    qsizetype size() const { return s.size(); }
    // Out of range yields 0, which lets the scanners look ahead and behind without bounds checks;
    // callers read 0 as the end of the text.
    char16_t at(qsizetype i) const { return (i >= 0 && i < s.size()) ? s.at(i).unicode() : u'\0'; }
    // No range check: callers pass ranges inside the text.
    void own(qsizetype from, qsizetype to, quint8 who)
    {
        for (qsizetype i = from; i < to; ++i)
            owner[i] = who;
    }
    bool allFree(qsizetype from, qsizetype to) const
    {
        for (qsizetype i = from; i < to; ++i)
            if (owner[i] != Free)
                return false;
        return true;
    }

    // ------------------------------------------------------------ labels
    void findLabels()
    {
        // Scans left to right and tries the words longest first at each position. The first word
        // accepted is recorded and owned as LabelOwned, and scanning resumes after it.
        const auto &words = labelWords();
        for (qsizetype i = 0; i < size(); ++i) {
            const char16_t c = at(i);
            if (isSpace(c) || isDigit(c))
                continue;
            const char16_t before = at(i - 1);
            // A boundary is the text's start, or a separator or digit just before, so
            // "13800138000收货人:" still finds its label.
            const bool boundary = i == 0 || isSeparator(before) || isDigit(before);
            for (const LabelWord &w : words) {
                if (w.text.at(0).unicode() != c || !startsAt(s, i, w.text))
                    continue;
                qsizetype j = i + w.text.size();
                // Spaces and tabs between the word and its colon belong to the label.
                while (j < size() && (at(j) == u' ' || at(j) == u'\t'))
                    ++j;
                const char16_t next = at(j);
                // A colon-like mark after the word is kept inside the label. One-character words
                // need a boundary as well, so "江苏省:" does not make a label of its last character.
                const bool colon = next == u':' || next == u'=' || next == u']' || next == u'】';
                bool ok = false;
                if (colon) {
                    ok = boundary || w.text.size() >= 2;
                    ++j;
                } else if ((w.kind == LabelKind::Tel || w.kind == LabelKind::Postcode) && w.text.size() >= 2) {
                    ok = isDigit(next) || next == u'+' || next == u'(';
                } else if (boundary && w.kind == LabelKind::Contact && w.text.size() >= 3 && j == i + w.text.size()
                           && isHan(next)) {
                    // "收件人周敏": a receiver's label run on into the name.
                    ok = true;
                } else if (boundary && w.text.size() >= 2 && j > i + w.text.size()
                           && (w.kind == LabelKind::Contact || w.kind == LabelKind::Address)
                           && !isSeparator(next) && next != u'\0') {
                    // "收货人 张三" at the start of a field, a space after it.
                    ok = w.text.size() >= 3 || w.text == QStringLiteral("姓名") || w.text == QStringLiteral("地址");
                }
                if (!ok)
                    continue;
                labels.append({i, j, -1, w.kind});
                own(i, j, LabelOwned);
                for (qsizetype k = i; k < j; ++k)
                    labelWord[k] = int(labels.size() - 1);
                i = j - 1;
                break;
            }
        }
        // A value runs to the next label or the end of its line.
        for (qsizetype k = 0; k < labels.size(); ++k) {
            const qsizetype limit = k + 1 < labels.size() ? labels.at(k + 1).start : size();
            qsizetype e = labels.at(k).end;
            while (e < limit && !isLineBreak(at(e)) && at(e) != u';')
                ++e;
            labels[k].valueEnd = e;
            for (qsizetype i = labels.at(k).end; i < e; ++i)
                labelOf[i] = int(k);
        }
    }

    // Index of the label whose value holds i, or -1, including for positions outside the text.
    int labelAt(qsizetype i) const { return i >= 0 && i < size() ? labelOf.at(i) : -1; }
    // When no label holds i the kind returned is Ignore, so callers must check *has before
    // trusting it.
    LabelKind labelKindAt(qsizetype i, bool *has) const
    {
        const int l = labelAt(i);
        *has = l >= 0;
        return l >= 0 ? labels.at(l).kind : LabelKind::Ignore;
    }

    // ------------------------------------------------------------ numbers
    QStringList mobiles, phones, postcodes;

    // Digits from i on with one optional separator among seps between
    // groups; returns the end or -1.
    qsizetype digitsAt(qsizetype i, int count) const
    {
        // Returns i + count when count digits follow i without a break, else -1; no separator is
        // accepted in between.
        qsizetype j = i;
        for (int k = 0; k < count; ++k, ++j)
            if (!isDigit(at(j)))
                return -1;
        return j;
    }

    // A number may not continue a digit, a Latin letter, '-' or '+', so the inner digits of
    // "A138…" or "0571-8888" are not read as fresh numbers.
    bool freeDigitBoundaryBefore(qsizetype i) const
    {
        const char16_t b = at(i - 1);
        return i == 0 || !(isDigit(b) || isLetter(b) || b == u'-' || b == u'+');
    }
    // A number must not run on into a digit or a Latin letter other than x or X.
    bool boundaryAfter(qsizetype j) const
    {
        const char16_t a = at(j);
        return j >= size() || !(isDigit(a) || (isLetter(a) && a != u'x' && a != u'X'));
    }

    // A mobile at i: returns its end and the eleven digits, or -1.
    qsizetype mobileAt(qsizetype i, QString *digits) const
    {
        // A prefix is +86, 0086, or 86 followed by '-', ' ' or '1', optionally bracketed as
        // "(+86)"; dashes and spaces after a prefix are skipped. The number starts with 1 and a
        // digit from 3 to 9, read as groups of 3, 4 and 4 with at most one '-' or ' ' between
        // groups. The separators are dropped from *digits: "+86 138-0013-8000" gives
        // "13800138000".
        qsizetype j = i;
        // Country code in front.
        bool bracket = false;
        if (at(j) == u'(' && at(j + 1) == u'+') {
            bracket = true;
            ++j;
        }
        if (at(j) == u'+' && at(j + 1) == u'8' && at(j + 2) == u'6')
            j += 3;
        else if (startsAt(s, j, u"0086"))
            j += 4;
        else if (at(j) == u'8' && at(j + 1) == u'6' && (at(j + 2) == u'-' || at(j + 2) == u' ' || at(j + 2) == u'1')) {
            // "86-1…", "86 1…" or "861…" followed by exactly eleven digits.
            j += 2;
        }
        // An opened bracket must close right after the country code, otherwise nothing is read.
        if (bracket) {
            if (at(j) != u')')
                return -1;
            ++j;
        }
        if (j > i)
            while (at(j) == u'-' || at(j) == u' ')
                ++j;
        if (at(j) != u'1' || !(at(j + 1) >= u'3' && at(j + 1) <= u'9'))
            return -1;
        QString d;
        qsizetype k = j;
        static const int groups[] = {3, 4, 4};
        for (int g = 0; g < 3; ++g) {
            if (g > 0 && (at(k) == u'-' || at(k) == u' ') && isDigit(at(k + 1)))
                ++k;
            for (int n = 0; n < groups[g]; ++n, ++k) {
                if (!isDigit(at(k)))
                    return -1;
                d += QChar(at(k));
            }
        }
        // Twelve digits in a row fail here, which leaves the text to landlineAt.
        if (!boundaryAfter(k))
            return -1;
        *digits = d;
        return k;
    }

    // A landline at i (area code in brackets or with a dash, extension):
    // returns its end or -1.
    qsizetype landlineAt(qsizetype i) const
    {
        // Reads an optional +86, then either an area code (bracketed, or bare with one '-' or ' '
        // after it) or a 400/800 service number of 3, 3 and 4 digits, each gap one optional '-' or
        // ' '.
        qsizetype j = i;
        auto area = [&](qsizetype p, qsizetype *end) {
            if (at(p) != u'0' || !isDigit(at(p + 1)) || !isDigit(at(p + 2)))
                return false;
            // 010 and 02x have three digits, the others four.
            const bool three = at(p + 1) == u'1' || at(p + 1) == u'2';
            if (three) {
                *end = p + 3;
                return true;
            }
            if (!isDigit(at(p + 3)))
                return false;
            *end = p + 4;
            return true;
        };
        if (at(j) == u'+' && at(j + 1) == u'8' && at(j + 2) == u'6') {
            j += 3;
            while (at(j) == u'-' || at(j) == u' ')
                ++j;
        }
        qsizetype a = -1;
        if (at(j) == u'(') {
            if (!area(j + 1, &a) || at(a) != u')')
                return -1;
            j = a + 1;
            while (at(j) == u' ' || at(j) == u'-')
                ++j;
        } else if (area(j, &a)) {
            j = a;
            if (at(j) == u'-' || at(j) == u' ')
                ++j;
        } else if (startsAt(s, j, u"400") || startsAt(s, j, u"800")) {
            // Service numbers: 400-123-4567.
            qsizetype k = j + 3;
            if (at(k) == u'-' || at(k) == u' ')
                ++k;
            if (digitsAt(k, 3) < 0)
                return -1;
            k += 3;
            if (at(k) == u'-' || at(k) == u' ')
                ++k;
            if (digitsAt(k, 4) < 0)
                return -1;
            k += 4;
            return boundaryAfter(k) ? k : -1;
        } else {
            return -1;
        }
        // The local number is 7 or 8 digits in a row, or 3 or 4 digits, one space or dash and
        // exactly 4 digits. For example "0571-8888 6666" reads area 0571, then 8888, the space and
        // 6666.
        qsizetype n = j;
        while (isDigit(at(n)))
            ++n;
        // The number in two groups: "8888 6666", "888-6666".
        if ((n - j == 3 || n - j == 4) && (at(n) == u' ' || at(n) == u'-') && digitsAt(n + 1, 4) > 0
            && !isDigit(at(n + 5)))
            n += 5;
        else if (n - j < 7 || n - j > 8)
            return -1;
        // Extension: "-31", "转31", "ext 31".
        qsizetype e = n;
        // An extension of 1 to 6 digits is kept only when no seventh digit follows. Otherwise the
        // number ends before the extension mark, and a '-' there still passes boundaryAfter.
        qsizetype spaced = n;
        while (at(spaced) == u' ')
            ++spaced;
        if (at(spaced) == u'转' || startsAt(s, spaced, u"分机")) {
            e = spaced + (at(spaced) == u'转' ? 1 : 2);
            while (at(e) == u' ')
                ++e;
        } else if (at(e) == u'-' || at(e) == u'#') {
            ++e;
        } else if (startsAt(s, e, u"ext") || startsAt(s, e, u"EXT")) {
            e += 3;
            while (at(e) == u' ' || at(e) == u'.')
                ++e;
        } else {
            e = -1;
        }
        if (e > 0) {
            qsizetype x = e;
            while (isDigit(at(x)) && x - e < 6)
                ++x;
            if (x > e && !isDigit(at(x)))
                n = x;
        }
        return boundaryAfter(n) ? n : -1;
    }

    // Two passes over free characters. The first reads mobiles, kept once per digit string, and
    // landlines, kept as written with duplicates allowed. The second takes bare digit runs as
    // postcodes or short telephone numbers. Whatever neither pass takes stays free and ends up in
    // the runs.
    void findNumbers()
    {
        // Mobiles and landlines first, then postcodes and short numbers.
        for (qsizetype i = 0; i < size(); ++i) {
            const char16_t c = at(i);
            if (owner[i] != Free || !(isDigit(c) || c == u'+' || c == u'('))
                continue;
            // '(' may follow anything, so "电话(0571)…" is read.
            if (!freeDigitBoundaryBefore(i) && c != u'(')
                continue;
            QString digits;
            qsizetype e = mobileAt(i, &digits);
            if (e > 0) {
                if (!mobiles.contains(digits))
                    mobiles.append(digits);
                own(i, e, MobileOwned);
                i = e - 1;
                continue;
            }
            e = landlineAt(i);
            if (e > 0) {
                QString p = s.mid(i, e - i);
                // Example: "+86-0571-88886666" loses "+86", then its leading dash, and is kept as
                // "0571-88886666".
                if (p.startsWith(QStringLiteral("+86")))
                    p = p.mid(3).trimmed();
                while (p.startsWith(u'-'))
                    p.remove(0, 1);
                phones.append(p);
                own(i, e, PhoneOwned);
                i = e - 1;
            }
        }
        for (qsizetype i = 0; i < size(); ++i) {
            // Digits right after '#' are a room or house number and are not read here.
            if (owner[i] != Free || !isDigit(at(i)) || !freeDigitBoundaryBefore(i) || at(i - 1) == u'#')
                continue;
            qsizetype n = i;
            while (isDigit(at(n)))
                ++n;
            const qsizetype len = n - i;
            const char16_t after = at(n);
            bool isLabel = false;
            const LabelKind kind = labelKindAt(i, &isLabel);
            // Six digits are a postcode unless a letter, '-', '#' or a Han street character
            // follows, so "100080号" stays in the street. Inside a telephone label's value a
            // six-digit run is skipped.
            if (len == 6 && !isLetter(after) && after != u'-' && after != u'#'
                && !(isHan(after) && addressChars().test(after))) {
                if (isLabel && kind == LabelKind::Tel)
                    continue;
                postcodes.append(s.mid(i, 6));
                own(i, n, PostcodeOwned);
            } else if ((len == 7 || len == 8 || (len >= 5 && isLabel && kind == LabelKind::Tel))
                       && (n >= size() || isSeparator(after))
                       && (i == 0 || isSeparator(at(i - 1)) || owner[i - 1] == LabelOwned)) {
                // Seven or eight digits standing between separators, or right after a label, are a
                // local number. In a telephone label's value, five or more digits standing alone
                // are taken, and so are 9 to 13 digits anywhere in it.
                phones.append(s.mid(i, len));
                own(i, n, PhoneOwned);
            } else if (len >= 9 && len <= 13 && isLabel && kind == LabelKind::Tel) {
                phones.append(s.mid(i, len));
                own(i, n, PhoneOwned);
            }
            // Jumps past the whole digit run whatever became of it, so its inner digits are never
            // read again.
            i = n - 1;
        }
    }

    // ------------------------------------------------------------ region
    using Form = AddressReader::Form;

    // The province a postcode's first two digits belong to.
    QString provinceOfPostcode() const
    {
        // Only the first postcode counts. Each row lists two-digit prefixes and then the province
        // spelled as the reader's tables spell it, so the name compares directly with a Province's
        // name. For example "310012" gives 31 and so "浙江省"; an unknown prefix gives an empty
        // string.
        if (postcodes.isEmpty())
            return QString();
        static const QHash<int, QString> byPrefix = [] {
            QHash<int, QString> m;
            const char16_t *rows[] = {u"01 02 内蒙古", u"03 04 山西省", u"05 06 07 河北省", u"10 北京", u"11 12 辽宁省",
                                      u"13 吉林省", u"15 16 黑龙江省", u"20 上海", u"21 22 江苏省", u"23 24 安徽省",
                                      u"25 26 27 山东省", u"30 天津", u"31 32 浙江省", u"33 34 江西省", u"35 36 福建省",
                                      u"40 重庆", u"41 42 湖南省", u"43 44 湖北省", u"45 46 47 河南省", u"51 52 广东省",
                                      u"53 54 广西", u"55 56 贵州省", u"57 海南省", u"61 62 63 64 四川省",
                                      u"65 66 67 云南省", u"71 72 陕西省", u"73 74 甘肃省", u"75 宁夏", u"81 青海省",
                                      u"83 84 新疆", u"85 86 西藏"};
            for (const char16_t *row : rows) {
                const QStringList parts = QString::fromUtf16(row).split(u' ');
                for (qsizetype k = 0; k + 1 < parts.size(); ++k)
                    m.insert(parts.at(k).toInt(), parts.last());
            }
            return m;
        }();
        return byPrefix.value(postcodes.first().left(2).toInt());
    }

    bool formAt(qsizetype i, const Form &f) const
    {
        // A form matches only where every character is still free, so a region never overlaps a
        // label or a number. A needsGap form also needs the end of the text or a gap right after
        // it: "海淀" counts in "海淀 中关村" but not in "海淀黄庄".
        if (!startsAt(s, i, f.text) || !allFree(i, i + f.text.size()))
            return false;
        if (f.needsGap) {
            const char16_t next = at(i + f.text.size());
            return next == u'\0' || isGap(next);
        }
        return true;
    }
    // Past gaps, and past the labels of a region written field by field
    // ("省:广东省\n市:深圳市\n地址:南山区…").
    qsizetype skipGap(qsizetype i) const
    {
        // Example: after "广东省" in "省:广东省\n市:深圳市", the line break is skipped, then the whole label
        // "市:", landing on 深圳市.
        while (i < size()) {
            if (owner[i] == Free && isGap(at(i))) {
                ++i;
            } else if (owner[i] == LabelOwned && labelWord[i] >= 0
                       && (labels.at(labelWord[i]).kind == LabelKind::Region
                           || labels.at(labelWord[i]).kind == LabelKind::Address)) {
                i = labels.at(labelWord[i]).end;
            } else {
                break;
            }
        }
        return i;
    }

    // Relies on the forms being sorted longest first, so the first fit is the longest; used on a
    // city's forms.
    const Form *bestOf(qsizetype i, const QVector<Form> &forms) const
    {
        for (const Form &f : forms)
            if (formAt(i, f))
                return &f;
        return nullptr;
    }

    // A county of one of the cities at i (the longest).
    const Form *countyAt(qsizetype i, const QVector<int> &cities, bool *several) const
    {
        // Looks at every form of every county of the given cities and keeps the longest that fits
        // (the last one tried among equals). *several ends true when that longest length is
        // reached by forms of two different cities.
        const Form *best = nullptr;
        *several = false;
        for (int c : cities)
            for (int k : r.m_cities.at(c).counties)
                for (const Form &f : r.m_counties.at(k).forms)
                    if ((!best || f.text.size() >= best->text.size()) && formAt(i, f)) {
                        if (best && f.text.size() == best->text.size()
                            && r.m_counties.at(best->id).city != r.m_counties.at(f.id).city)
                            *several = true;
                        else if (!best || f.text.size() > best->text.size())
                            *several = false;
                        best = &f;
                    }
        return best;
    }

    // Province → city → county from a province form, a city form or a
    // county form at i.
    RegionChain chainFrom(qsizetype i, const Form &first) const
    {
        // p tracks the end of what has been read so far. From a province form: the longest city
        // form after gaps, then a county of that city, or of any of the province's cities when no
        // city was found.
        RegionChain ch;
        ch.start = i;
        qsizetype p = i + first.text.size();
        if (first.kind == 0) {
            ch.province = first.id;
            ch.depth = 1;
            const auto &prov = r.m_provinces.at(first.id);
            qsizetype q = skipGap(p);
            const Form *cf = nullptr;
            for (int c : prov.cities) {
                const Form *f = bestOf(q, r.m_cities.at(c).forms);
                if (f && (!cf || f->text.size() > cf->text.size()))
                    cf = f;
            }
            // A short city is taken only before a gap or one of its counties.
            if (cf && !cf->full) {
                const qsizetype after = q + cf->text.size();
                bool several = false;
                if (!(after >= size() || isGap(at(after)) || countyAt(skipGap(after), {cf->id}, &several)))
                    cf = nullptr;
            }
            if (cf) {
                ch.city = cf->id;
                ch.depth = 2;
                p = q + cf->text.size();
            } else if (prov.cities.size() == 1) {
                ch.city = prov.cities.first();
            }
            q = skipGap(p);
            bool several = false;
            const Form *kf = countyAt(q, ch.city >= 0 ? QVector<int>{ch.city} : prov.cities, &several);
            // A county searched across all the province's cities is refused when its name fits
            // equally in two of them.
            if (kf && ch.city < 0 && several)
                kf = nullptr;
            if (kf) {
                ch.county = kf->id;
                ch.city = r.m_counties.at(kf->id).city;
                ch.depth += 1;
                p = q + kf->text.size();
            }
            // A short province alone followed by more text is a word of the
            // street ("北京西路", "河南蒙古族…").
            if (ch.depth == 1 && !first.full && !(p >= size() || isGap(at(p)) || isSeparator(at(p))))
                return {};
        } else if (first.kind == 1) {
            // From a city form the province is known, and a county of that city may follow after
            // gaps.
            ch.city = first.id;
            ch.province = r.m_cities.at(first.id).province;
            ch.depth = 1;
            const qsizetype q = skipGap(p);
            bool several = false;
            const Form *kf = countyAt(q, {first.id}, &several);
            if (kf) {
                ch.county = kf->id;
                ch.depth = 2;
                p = q + kf->text.size();
            } else if (!first.full) {
                // "杭州" alone is too weak: only before a gap.
                if (!(p >= size() || isGap(at(p))))
                    return {};
            }
        } else {
            // A county form reaches this branch only as a full county name. Its city and province
            // follow from the tables, and a two-character county on its own is rejected.
            ch.county = first.id;
            ch.city = r.m_counties.at(first.id).city;
            ch.province = r.m_cities.at(ch.city).province;
            ch.depth = 1;
            if (first.text.size() < 3)
                return {};
        }
        ch.end = p;
        ch.gapAfter = p >= size() || isGap(at(p)) || isSeparator(at(p));
        const char16_t before = at(i - 1);
        // A boundary is the text's start, a separator, a digit, or a character some stage already
        // owns.
        const bool boundary = i == 0 || isSeparator(before) || owner[i - 1] != Free || isDigit(before);
        // Deeper first; then one at a field's start, written in full,
        // ending at a gap, in a labelled address field.
        bool has = false;
        const LabelKind kind = labelKindAt(i, &has);
        const bool labelled = has && (kind == LabelKind::Address || kind == LabelKind::Region);
        // A region that begins a company's name ("杭州市西湖区某某贸易有限公司")
        // is the company's, not the party's.
        qsizetype word = p;
        // The word after the chain runs to the next separator or owned character; a company ending
        // on it marks the chain as the company's.
        while (word < size() && owner[word] == Free && !isSeparator(at(word)))
            ++word;
        const QStringView after = QStringView(s).mid(p, word - p);
        const bool company = word > p && companyEnd(after) > 0 && !hasDigit(after);
        ch.inCompany = company;
        // Depth counts 10 per level, and the other terms add at most 10 together, so a deeper
        // chain never scores below a shallower one unless it begins a company. Example:
        // "浙江省杭州市西湖区" at the text's start with a space after it scores 30 + 4 + 2 + 1 + 1 = 38.
        // Followed directly by "某某贸易有限公司" it scores 37 − 15 = 22 and is marked inCompany.
        ch.score = ch.depth * 10 + (boundary ? 4 : 0) + (first.full ? 2 : 0) + (ch.county >= 0 ? 1 : 0)
                   + (ch.gapAfter ? 1 : 0) + (labelled ? 2 : 0) - (company ? 15 : 0);
        return ch;
    }

    RegionChain findRegion() const
    {
        RegionChain best;
        // The deepest chain wins, then the better placed (see chainFrom).
        for (qsizetype i = 0; i + 1 < size(); ++i) {
            // Every free position whose first two characters key a bucket is tried. A chain must
            // score above 0, and the strict comparison keeps the earliest chain among equal
            // scores.
            if (owner[i] != Free || !r.m_firstChars->test(at(i)))
                continue;
            const auto it = r.m_byStart.constFind(key2(at(i), at(i + 1)));
            if (it == r.m_byStart.constEnd())
                continue;
            int seenCounty = -1; // the longest county written here
            for (const Form &f : *it) {
                if (!formAt(i, f))
                    continue;
                // County forms are not chained at once: only the first, longest county name
                // fitting here is remembered, since that name may belong to several cities.
                if (f.kind == 2) {
                    if (seenCounty < 0)
                        seenCounty = f.id;
                    continue;
                }
                const RegionChain ch = chainFrom(i, f);
                if (ch.depth > 0 && ch.score > best.score)
                    best = ch;
            }
            if (seenCounty >= 0) {
                // A county alone: its city when one city has it; of several
                // ("朝阳区"), the one the postcode points to, else a
                // municipality's.
                const auto &county = r.m_counties.at(seenCounty);
                // With one county of that name in the tables it is taken. With several, the choice
                // is the one in the province the first postcode points to, else the first one
                // under a province of a single city, else none.
                int chosen = -1, municipal = -1, holders = 0, byPostcode = -1;
                const QString postProvince = provinceOfPostcode();
                for (const Form &f : *it) {
                    if (f.kind != 2 || r.m_counties.at(f.id).name != county.name)
                        continue;
                    ++holders;
                    chosen = f.id;
                    const int prov = r.m_cities.at(r.m_counties.at(f.id).city).province;
                    if (r.m_provinces.at(prov).cities.size() == 1 && municipal < 0)
                        municipal = f.id;
                    if (!postProvince.isEmpty() && r.m_provinces.at(prov).name == postProvince && byPostcode < 0)
                        byPostcode = f.id;
                }
                if (holders > 1)
                    chosen = byPostcode >= 0 ? byPostcode : municipal;
                if (chosen >= 0) {
                    // A county's form list starts with its full name, which is the form chainFrom
                    // expects.
                    const RegionChain ch = chainFrom(i, r.m_counties.at(chosen).forms.first());
                    if (ch.depth > 0 && ch.score > best.score)
                        best = ch;
                }
            }
        }
        return best;
    }

    // ------------------------------------------------------------ runs
    QVector<Run> runs;

    // Cuts the characters still free at separators and at owned characters. Each run takes the
    // label whose value holds its first character; a value ends at a separator or an owned label,
    // so a run never crosses into another value.
    void findRuns()
    {
        qsizetype i = 0;
        while (i < size()) {
            if (owner[i] != Free || isSeparator(at(i))) {
                ++i;
                continue;
            }
            qsizetype e = i;
            while (e < size() && owner[e] == Free && !isSeparator(at(e)))
                ++e;
            Run run{i, e, labelOf.at(i), s.mid(i, e - i)};
            runs.append(run);
            i = e;
        }
    }

    // Only gaps (and, when allowAddressLabel, an address label) between.
    bool onlyGapBetween(qsizetype from, qsizetype to, bool allowLineBreak, bool allowAddressLabel) const
    {
        // Free gap characters, ':' and ';' are allowed, and line breaks only with allowLineBreak.
        // An owned character is allowed only when it is an Address label's word and
        // allowAddressLabel is set.
        for (qsizetype i = from; i < to; ++i) {
            const char16_t c = at(i);
            if (owner[i] == LabelOwned) {
                const int l = labelOwning(i);
                if (allowAddressLabel && l >= 0 && labels.at(l).kind == LabelKind::Address)
                    continue;
                return false;
            }
            if (owner[i] != Free)
                return false;
            if (isLineBreak(c) && !allowLineBreak)
                return false;
            if (!(isGap(c) || c == u':' || c == u';'))
                return false;
        }
        return true;
    }
    // The label whose word covers i, or -1.
    int labelOwning(qsizetype i) const { return labelWord.at(i); }
};

bool allHan(QStringView t)
{
    for (const QChar c : t)
        if (!isHan(c.unicode()))
            return false;
    // An empty run is not all Han.
    return !t.isEmpty();
}

int addressCharCount(QStringView t)
{
    int n = 0;
    for (const QChar c : t)
        n += addressChars().test(c.unicode()) ? 1 : 0;
    return n;
}

bool hasDigit(QStringView t)
{
    for (const QChar c : t)
        if (isDigit(c.unicode()))
            return true;
    return false;
}

// Words of a message around the party's fields ("麻烦发到", "谢谢"): never a
// name.
bool hasChatWord(QStringView t)
{
    // A run counts as chat when any of these words occurs anywhere in it, so one listed character
    // such as "的" or "请" is enough.
    static const QStringList words = QString::fromUtf16(
        u"你好 您好 谢谢 麻烦 发到 寄到 寄给 发给 送到 帮我 帮忙 请 亲 在吗 老板 快递 顺丰 圆通 中通 申通 韵达 邮政 "
        u"到付 包邮 尽快 发货 收到 地址 电话 手机 号码 邮编 联系 收件 收货 姓名 我的 这里 一下 谢 的")
                                        .split(u' ', Qt::SkipEmptyParts);
    for (const QString &w : words)
        if (t.contains(w))
            return true;
    return false;
}

// How much a run looks like a person's name: 0 not at all, 1 maybe, 2 surely.
int nameShape(QStringView t)
{
    if (t.size() < 2 || t.size() > 6 || !allHan(t) || hasChatWord(t))
        return 0;
    // Example: "王先生" ends in an honorific with one character before it and is a sure name.
    for (const QString &h : honorifics())
        if (t.endsWith(h) && t.size() > h.size() && t.size() <= h.size() + 3)
            return 2;
    // Example: "欧阳娜娜" starts with a compound surname and is a sure name.
    for (const QString &c : compoundSurnames())
        if (t.startsWith(c) && t.size() >= 3 && t.size() <= 5)
            return 2;
    // Without an honorific or compound surname, five or six characters are no name.
    if (t.size() > 4)
        return 0;
    // "刘园园" is a name, "李庄村" is not: only a street's own ending rules
    // a run out.
    static const QString streetEndings = QString::fromUtf16(u"路街巷弄号室楼栋幢座村组镇乡区县市省道");
    // "李庄村" ends in 村 and is ruled out; "刘园园" passes, because 园 is a street character but not a
    // street ending.
    if (streetEndings.contains(t.back()))
        return 0;
    if (surnameChars().test(t.front().unicode()))
        return 2;
    // A run without a known surname is a maybe-name only when it holds no street character.
    return addressCharCount(t) == 0 ? 1 : 0;
}

// The length of the company ending a run ends with, or 0.
qsizetype companyEnd(QStringView t)
{
    // Needs at least two characters before the ending: "华联超市" gives 2, "超市" alone gives 0. A
    // one-character ending counts only in runs of four or more, so "李志行" gives 0 and "永兴五金行" gives
    // 1.
    for (const QString &e : companyEndings())
        if (t.size() >= e.size() + 2 && t.endsWith(e)) {
            // One character ends a name as often as a shop ("李志行").
            if (e.size() == 1 && t.size() < 4)
                return 0;
            return e.size();
        }
    return 0;
}

// Where the last company ending inside a run ends (for "…经营部汪先生").
qsizetype companySplit(QStringView t)
{
    // Looks only at endings of two or more characters, each at its last occurrence, starting at
    // index 2 or later and followed by something; the furthest end wins. Example: "永兴经营部汪先生" finds
    // "经营部" at 2 and returns 5, leaving "汪先生".
    qsizetype best = -1;
    for (const QString &e : companyEndings()) {
        if (e.size() < 2)
            continue;
        const qsizetype at = t.lastIndexOf(e);
        if (at >= 2 && at + e.size() < t.size())
            best = std::max(best, at + e.size());
    }
    return best;
}

int addressScore(QStringView t)
{
    if (t.size() < 3)
        return 0;
    // Example: "文三路90号" has 路 and 号 (6), a digit (4) and six characters (6 / 4 = 1), for 11, above
    // the threshold of 5 that read uses.
    int score = addressCharCount(t) * 3 + (hasDigit(t) ? 4 : 0) + int(std::min<qsizetype>(t.size(), 20)) / 4;
    if (companyEnd(t) > 0 && !hasDigit(t))
        score -= 6;
    if (nameShape(t) == 2)
        score -= 6;
    return score;
}

// Letters and dots only; a space ends a run, so read joins the words of "Tom Lee" from consecutive
// runs.
bool isLatinName(QStringView t)
{
    for (const QChar c : t)
        if (!isLetter(c.unicode()) && c != u'.')
            return false;
    return !t.isEmpty();
}

// "寄给李雷": the words of a message before a name.
QString withoutMessageWords(const QString &t)
{
    // The longer lead words come first, and the first that fits wins. It is stripped only when a
    // sure name remains: "寄给李雷" becomes "李雷", while "寄给前台" stays as it is.
    static const QStringList lead = QString::fromUtf16(u"收件人是 收货人是 麻烦寄给 麻烦发给 寄给 发给 送给 交给 给")
                                        .split(u' ', Qt::SkipEmptyParts);
    for (const QString &w : lead)
        if (t.startsWith(w) && nameShape(QStringView(t).mid(w.size())) == 2)
            return t.mid(w.size());
    return t;
}

QString strippedReceiveMark(QString t)
{
    // The receive mark is dropped only from three characters up, so a two-character name ending in
    // 收 is kept whole.
    t = withoutMessageWords(t);
    // "陈芳收" names the receiver.
    if (t.size() >= 3 && t.endsWith(u'收'))
        t.chop(1);
    return t;
}

} // namespace addressreading

// Every box but the remark is cleared first. Only a text of length 0 returns early; a text of
// spaces goes through the stages and finds nothing. The stages must run in this order, because
// each one skips the characters earlier ones own.
void AddressReader::read(const QString &text, AddressBoxes &b) const
{
    for (AddressBox *box : {&b.company, &b.contact, &b.phone, &b.mobile, &b.country, &b.province, &b.city, &b.district,
                            &b.address, &b.postcode})
        box->clear();
    ReadState st(*this, text);
    if (st.size() == 0)
        return;
    st.findLabels();
    st.findNumbers();

    const RegionChain region = st.findRegion();
    if (region.depth > 0) {
        // A region inside a company's name still fills province, city and district, but its
        // characters stay free so the company's run keeps them whole.
        if (!region.inCompany)
            st.own(region.start, region.end, RegionOwned);
        // These three boxes get their text directly and never any candidates.
        if (region.province >= 0)
            b.province.text = m_provinces.at(region.province).name;
        if (region.city >= 0)
            b.city.text = m_cities.at(region.city).name;
        if (region.county >= 0)
            b.district.text = m_counties.at(region.county).name;
    }
    st.findRuns();

    // used[k] marks a run some step has taken; every later step skips it.
    QVector<bool> used(st.runs.size(), false);
    auto runLabel = [&](const Run &run, LabelKind kind) {
        return run.label >= 0 && st.labels.at(run.label).kind == kind;
    };
    // Values of labels that name nothing of the party are set aside.
    for (qsizetype k = 0; k < st.runs.size(); ++k)
        if (runLabel(st.runs.at(k), LabelKind::Ignore))
            used[k] = true;

    // Country.
    for (qsizetype k = 0; k < st.runs.size(); ++k)
        if (runLabel(st.runs.at(k), LabelKind::Country)) {
            // Every run in a 国家 label's value becomes a candidate; the first becomes the text.
            b.country.candidates.append(st.runs.at(k).text);
            used[k] = true;
        }

    // Labelled company and contact first: what a label names is sure.
    for (qsizetype k = 0; k < st.runs.size(); ++k) {
        const Run &run = st.runs.at(k);
        if (used[k])
            continue;
        if (runLabel(run, LabelKind::Company)) {
            // Consecutive runs of the same company label are one name split by a space ("某某 有限公司")
            // and are joined back with one.
            if (b.company.candidates.isEmpty() || st.runs.at(k - 1).label != run.label)
                b.company.candidates.append(run.text);
            else
                b.company.candidates.last() += u' ' + run.text;
            used[k] = true;
        } else if (runLabel(run, LabelKind::Contact) && b.contact.candidates.isEmpty()) {
            // Only the first labelled contact counts. Its text, stripped of message words and a
            // receive mark, must have some name shape.
            if (nameShape(strippedReceiveMark(run.text)) > 0) {
                b.contact.candidates.append(strippedReceiveMark(run.text));
                used[k] = true;
            } else if (isLatinName(run.text)) {
                // "Tom Lee": the words of the label's value.
                QString name = run.text;
                used[k] = true;
                // Latin words are joined while they stay in the same label's value.
                for (qsizetype m = k + 1; m < st.runs.size() && st.runs.at(m).label == run.label
                                          && isLatinName(st.runs.at(m).text);
                     ++m) {
                    name += u' ' + st.runs.at(m).text;
                    used[m] = true;
                }
                b.contact.candidates.append(name);
            }
        }
    }

    // The street address: what follows the region, joined while only spaces
    // part it and it still looks like a street; otherwise the run that most
    // looks like one.
    QStringList street;
    qsizetype streetFirst = -1, streetLast = -1;
    // Only the first unused run after the region is considered. It starts the street when only
    // gaps and address labels lie between and it is not a sure name without street characters;
    // otherwise the steps below decide.
    if (region.depth > 0 && !region.inCompany) {
        for (qsizetype k = 0; k < st.runs.size(); ++k) {
            if (used[k] || st.runs.at(k).start < region.end)
                continue;
            // A name right after the region, the street elsewhere
            // ("北京西路975号 南京市鼓楼区 王五"): the street is not this run.
            if (st.onlyGapBetween(region.end, st.runs.at(k).start, true, true)
                && !(nameShape(st.runs.at(k).text) == 2 && addressCharCount(st.runs.at(k).text) == 0))
                streetFirst = k;
            break;
        }
        // A region at the end of its field: the street stands before it
        // ("张江路88号, 上海市浦东新区" is rare, a labelled street is not).
    }
    // Next comes the first unused run in an Address label's value that scores above 0 and is not a
    // sure name.
    if (streetFirst < 0) {
        // A labelled street address.
        for (qsizetype k = 0; k < st.runs.size() && streetFirst < 0; ++k)
            if (!used[k] && runLabel(st.runs.at(k), LabelKind::Address) && addressScore(st.runs.at(k).text) > 0
                && nameShape(st.runs.at(k).text) < 2)
                streetFirst = k;
    }
    if (streetFirst < 0) {
        // Last, the unused run scoring highest and above 5; ties keep the earlier run.
        int best = 5;
        for (qsizetype k = 0; k < st.runs.size(); ++k) {
            if (used[k])
                continue;
            const int score = addressScore(st.runs.at(k).text);
            if (score > best) {
                best = score;
                streetFirst = k;
            }
        }
    }
    if (streetFirst >= 0) {
        street.append(st.runs.at(streetFirst).text);
        used[streetFirst] = true;
        streetLast = streetFirst;
        // Following runs join the street in order until a used run, a run shaped like a name or a
        // company, or one with neither street characters nor digits.
        for (qsizetype k = streetFirst + 1; k < st.runs.size(); ++k) {
            const Run &prev = st.runs.at(streetLast);
            const Run &run = st.runs.at(k);
            if (used[k])
                break;
            // Plain free spaces only; any other character, or an owned one, between two runs ends
            // the joining unless the labelled-street case below applies.
            bool gapOnly = true;
            for (qsizetype i = prev.end; i < run.start; ++i)
                if (st.owner[i] != Free || !(st.at(i) == u' '))
                    gapOnly = false;
            // A town in the region's field, its street in the next
            // labelled one ("所在地区:…南山区粤海街道\n详细地址:高新南一道6号").
            const bool labelledStreet = !gapOnly && runLabel(run, LabelKind::Address) && !hasDigit(prev.text)
                                        && run.label != prev.label
                                        && st.onlyGapBetween(prev.end, run.start, true, true);
            // Example: "文三路 90号" joins to "文三路90号", while a comma between the parts stops the
            // street at "文三路".
            if (!gapOnly && !labelledStreet)
                break;
            if (nameShape(run.text) == 2 || companyEnd(run.text) > 0
                || (addressCharCount(run.text) == 0 && !hasDigit(run.text)))
                break;
            street.append(run.text);
            used[k] = true;
            streetLast = k;
        }
    }
    // The street parts are joined without any separator.
    QString address = street.join(QString());

    // Companies: a run ending like one, or a company with a name after it.
    QString nameAfterCompany;
    for (qsizetype k = 0; k < st.runs.size(); ++k) {
        if (used[k])
            continue;
        const QString &t = st.runs.at(k).text;
        // A run of four characters or more that ends like a company, with no digit before its last
        // character, is a company.
        if (companyEnd(t) > 0 && t.size() >= 4 && !hasDigit(t.left(t.size() - 1))) {
            b.company.candidates.append(t);
            used[k] = true;
            continue;
        }
        const qsizetype split = companySplit(t);
        // A run with a company ending followed by a sure name, and no digits anywhere, splits in
        // two; only the first such name is kept for the contact fallback.
        if (split > 0 && nameShape(QStringView(t).mid(split)) == 2 && !hasDigit(t)) {
            b.company.candidates.append(t.left(split));
            if (nameAfterCompany.isEmpty())
                nameAfterCompany = t.mid(split);
            used[k] = true;
        }
    }

    // Contacts: a labelled one, else the runs shaped like a name, surely
    // shaped first, in the order written.
    if (b.contact.candidates.isEmpty()) {
        // "张伟收" says who receives it.
        for (qsizetype k = 0; k < st.runs.size(); ++k) {
            const QString &t = st.runs.at(k).text;
            // Only a sure name before 收 counts here; every such run is taken, in text order.
            if (!used[k] && t.size() >= 3 && t.endsWith(u'收') && nameShape(QStringView(t).chopped(1)) == 2) {
                b.contact.candidates.append(t.chopped(1));
                used[k] = true;
            }
        }
    }
    if (b.contact.candidates.isEmpty()) {
        // Sure names first, then maybe-names, each pass in text order. Every run of the wanted
        // shape is added, so the first candidate, which becomes the text, is the earliest sure
        // name.
        for (int want : {2, 1})
            for (qsizetype k = 0; k < st.runs.size(); ++k) {
                if (used[k])
                    continue;
                const QString t = strippedReceiveMark(st.runs.at(k).text);
                if (nameShape(t) == want) {
                    b.contact.candidates.append(t);
                    used[k] = true;
                }
            }
    }
    // The name split off a company is used only when nothing else gave a contact.
    if (b.contact.candidates.isEmpty() && !nameAfterCompany.isEmpty())
        b.contact.candidates.append(nameAfterCompany);
    // A name written straight after the street ("新华大街1号刘伟").
    if (!address.isEmpty()) {
        QString a = address;
        // Example: "新华大街1号刘伟收" loses the mark, the cut walks back over 伟 and 刘 to '号', and "刘伟"
        // becomes the first contact while the address keeps "新华大街1号".
        const bool marked = a.endsWith(u'收');
        if (marked)
            a.chop(1);
        qsizetype cut = a.size();
        while (cut > 0 && isHan(a.at(cut - 1).unicode()) && !endsStreet(a.at(cut - 1).unicode()))
            --cut;
        const QString tail = a.mid(cut);
        // The tail is taken only when no contact was found yet, the text carried 收, or the same
        // name is already a candidate; prepending it makes it the chosen contact.
        if (cut > 0 && endsStreet(a.at(cut - 1).unicode()) && tail.size() >= 2 && nameShape(tail) == 2
            && (b.contact.candidates.isEmpty() || marked || b.contact.candidates.contains(tail))) {
            if (!b.contact.candidates.contains(tail))
                b.contact.candidates.prepend(tail);
            address = a.left(cut);
        } else if (marked) {
            address = a;
        }
    }
    // Last resort: the first unused run of two to five Han characters.
    if (b.contact.candidates.isEmpty()) {
        // Nothing shaped like a name: a short run nobody else took.
        for (qsizetype k = 0; k < st.runs.size(); ++k)
            if (!used[k] && allHan(st.runs.at(k).text) && st.runs.at(k).text.size() <= 5
                && st.runs.at(k).text.size() >= 2) {
                b.contact.candidates.append(st.runs.at(k).text);
                used[k] = true;
                break;
            }
    }

    // What is left and still looks like a street joins the candidates.
    if (!address.isEmpty())
        b.address.candidates.append(address);
    for (qsizetype k = 0; k < st.runs.size(); ++k)
        if (!used[k] && addressScore(st.runs.at(k).text) > 5)
            b.address.candidates.append(st.runs.at(k).text);

    // Number candidates keep the order in which findNumbers found them.
    b.mobile.candidates = st.mobiles;
    b.phone.candidates = st.phones;
    b.postcode.candidates = st.postcodes;
    // Each listed box with candidates shows its first. Province, city and district are not in the
    // list, because they took their text from the region and have no candidates.
    for (AddressBox *box : {&b.company, &b.contact, &b.phone, &b.mobile, &b.country, &b.address, &b.postcode})
        if (!box->candidates.isEmpty())
            box->text = box->candidates.first();
    // Landlines labelled as a mobile and mobiles labelled as a telephone
    // keep their own box: a number says what it is.
}
