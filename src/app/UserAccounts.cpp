#include "app/UserAccounts.h"

#include "db/Database.h"
#include "base/TextCodec.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QRegularExpression>


namespace {

const QString kSaltedPrefix = QStringLiteral("pbkdf2-sha256$");
// Slow enough to make guessing costly, quick enough for a login (about a
// tenth of a second here). Stored with each value, so it may grow later.
constexpr int kIterations = 60000;
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;
constexpr int kMaxNameLength = 30;
constexpr int kMaxPasswordLength = 30;
constexpr int kMaxRemarkLength = 200;

QByteArray pbkdf2(const QString &password, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              iterations, kKeyBytes);
}

// Earlier releases hashed the password's bytes in the Chinese system code page.
QByteArray toGb18030(const QString &text)
{
    bool ok = false;
    const QByteArray bytes = TextCodec::toGb18030(text, &ok);
    return ok ? bytes : text.toUtf8();
}

QByteArray md5Hex(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

bool isAdminRole(const QString &role) { return role.trimmed() == Role::Admin; }

QString sqlIdList(const QList<qint64> &ids, SqlParams &params)
{
    QStringList names;
    for (int i = 0; i < ids.size(); ++i) {
        const QString name = QStringLiteral("id%1").arg(i);
        names << u':' + name;
        params.append({name, ids.at(i)});
    }
    return names.join(u',');
}

AccountResult refused(const QString &message, const QString &caption = QStringLiteral("提示"))
{
    AccountResult r;
    r.message = message;
    r.caption = caption;
    return r;
}

} // namespace

// ---------------------------------------------------------------- roles

QStringList Role::all() { return {Admin, OrderClerk, EntryClerk}; }

bool AccessContext::mayChangePasswordOf(const QString &user) const
{
    if (!loginRequired || isAdmin())
        return true;
    return !currentUser.isEmpty() && user.trimmed().compare(currentUser.trimmed(), Qt::CaseInsensitive) == 0;
}

bool AccessContext::may(Right right) const
{
    if (!loginRequired || isAdmin())
        return true;
    return right == Right::DesignTemplates && currentRole.trimmed() == Role::OrderClerk;
}

QString AccessContext::refusal(Right right) const
{
    QString what;
    switch (right) {
    case Right::ManageUsers:
        what = QStringLiteral("管理操作员");
        break;
    case Right::DeleteTemplates:
        what = QStringLiteral("删除票据模板");
        break;
    case Right::ImportPackages:
        what = QStringLiteral("导入票据模板包");
        break;
    case Right::ClearCaches:
        what = QStringLiteral("清除软件缓存");
        break;
    case Right::TakeOver:
        what = QStringLiteral("接管老版本数据、升级或还原数据");
        break;
    case Right::DesignTemplates:
        what = QStringLiteral("设计或调整票据模板");
        break;
    }
    const QString who = currentRole.trimmed().isEmpty() ? QStringLiteral("未登录")
                                                         : currentUser.trimmed() + QStringLiteral("，")
                                                               + currentRole.trimmed();
    const QString allowed = right == Right::DesignTemplates ? Role::Admin + QStringLiteral("或") + Role::OrderClerk
                                                            : Role::Admin;
    return QStringLiteral("没有权限：当前操作员（%1）不能%2，只有%3可以。请用%3的账号登录后再操作。")
        .arg(who, what, allowed);
}

std::optional<Right> rightForCommand(const QString &command)
{
    static const QList<QPair<QString, Right>> table = {
        {QStringLiteral("nImpExp"), Right::ImportPackages},
        {QStringLiteral("mResetTemps"), Right::ClearCaches},
        {QStringLiteral("N9281"), Right::TakeOver},
        {QStringLiteral("nDesign"), Right::DesignTemplates},
        {QStringLiteral("mTemplateProperty"), Right::DesignTemplates},
        {QStringLiteral("nTempManage"), Right::DesignTemplates},
    };
    for (const auto &[name, right] : table)
        if (name == command)
            return right;
    return std::nullopt;
}

// ---------------------------------------------------------------- hashing

QString PasswordHash::normalise(const QString &typed) { return typed.trimmed(); }

bool PasswordHash::constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    // Every byte of the longer one is looked at, whatever differs first.
    const qsizetype n = qMax(a.size(), b.size());
    unsigned diff = unsigned(a.size() ^ b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? uchar(a.at(i)) : 0;
        const unsigned char y = i < b.size() ? uchar(b.at(i)) : 0;
        diff |= unsigned(x ^ y);
    }
    return diff == 0;
}

