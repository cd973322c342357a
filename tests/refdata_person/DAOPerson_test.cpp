#include "refdata/DAOPerson.h"
#include "support/TestRunDir.h"

#include <gtest/gtest.h>

namespace {

class PersonDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(run.isValid());
        db.setConnectionString(run.connectionString());
    }
    qint64 add(const QString &name, const QString &code, const QString &account, const QString &type,
               const QString &contact = QString(), const QString &group = QString())
    {
        TPerson p;
        p.fullName = name;
        p.quickCode = code;
        p.account = account;
        p.companyType = type;
        p.contact = contact;
        p.group = group;
        dao.storePerson(p);
        return p.id;
    }
    int rows() { return db.scalarText("select count(*) from CKPersonalInfoTable").toInt(); }

    TestRunDir run;
    DbConnection db;
    DAOPerson dao{db};
};

TEST_F(PersonDb, StoringANewRecordTwiceKeepsOneRow)
{
    const int before = rows();
    TPerson p;
    p.fullName = "广州市新港贸易有限公司";
    p.account = "44001 5566";
    dao.storePerson(p);
    ASSERT_GT(p.id, 0);
    p.phone = "020-1234";
    dao.storePerson(p);
    EXPECT_EQ(rows(), before + 1);

    TPerson back;
    back.id = p.id;
    ASSERT_EQ(dao.loadById(back), 1);
    EXPECT_EQ(back.phone, "020-1234");
    EXPECT_EQ(back.account, "44001 5566");

    back.id = 0; // a copy under another account is a second row on purpose
    back.account = "44001 7788";
    dao.storePerson(back);
    EXPECT_EQ(rows(), before + 2);
    EXPECT_NE(back.id, p.id);
}

TEST_F(PersonDb, LoadByIdAnswersFoundMissingOrInvalid)
{
    const qint64 id = add("甲公司", "JGS", "1", PersonText::Own);
    TPerson p;
    p.id = id;
    EXPECT_EQ(dao.loadById(p), 1);
    EXPECT_EQ(p.fullName, "甲公司");
    p.id = id + 1000;
    EXPECT_EQ(dao.loadById(p), 0);
    p.id = 0;
    EXPECT_EQ(dao.loadById(p), -1);
}

TEST_F(PersonDb, QuotesInValuesAreDataNotStatementText)
{
    const QString name = "O'Neil & Co";
    const qint64 id = add(name, "O'N", "62-'01", PersonText::Customer, "D'Arcy");
    const struct {
        const char *how;
        std::unique_ptr<TPerson> found;
    } lookups[] = {
        {"name", dao.findByFullName(name)},
        {"quick code", dao.findByQuickCode("o'n")},
        {"quick code contains", dao.findByQuickCode("'N*")},
        {"account", dao.findByAccount("62-'01")},
        {"name and account", dao.findByNameAndAccount(name, "62-'01")},
        {"name and contact", dao.findByNameAndContact(name, "D'Arcy")},
        {"contact", dao.findByContact("D'Arcy")},
    };
    for (const auto &l : lookups) {
        ASSERT_TRUE(l.found) << l.how;
        EXPECT_EQ(l.found->id, id) << l.how;
        EXPECT_EQ(l.found->fullName, name) << l.how;
    }
    EXPECT_FALSE(dao.findByFullName("x' or '1'='1"));
    EXPECT_EQ(dao.loadAccountsByCompany("  " + name + " "), QStringList({"62-'01"}));
    EXPECT_TRUE(dao.loadCompanyList(PersonText::Customer).contains(name));
}

TEST_F(PersonDb, QuickCodeExactOrContainsWithPercentOrAsterisk)
{
    add("第一", "ABC", "1", PersonText::Own);
    add("第二", "XABCY", "2", PersonText::Own);
    const struct {
        QString typed;
        QString expected; // full name, empty for none
    } cases[] = {
        {"ABC", "第一"},  {"abc", "第一"},  {"BCY", ""},    {"BCY*", "第二"}, {"%BCY%", "第二"},
        {"*ab*", "第一"}, {"%", ""},       {"*%*", ""},     {"", ""},          {"ZZZ*", ""},
    };
    for (const auto &c : cases) {
        auto p = dao.findByQuickCode(c.typed);
        EXPECT_EQ(p ? p->fullName : QString(), c.expected) << c.typed.toStdString();
    }
}

TEST_F(PersonDb, ExistingEntryForATypedRecord)
{
    add("丙公司", "", "111", PersonText::Customer, "王五");
    const struct {
        const char *what;
        QString name, account, contact;
        bool found;
    } cases[] = {
        {"name and account both match", "丙公司", "111", "", true},
        {"account differs", "丙公司", "222", "", false},
        {"name and contact", "丙公司", "", "王五", true},
        {"contact differs", "丙公司", "", "赵六", false},
        {"name only", "丙公司", "", "", true},
        {"contact only", "", "", "王五", true},
        {"nothing typed", "", "", "", false},
    };
    for (const auto &c : cases) {
        TPerson typed;
        typed.fullName = c.name;
        typed.account = c.account;
        typed.contact = c.contact;
        EXPECT_EQ(bool(dao.findExistingFor(typed)), c.found) << c.what;
    }
}

