/*
 * Tests UserAccounts and PasswordHash against a real database opened from a per-test run
 * directory. The fixture writes UserTable rows with its own SQL, outside UserAccounts' checks. It
 * then drives login, changePassword, saveUser, deleteUsers, resetPasswords and checkLoginOption,
 * and checks both the returned results and the raw Passwd column. open() builds a default
 * AccessContext, which the tests treat as the login option being off. as() builds one with its
 * first field true plus a user name and role, for the option being on.
 */
#include "app/UserAccounts.h"
#include "db/Database.h"
#include "support/TestRunDir.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

namespace {

class Accounts : public ::testing::Test {
protected:
    DbConnection &db() { return m_db; }
    UserAccounts accounts{m_db};

    // Inserts with bound values and no rule checks, so a test can set up states the public calls
    // refuse, such as a raw MD5 value. Returns the new row id for deleteUsers, resetPasswords and
    // saveUser, which take ids.
    qint64 addUser(const QString &name, const QString &role, const QString &passwd = QString())
    {
        m_db.exec("insert into UserTable (UserName, RoleName, Passwd) values (:n, :r, :p)",
                  {{"n", name}, {"r", role}, {"p", passwd}});
        return m_db.lastInsertRowId();
    }
    QString stored(const QString &name)
    {
        // Reads the Passwd column exactly as stored, so tests can see salted, MD5 or empty values
        // directly.
        return m_db.scalarText("select Passwd from UserTable where UserName=:n", {{"n", name}});
    }
    void setPassword(const QString &name, const QString &plain)
    {
        // Stores PasswordHash::make's output without going through changePassword, so no old
        // password, repeat or admin rule applies.
        m_db.exec("update UserTable set Passwd=:p where UserName=:n", {{"p", PasswordHash::make(plain)}, {"n", name}});
    }
    // Takes the first column of the first row as an int; used with count(*) queries.
    int count(const QString &sql) { return m_db.scalarText(sql).toInt(); }

    static AccessContext open() { return {}; }
    static AccessContext as(const QString &user, const QString &role) { return {true, user, role}; }