bool PasswordHash::isSalted(const QString &stored) { return stored.startsWith(kSaltedPrefix); }

bool PasswordHash::isLegacyMd5(const QString &stored)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{32}$"));
    return hex.match(stored.trimmed()).hasMatch();
}

bool PasswordHash::isUsable(const QString &stored)
{
    if (isLegacyMd5(stored))
        return true;
    if (!isSalted(stored))
        return false;
    const QStringList parts = stored.mid(kSaltedPrefix.size()).split(u'$');
    bool ok = false;
    return parts.size() == 3 && parts.at(0).toInt(&ok) > 0 && ok && !parts.at(1).isEmpty()
           && !parts.at(2).isEmpty();
}

QString PasswordHash::make(const QString &typed)
{
    const QString password = normalise(typed);
    if (password.isEmpty())
        return {};
    QByteArray salt(kSaltBytes, '\0');
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(salt.data()),
                                         reinterpret_cast<quint32 *>(salt.data() + salt.size()));
    return kSaltedPrefix + QString::number(kIterations) + u'$' + QString::fromLatin1(salt.toBase64()) + u'$'
           + QString::fromLatin1(pbkdf2(password, salt, kIterations).toBase64());
}

bool PasswordHash::verify(const QString &typed, const QString &stored, bool *outdated)
{
    if (outdated)
        *outdated = false;
    const QString password = normalise(typed);
    if (stored.isEmpty())
        return password.isEmpty();
    if (isSalted(stored)) {
        const QStringList parts = stored.mid(kSaltedPrefix.size()).split(u'$');
        if (parts.size() != 3)
            return false;
        bool ok = false;
        const int iterations = parts.at(0).toInt(&ok);
        if (!ok || iterations <= 0 || iterations > 10'000'000)
            return false;
        const QByteArray salt = QByteArray::fromBase64(parts.at(1).toLatin1());
        const QByteArray key = QByteArray::fromBase64(parts.at(2).toLatin1());
        if (salt.isEmpty() || key.isEmpty())
            return false;
        const bool match = constantTimeEquals(pbkdf2(password, salt, iterations), key);
        if (match && outdated)
            *outdated = iterations < kIterations;
        return match;
    }
    if (isLegacyMd5(stored)) {
        const QByteArray want = stored.trimmed().toLower().toLatin1();
        // The code page of earlier releases first; UTF-8 for what it cannot hold.
        const bool match = constantTimeEquals(md5Hex(toGb18030(password)), want)
                           | constantTimeEquals(md5Hex(password.toUtf8()), want);
        if (match && outdated)
            *outdated = true;
        return match;
    }
    return false;
}

// ---------------------------------------------------------------- accounts

UserAccounts::UserAccounts(DbConnection &db) : m_db(db) {}

QStringList UserAccounts::userNames()
{
    QStringList out;
    const DbQuery q = m_db.query(QStringLiteral("select distinct UserName from UserTable order by UserName"));
    for (const QString &name : q.columnTexts())
        if (!name.trimmed().isEmpty())
            out << name;
    return out;
}

QList<UserRow> UserAccounts::users()
{
    QList<UserRow> out;
    const DbQuery q = m_db.query(QStringLiteral(
        "select ID, UserName, RoleName, lastlogin, Remark, Passwd from UserTable order by UserName, ID"));
    for (int r = 0; r < q.recordCount(); ++r) {
        UserRow u;
        u.id = sqlValueToInt(q.rows().at(r).at(0));
        u.name = q.text(r, 1);
        u.role = q.text(r, 2);
        u.lastLogin = q.text(r, 3);
        u.remark = q.text(r, 4);
        u.hasPassword = !q.text(r, 5).isEmpty();
        out << u;
    }
    return out;
}

QList<UserAccounts::Account> UserAccounts::accounts()
{
    QList<Account> out;
    const DbQuery q = m_db.query(QStringLiteral("select ID, UserName, RoleName, Passwd from UserTable"));
    for (int r = 0; r < q.recordCount(); ++r)
        out << Account{sqlValueToInt(q.rows().at(r).at(0)), q.text(r, 1), q.text(r, 2), q.text(r, 3)};
    return out;
}