TEST(PersonMerge, TypedFieldsOverStoredOnesAndTheTypeRule)
{
    TPerson stored;
    stored.fullName = "丁公司";
    stored.phone = "123";
    stored.extension = "keep";
    stored.companyType = PersonText::Own;
    TPerson typed;
    typed.bank = "工行";
    typed.companyType = "其他";
    DAOPerson::mergeTyped(stored, typed);
    EXPECT_EQ(stored.fullName, "丁公司");
    EXPECT_EQ(stored.phone, "123");
    EXPECT_EQ(stored.bank, "工行");
    EXPECT_EQ(stored.extension, "keep");
    EXPECT_EQ(stored.companyType, PersonText::Own);
    typed.companyType = PersonText::Customer;
    DAOPerson::mergeTyped(stored, typed);
    EXPECT_EQ(stored.companyType, PersonText::Customer);

    TPersonKDD kdd;
    kdd.fullName = "x";
    kdd.goods = "书";
    kdd.reset();
    EXPECT_EQ(kdd.id, -1);
    EXPECT_TRUE(kdd.fullName.isEmpty() && kdd.goods.isEmpty());
}

TEST_F(PersonDb, DefaultDrawerIsAlwaysOneOwnCompany)
{
    const qint64 a = add("甲", "", "1", PersonText::Customer);
    const qint64 b = add("乙", "", "2", PersonText::Customer);
    ASSERT_TRUE(dao.setDefaultDrawer(a));
    ASSERT_TRUE(dao.setDefaultDrawer(b));
    EXPECT_FALSE(dao.setDefaultDrawer(b + 1000)); // gone: the old default stays
    EXPECT_EQ(db.scalarText("select count(*) from CKPersonalInfoTable where 分组='默认出票人'"), "1");
    auto d = dao.loadDefaultDrawer();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->id, b);
    EXPECT_EQ(d->companyType, PersonText::Own);
}

TEST_F(PersonDb, ListsForTheBillForms)
{
    add("甲", "", "1", PersonText::Own, "", "供应商");
    add("甲", "", "2", PersonText::Own, "", "  ");
    add("乙", "", "3", PersonText::Customer, "", PersonText::DefaultDrawer);
    EXPECT_EQ(dao.loadCompanyList(PersonText::Own), QStringList({"甲"}));
    EXPECT_EQ(dao.loadAccountsByCompany("甲"), QStringList({"1", "2"}));
    EXPECT_TRUE(dao.loadAccountsByCompany("  ").isEmpty());
    EXPECT_EQ(dao.loadPersonTableGroupList(), QStringList({"供应商"}));
    EXPECT_TRUE(dao.loadCitiesOfProvince(" 北京 ").contains("海淀区"));
    EXPECT_TRUE(dao.loadProvinces().contains("北京"));
}

TEST_F(PersonDb, DeleteAllOfOneTypeKeepsTheOthers)
{
    add("甲", "", "1", PersonText::Own);
    add("乙", "", "2", PersonText::Customer);
    dao.deleteAll(PersonText::Customer);
    EXPECT_EQ(dao.loadCompanyList(QString()), QStringList({"甲"}));
}

TEST(PersonSearchBuild, KeyIsBoundOnceAndColumnsComeFromTheTable)
{
    const QStringList cols = {"ID", "全称", "联系人", "单位类型", "分组", "排序"};
    PersonSearch s;
    s.key = " 100%_x ";
    s.typeFilter = PersonText::Own;
    s.group = "甲组";
    PersonQuery q = DAOPerson::buildSearch(s, cols);
    EXPECT_FALSE(q.where.contains("100"));
    ASSERT_FALSE(q.params.isEmpty());
    EXPECT_EQ(q.params.first().second.toString(), "%100%_x%"); // the clerk's wildcards stay
    EXPECT_EQ(q.orderBy, "全称 DESC");

    s = PersonSearch();
    s.exact = true;
    s.exactColumn = "全称) or (1=1";
    EXPECT_FALSE(DAOPerson::buildSearch(s, cols).error.isEmpty());
    s.listAll = true;
    s.exact = false;
    EXPECT_EQ(DAOPerson::buildSearch(s, cols).orderBy, "排序 DESC,全称 DESC");
    s.sortColumn = "联系人; drop";
    EXPECT_EQ(DAOPerson::buildSearch(s, cols).orderBy, "排序 DESC,全称 DESC");
}

} // namespace
