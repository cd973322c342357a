#include "batch/AddressParser.h"

#include "db/Database.h"
#include "base/Functions.h"

#include <QFile>
#include <QMutex>
#include <QRegularExpression>

#include <array>
#include <bitset>
#include <functional>
#include <string>
#include <memory>
#include <optional>
#include <vector>


namespace {

// ---------------------------------------------------------------- patterns

// A compiled expression (JIT-compiled once, shared by every parse).
// Without Unicode properties: \w, \d and \s stay ASCII, every Chinese
// character is \W, U+3000 is not \s.
// Where a match may start: viable[i] false rules position i out. A filter
// states only what the expression itself requires, so the leftmost match
// from a position always starts at a viable one: the search starts at the
// first viable position and ends at once when there is none.
using StartFilter = std::function<void(const QString &text, std::vector<char> &viable)>;

class Pattern {
public:
    Pattern() = default;
    explicit Pattern(const QString &pattern, StartFilter filter = {})
        : m_re(std::make_shared<QRegularExpression>(pattern)), m_filter(std::move(filter))
    {
        Q_ASSERT_X(m_re->isValid(), "Pattern", qPrintable(pattern + u' ' + m_re->errorString()));
        m_re->optimize();
        m_run = ExcludedRun::of(pattern);
    }

    // Calls f(start, length) for every match, left to right, without overlap.
    template <class F>
    void forEachMatch(const QString &text, F &&f) const
    {
        if (!m_re || !m_re->isValid())
            return;
        // Texts are made valid UTF-16 before they reach the expressions
        // (validUtf16), so the engine need not check them on every call.
        constexpr auto unchecked = QRegularExpression::DontCheckSubjectStringMatchOption;
        const qsizetype size = text.size();
        thread_local std::vector<char> viable;
        if (m_filter) {
            viable.assign(size_t(size) + 1, 0);
            m_filter(text, viable);
        }
        if (m_run && !hasSurrogates(text)) {
            m_run->forEachMatch(text, f);
            return;
        }
        qsizetype offset = 0;
        while (offset <= size) {
            if (m_filter) {
                while (offset < size && !viable[size_t(offset)])
                    ++offset;
                if (offset >= size)
                    return;
            }
            const QRegularExpressionMatch m = m_re->match(text, offset, QRegularExpression::NormalMatch, unchecked);
            if (!m.hasMatch())
                return;
            const qsizetype start = m.capturedStart(0), end = m.capturedEnd(0);
            f(start, end - start);
            if (end > start) {
                offset = end;
            } else {
                offset = end + 1;
                if (offset < size && QChar::isLowSurrogate(text.at(offset).unicode()))
                    ++offset;
            }
        }
    }

private:
    // A run of characters outside a set, "[^…]{m,n}" or "[^…]{m,}": the
    // commonest rules, and the cheapest to find without the engine. Each
    // match is the leftmost run of at least m such characters, at most n of
    // them (greedy), exactly as the engine finds it.
    struct ExcludedRun {
        std::bitset<128> ascii; // excluded ASCII characters
        QString others;         // excluded characters above ASCII
        int min = 1;
        int max = -1; // -1: no limit

        bool excluded(char16_t c) const { return c < 128 ? ascii.test(c) : others.contains(QChar(c)); }

        static std::optional<ExcludedRun> of(const QString &pattern)
        {
            static const QRegularExpression shape(QStringLiteral("^\\[\\^(.+)\\]\\{(\\d+),(\\d*)\\}$"));
            const QRegularExpressionMatch m = shape.match(pattern);
            if (!m.hasMatch())
                return std::nullopt;
            ExcludedRun r;
            r.min = m.captured(2).toInt();
            r.max = m.captured(3).isEmpty() ? -1 : m.captured(3).toInt();
            if (r.min < 1 || (r.max >= 0 && r.max < r.min))
                return std::nullopt;
            const QString set = m.captured(1);
            const auto add = [&r](char16_t c) {
                if (c < 128)
                    r.ascii.set(c);
                else if (!r.others.contains(QChar(c)))
                    r.others.append(QChar(c));
            };
            for (qsizetype i = 0; i < set.size(); ++i) {
                char16_t c = set.at(i).unicode();
                if (c == u'[' || c == u']' || c == u'^')
                    return std::nullopt;
                if (c == u'\\') {
                    if (++i >= set.size())
                        return std::nullopt;
                    switch (set.at(i).unicode()) {
                    case u'\\': add(u'\\'); continue;
                    case u'r': add(u'\r'); continue;
                    case u'n': add(u'\n'); continue;
                    case u't': add(u'\t'); continue;
                    case u's': // ASCII white space (no Unicode properties)
                        for (char16_t w : {u' ', u'\t', u'\n', u'\v', u'\f', u'\r'})
                            add(w);
                        continue;
                    default:
                        return std::nullopt;
                    }
                }
                if (i + 2 < set.size() && set.at(i + 1) == u'-') {
                    const char16_t last = set.at(i + 2).unicode();
                    if (last == u'\\' || last < c)
                        return std::nullopt;
                    for (char16_t x = c; x <= last; ++x)
                        add(x);
                    i += 2;
                    continue;
                }
                add(c);
            }
            return r;
        }

        template <class F>
        void forEachMatch(const QString &text, F &&f) const
        {
            const qsizetype size = text.size();
            const QChar *d = text.constData();
            qsizetype p = 0;
            while (p < size) {
                while (p < size && excluded(d[p].unicode()))
                    ++p;
                qsizetype end = p;
                while (end < size && !excluded(d[end].unicode()))
                    ++end;
                // The run p..end: matches of at most max characters, while
                // what is left is at least min long.
                while (end - p >= min) {
                    const qsizetype len = max < 0 ? end - p : std::min<qsizetype>(max, end - p);
                    f(p, len);
                    p += len;
                }
                p = end;
            }
        }
    };

    static bool hasSurrogates(const QString &text)
    {
        for (const QChar c : text)
            if (c.isSurrogate())
                return true;
        return false;
    }