QString UserAccounts::adminRuleViolation(const QList<Account> &before, const QList<Account> &after,
                                         bool loginRequired)
{
    auto admins = [](const QList<Account> &list, bool withPassword) {
        int n = 0;
        for (const Account &a : list)
            if (isAdminRole(a.role) && !a.name.trimmed().isEmpty()
                && (!withPassword || PasswordHash::isUsable(a.passwd)))
                ++n;
        return n;
    };
    if (loginRequired && admins(before, true) > 0 && admins(after, true) == 0)
        return AccountText::LastAdminPassword;
    if (admins(before, false) > 0 && admins(after, false) == 0)
        return AccountText::LastAdmin;
    return {};
}

LoginResult UserAccounts::login(const QString &user, const QString &password)
{
    LoginResult r;
    const QString name = user.trimmed();
    if (name.isEmpty()) {
        r.status = LoginResult::Status::NoUserName;
        r.message = AccountText::NoUserName;
        return r;
    }
    try {
        const DbQuery q = m_db.query(
            QStringLiteral("select ID, UserName, RoleName, Passwd from UserTable where UserName=:pUser"),
            {{QStringLiteral("pUser"), name}});
        int matches = 0;
        int matchRow = -1;
        bool outdated = false;
        for (int row = 0; row < q.recordCount(); ++row) {
            bool rowOutdated = false;
            if (PasswordHash::verify(password, q.text(row, 3), &rowOutdated)) {
                ++matches;
                matchRow = row;
                outdated = rowOutdated;
            }
        }
        if (matches != 1) {
            r.status = LoginResult::Status::Wrong;
            r.message = AccountText::LoginWrong;
            return r;
        }
        r.status = LoginResult::Status::LoggedIn;
        r.user = q.text(matchRow, 1);
        r.role = q.text(matchRow, 2);
        if (outdated) {
            // The login has succeeded; a failed re-hash only leaves the old
            // value for the next time.
            try {
                m_db.exec(QStringLiteral("update UserTable set Passwd=:p where ID=:id"),
                          {{QStringLiteral("p"), PasswordHash::make(password)},
                           {QStringLiteral("id"), q.rows().at(matchRow).at(0)}});
                r.rehashed = true;
            } catch (const DbError &) {
            }
        }
    } catch (const DbError &) {
        r = LoginResult();
        r.status = LoginResult::Status::DatabaseError;
        r.message = AccountText::LoginDbError;
    }
    return r;
}

AccountResult UserAccounts::changePassword(const AccessContext &who, const QString &user, const QString &oldPassword,
                                           const QString &newPassword, const QString &repeated)
{
    const QString fresh = PasswordHash::normalise(newPassword);
    if (fresh != PasswordHash::normalise(repeated))
        return refused(AccountText::Mismatch);
    if (fresh.size() > kMaxPasswordLength)
        return refused(AccountText::PasswordTooLong);
    if (!who.mayChangePasswordOf(user))
        return refused(AccountText::OwnPasswordOnly);
    try {
        const QList<Account> before = accounts();
        QList<Account> after = before;
        QList<qint64> matching;
        const QString stored = PasswordHash::make(fresh);
        for (Account &a : after)
            if (a.name.compare(user.trimmed(), Qt::CaseInsensitive) == 0 && !user.trimmed().isEmpty()
                && PasswordHash::verify(oldPassword, a.passwd)) {
                matching << a.id;
                a.passwd = stored;
            }
        if (matching.isEmpty())
            return refused(AccountText::OldWrong, QStringLiteral("密码错误"));
        if (const QString why = adminRuleViolation(before, after, who.loginRequired); !why.isEmpty())
            return refused(why);

        AccountResult r;
        DbTransaction tx(m_db);
        for (const qint64 id : matching)
            r.changed += m_db.exec(QStringLiteral("update UserTable set Passwd=:p where ID=:id"),
                                   {{QStringLiteral("p"), stored}, {QStringLiteral("id"), id}});
        tx.commit();
        r.ok = true;
        r.message = AccountText::Changed;
        r.caption = QStringLiteral("消息");
        return r;
    } catch (const DbError &e) {
        return refused(AccountText::ChangeFailed + e.message(), QStringLiteral("错误"));
    }
}

