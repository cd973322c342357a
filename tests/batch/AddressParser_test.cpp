// Address parsing, the receiver list rows and slipdeck-address.

#include "cli/AddressCommand.h"
#include "batch/AddressParser.h"
#include "batch/ReceiverRows.h"
#include "db/Database.h"
#include "support/TestRunDir.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Converts to std::string so gtest compares against the UTF-8 literals and prints readable values
// on failure.
std::string s(const QString &q) { return q.toStdString(); }

// One text and the region fields expected from it. Municipalities and autonomous regions use the
// short province form ("上海", "广西", "新疆"), and ordinary provinces keep 省.
struct RegionCase {
    const char *text;
    const char *province, *city, *district, *address;
};

TEST(AddressParser, FindsProvinceCityAndDistrictAndCutsThemFromTheStreet)
{
    const AddressParser parser;
    const RegionCase cases[] = {
        {"地址:上海市浦东新区张江路100号\n联系人:李明 13812345678", "上海", "上海市", "浦东新区", "张江路100号"},
        {"收货人:王芳\n地址:浙江省杭州市西湖区文三路188号3幢502室", "浙江省", "杭州市", "西湖区", "文三路188号3幢502室"},
        {"姓名:赵强\n地址:广西壮族自治区南宁市青秀区民族大道1号", "广西", "南宁市", "青秀区", "民族大道1号"},
        {"姓名:赵强\n地址:新疆维吾尔自治区乌鲁木齐市天山区解放南路8号", "新疆", "乌鲁木齐市", "天山区", "解放南路8号"},
        // Beyond the rules: a city without its province, a short province,
        // a district without its city.
        {"地址:杭州市西湖区文三路1号\n联系人:陈红 13912345678", "浙江省", "杭州市", "西湖区", "文三路1号"},
        {"刘洋,13700001111,浙江杭州市西湖区古墩路9号", "浙江省", "杭州市", "西湖区", "古墩路9号"},
        {"地址:浦东新区世纪大道1号\n联系人:孙丽 13600002222", "上海", "上海市", "浦东新区", "世纪大道1号"},
        // A county that took the street's first character, a province name
        // inside the street.
        {"姓名:彭勇\n地址:浙江省温州市永嘉县县前路88号3幢201室", "浙江省", "温州市", "永嘉县", "县前路88号3幢201室"},
        {"地址:宁波市鄞州区中山东路532号\n联系人:蒋芳 13900001234", "浙江省", "宁波市", "鄞州区", "中山东路532号"},
    };
    // Each text is read as UTF-8, and the street must come back with every region name cut off its
    // start.
    for (const RegionCase &c : cases) {
        const AddressFields f = parser.parseText(QString::fromUtf8(c.text));
        EXPECT_EQ(s(f.province), c.province) << c.text;
        EXPECT_EQ(s(f.city), c.city) << c.text;
        EXPECT_EQ(s(f.district), c.district) << c.text;
        EXPECT_EQ(s(f.address), c.address) << c.text;
    }
}

TEST(AddressParser, ReadsContactPhonesAndPostcode)
{
    const AddressParser parser;
    const AddressFields f = parser.parseText(QStringLiteral(
        "收货地址:王小明，0571-88886666，13812345678,浙江省 杭州市 西湖区文三路188号华星大厦5楼(310012)"));
    // Full-width and ASCII commas both separate fields. The number with an area code goes to phone
    // and the 11-digit one to mobile. The bracketed postcode is taken out of the street.
    EXPECT_EQ(s(f.contact), "王小明");
    EXPECT_EQ(s(f.phone), "0571-88886666");
    EXPECT_EQ(s(f.mobile), "13812345678");
    EXPECT_EQ(s(f.postcode), "310012");
    EXPECT_EQ(s(f.address), "文三路188号华星大厦5楼");

    // A mobile written in groups, a postcode in full-width brackets.
    const AddressFields g = parser.parseText(QStringLiteral("刘强 186 0123 4567 北京市西城区金融大街7号（100033）"));
    // The grouped mobile "186 0123 4567" is joined into 11 digits.
    EXPECT_EQ(s(g.mobile), "18601234567");
    EXPECT_EQ(s(g.postcode), "100033");
    EXPECT_EQ(s(g.address), "金融大街7号");
}

