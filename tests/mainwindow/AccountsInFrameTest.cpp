#include "FrameFixture.h"

#include "app/AppServices.h"
#include "app/UserAccounts.h"
#include "ui/app/ProgramStart.h"
#include "ui/app/ShellCommands.h"
#include "ui/app/UserWindows.h"
#include "ui/templates/DesignWindows.h"
#include "ui/templates/TemplateWindows.h"
#include "db/Database.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>

namespace {

class AccountsInFrame : public FrameFixture {
protected:
    void addUser(const QString &name, const QString &role, const QString &password)
    {
        DbConnection db(run.connectionString());
        db.exec("insert into UserTable (UserName, RoleName, Passwd) values (:n, :r, :p)",
                {{"n", name}, {"r", role}, {"p", PasswordHash::make(password)}});
    }
    QString stored(const QString &name)
    {
        DbConnection db(run.connectionString());
        return db.scalarText("select Passwd from UserTable where UserName=:n", {{"n", name}});
    }
    void setLoginOption(bool on)
    {
        DbConnection db(run.connectionString());
        db.exec("update configtable set cvalue=:v where cname='进入系统需验证'", {{"v", on ? "yes" : "no"}});
    }
    // Runs fn, closing the first modal window it opens; returns that window's object name.
    QString modalOpenedBy(const std::function<void()> &fn)
    {
        QString seen;
        QTimer::singleShot(0, [&seen] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                seen = w->objectName();
                w->close();
            }
        });
        fn();
        return seen;
    }
};

// With the login option on, the login comes before the frame shows and
// before the acceptance draft (and with it the due-date reminder) is built;
// a cancelled login builds nothing.
TEST_F(AccountsInFrame, LoginComesBeforeAnyBillData)
{
    setLoginOption(true);
    QStringList log;
    WindowRegistry::registerBillForm(WindowRegistry::kCDHP, [&log](Tfm_Main &) -> QWidget * {
        log << "cdhp form";
        return new QWidget;
    });
    QString role;
    bool frameVisibleAtLogin = true;
    WindowRegistry::registerHook(WindowRegistry::Hook::Login, [&](Tfm_Main &f) {
        log << "login dialog";
        frameVisibleAtLogin = f.isVisible();
        EXPECT_EQ(f.openChildCount(), 0);
        f.services().currentRole = role;
    });

    StartOptions options;
    options.showSplash = false;
    options.log = &log;
    options.environment = environment();
    EXPECT_EQ(startProgram(run.runPath(), options), nullptr);
    EXPECT_FALSE(log.contains("cdhp form"));
    EXPECT_FALSE(frameVisibleAtLogin);

    log.clear();
    role = Role::EntryClerk;
    frame = startProgram(run.runPath(), options);
    ASSERT_NE(frame, nullptr);
    EXPECT_LT(log.indexOf("login dialog"), log.indexOf("cdhp form"));
    EXPECT_EQ(log.count("login dialog"), 1);
    // The first clock tick does not ask again.
    frame->TimerSystemTimer();
    EXPECT_EQ(log.count("login dialog"), 1);
    EXPECT_TRUE(frame->isVisible());

    // With the option off nothing is asked.
    frame.reset();
    setLoginOption(false);
    log.clear();
    frame = startProgram(run.runPath(), options);
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(log.contains("login dialog"));
}

// The real login dialog: the password logs in, the role is set.
TEST_F(AccountsInFrame, LoginDialogSetsUserAndRole)
{
    addUser("boss", Role::Admin, "it's me");
    makeFrame();
    AppServices &services = frame->services();
    TfrmUserLogin dialog(frame.get(), services);
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    dialog.userBox()->setCurrentText("boss");
    dialog.passwordEdit()->setText("wrong");
    dialog.btLoginClick();
    EXPECT_EQ(prompts.lastMessage(), AccountText::LoginWrong);
    EXPECT_TRUE(services.currentRole.isEmpty());
    dialog.passwordEdit()->setText(" it's me ");
    dialog.btLoginClick();
    EXPECT_EQ(services.currentUser, "boss");
    EXPECT_EQ(services.currentRole, Role::Admin);
    EXPECT_TRUE(dialog.passwordEdit()->text().isEmpty());
}