AccountResult UserAccounts::saveUser(const AccessContext &who, qint64 id, const QString &name, const QString &role,
                                     const QString &remark)
{
    if (!who.mayManageUsers())
        return refused(AccountText::AdminOnly);
    const QString userName = name.trimmed();
    const QString roleName = role.trimmed();
    if (userName.isEmpty())
        return refused(AccountText::NameEmpty);
    if (userName.size() > kMaxNameLength)
        return refused(AccountText::NameTooLong);
    if (!roleName.isEmpty() && !Role::all().contains(roleName))
        return refused(AccountText::UnknownRole);
    const QString note = remark.left(kMaxRemarkLength);
    try {
        const QList<Account> before = accounts();
        QList<Account> after = before;
        bool found = id < 0;
        for (Account &a : after) {
            if (a.id != id && a.name.trimmed().compare(userName, Qt::CaseInsensitive) == 0)
                return refused(AccountText::NameTaken);
            if (a.id == id) {
                a.name = userName;
                a.role = roleName;
                found = true;
            }
        }
        if (!found)
            return refused(AccountText::SaveFailed + QStringLiteral("用户不存在"), QStringLiteral("错误"));
        if (const QString why = adminRuleViolation(before, after, who.loginRequired); !why.isEmpty())
            return refused(why);

        AccountResult r;
        DbTransaction tx(m_db);
        if (id < 0)
            r.changed = m_db.exec(QStringLiteral("insert into UserTable (UserName, Passwd, RoleName, Remark) "
                                                 "values (:name, '', :role, :remark)"),
                                  {{QStringLiteral("name"), userName},
                                   {QStringLiteral("role"), roleName},
                                   {QStringLiteral("remark"), note}});
        else
            r.changed = m_db.exec(QStringLiteral("update UserTable set UserName=:name, RoleName=:role, "
                                                 "Remark=:remark where ID=:id"),
                                  {{QStringLiteral("name"), userName},
                                   {QStringLiteral("role"), roleName},
                                   {QStringLiteral("remark"), note},
                                   {QStringLiteral("id"), id}});
        tx.commit();
        r.ok = true;
        return r;
    } catch (const DbError &e) {
        return refused(AccountText::SaveFailed + e.message(), QStringLiteral("错误"));
    }
}

AccountResult UserAccounts::deleteUsers(const AccessContext &who, const QList<qint64> &ids)
{
    if (ids.isEmpty())
        return refused(AccountText::NoneToDelete);
    if (!who.mayManageUsers())
        return refused(AccountText::AdminOnly);
    try {
        const QList<Account> before = accounts();
        QList<Account> after;
        for (const Account &a : before)
            if (!ids.contains(a.id))
                after << a;
        if (const QString why = adminRuleViolation(before, after, who.loginRequired); !why.isEmpty())
            return refused(why);
        return changeRows(QStringLiteral("delete from UserTable where ID in ("), ids, AccountText::Deleted);
    } catch (const DbError &e) {
        // The transaction has rolled back: nothing was deleted.
        return refused(AccountText::DeleteFailed + e.message(), QStringLiteral("错误"));
    }
}

AccountResult UserAccounts::changeRows(const QString &statementHead, const QList<qint64> &ids, const QString &doneText)
{
    SqlParams params;
    const QString list = sqlIdList(ids, params);
    AccountResult r;
    DbTransaction tx(m_db);
    r.changed = m_db.exec(statementHead + list + u')', params);
    tx.commit();
    r.ok = true;
    r.message = QString::number(r.changed) + doneText;
    r.caption = QStringLiteral("提示");
    return r;
}

AccountResult UserAccounts::resetPasswords(const AccessContext &who, const QList<qint64> &ids)
{
    if (ids.isEmpty())
        return refused(AccountText::NoneToReset);
    if (!who.mayManageUsers())
        return refused(AccountText::AdminOnly);
    try {
        const QList<Account> before = accounts();
        QList<Account> after = before;
        for (Account &a : after)
            if (ids.contains(a.id))
                a.passwd.clear();
        if (const QString why = adminRuleViolation(before, after, who.loginRequired); !why.isEmpty())
            return refused(why);
        return changeRows(QStringLiteral("update UserTable set Passwd='' where ID in ("), ids, AccountText::Reset);
    } catch (const DbError &e) {
        return refused(AccountText::ResetFailed + e.message(), QStringLiteral("错误"));
    }
}

bool UserAccounts::hasAdminWithPassword()
{
    try {
        for (const Account &a : accounts())
            if (isAdminRole(a.role) && !a.name.trimmed().isEmpty() && PasswordHash::isUsable(a.passwd))
                return true;
    } catch (const DbError &) {
    }
    return false;
}

AccountResult UserAccounts::checkLoginOption(const AccessContext &who, bool turnOn)
{
    if (turnOn) {
        if (!hasAdminWithPassword())
            return refused(AccountText::NeedAdminFirst);
    } else if (!who.mayManageUsers()) {
        return refused(AccountText::AdminOnly);
    }
    AccountResult r;
    r.ok = true;
    return r;
}