    std::shared_ptr<QRegularExpression> m_re;
    StartFilter m_filter;
    std::optional<ExcludedRun> m_run;
};

using CharTable = std::shared_ptr<const std::bitset<65536>>;
CharTable charTable(const QString &chars)
{
    auto t = std::make_shared<std::bitset<65536>>();
    for (const QChar c : chars)
        t->set(c.unicode());
    return t;
}

// A match begins with one of chars, or, with lead 1, one character later.
StartFilter startsWith(const QString &chars, int lead = 0)
{
    const CharTable table = charTable(chars);
    return [table, lead](const QString &text, std::vector<char> &viable) {
        const qsizetype n = text.size();
        for (qsizetype i = 0; i < n; ++i)
            if (table->test(text.at(i).unicode()))
                for (qsizetype k = qMax<qsizetype>(0, i - lead); k <= i; ++k)
                    viable[size_t(k)] = 1;
    };
}

// A match is min to max characters free of the stop characters, then one of
// the guard characters.
// A match begins with one of leads followed by at least digits ASCII digits.
StartFilter leadThenDigits(const QString &leads, int digits)
{
    const CharTable lead = charTable(leads);
    return [lead, digits](const QString &text, std::vector<char> &viable) {
        const qsizetype n = text.size();
        qsizetype run = 0; // ASCII digits from i + 1 on
        for (qsizetype i = n - 1; i >= 0; --i) {
            viable[size_t(i)] = run >= digits && lead->test(text.at(i).unicode());
            const char16_t c = text.at(i).unicode();
            run = (c >= u'0' && c <= u'9') ? run + 1 : 0;
        }
    };
}

// A match begins with one of leads, and one of guards stands from from to to
// characters after it with none of stops in between.
StartFilter leadThenGuard(const QString &leads, const QString &guards, const QString &stops, int from, int to)
{
    const CharTable lead = charTable(leads);
    const CharTable guard = charTable(guards);
    const CharTable stop = charTable(stops);
    return [lead, guard, stop, from, to](const QString &text, std::vector<char> &viable) {
        const qsizetype n = text.size();
        for (qsizetype p = 0; p < n; ++p) {
            if (!lead->test(text.at(p).unicode()))
                continue;
            for (qsizetype q = p + 1; q < n && q <= p + to; ++q) {
                const char16_t c = text.at(q).unicode();
                if (q >= p + from && guard->test(c)) {
                    viable[size_t(p)] = 1;
                    break;
                }
                if (stop->test(c))
                    break;
            }
        }
    };
}

// A match begins with "(" or a digit, and a run of at least 7 ASCII digits
// starts 3 to 6 characters later (area code, optional brackets, number).
void areaCodeThenNumber(const QString &text, std::vector<char> &viable)
{
    const qsizetype n = text.size();
    std::vector<int> run(size_t(n) + 1, 0); // ASCII digits from i on
    for (qsizetype i = n - 1; i >= 0; --i) {
        const char16_t c = text.at(i).unicode();
        run[size_t(i)] = (c >= u'0' && c <= u'9') ? run[size_t(i) + 1] + 1 : 0;
    }
    for (qsizetype p = 0; p < n; ++p) {
        const char16_t c = text.at(p).unicode();
        if (c != u'(' && !(c >= u'0' && c <= u'9'))
            continue;
        for (qsizetype q = p + 3; q <= p + 6 && q < n; ++q)
            if (run[size_t(q)] >= 7) {
                viable[size_t(p)] = 1;
                break;
            }
    }
}

StartFilter guardWithin(const QString &guards, const QString &stops, int min, int max)
{
    const CharTable guard = charTable(guards);
    const CharTable stop = charTable(stops);
    return [guard, stop, min, max](const QString &text, std::vector<char> &viable) {
        const qsizetype n = text.size();
        for (const QChar c : text)
            if (c.isSurrogate()) { // counts would be characters, not units: try everywhere
                std::fill(viable.begin(), viable.end(), 1);
                return;
            }
        qsizetype nextGuard = n, nextStop = n;
        std::vector<qsizetype> guardFrom(size_t(n) + 1, n);
        for (qsizetype i = n - 1; i >= 0; --i) {
            if (guard->test(text.at(i).unicode()))
                nextGuard = i;
            guardFrom[size_t(i)] = nextGuard;
        }
        for (qsizetype p = n - 1; p >= 0; --p) {
            if (stop->test(text.at(p).unicode()))
                nextStop = p;
            if (p + min > n)
                continue;
            const qsizetype q = guardFrom[size_t(p + min)];
            viable[size_t(p)] = q < n && q <= p + max && nextStop >= q;
        }
    };
}

// A lone surrogate (text cut in the middle of a character) becomes U+FFFD.
QString validUtf16(const QString &text)
{
    if (text.isValidUtf16())
        return text;
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        if (c.isHighSurrogate() && i + 1 < out.size() && out.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            out[i] = QChar(QChar::ReplacementCharacter);
    }
    return out;
}

Pattern compiled(const QString &pattern, StartFilter filter = {}) { return Pattern(pattern, std::move(filter)); }

// Which of the characters the patterns cannot match without occur in a
// text: one pass over the text, then each pattern whose characters are
// missing is skipped. The stages only cut text out of the working copy, so
// what the source text lacks the working copy lacks too, and a skipped
// pattern could not have matched.
using CharSet = std::bitset<128>;

struct KeyChars {
    std::array<quint8, 65536> bit{}; // 0: not a key character, else bit + 1
    int count = 0;
    int of(char16_t c)
    {
        if (!bit[c]) {
            Q_ASSERT(count < 127);
            bit[c] = quint8(++count);
        }
        return bit[c] - 1;
    }
};
KeyChars &keyChars()
{
    static KeyChars k;
    return k;
}
constexpr char16_t kDigit = u'0'; // stands for every ASCII digit

CharSet presentIn(const QString &text)
{
    const KeyChars &k = keyChars();
    CharSet present;
    for (const QChar ch : text) {
        char16_t c = ch.unicode();
        if (c >= u'1' && c <= u'9')
            c = kDigit;
        if (const quint8 b = k.bit[c])
            present.set(b - 1);
    }
    return present;
}

// A pattern with the characters it needs: "海京津庆&区" is one of 海京津庆
// and 区.
struct Rx {
    Pattern re;
    QList<CharSet> needs;
    Rx(const QString &pattern, const QString &needSpec = QString(), StartFilter filter = {})
        : re(compiled(pattern, std::move(filter)))
    {
        for (const QString &group : needSpec.split(u'&', Qt::SkipEmptyParts)) {
            CharSet set;
            for (const QChar c : group)
                set.set(keyChars().of(c.unicode()));
            needs.append(set);
        }
    }
    bool mayMatch(const CharSet &present) const
    {
        for (const CharSet &n : needs)
            if ((n & present).none())
                return false;
        return true;
    }
    operator const Pattern &() const { return re; }
};

#define RXN(name, text, needs)                                                                                     \
    const Rx &name()                                                                                               \
    {                                                                                                              \
        static const Rx rx(QStringLiteral(text), QStringLiteral(needs));                                          \
        return rx;                                                                                                 \
    }
#define RX(name, text) RXN(name, text, "")
#define RXF(name, text, needs, filter)                                                                              \
    const Rx &name()                                                                                               \
    {                                                                                                              \
        static const Rx rx(QStringLiteral(text), QStringLiteral(needs), filter);                                  \
        return rx;                                                                                                 \
    }

// The first characters of the province alternatives below. Put in front of
// an alternation as a lookahead, such a class changes no match; it spares
// the engine trying every alternative at every position.
#define PROVINCE_FIRST_CHARS "广福北天河上江浙山辽吉黑安湖海新西内宁重贵云陕甘青四香澳台"
#define PROVINCE_FIRST "[" PROVINCE_FIRST_CHARS "]"
#define PROVINCES_AND_AUTONOMOUS                                                                                   \
    "[广][东]|[福][建]|[北][京]|[天][津]|[河][北]|[上][海]|[江][苏]|[浙][江]|[山][西]|[辽][宁]|[吉][林]|[黑][龙][江]|[安][徽]|[江][西]|[山][东]|[河][南]|[湖][北]|[湖][南]|[海][南]|[广][西][壮][族][自][治][区]|[广][西]|[新][疆][维][吾][尔][族][自][治][区]|[新][疆]|[西][藏][自][治][区]|[西][藏]|[内][蒙][古][自][治][区]|[内][蒙][古]|[宁][夏][回][族][自][治][区]|[宁][夏]|[重][庆]|[贵][州]|[云][南]|[陕][西]|[甘][肃]|[青][海]|[四][川]"

// Contact.
RXN(reC1, R"(([姓][名]|[收][货][人]|[联][系][人])[:][^ \n]{2,15})", "姓收联&:")
RXN(reC2, R"([:|,|\r|\n][^ ]{2,5}[,])", ",")
// C3: the hundred one-character alternatives of the surnames as one class
// (the same matches, tested in one step).
RXF(reC3, R"([李王张刘陈杨黄赵周吴徐孙朱马胡郭林何高梁郑罗宋谢唐韩曹许邓萧冯曾程蔡彭潘袁于董余苏叶吕魏蒋田杜丁沈姜范傅钟卢江汪戴崔任陆廖姚方金邱夏谭韦贾邹石熊孟秦阎薛侯雷白龙段郝孔邵史毛常万顾赖武康贺严尹钱施牛洪龚栾肖詹翁]{1}[\W]{1,3}(\n|[ ]){1})", "", startsWith(QStringLiteral("李王张刘陈杨黄赵周吴徐孙朱马胡郭林何高梁郑罗宋谢唐韩曹许邓萧冯曾程蔡彭潘袁于董余苏叶吕魏蒋田杜丁沈姜范傅钟卢江汪戴崔任陆廖姚方金邱夏谭韦贾邹石熊孟秦阎薛侯雷白龙段郝孔邵史毛常万顾赖武康贺严尹钱施牛洪龚栾肖詹翁")))
RX(reContactFallback, R"([\s|\n| |:]{1}[^\n0-9a-zA-Z ]{2,5}[ ])")
// Country, mobile, postcode.
RXN(reN1, R"(([国][家]|[地][区])[:][^ \n]{2,24})", "国地&:")
RXF(reM1, R"([1]{1}[0-9]{10,13})", "0", leadThenDigits(QStringLiteral("1"), 10))
RXN(reZ1, R"(([邮][编][:]){1}[0-9]{6})", "邮&编&:")
RXF(reZ2, R"(([:|[\(]|[ ]|[,]|[\r]|[\n]){1}[0-9]{6}([\)]|[,]|[\s]|[\r]|[\n]){1})", "0",
    leadThenDigits(QStringLiteral(":|[( ,\r\n"), 6))
RX(reSixDigits, R"([0-9]{6})")
// Street address.
RXF(reA1, R"([^,:]{2,30}(?=[房座楼樓大旁对商苑室#号路栋幢村镇乡街园校单宿公道])([房]|[座]|[楼]|[樓]|([大][厦])|([旁][边])|([对][面])|([商][厦])|[苑]|[室]|[#]|[号]|[路]|[栋]|[幢]|[村]|[镇]|[乡]|[街]|[园]|([校][区])|([单][元])|([宿][舍])|([公][寓])|[道]){1,}([^,:\r\n]{2,30}))", "房座楼樓厦边面苑室#号路栋幢村镇乡街园区元舍寓道", guardWithin(QStringLiteral("房座楼樓大旁对商苑室#号路栋幢村镇乡街园校单宿公道"), QStringLiteral(",:"), 2, 30))
RXF(reA2, R"([ |,|:]{1}[^\n,:]{2,4}([省]|[自][治][区]|[盟]){1}[^\n,:]{2,5}([市]|[县]|[旗]){1}[^\n,:]{4,60}[,|\s|\n]{0,1})", "省区盟&市县旗",
    leadThenGuard(QStringLiteral(" |,:"), QStringLiteral("省区盟"), QStringLiteral("\n,:"), 3, 7))
RX(reAddressSub, R"([^:,]{5,70})")
RX(rePaipai, R"(([ ][^\n]{5,45}[ ][^\n\(]{5,35}))")
RX(rePaipaiSub, R"([^\n]{3,}([座]|[楼]|[厦]|[号]|[室]|[路]|[栋]|[幢]|[舍]|[街]|[园]|[道]|[村]|[#]|([宿][舍])|([校][区])|([单][元])|[段]|[乡]){1,}([^\n]{0,60}))")
RX(reAddressFallback1, R"([^\s\n| ]{1}[^ ,]{7,30}[\s|\n| |,]{0,1})")
RX(reAddressFallback2, R"([^\n,\r:]{5,40})")
// Telephone.
RXN(reT1, R"([电][话][:]([0-9]|-|\(|\)|\+){7,18})", "电&话&:")
RXF(reT2, R"([,| ]{1}[0-9]{7,8}[,| ]{1})", "0", leadThenDigits(QStringLiteral(",| "), 7))
RXN(reT3, R"([0-9]{3,4}-[0-9]{7,8}[-]{0,1}[0-9]{0,6})", "0&-")
RXF(reT4, R"([\(]{0,1}[0-9]{3,4}[\)]{0,1}[0-9]{7,8}[-]{0,1}[0-9]{0,6})", "0", areaCodeThenNumber)
RX(rePhoneSub, R"([^,\s]{7,15})")
RXN(rePhoneFallback, R"([0-9]{7,8}[-]{0,1}[0-9]{4,6})", "0")
// Company.
RXN(reO1, R"(([ ]|[:]|\n|\r|,){1}[^:, \s]{4,}(?=[公事经分大中小学人委组卫校厅办局站营])(([公][司])|([事][务][所])|([经][销][部])|([分][行])|([大][学])|([中][学])|([小][学])|([学][院])|([人][事][处])|([委][员][会])|([组][织][部])|([卫][生][院])|([分][院])|[校]|[厅]|[办]|[局]|[站]|([营][业][部])|([办][事][处])))", "司所部行学院处会校厅办局站")
RXN(reO2, R"(([ ]|[:]|\n|\r|,){1}[^:, \s]{2,}(?=[检法医公税])(([检][察][院])|([法][院])|([医][院])|([公][安][局])|([税][务][局])))", "院局")
RX(reCompanySub, R"([^,\r\n:]{4,})")
// Province, city, district.
RXF(reP1, "(?=" PROVINCE_FIRST ")(" PROVINCES_AND_AUTONOMOUS R"(|[香][港][特][别][行][政][区]|[香][港]|[澳][门][特][别][行][政][区]|[澳][门]|[台][湾]){1}([省]|[市]){0,1})", "", startsWith(QStringLiteral(PROVINCE_FIRST_CHARS)))
RXN(reP2, R"((省:)([^ \n,]){2,10})", "省&:")
RXN(reP3, R"(([上][海][市]|[重][庆][市]|[北][京][市]|[天][津][市]))", "市")
RXN(reY1, R"((([ ]|[\n]|[省])){1}[^ \s]{2,16}([市]|[县]|[盟]){1})", "市县盟")
RXN(reY2, R"(([市]|[县]){1}[:]{1}[^ \s]{2,16}([市]|[县]|[盟]){0,1})", "市县&:")
RXN(reY3, R"(([上][海]|[重][庆]|[北][京]|[天][津]){1}([市]){1})", "市")
RX(reCitySub, R"([^省]{1,})")
RXN(reD1, R"((([镇]|[区])[:]){0,1}[^ 0-9a-zA-Z]{2,4}([镇]|[区]|[旗]){1})", "镇区旗")
RXN(reD2, R"((([镇]|[区])[:]){1}[^ 0-9a-zA-Z]{2,4}([镇]|[区]|[旗]){0,1})", "镇区&:")
RX(reDistrictSub, R"(([^市]{1,5}))")
RXF(rePA, "(?=" PROVINCE_FIRST ")(" PROVINCES_AND_AUTONOMOUS R"(|[香][港]|[澳][门]|[台][湾]){1}([省]|[市]){0,1})", "", startsWith(QStringLiteral(PROVINCE_FIRST_CHARS)))
RX(reNameText, R"([^,.\\0-9a-zA-Z]{2,20})")
RX(reCityText, R"([^,.\\0-9a-zA-Z]{2,16})")
RX(reSplitCity, R"([,]{1}[^0-9a-zA-Z]{2,4}([市]|[盟]|[地][区]))")
RX(reSplitPrefecture, R"([,]{1}[^0-9a-zA-Z]{4,8}([自][治][州]))")

#define REGION_R1 R"(([上][海]|[北][京]|[天][津]|[重][庆]){1}[市]{0,1}[^0-9a-zA-Z区]{2,6}([区]){1})"
#define REGION_R2 R"(([香][港]|[澳][门]){1}[[特][别][行][政][区]]{1}[^0-9a-zA-Z区]{2,6}([区]){1})"
#define REGION_RA1 R"([^ :,\s]{2,6}([自][治][区]){1})"
#define REGION_RA2                                                                                                 \
    R"([^ :,\s]{0,1}(?=[广福河江浙山辽吉黑安湖海新西内宁贵云陕甘青四香澳台])([广][东]|[福][建]|[河][北]|[江][苏]|[浙][江]|[山][西]|[辽][宁]|[吉][林]|[黑][龙][江]|[安][徽]|[江][西]|[山][东]|[河][南]|[湖][北]|[湖][南]|[海][南]|[广][西]|[新][疆]|[西][藏]|[内][蒙][古]|[宁][夏]|[贵][州]|[云][南]|[陕][西]|[甘][肃]|[青][海]|[四][川]|[香][港]|[澳][门]|[台][湾]){1}([省]){0,1})"
#define REGION_RB1 R"([^0-9a-zA-Z市]{2,5}([盟]|[地][区]|[行][政][区]|[市]){1})"
#define REGION_RB2 R"([^0-9a-zA-Z省]{4,8}([自][治][州]){1})"
#define REGION_RC1 R"([^0-9a-zA-Z区市]{2,5}([区]|[市]){1})"
#define REGION_RC2 R"([^0-9a-zA-Z省]{2,8}([自][治][旗]|[旗]){1})"
#define REGION_RC3 R"([^0-9a-zA-Z省市]{2,11}([自][治][县]){1})"
#define REGION_RC4 R"([^0-9a-zA-Z省市]{1,4}([县]){1})"

// The eighteen region patterns in the order they are tried, each with the
// texts it cannot match without (one of each group must occur), so that a
// pattern is only run over a text that may hold a match.
const QList<Rx> &regionPatterns()
{
    static const QList<Rx> patterns = [] {
        QList<Rx> out;
        out.append(Rx(QStringLiteral(REGION_R1), QStringLiteral("海京津庆&区")));
        out.append(Rx(QStringLiteral(REGION_R2), QStringLiteral("港门&]&区")));
        const QList<QPair<QString, QString>> a{{QStringLiteral(REGION_RA1), QStringLiteral("自&治&区")},
                                               {QStringLiteral(REGION_RA2), QString()}};
        const QList<QPair<QString, QString>> b{{QStringLiteral(REGION_RB1), QStringLiteral("盟区市")},
                                               {QStringLiteral(REGION_RB2), QStringLiteral("自&治&州")}};
        const QList<QPair<QString, QString>> c{{QStringLiteral(REGION_RC1), QStringLiteral("区市")},
                                               {QStringLiteral(REGION_RC2), QStringLiteral("旗")},
                                               {QStringLiteral(REGION_RC3), QStringLiteral("自&治&县")},
                                               {QStringLiteral(REGION_RC4), QStringLiteral("县")}};
        for (const auto &pa : a)
            for (const auto &pb : b)
                for (const auto &pc : c) {
                    QStringList needs;
                    for (const QString *n : {&pa.second, &pb.second, &pc.second})
                        if (!n->isEmpty())
                            needs.append(*n);
                    out.append(Rx(pa.first + pb.first + pc.first, needs.join(u'&')));
                }
        return out;
    }();
    return patterns;
}

// Builds every pattern: the key characters must all be known before the
// first text is scanned for them.
void buildPatterns()
{
    static const bool built = [] {
        for (const Rx &(*get)() : {&reC1, &reC2, &reC3, &reContactFallback, &reN1, &reM1, &reZ1, &reZ2, &reSixDigits, &reA1, &reA2, &reAddressSub, &rePaipai, &rePaipaiSub, &reAddressFallback1, &reAddressFallback2, &reT1, &reT2, &reT3, &reT4, &rePhoneSub, &rePhoneFallback, &reO1, &reO2, &reCompanySub, &reP1, &reP2, &reP3, &reY1, &reY2, &reY3, &reCitySub, &reD1, &reD2, &reDistrictSub, &rePA, &reNameText, &reCityText, &reSplitCity, &reSplitPrefecture})
            get();
        regionPatterns();
        // The first characters of the normalisation's replacements.
        for (const QChar c : QStringLiteral("旺手\u3000－：地姓联，新电"))
            keyChars().of(c.unicode());
        return true;
    }();
    Q_UNUSED(built);
}

// ---------------------------------------------------------------- text helpers

using AddressText::trim;

int width(const QString &text) { return doubleByteWidth(text); }

QString findOne(const QString &text, const Pattern &re);

QStringList find(const QString &text, const Pattern &re, const Pattern *sub = nullptr)
{
    QStringList out;
    re.forEachMatch(text, [&](qsizetype start, qsizetype length) {
        QString v = trim(text.mid(start, length));
        if (v.isEmpty())
            return;
        const qsizetype colon = v.indexOf(u':');
        if (colon >= 0)
            v = v.mid(colon + 1);
        if (sub)
            v = findOne(v, *sub);
        v = trim(v);
        if (!v.isEmpty())
            out.append(v);
    });
    return out;
}

QString findOne(const QString &text, const Pattern &re)
{
    qsizetype lastStart = -1, lastLength = 0;
    re.forEachMatch(text, [&](qsizetype start, qsizetype length) {
        lastStart = start;
        lastLength = length;
    });
    return lastStart < 0 ? QString() : trim(text.mid(lastStart, lastLength));
}

// Where what occurs in text from from on, or -1. The texts are short and
// most searches find nothing: a plain scan for the first character beats
// the library's general search here.
qsizetype findText(QStringView text, QStringView what, qsizetype from = 0)
{
    if (what.isEmpty())
        return from <= text.size() ? from : -1;
    const char16_t first = what.front().unicode();
    const qsizetype last = text.size() - what.size();
    const char16_t *t = reinterpret_cast<const char16_t *>(text.data());
    const char16_t *w = reinterpret_cast<const char16_t *>(what.data());
    for (qsizetype at = qMax<qsizetype>(from, 0); at <= last; ++at)
        if (t[at] == first && std::char_traits<char16_t>::compare(t + at + 1, w + 1, size_t(what.size() - 1)) == 0)
            return at;
    return -1;
}

bool has(QStringView text, QStringView what) { return findText(text, what) >= 0; }

// Most replacements find nothing: look before building the new text.
void replaceAll(QString &text, const QString &what, const QString &with)
{
    if (!what.isEmpty() && has(text, what))
        text.replace(what, with);
}

void removeFirst(QString &text, const QString &what)
{
    if (what.isEmpty())
        return;
    const qsizetype at = findText(text, what);
    if (at >= 0)
        text.remove(at, what.size());
}

bool containsText(const QString &text, const QString &what) { return !what.isEmpty() && has(text, what); }

// Byte position (1-based, 0 when absent) as the old code page counted it.
int bytePos(const QString &what, const QString &in)
{
    if (what.isEmpty())
        return 0;
    const qsizetype at = findText(in, what);
    return at < 0 ? 0 : width(in.left(at)) + 1;
}

void setCandidates(AddressBox &box, const QStringList &found)
{
    if (found.isEmpty())
        return;
    box.candidates = found;
    box.text = found.first();
}

void addCandidates(AddressBox &box, const QStringList &found) { box.candidates += found; }

void chooseFirst(AddressBox &box)
{
    if (!box.candidates.isEmpty())
        box.text = box.candidates.first();
}

} // namespace