// "更改系统登录密码": a 管理员 (or anybody with the option off) gets the user
// window, everybody else only the password window.
TEST_F(AccountsInFrame, NonAdminReachesOnlyThePasswordWindow)
{
    registerShellCommands();
    addUser("boss", Role::Admin, "b");
    addUser("clerk", Role::EntryClerk, "c");
    makeFrame();
    EXPECT_EQ(modalOpenedBy([&] { trigger("N23"); }), "frmUserManage");

    setLoginOption(true);
    makeFrame();
    frame->services().currentUser = "clerk";
    frame->services().currentRole = Role::EntryClerk;
    EXPECT_EQ(modalOpenedBy([&] { trigger("N23"); }), "frmModifyPassword");
    TfrmModifyPassword own(frame.get(), frame->services());
    EXPECT_EQ(own.userBox()->count(), 1);
    EXPECT_EQ(own.userBox()->currentText(), "clerk");

    frame->services().currentUser = "boss";
    frame->services().currentRole = Role::Admin;
    EXPECT_EQ(modalOpenedBy([&] { trigger("N23"); }), "frmUserManage");
}

// The option: a non-admin cannot switch it off; nobody can switch it on
// without a 管理员 who has a password.
TEST_F(AccountsInFrame, LoginOptionGuarded)
{
    makeFrame();
    QAction *item = frame->menuItem("mNeedLogin");
    item->trigger();
    EXPECT_FALSE(item->isChecked());
    EXPECT_EQ(prompts.lastMessage(), AccountText::NeedAdminFirst);
    EXPECT_EQ(frame->services().config().getConfigByname("进入系统需验证"), "no");

    addUser("boss", Role::Admin, "b");
    item->trigger();
    EXPECT_TRUE(item->isChecked());

    frame->services().currentUser = "clerk";
    frame->services().currentRole = Role::EntryClerk;
    item->trigger();
    EXPECT_TRUE(item->isChecked());
    EXPECT_EQ(prompts.lastMessage(), AccountText::AdminOnly);
    EXPECT_EQ(frame->services().config().getConfigByname("进入系统需验证"), "yes");

    frame->services().currentRole = Role::Admin;
    item->trigger();
    EXPECT_FALSE(item->isChecked());
}

// The password window binds the chosen name: a name made of quotes changes
// that account only.
TEST_F(AccountsInFrame, PasswordWindowChangesOnlyTheChosenAccount)
{
    const QString injected = "x' or 1=1 or 'a'='";
    addUser("boss", Role::Admin, "b");
    addUser("clerk", Role::EntryClerk, "");
    addUser(injected, Role::EntryClerk, "");
    makeFrame();
    const QString boss = stored("boss");

    TfrmModifyPassword window(frame.get(), frame->services(), injected);
    EXPECT_EQ(window.userBox()->currentText(), injected);
    window.newEdit()->setText("p");
    window.repeatEdit()->setText("p");
    window.btModifyClick();
    EXPECT_EQ(prompts.lastMessage(), AccountText::Changed);
    EXPECT_EQ(stored("boss"), boss);
    EXPECT_EQ(stored("clerk"), "");
    EXPECT_TRUE(PasswordHash::verify("p", stored(injected)));
}

// The user window deletes the selected accounts and reports the count; the
// last 管理员 stays.
TEST_F(AccountsInFrame, UserWindowDeletesSelectedAndKeepsLastAdmin)
{
    addUser("boss", Role::Admin, "b");
    addUser("a", Role::EntryClerk, "");
    addUser("b", Role::EntryClerk, "");
    makeFrame();
    TfrmUserManage window(frame.get(), frame->services());
    EXPECT_EQ(window.grid()->rowCount(), 3);

    window.btDeleteClick();
    EXPECT_EQ(prompts.lastMessage(), AccountText::NoneToDelete);

    window.selectUsers({"a", "b"});
    prompts.answers = {true};
    window.btDeleteClick();
    EXPECT_EQ(prompts.lastMessage(), "2个用户删除成功！");
    EXPECT_EQ(window.grid()->rowCount(), 1);

    window.selectUsers({"boss"});
    prompts.answers = {true};
    window.btDeleteClick();
    EXPECT_EQ(prompts.lastMessage(), AccountText::LastAdmin);
    EXPECT_EQ(window.grid()->rowCount(), 1);

    // Adding: the name and role are posted, the password starts empty.
    window.btAddClick();
    window.nameEdit()->setText("新人");
    window.roleBox()->setCurrentText(Role::OrderClerk);
    window.btPostClick();
    EXPECT_EQ(window.grid()->rowCount(), 2);
    EXPECT_EQ(stored("新人"), "");
}