// Every field of one text; "" where the text has none.
struct PartyCase {
    const char *text;
    const char *company, *contact, *phone, *mobile, *province, *city, *district, *address, *postcode;
};

// Compares every field but country, which the corpus test below checks.
void expectParty(const AddressParser &parser, const PartyCase &c)
{
    const AddressFields f = parser.parseText(QString::fromUtf8(c.text));
    EXPECT_EQ(s(f.company), c.company) << c.text;
    EXPECT_EQ(s(f.contact), c.contact) << c.text;
    EXPECT_EQ(s(f.phone), c.phone) << c.text;
    EXPECT_EQ(s(f.mobile), c.mobile) << c.text;
    EXPECT_EQ(s(f.province), c.province) << c.text;
    EXPECT_EQ(s(f.city), c.city) << c.text;
    EXPECT_EQ(s(f.district), c.district) << c.text;
    EXPECT_EQ(s(f.address), c.address) << c.text;
    EXPECT_EQ(s(f.postcode), c.postcode) << c.text;
}

// What other fields leave in the street address when the text is read
// field by field in a fixed order: a name written straight after the street,
// the tail of a company, a phone's country code, a municipality written
// twice, a prefecture and its autonomous county.
TEST(AddressParser, LeavesNothingOfOtherFieldsInTheStreet)
{
    const AddressParser parser;
    // These cases also need full-width digits turned into ASCII (８８３ becomes 883), dashes and a
    // leading 86 or +86 dropped from mobiles, and labels such as 收 and 电话 cut from the name and
    // street.
    const PartyCase cases[] = {
        {"江苏省南京市玄武区新华大街1号刘伟 13812345678", "", "刘伟", "", "13812345678", "江苏省", "南京市", "玄武区",
         "新华大街1号", ""},
        {"上海市浦东新区张江路88弄6号楼302室陈芳收电话13912345678", "", "陈芳", "", "13912345678", "上海", "上海市",
         "浦东新区", "张江路88弄6号楼302室", ""},
        {"汇通网络科技有限责任公司\r\n龙文１６６-２７２５-０９８８\r\n青海省玉树藏族自治州称多县龙华路８８３号",
         "汇通网络科技有限责任公司", "龙文", "", "16627250988", "青海省", "玉树藏族自治州", "称多县", "龙华路883号", ""},
        {"克拉玛依鑫源机械设备经营部汪先生 新疆维吾尔自治区 克拉玛依市 独山子区 延安西大街280号",
         "克拉玛依鑫源机械设备经营部", "汪先生", "", "", "新疆", "克拉玛依市", "独山子区", "延安西大街280号", ""},
        {"戴桂 86-19860205302 辽宁 辽阳市 文圣区 北京西路975号 112302", "", "戴桂", "", "19860205302", "辽宁省",
         "辽阳市", "文圣区", "北京西路975号", "112302"},
        {"收件地址：北京市 北京市 怀柔区 新华街道淮海中路2号\n收件人：钟婷静", "", "钟婷静", "", "", "北京", "北京市",
         "怀柔区", "新华街道淮海中路2号", ""},
        {"卢刚 181-7431-0021 青海黄南藏族自治州河南蒙古族自治县新华路724号", "", "卢刚", "", "18174310021", "青海省",
         "黄南藏族自治州", "河南蒙古族自治县", "新华路724号", ""},
        // A company named after its city keeps the name; the region is the
        // street's.
        {"杭州市西湖区云帆贸易有限公司 张伟 13700001234 浙江省杭州市西湖区天目山路100号", "杭州市西湖区云帆贸易有限公司", "张伟",
         "", "13700001234", "浙江省", "杭州市", "西湖区", "天目山路100号", ""},
        // A street named after a province keeps its name.
        {"邱小姐 +86-13529839472 上海市浦东新区上海路38号", "", "邱小姐", "", "13529839472", "上海", "上海市",
         "浦东新区", "上海路38号", ""},
        {"北京西路975号 南京市鼓楼区 王五 13312345678", "", "王五", "", "13312345678", "江苏省", "南京市", "鼓楼区",
         "北京西路975号", ""},
    };
    for (const PartyCase &c : cases)
        expectParty(parser, c);
}