// ==================================================================== AddressText

QString AddressText::trim(const QString &text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && text.at(e - 1).unicode() <= 0x20)
        --e;
    return (b == 0 && e == text.size()) ? text : text.mid(b, e - b);
}

namespace {
const Pattern &cachedPattern(const QString &pattern)
{
    static QMutex lock;
    static QHash<QString, Pattern> cache;
    QMutexLocker guard(&lock);
    auto it = cache.find(pattern);
    if (it == cache.end())
        it = cache.insert(pattern, compiled(pattern));
    return *it;
}
} // namespace

QStringList AddressText::expressionFind(const QString &input, const QString &pattern, const QString &subPattern)
{
    const QString text = validUtf16(input);
    const Pattern &re = cachedPattern(pattern);
    if (subPattern.isEmpty())
        return find(text, re);
    const Pattern &sub = cachedPattern(subPattern);
    return find(text, re, &sub);
}

QString AddressText::expressionFindOne(const QString &text, const QString &pattern)
{
    return findOne(validUtf16(text), cachedPattern(pattern));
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
    if (m_provinceNames.contains(canonical))
        return;
    m_provinceNames.insert(canonical, canonical);
    m_provinceNames.insert(shortName(canonical), canonical);
    if (kMunicipalities.contains(canonical))
        m_provinceNames.insert(canonical + QStringLiteral("市"), canonical);
    for (auto it = officialToCanonical().begin(); it != officialToCanonical().end(); ++it)
        if (it.value() == canonical)
            m_provinceNames.insert(it.key(), canonical);
}

