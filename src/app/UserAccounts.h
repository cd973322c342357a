#pragma once

// Operator accounts (UserTable), the login, password changes and the rules
// about who may change what. No widgets: the three account windows show what
// these services answer.
//
// Passwords are stored in UserTable.Passwd as
//   "pbkdf2-sha256$<iterations>$<salt, base64>$<key, base64>"
// (PBKDF2 with HMAC-SHA256 and a fresh random salt per account). Databases of
// earlier releases hold a plain MD5 digest (32 hex digits); such a value is
// still accepted and replaced by a salted one at the next successful login.
// An empty password is stored as empty text and logs in with an empty edit.
// Typed passwords are trimmed the same way everywhere (set-up, change, login).
//
// Roles: while the login option is on, only a "管理员" may add, delete or
// demote users, blank passwords or switch the option off; everybody else may
// change their own password. With the option off anybody may do anything,
// except that the last 管理员 can never be deleted or demoted. While the
// option is on, there is always a 管理员 with a password, and the option can
// only be switched on when there is one.

#include <QList>
#include <optional>
#include <QString>
#include <QStringList>

class DbConnection;

namespace Role {
inline const QString Admin = QStringLiteral("管理员");
inline const QString OrderClerk = QStringLiteral("订单处理员");
inline const QString EntryClerk = QStringLiteral("录单员");
// The roles offered, in the order of the drop-downs.
QStringList all();
} // namespace Role

namespace PasswordHash {
// The value stored for a typed password: "" for an empty (after trimming)
// password, else a salted PBKDF2 value.
QString make(const QString &typed);
// True when the typed password matches the stored value (salted, an MD5
// digest of earlier releases, or empty for an empty password). outdated is
// set when the stored value should be replaced by a salted one.
bool verify(const QString &typed, const QString &stored, bool *outdated = nullptr);
bool isSalted(const QString &stored);
bool isLegacyMd5(const QString &stored);
// A non-empty value this program can check.
bool isUsable(const QString &stored);
// The one trimming rule for typed passwords.
QString normalise(const QString &typed);
// Equality that takes the same time whatever the contents.
bool constantTimeEquals(const QByteArray &a, const QByteArray &b);
} // namespace PasswordHash

// What a role may do while the login option is on. 管理员: everything;
// 订单处理员: also design templates (design mode, offsets, the template
// manager); 录单员: fill in, print and save bills. With the option off
// anybody may do anything.
enum class Right {
    ManageUsers,     // add, delete, demote operators, blank passwords
    DeleteTemplates, // delete templates in the template manager
    ImportPackages,  // import template packages
    ClearCaches,     // "  清除软件缓存文件"
    TakeOver,        // take the data over from an older installation, upgrade, restore
    DesignTemplates, // design mode, overall offset, template manager
};

// Who is acting: the login option and the logged-in operator.
struct AccessContext {
    bool loginRequired = false;
    QString currentUser;
    QString currentRole;
    bool isAdmin() const { return currentRole.trimmed() == Role::Admin; }
    // Adding, deleting, demoting, blanking passwords, switching the option off.
    bool mayManageUsers() const { return !loginRequired || isAdmin(); }
    // Changing the password of this account.
    bool mayChangePasswordOf(const QString &user) const;
    bool may(Right right) const;
    // The refusal for a right this operator lacks: who, what, and who may.
    QString refusal(Right right) const;
};

// The right each frame command needs; nothing for a command everybody may run.
std::optional<Right> rightForCommand(const QString &command);

struct UserRow {
    qint64 id = -1;
    QString name;
    QString role;
    QString lastLogin;
    QString remark;
    bool hasPassword = false;
};

// What an account operation did; message is what the window shows.
struct AccountResult {
    bool ok = false;
    int changed = 0; // rows actually changed
    QString message;
    QString caption;
};

struct LoginResult {
    enum class Status { LoggedIn, NoUserName, Wrong, DatabaseError };
    Status status = Status::Wrong;
    QString user;
    QString role;
    bool rehashed = false; // an old MD5 value was replaced
    QString message;       // empty when logged in
    bool ok() const { return status == Status::LoggedIn; }
};