// Labels with and without colons, numbers in every common spelling, cells of
// a spreadsheet row, a message typed in a chat.
TEST(AddressParser, ReadsLabelsNumbersAndLayoutsOfOtherShops)
{
    const AddressParser parser;
    // Landline phones keep their written form, brackets, extension and inner space included.
    // Mobiles are reduced to bare digits, losing separators and a 0086 or +86 prefix. Full-width
    // digits are converted in both.
    const PartyCase cases[] = {
        {"省市区：浙江省 杭州市 西湖区\n街道地址：文三路90号\n收件人:王强\n联系电话：(0571)88881234-31\n邮编310012", "",
         "王强", "(0571)88881234-31", "", "浙江省", "杭州市", "西湖区", "文三路90号", "310012"},
        {"延安新锐电子科技经营部,叶泽,029-52323845,陕西省延安市洛川县人民北路169号,725300", "延安新锐电子科技经营部",
         "叶泽", "029-52323845", "", "陕西省", "延安市", "洛川县", "人民北路169号", "725300"},
        {"方亮秀 ０８５１８５２２０４３１\r\n贵州省铜仁市思南县人民东路９５号", "", "方亮秀", "085185220431", "", "贵州省",
         "铜仁市", "思南县", "人民东路95号", ""},
        {"何怡\t+86 15394028385\t内蒙古自治区\t呼和浩特市\t和林格尔县\t解放中路534号\t029320", "", "何怡", "",
         "15394028385", "内蒙古", "呼和浩特市", "和林格尔县", "解放中路534号", "029320"},
        {"公司:深圳博雅电子商务有限公司\n姓名:崔华\n省:广东省\n市:深圳市\n地址: 南山区南海大道634号", "深圳博雅电子商务有限公司",
         "崔华", "", "", "广东省", "深圳市", "南山区", "南海大道634号", ""},
        {"亲，地址是湖南长沙市岳麓区麓山南路932号，收件人周敏，手机号18673112345", "", "周敏", "", "18673112345",
         "湖南省", "长沙市", "岳麓区", "麓山南路932号", ""},
        {"【收货人】刘洋【电话】0086 150 0000 1234【地址】湖北省武汉市洪山区珞瑜路1037号", "", "刘洋", "",
         "15000001234", "湖北省", "武汉市", "洪山区", "珞瑜路1037号", ""},
        {"王五 0571-8888 6666 浙江省杭州市西湖区文三路1号", "", "王五", "0571-8888 6666", "", "浙江省", "杭州市", "西湖区",
         "文三路1号", ""},
        // A district two cities share: the postcode says which.
        {"朝阳区人民大街1号 赵敏 13612345678 130000", "", "赵敏", "", "13612345678", "吉林省", "长春市", "朝阳区",
         "人民大街1号", "130000"},
    };
    for (const PartyCase &c : cases)
        expectParty(parser, c);
}