void RegionIndex::addLine(const QString &province, const QString &city, const QStringList &districts)
{
    addProvince(province);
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
        return c;
    };
    // County-level cities governed by the province directly are cities here.
    if (city.endsWith(QStringLiteral("直辖县级行政区划"))) {
        for (const QString &d : districts)
            addCity(d);
        return;
    }
    const City c = addCity(city);
    QStringList &known = m_cityDistricts[province + u'|' + city];
    for (const QString &d : districts) {
        if (d.isEmpty() || known.contains(d))
            continue;
        known.append(d);
        m_districtCities[d].append(c);
    }
}

std::shared_ptr<const RegionIndex> RegionIndex::delivered()
{
    static const std::shared_ptr<const RegionIndex> index = [] {
        auto idx = std::make_shared<RegionIndex>();
        QFile f(QStringLiteral(":/data/regions/areas.txt"));
        if (f.open(QIODevice::ReadOnly)) {
            const QString all = QString::fromUtf8(f.readAll());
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
    auto idx = std::make_shared<RegionIndex>(*delivered());
    try {
        const DbQuery q = db.query(QStringLiteral("select 一级代码, 二级代码 from DMTable2 where 类型=:type"),
                                   {{QStringLiteral("type"), QStringLiteral("省市")}});
        for (int r = 0; r < q.recordCount(); ++r) {
            const QString province = AddressText::trim(q.text(r, 0));
            const QString city = AddressText::trim(q.text(r, 1));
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
    return idx;
}

QString RegionIndex::province(const QString &written) const
{
    return m_provinceNames.value(AddressText::trim(written));
}

QList<RegionIndex::City> RegionIndex::cities(const QString &written) const
{
    return m_cities.value(AddressText::trim(written));
}

QList<RegionIndex::City> RegionIndex::citiesOfDistrict(const QString &district) const
{
    return m_districtCities.value(AddressText::trim(district));
}

bool RegionIndex::isMunicipality(const QString &canonicalProvince) const
{
    return kMunicipalities.contains(canonicalProvince);
}

QStringList RegionIndex::districts(const City &city) const
{
    return m_cityDistricts.value(city.province + u'|' + city.name);
}

QString RegionIndex::districtIn(const QString &text, const City &city) const
{
    QString best;
    for (const QString &d : m_cityDistricts.value(city.province + u'|' + city.name))
        if (d.size() > best.size() && d.size() >= 2 && has(text, d))
            best = d;
    return best;
}

// ==================================================================== parser

AddressParser::AddressParser() : AddressParser({}, RegionIndex::delivered()) {}

AddressParser::AddressParser(QList<QPair<QString, QString>> replacements, std::shared_ptr<const RegionIndex> regions)
    : m_replacements(std::move(replacements)), m_regions(regions ? std::move(regions) : RegionIndex::delivered())
{
    // Build the patterns now, not inside the first parse.
    buildPatterns();
}

AddressParser AddressParser::fromDatabase(DbConnection &db)
{
    QList<QPair<QString, QString>> rows;
    try {
        const DbQuery q = db.query(QStringLiteral("select 一级代码,二级代码 from DMTable2 where 类型=:type"),
                                   {{QStringLiteral("type"), QStringLiteral("其他字符")}});
        for (int r = 0; r < q.recordCount(); ++r)
            rows.append({q.text(r, 0), q.text(r, 1)});
    } catch (const DbError &) {
    }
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
        if (!blank || last) {
            if (!t.isEmpty() || start > 0)
                t += QStringLiteral("\r\n");
            t += line;
        }
        if (last)
            break;
        start = end + (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n' ? 2 : 1);
    }
    // A first line that was blank and dropped leaves no leading break.
    if (t.startsWith(QStringLiteral("\r\n")))
        t.remove(0, 2);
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
    static const QList<QPair<QString, QString>> lineLabels{{QStringLiteral("地址:"), QStringLiteral("\r\n地址:")},
                                                           {QStringLiteral("电话:"), QStringLiteral("\r\n电话:")}};
    // Replacements whose first character the text lacks are skipped; only
    // the ASCII ones can be brought in by an earlier replacement.
    const CharSet present = presentIn(t);
    auto may = [&present](char16_t c) { return present.test(keyChars().bit[c] - 1); };
    const bool rows = !m_replacements.isEmpty();
    if (may(u'旺'))
        for (const QString *w : {&online1, &online2})
            replaceAll(t, *w, comma);
    if (may(u'手'))
        replaceAll(t, online3, comma);
    if (may(u'\u3000'))
        t.replace(QChar(0x3000), QLatin1Char(' '));
    if (may(u'－'))
        replaceAll(t, wideDash, dash);
    if (may(u'：'))
        replaceAll(t, wideColon, colon);
    replaceAll(t, twoSpaces, space);
    replaceAll(t, colonSpace, colon);
    for (const auto &[label, withColon] : labels)
        if (may(label.front().unicode()) && !has(t, withColon))
            replaceAll(t, label, withColon);
    if (may(u'，'))
        replaceAll(t, wideComma, comma);
    replaceAll(t, commaSpace, comma);
    replaceAll(t, spaceComma, comma);
    if (may(u'地'))
        replaceAll(t, regionLabel, areaLabel);
    if (may(u'新')) {
        const qsizetype at = findText(t, xinjiang);
        if (at >= 0)
            t.replace(at, xinjiang.size(), xinjiangFull);
    }
    for (const auto &[from, to] : m_replacements)
        replaceAll(t, from, to);
    for (const auto &[label, onItsLine] : lineLabels)
        if ((rows || may(label.front().unicode())) && !has(t, onItsLine))
            replaceAll(t, label, onItsLine);
    return QStringLiteral("\n\r") + t + QStringLiteral("\n\r");
}

namespace {

// Fills city and district from what is left of a region match.
void splitProvCityArea(const QString &m, AddressBoxes &b)
{
    QString s = QStringLiteral(",") + m;
    QString c = trim(findOne(s, reSplitCity()));
    if (c.isEmpty())
        c = trim(findOne(s, reSplitPrefecture()));
    if (!c.isEmpty()) {
        b.city.text = findOne(c, reCityText());
        removeFirst(s, c);
        s = trim(s);
        removeFirst(s, QStringLiteral(","));
        s = trim(s);
    } else {
        if (kMunicipalities.contains(b.province.text))
            b.city.text = b.province.text + QStringLiteral("市");
        removeFirst(s, QStringLiteral(",市"));
        s = trim(s);
        removeFirst(s, QStringLiteral(","));
        s = trim(s);
    }
    b.district.text = trim(findOne(s, reCityText()));
}

bool containsAny(const QString &text, std::initializer_list<const char16_t *> words)
{
    for (const char16_t *w : words)
        if (has(text, QStringView(w)))
            return true;
    return false;
}

} // namespace

void AddressParser::applyAddressRule(AddressBoxes &b, bool containProvinceCity)
{
    QString a = trim(b.address.text);
    removeFirst(a, QStringLiteral(" "));
    if (containProvinceCity) {
        QString front;
        for (const QString *part : {&b.province.text, &b.city.text, &b.district.text})
            if (!part->isEmpty() && !has(a, *part))
                front += *part;
        b.address.text = front + a;
        return;
    }
    for (const QString *part : {&b.province.text, &b.city.text, &b.district.text}) {
        if (part->isEmpty())
            continue;
        removeFirst(a, *part);
        a = trim(a);
        while (a.startsWith(u','))
            a.remove(0, 1);
    }
    b.address.text = a;
}

void AddressParser::parse(const QString &source, AddressBoxes &b, const AddressOptions &options) const
{
    const QString memoText = validUtf16(source);
    QString t = memoText;
    if (trim(t).isEmpty())
        return;
    const QString previousContact = b.contact.text;
    const CharSet present = presentIn(t);
    // The rules below only run patterns that can match this text.
    auto find = [&present](const QString &text, const Rx &rx, const Rx *sub = nullptr) {
        return rx.mayMatch(present) ? ::find(text, rx.re, sub ? &sub->re : nullptr) : QStringList();
    };

    // A. Mobile.
    b.mobile.clear();
    setCandidates(b.mobile, find(t, reM1()));
    replaceAll(t, QStringLiteral("手机:") + b.mobile.text, QStringLiteral(" "));
    if (b.mobile.candidates.size() == 1)
        replaceAll(t, b.mobile.text, QStringLiteral(" "));

    // B. Telephone.
    b.phone.clear();
    for (const Rx *re : {&reT1(), &reT2(), &reT3(), &reT4()}) {
        setCandidates(b.phone, find(t, *re, &rePhoneSub()));
        replaceAll(t, QStringLiteral("电话:") + b.phone.text, QStringLiteral(" "));
        if (b.phone.candidates.size() == 1) {
            replaceAll(t, b.phone.text, QStringLiteral(" "));
            b.phone.text.replace(u'\'', u' ');
        }
    }

    // C. Country.
    b.country.clear();
    setCandidates(b.country, find(t, reN1()));

    // D. Province, city and district.
    b.province.clear();
    b.city.clear();
    b.district.clear();
    bool regionTaken = false;
    for (const Rx &p : regionPatterns()) {
        if (!p.mayMatch(present))
            continue;
        QString m = findOne(t, p.re);
        if (m.isEmpty() || m.contains(u':'))
            continue;
        regionTaken = true;
        t.remove(m);
        QString prov = trim(findOne(m, rePA()));
        if (!prov.isEmpty()) {
            removeFirst(prov, QStringLiteral("市"));
            prov = trim(prov);
            b.province.text = findOne(prov, reNameText());
            removeFirst(m, prov);
            m = trim(m);
        }
        splitProvCityArea(m, b);
        break;
    }
    if (!regionTaken) {
        for (const Rx *re : {&reP1(), &reP2(), &reP3()})
            setCandidates(b.province, find(t, *re));
        for (const Rx *re : {&reY1(), &reY2(), &reY3()}) {
            const QStringList found = find(t, *re, &reCitySub());
            setCandidates(b.city, found);
            if (!found.isEmpty() && width(b.city.text) > 6)
                removeFirst(b.city.text, b.province.text);
        }
        for (const Rx *re : {&reD1(), &reD2()}) {
            const QStringList found = find(t, *re, &reDistrictSub());
            addCandidates(b.district, found);
            if (!found.isEmpty())
                chooseFirst(b.district);
        }
        for (qsizetype i = b.district.candidates.size() - 1; i >= 0; --i) {
            const QString &c = b.district.candidates.at(i);
            if (containsAny(c, {u"小区", u"自治区", u"风景区", u"名胜区", u"工业区", u"工业园区", u"行政区"})
                || c == QStringLiteral("区")) {
                b.district.candidates.removeAt(i);
                b.district.text = b.district.candidates.isEmpty() ? QString() : b.district.candidates.first();
            }
        }
    }

    // E. Street address.
    b.address.clear();
    addCandidates(b.address, find(t, reA1(), &reAddressSub()));
    addCandidates(b.address, find(t, reA2(), &reAddressSub()));
    if (options.paipai) {
        for (const QString &v : find(t, rePaipai(), &rePaipaiSub()))
            if (width(v) > 6) {
                b.address.candidates.append(v);
                b.address.text = v;
            }
    }
    for (qsizetype i = b.address.candidates.size() - 1; i >= 0; --i) {
        const QString &c = b.address.candidates.at(i);
        if (c == b.province.text || c == b.city.text || c == b.district.text)
            b.address.candidates.removeAt(i);
    }
    {
        int best = -1;
        for (const QString &c : b.address.candidates)
            if (width(c) >= best) {
                best = width(c);
                b.address.text = c;
            }
    }
    removeFirst(b.address.text, previousContact + u' ');
    removeFirst(b.address.text, QStringLiteral("(邮编"));
    applyAddressRule(b, options.containProvinceCity);

    // F. Postcode.
    b.postcode.clear();
    for (const Rx *re : {&reZ1(), &reZ2()}) {
        const QStringList found = find(t, *re);
        if (!found.isEmpty()) {
            b.postcode.candidates = find(found.first(), reSixDigits());
            b.postcode.text = b.postcode.candidates.value(0);
        }
    }
    replaceAll(t, QStringLiteral("(邮编:") + b.postcode.text + u')', QStringLiteral(" "));
    replaceAll(t, u'(' + b.postcode.text + u')', QStringLiteral(" "));

    // G. Contact.
    b.contact.clear();
    for (const Rx *re : {&reC1(), &reC2(), &reC3()})
        addCandidates(b.contact, find(t, *re));
    for (qsizetype i = b.contact.candidates.size() - 1; i >= 0; --i) {
        const QString &c = b.contact.candidates.at(i);
        static const QStringList placeNames{QStringLiteral("龙江省"), QStringLiteral("江区"), QStringLiteral("江省"),
                                            QStringLiteral("江镇"), QStringLiteral("江市")};
        if (trim(c).isEmpty() || placeNames.contains(c) || c == b.province.text || c == b.city.text
            || c == b.district.text || width(c) <= 2)
            b.contact.candidates.removeAt(i);
    }
    if (b.contact.candidates.isEmpty())
        addCandidates(b.contact, find(t, reContactFallback()));
    if (b.contact.candidates.size() == 1) {
        b.contact.text = b.contact.candidates.first();
    } else if (!b.contact.candidates.isEmpty()) {
        qsizetype chosen = 0;
        for (qsizetype i = b.contact.candidates.size() - 1; i >= 0; --i) {
            const QString &c = b.contact.candidates.at(i);
            if (!containsAny(c, {u"省", u"市", u"区", u"县", u"镇", u"村", u"组"}) && c != b.province.text
                && c != b.city.text) {
                chosen = i;
                break;
            }
        }
        b.contact.text = b.contact.candidates.at(chosen);
    }
    for (QString &c : b.contact.candidates)
        c.remove(u',');
    b.contact.text.remove(u',');

    // H. Company.
    b.company.clear();
    setCandidates(b.company, find(t, reO1(), &reCompanySub()));
    setCandidates(b.company, find(t, reO2(), &reCompanySub()));

    // I. Address fallbacks.
    if (!b.company.candidates.isEmpty() && b.address.text.isEmpty()) {
        for (const QString &v : find(t, reAddressFallback1()))
            if (v != b.phone.text && v != b.mobile.text)
                b.address.candidates.append(v);
        chooseFirst(b.address);
    }
    if (b.address.candidates.isEmpty()) {
        for (const QString &v : find(t, reAddressFallback2()))
            if (!containsText(v, b.phone.text) && !containsText(v, b.mobile.text)
                && !containsText(v, b.postcode.text))
                b.address.candidates.append(v);
        chooseFirst(b.address);
    }
    applyAddressRule(b, options.containProvinceCity);

    // J. District and city.
    if (!b.district.text.isEmpty() && b.address.text.startsWith(b.district.text))
        b.address.text = trim(b.address.text.mid(b.district.text.size()));
    if (b.district.text.isEmpty() && b.city.candidates.size() >= 2
        && has(b.city.candidates.at(1), u"县"))
        b.district.text = b.city.candidates.at(1);

    // K. Address candidates.
    for (qsizetype i = b.address.candidates.size() - 1; i >= 0; --i) {
        const QString &c = b.address.candidates.at(i);
        if (!options.containProvinceCity && containsText(c, b.province.text)) {
            if (width(c) <= width(b.province.text) + 3)
                b.address.candidates.removeAt(i);
            continue;
        }
        if (containsText(c, b.phone.text) || containsText(c, b.mobile.text) || containsText(c, b.postcode.text)
            || containsAny(c, {u"电话号码", u"手机号码", u"邮箱"}))
            b.address.candidates.removeAt(i);
    }
    chooseFirst(b.address);

    // L. Telephone fix-ups.
    if (!b.phone.text.isEmpty() && has(b.mobile.text, b.phone.text)) {
        b.phone.text = b.mobile.text;
    } else if (b.phone.text.isEmpty()) {
        b.phone.candidates += find(t, rePhoneFallback());
        chooseFirst(b.phone);
    }

    // M. Province names.
    {
        static const QHash<QString, QString> renames{
            {QStringLiteral("广西壮族自治区"), QStringLiteral("广西")},
            {QStringLiteral("宁夏回族自治区"), QStringLiteral("宁夏")},
            {QStringLiteral("西藏自治区"), QStringLiteral("西藏")},
            {QStringLiteral("新疆维吾尔自治区"), QStringLiteral("新疆")},
            {QStringLiteral("新疆维吾尔族自治区"), QStringLiteral("新疆")},
            {QStringLiteral("内蒙古自治区"), QStringLiteral("内蒙古")}};
        const auto it = renames.constFind(b.province.text);
        if (it != renames.constEnd())
            b.province.text = *it;
    }

    // N. Address tidying.
    {
        QString &a = b.address.text;
        a.remove(u'(' + b.postcode.text + u')');
        a.remove(u',' + b.postcode.text);
        if (!b.postcode.text.isEmpty())
            a.remove(b.postcode.text);
        a = trim(a);
        auto dropTrailingComma = [](QString &s) {
            const qsizetype at = s.indexOf(u',');
            if (at >= 0 && at == s.size() - 1)
                s.chop(1);
        };
        for (QString &c : b.address.candidates)
            dropTrailingComma(c);
        dropTrailingComma(a);
    }

    // O. The contact in front of the address.
    if (!b.contact.text.isEmpty() && b.address.text.startsWith(b.contact.text)) {
        b.address.text.remove(b.contact.text);
        b.address.text = trim(b.address.text);
    }

    // P. Contacts inside the address.
    if (!b.contact.candidates.isEmpty() && !b.address.text.isEmpty()) {
        const int i = bytePos(b.province.text, memoText);
        const int len = width(b.address.text);
        for (qsizetype k = b.contact.candidates.size() - 1; k >= 0; --k) {
            const QString &c = b.contact.candidates.at(k);
            const int j = bytePos(c, memoText);
            if (c == b.province.text || c == b.city.text || c == b.district.text) {
                b.contact.candidates.removeAt(k);
                b.contact.text.clear();
            } else if (0 < i && i < j && j < i + len) {
                b.contact.candidates.removeAt(k);
            }
        }
        chooseFirst(b.contact);
    }

    // Q. A company without an address.
    if (!b.company.text.isEmpty() && b.address.text.isEmpty())
        b.address.text = b.company.text;

    // R.
    applyAddressRule(b, options.containProvinceCity);
}

void AddressParser::completeRegions(AddressBoxes &b, const QString &memoText, const AddressOptions &options) const
{
    const RegionIndex &idx = *m_regions;
    QString province = idx.province(b.province.text);
    const QString provinceWritten = b.province.text;
    bool provinceWasStreet = false;
    // A province found after the city or district is a word of the street
    // ("鞍山西道", "中山东路").
    if (!province.isEmpty()) {
        const qsizetype at = findText(memoText, provinceWritten);
        for (const QString *later : {&b.city.text, &b.district.text}) {
            const qsizetype other = later->isEmpty() ? -1 : findText(memoText, *later);
            if (other >= 0 && at > other) {
                province.clear();
                provinceWasStreet = true;
            }
        }
    }
    auto ofProvince = [&province](const QList<RegionIndex::City> &list) {
        QList<RegionIndex::City> same;
        for (const auto &c : list)
            if (c.province == province)
                same.append(c);
        return province.isEmpty() ? list : same;
    };
    QList<RegionIndex::City> cities = idx.cities(b.city.text);
    // A city run together with what follows it ("成都市金堂县"): the longest
    // known city it begins with.
    if (cities.isEmpty() && b.city.text.size() > 2) {
        for (qsizetype n = b.city.text.size() - 1; n >= 2; --n) {
            const QList<RegionIndex::City> found = ofProvince(idx.cities(b.city.text.left(n)));
            if (found.size() == 1) {
                const QString rest = trim(b.city.text.mid(n));
                cities = found;
                b.city.text = found.first().name;
                if (b.district.text.isEmpty())
                    b.district.text = rest;
                break;
            }
        }
    }
    if (!province.isEmpty() && !cities.isEmpty()) {
        const QList<RegionIndex::City> same = ofProvince(cities);
        // A known city of another province: the province was a word of the
        // street ("香港东路") taken for one.
        if (same.isEmpty() && cities.size() == 1) {
            province = cities.first().province;
            provinceWasStreet = true;
        } else
            cities = same;
    }
    if (province.isEmpty() && cities.size() == 1)
        province = cities.first().province;
    // A district fills a missing city (and province).
    if (cities.isEmpty() && !b.district.text.isEmpty()) {
        QList<RegionIndex::City> holders;
        for (const auto &c : idx.citiesOfDistrict(b.district.text))
            if (province.isEmpty() || c.province == province)
                holders.append(c);
        if (holders.size() == 1) {
            cities = holders;
            b.city.text = holders.first().name;
            if (province.isEmpty())
                province = holders.first().province;
        }
    }
    if (cities.size() == 1) {
        const RegionIndex::City &city = cities.first();
        const QStringList known = idx.districts(city);
        if (b.district.text.isEmpty()) {
            // A district left in the street address.
            const QString d = idx.districtIn(b.address.text.isEmpty() ? memoText : b.address.text, city);
            if (!d.isEmpty())
                b.district.text = d;
        } else if (!known.contains(b.district.text)) {
            // A district that took the first characters of the street with it
            // ("永嘉县县前路"): the known district it begins with; the rest goes
            // back in front of the street.
            QString best;
            for (const QString &d : known)
                if (d.size() > best.size() && b.district.text.startsWith(d))
                    best = d;
            if (!best.isEmpty()) {
                const QString rest = trim(b.district.text.mid(best.size()));
                b.district.text = best;
                if (!rest.isEmpty() && !b.address.text.startsWith(rest))
                    b.address.text = rest + b.address.text;
            }
        }
        if (b.city.text != city.name && shortName(city.name) == b.city.text)
            b.city.text = city.name;
    }
    b.province.text = province;
    if (!province.isEmpty() && idx.isMunicipality(province) && b.city.text.isEmpty())
        b.city.text = province + QStringLiteral("市");
    // The street lost that word to the address rule: put it back where the
    // source text has it.
    if (provinceWasStreet && !b.address.text.isEmpty() && !options.containProvinceCity) {
        const QString &a = b.address.text;
        for (qsizetype at = findText(memoText, provinceWritten); at >= 0;
             at = findText(memoText, provinceWritten, at + 1)) {
            const QStringView before = QStringView(memoText).left(at);
            const QStringView after = QStringView(memoText).mid(at + provinceWritten.size());
            bool restored = false;
            for (qsizetype k = 0; k <= a.size() && !restored; ++k)
                if (before.endsWith(QStringView(a).left(k)) && after.startsWith(QStringView(a).mid(k))) {
                    b.address.text = a.left(k) + provinceWritten + a.mid(k);
                    restored = true;
                }
            if (restored)
                break;
        }
    }
    applyAddressRule(b, options.containProvinceCity);
}

void AddressParser::completeNumbers(AddressBoxes &b, const QString &memoText) const
{
    // A mobile written in groups ("138-1234-5678", "138 1234 5678").
    if (b.mobile.text.isEmpty()) {
        static const Pattern grouped(QStringLiteral("(?<![0-9])1[3-9][0-9][- ]?[0-9]{4}[- ]?[0-9]{4}(?![0-9])"));
        const QString text = validUtf16(memoText);
        QString written;
        grouped.forEachMatch(text, [&](qsizetype start, qsizetype length) {
            const QString m = text.mid(start, length);
            if (written.isEmpty() && (m.contains(u'-') || m.contains(u' ')))
                written = m;
        });
        if (!written.isEmpty()) {
            QString digits = written;
            digits.remove(u'-');
            digits.remove(u' ');
            b.mobile.candidates.prepend(digits);
            b.mobile.text = digits;
            removeFirst(b.phone.text, written);
            // The street may hold it as written or with its spaces already
            // taken out by the address rule.
            const QString address = validUtf16(b.address.text);
            QString kept;
            qsizetype from = 0;
            grouped.forEachMatch(address, [&](qsizetype start, qsizetype length) {
                QString m = address.mid(start, length);
                m.remove(u'-');
                m.remove(u' ');
                if (m == digits) {
                    kept += address.mid(from, start - from);
                    from = start + length;
                }
            });
            kept += address.mid(from);
            removeFirst(kept, digits);
            b.address.text = kept;
        }
    }
    // The country code left in front of the street.
    b.address.text = trim(b.address.text);
    if (b.address.text.startsWith(QStringLiteral("+86")))
        b.address.text = trim(b.address.text.mid(3));
    // A postcode between full-width brackets.
    if (b.postcode.text.isEmpty()) {
        static const Pattern bracketed(QStringLiteral("（[0-9]{6}）"));
        const QString text = validUtf16(b.address.text.isEmpty() ? memoText : b.address.text);
        QString written;
        bracketed.forEachMatch(text, [&](qsizetype start, qsizetype length) { written = text.mid(start, length); });
        if (!written.isEmpty()) {
            b.postcode.text = written.mid(1, 6);
            b.postcode.candidates.append(b.postcode.text);
            removeFirst(b.address.text, written);
        }
    }
    // Labels and the party's own names left around the street.
    QString &a = b.address.text;
    a = trim(a);
    for (const QString &label : {QStringLiteral("邮编:"), QStringLiteral("邮编")})
        if (a.endsWith(label))
            a = trim(a.left(a.size() - label.size()));
    for (const QString *name : {&b.company.text, &b.contact.text})
        if (!name->isEmpty() && a.startsWith(*name) && a.size() > name->size())
            a = trim(a.mid(name->size()));
    // Punctuation that ended the contact's label line.
    static const QString trailing = QStringLiteral("；;，,。、");
    while (!b.contact.text.isEmpty() && trailing.contains(b.contact.text.back()))
        b.contact.text.chop(1);
}

void AddressParser::complete(AddressBoxes &boxes, const QString &memoText, const AddressOptions &options) const
{
    completeNumbers(boxes, memoText);
    completeRegions(boxes, memoText, options);
}

AddressFields AddressParser::parseText(const QString &text, const AddressOptions &options) const
{
    AddressBoxes boxes;
    const QString memo = normalize(text);
    parse(memo, boxes, options);
    complete(boxes, memo, options);
    return boxes.fields();
}
