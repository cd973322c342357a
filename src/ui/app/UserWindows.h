#pragma once

// The three account windows: the login at start, the user list with roles,
// and the password change. What may be done is decided by UserAccounts; the
// windows show its answers.

#include <QDialog>
#include <QList>

class AppServices;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

// "操作员切换及登录": sets the current user and role of the services.
class TfrmUserLogin : public QDialog {
    Q_OBJECT
public:
    TfrmUserLogin(QWidget *parent, AppServices &services);

    void FormShow();      // fills the user list
    void btLoginClick();  // "登录"
    void btCancelClick(); // "取消"

    QComboBox *userBox() const { return cbUserName; }
    QLineEdit *passwordEdit() const { return edtPasswd; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    AppServices &m_services;
    QComboBox *cbUserName = nullptr;
    QLineEdit *edtPasswd = nullptr;
    QPushButton *btLogin = nullptr;
    QPushButton *btCancel = nullptr;
};

// "更改系统登录密码": the old password and the new one twice.
class TfrmModifyPassword : public QDialog {
    Q_OBJECT
public:
    // presetUser: the name selected at first ("" for the first of the list).
    TfrmModifyPassword(QWidget *parent, AppServices &services, const QString &presetUser = QString());

    void btModifyClick(); // "修改"

    QComboBox *userBox() const { return cbUserName; }
    QLineEdit *oldEdit() const { return edtOldPasswd; }
    QLineEdit *newEdit() const { return edtNewPasswd; }
    QLineEdit *repeatEdit() const { return edtNewPasswd2; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    AppServices &m_services;
    QComboBox *cbUserName = nullptr;
    QLineEdit *edtOldPasswd = nullptr;
    QLineEdit *edtNewPasswd = nullptr;
    QLineEdit *edtNewPasswd2 = nullptr;
    QPushButton *btModify = nullptr;
    QPushButton *btClose = nullptr;
};

// "用户及权限管理": the accounts with their roles.
class TfrmUserManage : public QDialog {
    Q_OBJECT
public:
    TfrmUserManage(QWidget *parent, AppServices &services);

    void reload();
    void btAddClick();       // "添加"
    void btEditClick();      // "修改"
    void btPostClick();      // "提交刷新"
    void btDeleteClick();    // "删除选中"
    void btResetClick();     // "重置密码"
    void btChangePwdClick(); // "修改密码"

    QTableWidget *grid() const { return DBGrid1; }
    QLineEdit *nameEdit() const { return edtUserName; }
    QComboBox *roleBox() const { return cbRoleName; }
    QPlainTextEdit *remarkEdit() const { return memoRemark; }
    // Selects the grid rows of these user names (tests, and after a reload).
    void selectUsers(const QStringList &names);

private:
    enum class Mode { Browse, Append, Edit };
    void showCurrentRow();
    void setMode(Mode mode);
    QList<qint64> selectedIds() const;
    qint64 currentId() const;
    QString currentName() const;

    AppServices &m_services;
    Mode m_mode = Mode::Browse;
    QTableWidget *DBGrid1 = nullptr;
    QLineEdit *edtUserName = nullptr;
    QLineEdit *edtPasswd = nullptr;
    QComboBox *cbRoleName = nullptr;
    QPlainTextEdit *memoRemark = nullptr;
    QPushButton *btAdd = nullptr;
    QPushButton *btEdit = nullptr;
    QPushButton *btPost = nullptr;
    QPushButton *btDelete = nullptr;
    QPushButton *btReset = nullptr;
    QPushButton *btChangePwd = nullptr;
    QPushButton *btClose = nullptr;
};

// The frame's commands for the accounts: "更改系统登录密码" opens the user
// window for whoever may manage users, else the password window for the
// logged-in operator; the login on start.
namespace UserWindows {
void openUserCommand(QWidget *parent, AppServices &services);
void runLogin(QWidget *parent, AppServices &services);
} // namespace UserWindows