TEST(AddressParser, TheAddressRuleTakesOrPutsTheRegionOnlyAtTheStreetsStart)
{
    AddressBoxes b;
    b.province.text = QStringLiteral("上海");
    b.city.text = QStringLiteral("上海市");
    b.district.text = QStringLiteral("浦东新区");
    b.address.text = QStringLiteral("上海东路1号");
    // With the rule on, city and district are put in front of the street. A second run finds them
    // already at the start and adds no second copy.
    AddressParser::applyAddressRule(b, true);
    EXPECT_EQ(s(b.address.text), "上海市浦东新区上海东路1号");
    AddressParser::applyAddressRule(b, true); // run again on every change: no second copy
    EXPECT_EQ(s(b.address.text), "上海市浦东新区上海东路1号");
    // With the rule off, region names are removed only from the start, so the street's own "上海" in
    // 上海东路 stays. A space or comma between the names goes with them.
    AddressParser::applyAddressRule(b, false);
    EXPECT_EQ(s(b.address.text), "上海东路1号");
    b.address.text = QStringLiteral("上海 浦东新区,上海东路1号");
    AddressParser::applyAddressRule(b, false);
    EXPECT_EQ(s(b.address.text), "上海东路1号");
}

TEST(AddressParser, TrimsOnlyControlCharacters)
{
    // The full-width space is text to trim(); normalisation turns it into a space.
    EXPECT_EQ(s(AddressText::trim(QStringLiteral("\t 地址\u3000 \r\n"))), "地址\u3000");
}

TEST(AddressParser, AppliesTheReplacementRowsOfTheRegionTable)
{
    TestRunDir run;
    DbConnection db(run.connectionString());
    // Rows of type 其他字符 in DMTable2 map the first code to the second. Here full-width brackets map
    // to ASCII ones, and fromDatabase loads these rows into the parser.
    db.exec(QStringLiteral("insert into DMTable2 (类型,一级代码,二级代码) values ('其他字符','（','(')"));
    db.exec(QStringLiteral("insert into DMTable2 (类型,一级代码,二级代码) values ('其他字符','）',')')"));
    const AddressParser parser = AddressParser::fromDatabase(db);
    const AddressFields f =
        parser.parseText(QStringLiteral("收货人:周杰\n地址:江苏省南京市鼓楼区中山北路1号（210008）"));
    EXPECT_EQ(s(f.postcode), "210008");
    EXPECT_EQ(s(f.address), "中山北路1号");
}

// The corpora of shop-order texts: ours, and the texts in layouts of other
// shops, chats and spreadsheets (address_layouts.jsonl; the part kept aside,
// address_layouts_heldout.jsonl, is only scored by bench/address_bench). The
// accuracy reached so far is the floor.
class AddressCorpus : public testing::TestWithParam<const char *> {};