// The maintenance commands of the frame.
TEST_F(AccountsInFrame, MaintenanceCommands)
{
    registerShellCommands();
    QStringList launched;
    const Desktop::Launcher previous = Desktop::setLauncher([&](const QString &program, const QStringList &args) {
        launched << program + "|" + args.join(",");
        return true;
    });
    makeFrame();
    // The database check reads the whole file and says it is sound.
    trigger("N1");
    EXPECT_EQ(prompts.lastMessage(), "数据库检查完毕，没有发现问题。");
    trigger("mResetTemps");
    EXPECT_EQ(prompts.lastMessage(), "缓存清除成功！");
    // With a bill form open: the clerk is told, and the form closes.
    WindowRegistry::registerBillForm(WindowRegistry::kCDHP, [](Tfm_Main &) { return new QWidget; });
    ASSERT_NE(frame->createBillForm(WindowRegistry::kCDHP), nullptr);
    trigger("mResetTemps");
    EXPECT_EQ(prompts.lastMessage(), "缓存清除需要关闭开单界面重新打开！");
    QApplication::processEvents();
    EXPECT_EQ(frame->openChildCount(), 0);

    // Restart: the program file again, as an argument list without a shell.
    prompts.answers = {true};
    trigger("mRestartMe");
    EXPECT_EQ(launched, QStringList{run.path("slipdeck") + "|"});
    Desktop::setLauncher(previous);
}

// With the login on the role decides: a 录单员 fills, prints and saves
// bills; clearing the caches, importing packages, the takeover and design
// mode are refused with the reason, and nothing is done.
TEST_F(AccountsInFrame, RolesDecideWhoChangesTemplatesDataAndCaches)
{
    registerShellCommands();
    registerTemplateWindows();
    registerDesignWindows();
    addUser("boss", Role::Admin, "b");
    setLoginOption(true);
    makeFrame();
    QFile unused(run.path("Image/unused.jpg"));
    ASSERT_TRUE(unused.open(QIODevice::WriteOnly));
    unused.close();

    struct Case {
        QString role;
        QString command;
        bool allowed;
    };
    const QList<Case> cases = {
        {Role::EntryClerk, "mResetTemps", false}, {Role::EntryClerk, "nImpExp", false},
        {Role::EntryClerk, "N9281", false},       {Role::EntryClerk, "nDesign", false},
        {Role::EntryClerk, "nTempManage", false}, {Role::OrderClerk, "mResetTemps", false},
        {Role::OrderClerk, "nImpExp", false},     {Role::OrderClerk, "nDesign", true},
        {Role::OrderClerk, "nTempManage", true},  {Role::Admin, "nImpExp", true},
        {Role::Admin, "N9281", true},
    };
    for (const Case &c : cases) {
        frame->services().currentUser = "someone";
        frame->services().currentRole = c.role;
        prompts.shown.clear();
        const QString opened = modalOpenedBy([&] { frame->runCommand(c.command); });
        const bool refused = prompts.lastMessage().startsWith("没有权限");
        EXPECT_EQ(!refused, c.allowed) << c.role << " " << c.command << ": " << prompts.lastMessage();
        if (!c.allowed) {
            EXPECT_TRUE(opened.isEmpty()) << c.command << " opened " << opened;
            EXPECT_TRUE(prompts.lastMessage().contains(c.role)) << prompts.lastMessage();
        }
    }
    EXPECT_TRUE(QFile::exists(run.path("Image/unused.jpg"))); // no cache was cleared

    frame->services().currentRole = Role::Admin;
    trigger("mResetTemps");
    EXPECT_EQ(prompts.lastMessage(), "缓存清除成功！");
    EXPECT_FALSE(QFile::exists(run.path("Image/unused.jpg")));
}

} // namespace