namespace AccountText {
inline const QString NoUserName = QStringLiteral("请选择正确的用户名~");
inline const QString LoginWrong = QStringLiteral("用户名或密码输入错误~");
inline const QString LoginDbError = QStringLiteral("密码或用户名输入错误~");
inline const QString ListDbError = QStringLiteral("数据库访问出错，请确认系统的完整性未被破坏~");
inline const QString Mismatch = QStringLiteral("密码两次输入不一致！");
inline const QString OldWrong = QStringLiteral("用户名或密码输入有错误，请重新输入.");
inline const QString Changed = QStringLiteral("密码修改成功,请牢记新密码。");
inline const QString ChangeFailed = QStringLiteral("密码修改失败，错误=");
inline const QString NoneToDelete = QStringLiteral("没有选中任何要删除的用户");
inline const QString NoneToReset = QStringLiteral("没有选中任何重置的用户");
inline const QString Deleted = QStringLiteral("个用户删除成功！");
inline const QString Reset = QStringLiteral("个用户密码重置成功！");
inline const QString DeleteFailed = QStringLiteral("用户删除失败，错误=");
inline const QString ResetFailed = QStringLiteral("密码重置失败，错误=");
inline const QString SaveFailed = QStringLiteral("用户保存失败，错误=");
inline const QString AdminOnly = QStringLiteral("已启用登录验证，只有管理员才能进行此操作~");
inline const QString OwnPasswordOnly = QStringLiteral("已启用登录验证，只能修改自己的登录密码~");
inline const QString LastAdmin = QStringLiteral("至少要保留一个管理员，不能删除或更改最后一个管理员的角色~");
inline const QString LastAdminPassword =
    QStringLiteral("已启用登录验证，至少要保留一个设置了密码的管理员，不能删除、降级或清空其密码~");
inline const QString NeedAdminFirst =
    QStringLiteral("启用登录验证前，请先在【更改系统登录密码】中建立一个角色为“管理员”并设置了密码的用户~");
inline const QString NameEmpty = QStringLiteral("用户名不能为空~");
inline const QString NameTaken = QStringLiteral("该用户名已经存在，请换一个~");
inline const QString NameTooLong = QStringLiteral("用户名最多30个字符~");
inline const QString PasswordTooLong = QStringLiteral("密码最多30个字符~");
inline const QString UnknownRole = QStringLiteral("请选择一个有效的角色~");
} // namespace AccountText

class UserAccounts {
public:
    explicit UserAccounts(DbConnection &db);

    // Distinct user names, blank ones left out, in name order. Raises DbError.
    QStringList userNames();
    // Every account in name order (the password itself is never handed out).
    // Raises DbError.
    QList<UserRow> users();

    // Trims both; the name is looked up with a bound value and the password
    // checked against every account of that name: exactly one must match.
    LoginResult login(const QString &user, const QString &password);

    // The password window. The old password must match; the two new ones
    // (trimmed) must be equal.
    AccountResult changePassword(const AccessContext &who, const QString &user, const QString &oldPassword,
                                 const QString &newPassword, const QString &repeated);

    // The user window. id < 0 adds an account with an empty password.
    AccountResult saveUser(const AccessContext &who, qint64 id, const QString &name, const QString &role,
                           const QString &remark);
    // Both in one transaction; the count is the rows actually changed.
    AccountResult deleteUsers(const AccessContext &who, const QList<qint64> &ids);
    AccountResult resetPasswords(const AccessContext &who, const QList<qint64> &ids);

    // A 管理员 whose password is set (the login option needs one).
    bool hasAdminWithPassword();
    // May the login option go to turnOn? ok, or the reason it may not.
    AccountResult checkLoginOption(const AccessContext &who, bool turnOn);

private:
    // Runs "<statementHead><bound id list>)" in one transaction (raises
    // DbError, nothing changed) and reports the rows it changed.
    AccountResult changeRows(const QString &statementHead, const QList<qint64> &ids, const QString &doneText);
    struct Account {
        qint64 id;
        QString name;
        QString role;
        QString passwd;
    };
    QList<Account> accounts();
    // Refuses a change that would leave no 管理员 (or, with the login option
    // on, no 管理员 with a password) where there was one.
    static QString adminRuleViolation(const QList<Account> &before, const QList<Account> &after,
                                      bool loginRequired);

    DbConnection &m_db;
};