TEST_P(AddressCorpus, AccuracyStaysAtItsFloor)
{
    // SLIP_TEST_SOURCE_DIR comes from the build and points at the test sources.
    QFile f(QStringLiteral(SLIP_TEST_SOURCE_DIR "/batch/fixtures/") + QLatin1String(GetParam()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const AddressParser parser;
    const char *keys[] = {"company", "contact", "phone", "mobile", "country",
                          "province", "city", "district", "address", "postcode"};
    int cases = 0, whole = 0;
    std::map<std::string, int> right;
    // Each non-blank line is a JSON object with "text" and an "expect" object. A key missing from
    // "expect" reads as "", so it means the field should be empty. A line that isn't valid JSON
    // becomes an empty object and still counts as a case.
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        const AddressFields got = parser.parseText(o.value("text").toString());
        const QJsonObject want = o.value("expect").toObject();
        const QString values[] = {got.company, got.contact, got.phone,    got.mobile,  got.country,
                                  got.province, got.city,   got.district, got.address, got.postcode};
        bool all = true;
        for (int i = 0; i < 10; ++i) {
            const bool ok = values[i] == want.value(QLatin1String(keys[i])).toString();
            right[keys[i]] += ok;
            all = all && ok;
        }
        ++cases;
        whole += all;
    }
    ASSERT_GE(cases, 15);
    // At least 15 cases, and 99% both of whole records and of each field. For example, 198 right
    // out of 200 gives exactly 99.0 and passes, while 197 fails.
    EXPECT_GE(100.0 * whole / cases, 99.0);
    for (const char *k : keys)
        EXPECT_GE(100.0 * right[k] / cases, 99.0) << k;
}

// Runs the same floor on both corpus files.
INSTANTIATE_TEST_SUITE_P(OursAndOtherLayouts, AddressCorpus,
                         testing::Values("address_corpus.jsonl", "address_layouts.jsonl"));

TEST(ReceiverRows, AddsBoundValuesWithAnEmptyGroupOnlyForAReceiver)
{
    TestRunDir run;
    DbConnection db(run.connectionString());
    ReceiverRecord r;
    // Quotes and SQL text in the contact must be stored verbatim.
    r.contact = QStringLiteral("O'Brien'); delete from ReceiverList; --");
    r.address = QStringLiteral("文三路1号");
    r.goods = QStringLiteral("书");
    QString error;
    ASSERT_TRUE(addReceiverAndGoods(db, r, &error)) << s(error);
    EXPECT_EQ(s(db.scalarText("select 联系人 from ReceiverList")), s(r.contact));
    // The || result is "|书" only if 批打分组 is stored as '' and not NULL, because NULL || text gives
    // NULL.
    EXPECT_EQ(s(db.scalarText("select 批打分组 || '|' || 内件说明 from ReceiverList")), "|书");

    // An empty record returns false with no error text and adds no row. A database failure returns
    // false with an error, so callers can tell the two apart.
    EXPECT_FALSE(addReceiverAndGoods(db, ReceiverRecord{}, &error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(s(db.scalarText("select count(*) from ReceiverList")), "1");

    db.exec(QStringLiteral("drop table ReceiverList"));
    EXPECT_FALSE(addReceiverAndGoods(db, r, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(AddressCommand, ParsesJsonLinesAndPlainRecords)
{
    QByteArray out;
    QString err;
    const QByteArray jsonl = "{\"id\": 1, \"text\": \"收货人:王芳\\n地址:浙江省杭州市西湖区文三路188号\"}\n"
                             "not json\n"
                             "{\"text\": \"地址:上海市浦东新区张江路100号 联系人:李明 13812345678\"}\n";
    // The bad line yields an object with "error", and the call returns 1. Every input line gets
    // one output line, and the "id" field is not echoed.
    EXPECT_EQ(AddressCommand::run({}, jsonl, out, err), 1);
    QList<QByteArray> lines = out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3);
    const QJsonObject first = QJsonDocument::fromJson(lines.at(0)).object();
    EXPECT_EQ(s(first.value("contact").toString()), "王芳");
    EXPECT_EQ(s(first.value("city").toString()), "杭州市");
    EXPECT_FALSE(first.contains("id"));
    EXPECT_EQ(first.keys().size(), 11);
    EXPECT_TRUE(QJsonDocument::fromJson(lines.at(1)).object().contains("error"));
    EXPECT_EQ(s(QJsonDocument::fromJson(lines.at(2)).object().value("district").toString()), "浦东新区");

    out.clear();
    const QByteArray plain = "收货人:王芳\n地址:浙江省杭州市西湖区文三路188号\n\n\n"
                             "姓名:赵强\n地址:广西壮族自治区南宁市青秀区民族大道1号\n";
    // Records separated by blank lines are each read as one text, and the call returns 0 with one
    // output line per record.
    EXPECT_EQ(AddressCommand::run({}, plain, out, err), 0);
    lines = out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(s(QJsonDocument::fromJson(lines.at(1)).object().value("province").toString()), "广西");
}

TEST(AddressCommand, TheProgramRunsWithoutADatabase)
{
    QProcess p;
    p.setProgram(QStringLiteral(SLIPDECK_ADDRESS_PROGRAM));
    // The run path does not exist, so the program has no database and must parse with its built-in
    // data.
    p.setArguments({QStringLiteral("--run-path"), QStringLiteral("/nonexistent")});
    p.start();
    ASSERT_TRUE(p.waitForStarted());
    p.write("{\"text\": \"收货人:王芳\\n地址:浙江省杭州市西湖区文三路188号\"}\n");
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    EXPECT_EQ(s(o.value("district").toString()), "西湖区");
}

} // namespace