    TestRunDir run;

private:
    // Declared after run because members are initialised in declaration order, and this
    // initialiser reads run's connection string.
    DbConnection m_db{run.connectionString()};
};

// Lower-case hex MD5 of the raw bytes, the form of an older stored value; the "upper" case below
// shows upper-case hex is accepted as well.
QString md5(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// Two accounts with the same password store different salted values, and
// each still logs in with it.
TEST_F(Accounts, StoredPasswordsAreSalted)
{
    addUser("张三", Role::Admin);
    addUser("李四", Role::EntryClerk);
    setPassword("张三", "secret");
    setPassword("李四", "secret");
    // Both rows were given the same plain password, so two different stored values can only come
    // from a per-row salt.
    const QString a = stored("张三");
    const QString b = stored("李四");
    EXPECT_TRUE(a.startsWith("pbkdf2-sha256$"));
    EXPECT_NE(a, b);
    EXPECT_FALSE(a.contains("secret"));
    EXPECT_TRUE(accounts.login("张三", "secret").ok());
    EXPECT_TRUE(accounts.login("李四", "secret").ok());
    // Only the case of one letter differs, so comparison is case-sensitive.
    EXPECT_FALSE(accounts.login("李四", "Secret").ok());
    // An empty password stays empty text.
    EXPECT_EQ(PasswordHash::make("   "), "");
}

// An MD5 value of an earlier release (code-page bytes) logs in once and is
// then replaced by a salted value, which logs in as well.
TEST_F(Accounts, OldMd5ValueLogsInOnceAndIsRehashed)
{
    const struct {
        QString name;
        QString password;
        QString md5;
    } cases[] = {
        {"admin", "abc123", md5("abc123")},
        // "密码" in GBK: C3DC C2EB
        {"王五", "密码", md5(QByteArray::fromHex("c3dcc2eb"))},
        {"upper", "x", md5("x").toUpper()},
    };
    // Each case stores the MD5 value directly and then logs in twice. The first login must match
    // the old form, report rehashed and replace the value with a salted one. The second must
    // succeed through the salted path with rehashed false. The second case's value hashes the
    // code-page bytes given beside it, not the UTF-8 of the password.
    for (const auto &c : cases) {
        addUser(c.name, Role::OrderClerk, c.md5);
        const LoginResult first = accounts.login(c.name, c.password);
        ASSERT_TRUE(first.ok()) << c.name.toStdString();
        EXPECT_TRUE(first.rehashed);
        EXPECT_EQ(first.role, Role::OrderClerk);
        EXPECT_TRUE(PasswordHash::isSalted(stored(c.name)));
        const LoginResult second = accounts.login(c.name, c.password);
        EXPECT_TRUE(second.ok());
        EXPECT_FALSE(second.rehashed);
        EXPECT_FALSE(accounts.login(c.name, c.password + "1").ok());
    }
}

// One trimming rule everywhere; quotes are part of the password.
TEST_F(Accounts, LoginTrimsButKeepsQuotes)
{
    addUser("赵六", Role::EntryClerk);
    // New "  it's  " and repeat "it's" only match after trimming, so both are trimmed before they
    // are compared. The old password is empty because the row was inserted without one.
    const AccountResult set = accounts.changePassword(open(), "赵六", "", "  it's  ", "it's");
    ASSERT_TRUE(set.ok) << set.message.toStdString();
    // The user name is trimmed at login as well.
    EXPECT_TRUE(accounts.login(" 赵六 ", "it's").ok());
    EXPECT_TRUE(accounts.login("赵六", "  it's ").ok());
    // The apostrophe is part of the password, so dropping it fails.
    EXPECT_FALSE(accounts.login("赵六", "its").ok());
    // The old password is trimmed too.
    EXPECT_TRUE(accounts.changePassword(open(), "赵六", " it's ", "", "").ok);
    // A new password that is empty after trimming is stored as empty text rather than hashed.
    // Login with an empty password then succeeds, although PasswordHash::isUsable rejects an empty
    // value.
    EXPECT_EQ(stored("赵六"), "");
    EXPECT_TRUE(accounts.login("赵六", "").ok());

    // A blank name gets its own status and message instead of the wrong-login one used for an
    // unknown user just below.
    const LoginResult none = accounts.login("  ", "x");
    EXPECT_EQ(none.status, LoginResult::Status::NoUserName);
    EXPECT_EQ(none.message, AccountText::NoUserName);
    EXPECT_EQ(accounts.login("nobody", "").message, AccountText::LoginWrong);
}

// The injection text as a user name is just a name nobody has.
TEST_F(Accounts, InjectionUserNameChangesNoOtherAccount)
{
    addUser("a", Role::Admin);
    addUser("b", Role::EntryClerk);
    setPassword("a", "pa");
    const QString beforeA = stored("a");
    const QString injected = "x' or 1=1 or 'a'='";
    // The name is bound as a value and matches no row, so the result reads like a wrong old
    // password and neither existing row is touched.
    const AccountResult r = accounts.changePassword(open(), injected, "", "new", "new");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, AccountText::OldWrong);
    EXPECT_EQ(stored("a"), beforeA);
    EXPECT_EQ(stored("b"), "");
    EXPECT_FALSE(accounts.login(injected, "").ok());
    EXPECT_FALSE(accounts.login(injected, "new").ok());
}

TEST_F(Accounts, PasswordChangeChecksOldAndRepeat)
{
    addUser("u", Role::EntryClerk);
    // Checked on new and repeat before anything is written, so a later change still needs the
    // empty old password.
    EXPECT_EQ(accounts.changePassword(open(), "u", "", "one", "two").message, AccountText::Mismatch);
    // " one" equals "one" after trimming.
    ASSERT_TRUE(accounts.changePassword(open(), "u", "", "one", " one").ok);
    const AccountResult wrong = accounts.changePassword(open(), "u", "", "two", "two");
    EXPECT_EQ(wrong.message, AccountText::OldWrong);
    EXPECT_EQ(wrong.caption, "密码错误");
    EXPECT_TRUE(accounts.login("u", "one").ok());
}

// With the login option on, operators other than a 管理员 change only their
// own password and manage nothing.
TEST_F(Accounts, NonAdminMayOnlyChangeOwnPassword)
{
    const qint64 admin = addUser("boss", Role::Admin);
    const qint64 clerk = addUser("clerk", Role::EntryClerk);
    setPassword("boss", "b");
    // As a clerk with the login option on.
    const AccessContext who = as("clerk", Role::EntryClerk);
    EXPECT_FALSE(who.mayManageUsers());
    // Refused even though the old password given for boss is correct.
    EXPECT_EQ(accounts.changePassword(who, "boss", "b", "x", "x").message, AccountText::OwnPasswordOnly);
    EXPECT_TRUE(accounts.changePassword(who, "clerk", "", "c", "c").ok);
    EXPECT_EQ(accounts.deleteUsers(who, {admin}).message, AccountText::AdminOnly);
    EXPECT_EQ(accounts.resetPasswords(who, {admin}).message, AccountText::AdminOnly);
    EXPECT_EQ(accounts.saveUser(who, -1, "new", Role::Admin, "").message, AccountText::AdminOnly);
    // Promoting one's own row is refused like any other management call.
    EXPECT_EQ(accounts.saveUser(who, clerk, "clerk", Role::Admin, "").message, AccountText::AdminOnly);
    EXPECT_EQ(accounts.checkLoginOption(who, false).message, AccountText::AdminOnly);
    // Both rows remain, and boss's password still works, so none of the refused calls changed
    // anything.
    EXPECT_EQ(count("select count(*) from UserTable"), 2);
    EXPECT_TRUE(accounts.login("boss", "b").ok());
    // With the option off, anybody may.
    EXPECT_TRUE(accounts.saveUser(open(), -1, "new", Role::EntryClerk, "").ok);
}

// The last 管理员 is never deleted or demoted; with the login option on the
// last one with a password keeps it.
TEST_F(Accounts, LastAdminStays)
{
    const qint64 boss = addUser("boss", Role::Admin);
    const qint64 clerk = addUser("clerk", Role::EntryClerk);
    setPassword("boss", "b");

    // The whole request is refused when it would remove the only 管理员, so clerk is not deleted
    // either.
    EXPECT_EQ(accounts.deleteUsers(open(), {boss, clerk}).message, AccountText::LastAdmin);
    EXPECT_EQ(accounts.saveUser(open(), boss, "boss", Role::EntryClerk, "").message, AccountText::LastAdmin);
    EXPECT_EQ(count("select count(*) from UserTable"), 2);

    const AccessContext admin = as("boss", Role::Admin);
    // Under the login option, boss is the only 管理员 with a password, so emptying it by reset or by
    // change is refused.
    EXPECT_EQ(accounts.resetPasswords(admin, {boss}).message, AccountText::LastAdminPassword);
    EXPECT_EQ(accounts.changePassword(admin, "boss", "b", "", "").message, AccountText::LastAdminPassword);
    EXPECT_TRUE(accounts.login("boss", "b").ok());

    // A second 管理员 with a password: now the first may go.
    const qint64 deputy = addUser("deputy", Role::Admin);
    setPassword("deputy", "d");
    // deputy is a 管理员 with a password, so boss may now go together with clerk.
    const AccountResult gone = accounts.deleteUsers(admin, {boss, clerk});
    EXPECT_TRUE(gone.ok);
    // changed counts the rows deleted, and the message embeds that count.
    EXPECT_EQ(gone.changed, 2);
    EXPECT_EQ(gone.message, "2个用户删除成功！");
    EXPECT_EQ(accounts.userNames(), QStringList{"deputy"});
    // deputy is now the last 管理员 with a password.
    EXPECT_EQ(accounts.deleteUsers(admin, {deputy}).message, AccountText::LastAdminPassword);
}

// Counts are the rows really changed; a failure rolls everything back.
TEST_F(Accounts, DeleteAndResetReportRowsChangedAndRollBack)
{
    const qint64 a = addUser("a", Role::Admin);
    const qint64 b = addUser("b", Role::EntryClerk, md5("x"));
    const qint64 c = addUser("c", Role::EntryClerk, md5("y"));
    // Id 999 matches no row, so changed is 2, the rows really reset, not the 3 ids passed.
    const AccountResult reset = accounts.resetPasswords(open(), {b, c, 999});
    EXPECT_EQ(reset.changed, 2);
    EXPECT_EQ(reset.message, "2个用户密码重置成功！");
    // a had no password from the start; b and c were reset, which leaves 3 empty values.
    EXPECT_EQ(count("select count(*) from UserTable where Passwd=''"), 3);

    // A trigger makes the second row's delete fail: the first stays too.
    db().exec("create trigger refuse before delete on UserTable when old.UserName='c' "
              "begin select raise(abort, 'locked'); end");
    // The trigger aborts c's delete. The whole call then rolls back, so b is still there and the
    // count stays 3.
    const AccountResult del = accounts.deleteUsers(open(), {b, c});
    EXPECT_FALSE(del.ok);
    EXPECT_TRUE(del.message.startsWith(AccountText::DeleteFailed));
    EXPECT_EQ(count("select count(*) from UserTable"), 3);
    // Empty id lists are refused with their own messages rather than reporting zero rows.
    EXPECT_EQ(accounts.deleteUsers(open(), {}).message, AccountText::NoneToDelete);
    EXPECT_EQ(accounts.resetPasswords(open(), {}).message, AccountText::NoneToReset);
    (void)a;
}

// The option can be ticked only with a 管理员 who has a password.
TEST_F(Accounts, LoginOptionNeedsAdminWithPassword)
{
    EXPECT_EQ(accounts.checkLoginOption(open(), true).message, AccountText::NeedAdminFirst);
    addUser("boss", Role::Admin);
    // A 管理员 without a password is not enough.
    EXPECT_FALSE(accounts.checkLoginOption(open(), true).ok);
    addUser("clerk", Role::EntryClerk);
    setPassword("clerk", "c");
    // A password on a non-admin account does not count.
    EXPECT_FALSE(accounts.checkLoginOption(open(), true).ok);
    setPassword("boss", "b");
    EXPECT_TRUE(accounts.checkLoginOption(open(), true).ok);
    // Turning the option off as a 管理员 is allowed.
    EXPECT_TRUE(accounts.checkLoginOption(as("boss", Role::Admin), false).ok);
}

TEST_F(Accounts, SaveRefusesBlankDuplicateAndUnknown)
{
    const qint64 a = addUser("a", Role::Admin);
    EXPECT_EQ(accounts.saveUser(open(), -1, "  ", Role::Admin, "").message, AccountText::NameEmpty);
    // "A" collides with "a", so the name check ignores case.
    EXPECT_EQ(accounts.saveUser(open(), -1, "A", Role::Admin, "").message, AccountText::NameTaken);
    // Roles outside the known set are refused.
    EXPECT_EQ(accounts.saveUser(open(), -1, "b", "老板", "").message, AccountText::UnknownRole);
    // The name is trimmed to "b", and the remark keeps its quote as written. A new account starts
    // with an empty password.
    const AccountResult added = accounts.saveUser(open(), -1, " b ", Role::OrderClerk, "备注'");
    ASSERT_TRUE(added.ok);
    EXPECT_EQ(stored("b"), "");
    // With an existing id, saveUser renames and updates that row instead of adding one.
    EXPECT_TRUE(accounts.saveUser(open(), a, "a2", Role::Admin, "r").ok);
    const QList<UserRow> rows = accounts.users();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).name, "a2");
    EXPECT_EQ(rows.at(1).remark, "备注'");
}

// Checks the PasswordHash primitives on their own, without a database.
TEST(PasswordHashTest, ConstantTimeEqualsAndUsableValues)
{
    EXPECT_TRUE(PasswordHash::constantTimeEquals("abc", "abc"));
    EXPECT_FALSE(PasswordHash::constantTimeEquals("abc", "abd"));
    // Inputs of different length compare unequal.
    EXPECT_FALSE(PasswordHash::constantTimeEquals("abc", "ab"));
    EXPECT_FALSE(PasswordHash::constantTimeEquals("", "a"));
    EXPECT_FALSE(PasswordHash::isUsable(""));
    // Only an MD5 hex value or a value from make is usable; verify fails against anything else,
    // even for an empty password.
    EXPECT_FALSE(PasswordHash::isUsable("garbage"));
    EXPECT_TRUE(PasswordHash::isUsable(md5("x")));
    EXPECT_TRUE(PasswordHash::isUsable(PasswordHash::make("x")));
    EXPECT_FALSE(PasswordHash::verify("x", "garbage"));
    EXPECT_FALSE(PasswordHash::verify("", "garbage"));
}

} // namespace
