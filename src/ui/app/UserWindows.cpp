/*
 * Builds the three account dialogs and the two entry points that open them. TfrmUserLogin checks a
 * name and password through UserAccounts and, on success, writes the operator and role into the
 * shared AppServices. TfrmModifyPassword changes one user's password under the current access
 * rights. TfrmUserManage lists users in a grid and adds, edits, deletes or resets them. Every
 * database action builds a fresh UserAccounts on the services' connection and shows the message it
 * returns; openUserCommand picks the window from the access rights.
 */
#include "ui/app/UserWindows.h"

#include "app/AppServices.h"
#include "app/UserAccounts.h"
#include "db/Database.h"
#include "base/Prompt.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Names and passwords are capped at 30 characters in every edit, and remarks at 200.
constexpr int kMaxInput = 30;
constexpr int kMaxRemark = 200;

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("lbTitle"));
    QFont f = l->font();
    f.setPixelSize(16);
    f.setBold(true);
    l->setFont(f);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

QLineEdit *maskedEdit(const QString &name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(kMaxInput);
    e->setEchoMode(QLineEdit::Password);
    return e;
}

QPushButton *button(const QString &name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // With autoDefault off, Enter in a field does not click a button; the login dialog wires Enter
    // in the password box itself.
    b->setAutoDefault(false);
    return b;
}

void fillUsers(QComboBox *box, const QStringList &names, const QString &preset)
{
    box->clear();
    box->addItems(names);
    // An empty preset selects the first name. Otherwise the match ignores case, so a preset of
    // "ADMIN" selects "admin". A preset not in the list is put into the edit text, which Qt
    // applies only to an editable combo box.
    const int i = preset.isEmpty() ? 0 : box->findText(preset, Qt::MatchFixedString);
    if (i >= 0 && box->count() > 0)
        box->setCurrentIndex(i);
    else if (!preset.isEmpty())
        box->setEditText(preset);
}

} // namespace

// ================================================================ login

TfrmUserLogin::TfrmUserLogin(QWidget *parent, AppServices &services) : QDialog(parent), m_services(services)
{
    setObjectName(QStringLiteral("frmUserLogin"));
    setWindowTitle(QStringLiteral("操作员切换及登录"));
    // The dialog deletes itself on close, which runLogin relies on because it creates the dialog
    // with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading(QStringLiteral("操作员登录"), this));
    auto *form = new QFormLayout;
    cbUserName = new QComboBox(this);
    cbUserName->setObjectName(QStringLiteral("cbUserName"));
    cbUserName->setEditable(true);
    // NoInsert keeps a typed name out of the list. Login goes by currentText, so a name that is
    // not listed is still sent.
    cbUserName->setInsertPolicy(QComboBox::NoInsert);
    cbUserName->lineEdit()->setMaxLength(kMaxInput);
    cbUserName->setMinimumWidth(180);
    edtPasswd = maskedEdit(QStringLiteral("edtPasswd"), this);
    form->addRow(QStringLiteral("用户名:"), cbUserName);
    form->addRow(QStringLiteral("密  码:"), edtPasswd);
    layout->addLayout(form);
    auto *note = new QLabel(QStringLiteral("(*初始密码为空)"), this);
    note->setObjectName(QStringLiteral("lbNote"));
    layout->addWidget(note);
    auto *row = new QHBoxLayout;
    btLogin = button(QStringLiteral("btLogin"), QStringLiteral("登录"), this);
    btCancel = button(QStringLiteral("btCancel"), QStringLiteral("取消"), this);
    row->addStretch(1);
    row->addWidget(btLogin);
    row->addWidget(btCancel);
    layout->addLayout(row);

    connect(btLogin, &QPushButton::clicked, this, &TfrmUserLogin::btLoginClick);
    connect(btCancel, &QPushButton::clicked, this, &TfrmUserLogin::btCancelClick);
    // Enter in the password box logs in, just like the button.
    connect(edtPasswd, &QLineEdit::returnPressed, this, &TfrmUserLogin::btLoginClick);
    setTabOrder(cbUserName, edtPasswd);
    setTabOrder(edtPasswd, btLogin);
    setTabOrder(btLogin, btCancel);
    // The user list is filled once, at construction, not on each show.
    FormShow();
}

void TfrmUserLogin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus lands on the password each time the dialog is shown, since the name box already holds
    // the first user.
    edtPasswd->setFocus();
}

void TfrmUserLogin::FormShow()
{
    try {
        fillUsers(cbUserName, UserAccounts(m_services.db()).userNames(), QString());
    } catch (const DbError &) {
        alert(AccountText::ListDbError, QStringLiteral("错误"), false, PromptIcon::Error);
    }
}

void TfrmUserLogin::btLoginClick()
{
    const LoginResult r = UserAccounts(m_services.db()).login(cbUserName->currentText(), edtPasswd->text());
    if (r.ok()) {
        // The operator and role are written before accept(), so the login hook's showOperator call
        // sees them.
        m_services.currentUser = r.user;
        m_services.currentRole = r.role;
        edtPasswd->clear();
        accept();
        return;
    }
    // A failed attempt clears both the current operator and the role.
    m_services.currentUser.clear();
    m_services.currentRole.clear();
    // A refused password is not left standing for the next try.
    edtPasswd->clear();
    alert(r.message, QStringLiteral("提示"));
    // A missing name sends the focus to the name box; any other refusal sends it to the password.
    if (r.status == LoginResult::Status::NoUserName)
        cbUserName->setFocus();
    else
        edtPasswd->setFocus();
}

void TfrmUserLogin::btCancelClick() { reject(); }

// ================================================================ password

TfrmModifyPassword::TfrmModifyPassword(QWidget *parent, AppServices &services, const QString &presetUser)
    : QDialog(parent), m_services(services)
{
    setObjectName(QStringLiteral("frmModifyPassword"));
    setWindowTitle(QStringLiteral("更改系统登录密码"));
    // There is no WA_DeleteOnClose here, because both callers create this dialog on the stack.
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading(QStringLiteral("登录密码修改"), this));
    auto *form = new QFormLayout;
    cbUserName = new QComboBox(this);
    cbUserName->setObjectName(QStringLiteral("cbUserName"));
    cbUserName->setMinimumWidth(180);
    edtOldPasswd = maskedEdit(QStringLiteral("edtOldPasswd"), this);
    edtNewPasswd = maskedEdit(QStringLiteral("edtNewPasswd"), this);
    edtNewPasswd2 = maskedEdit(QStringLiteral("edtNewPasswd2"), this);
    form->addRow(QStringLiteral("用户名:"), cbUserName);
    form->addRow(QStringLiteral("原密码:"), edtOldPasswd);
    form->addRow(QStringLiteral("新密码:"), edtNewPasswd);
    form->addRow(QStringLiteral("再输一次:"), edtNewPasswd2);
    layout->addLayout(form);
    auto *note = new QLabel(QStringLiteral("(初始密码为空)"), this);
    note->setObjectName(QStringLiteral("lbNote"));
    layout->addWidget(note);
    auto *row = new QHBoxLayout;
    btModify = button(QStringLiteral("btModify"), QStringLiteral("修改"), this);
    btClose = button(QStringLiteral("btClose"), QStringLiteral("关闭"), this);
    row->addStretch(1);
    row->addWidget(btModify);
    row->addWidget(btClose);
    layout->addLayout(row);
    connect(btModify, &QPushButton::clicked, this, &TfrmModifyPassword::btModifyClick);
    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);

    // With the login option on, an operator other than a 管理员 sees only
    // their own name.
    const AccessContext who = services.access();
    QStringList names;
    // With the login option off, or for an administrator, every user is listed. A database error
    // then leaves the list empty without a message.
    if (who.loginRequired && !who.isAdmin()) {
        if (!who.currentUser.isEmpty())
            names << who.currentUser;
    } else {
        try {
            names = UserAccounts(services.db()).userNames();
        } catch (const DbError &) {
        }
    }
    // The restricted case presets the current user; every other case presets the name the caller
    // passed.
    fillUsers(cbUserName, names, who.loginRequired && !who.isAdmin() ? who.currentUser : presetUser);
}

void TfrmModifyPassword::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus starts on the old password, since the user is already chosen.
    edtOldPasswd->setFocus();
}

void TfrmModifyPassword::btModifyClick()
{
    // Rights and all four entries are judged by changePassword; this window only shows the result.
    const AccountResult r = UserAccounts(m_services.db())
                                .changePassword(m_services.access(), cbUserName->currentText(), edtOldPasswd->text(),
                                                edtNewPasswd->text(), edtNewPasswd2->text());
    if (!r.ok) {
        // The caption picks the icon: "错误" shows an error, and any other caption an information
        // icon.
        alert(r.message, r.caption, false, r.caption == QLatin1String("错误") ? PromptIcon::Error : PromptIcon::Information);
        // Only a wrong old password clears that field; other refusals keep every entry so it can
        // be corrected.
        if (r.message == AccountText::OldWrong) {
            edtOldPasswd->clear();
            edtOldPasswd->setFocus();
        }
        return;
    }
    alert(r.message, r.caption);
    edtOldPasswd->clear();
    // Placeholders so that the new password does not stay readable in the fields.
    edtNewPasswd->setText(QStringLiteral("***************"));
    edtNewPasswd2->setText(QStringLiteral("***************"));
}

// ================================================================ user list

TfrmUserManage::TfrmUserManage(QWidget *parent, AppServices &services) : QDialog(parent), m_services(services)
{
    setObjectName(QStringLiteral("frmUserManage"));
    setWindowTitle(QStringLiteral("用户及权限管理"));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading(QStringLiteral("用户及权限管理"), this));

    // The grid has five columns. The last holds the row's id; it is hidden but read by currentId
    // and selectedIds.
    DBGrid1 = new QTableWidget(0, 5, this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setHorizontalHeaderLabels({QStringLiteral("用户名"), QStringLiteral("操作角色"),
                                        QStringLiteral("最后登录时间"), QStringLiteral("备注"), QStringLiteral("ID")});
    const int widths[] = {93, 112, 133, 177};
    for (int c = 0; c < 4; ++c)
        DBGrid1->setColumnWidth(c, widths[c]);
    DBGrid1->setColumnHidden(4, true);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows can be selected for deleting or resetting at once. The current row is separate
    // from the selection and drives the fields below.
    DBGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(DBGrid1, 1);

    auto *fields = new QGridLayout;
    edtUserName = new QLineEdit(this);
    edtUserName->setObjectName(QStringLiteral("edtUserName"));
    edtUserName->setMaxLength(kMaxInput);
    edtPasswd = new QLineEdit(this);
    edtPasswd->setObjectName(QStringLiteral("edtPasswd"));
    edtPasswd->setEchoMode(QLineEdit::Password);
    edtPasswd->setReadOnly(true);
    cbRoleName = new QComboBox(this);
    cbRoleName->setObjectName(QStringLiteral("cbRoleName"));
    cbRoleName->addItems(Role::all());
    memoRemark = new QPlainTextEdit(this);
    memoRemark->setObjectName(QStringLiteral("memoRemark"));
    memoRemark->setMaximumHeight(60);
    connect(memoRemark, &QPlainTextEdit::textChanged, this, [this] {
        // Text beyond 200 characters is cut back. The signal blocker stops setPlainText from
        // re-entering this handler.
        if (memoRemark->toPlainText().size() > kMaxRemark) {
            const QSignalBlocker quiet(memoRemark);
            memoRemark->setPlainText(memoRemark->toPlainText().left(kMaxRemark));
        }
    });
    fields->addWidget(new QLabel(QStringLiteral("用户名:"), this), 0, 0);
    fields->addWidget(edtUserName, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("密码:"), this), 0, 2);
    fields->addWidget(edtPasswd, 0, 3);
    fields->addWidget(new QLabel(QStringLiteral("角色:"), this), 1, 0);
    fields->addWidget(cbRoleName, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("初始密码为空"), this), 1, 3);
    fields->addWidget(new QLabel(QStringLiteral("备注:"), this), 2, 0);
    fields->addWidget(memoRemark, 2, 1, 1, 3);
    layout->addLayout(fields);

    auto *row = new QHBoxLayout;
    btAdd = button(QStringLiteral("btAdd"), QStringLiteral("添加"), this);
    btEdit = button(QStringLiteral("btEdit"), QStringLiteral("修改"), this);
    btPost = button(QStringLiteral("btPost"), QStringLiteral("提交刷新"), this);
    btDelete = button(QStringLiteral("btDelete"), QStringLiteral("删除选中"), this);
    btReset = button(QStringLiteral("btReset"), QStringLiteral("重置密码"), this);
    btChangePwd = button(QStringLiteral("btChangePwd"), QStringLiteral("修改密码"), this);
    btClose = button(QStringLiteral("btClose"), QStringLiteral("关闭"), this);
    for (QPushButton *b : {btAdd, btEdit, btPost, btDelete, btReset, btChangePwd, btClose})
        row->addWidget(b);
    layout->addLayout(row);

    connect(btAdd, &QPushButton::clicked, this, &TfrmUserManage::btAddClick);
    connect(btEdit, &QPushButton::clicked, this, &TfrmUserManage::btEditClick);
    connect(btPost, &QPushButton::clicked, this, &TfrmUserManage::btPostClick);
    connect(btDelete, &QPushButton::clicked, this, &TfrmUserManage::btDeleteClick);
    connect(btReset, &QPushButton::clicked, this, &TfrmUserManage::btResetClick);
    connect(btChangePwd, &QPushButton::clicked, this, &TfrmUserManage::btChangePwdClick);
    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);
    // The fields follow the current row only in Browse mode, so a row change cannot overwrite a
    // half-typed entry.
    connect(DBGrid1, &QTableWidget::currentCellChanged, this, [this] {
        if (m_mode == Mode::Browse)
            showCurrentRow();
    });

    // Only those who may manage users get the changing buttons (the frame
    // opens this window for them only; this is the second lock).
    const bool manage = services.access().mayManageUsers();
    // btChangePwd and btClose stay enabled for everyone.
    for (QPushButton *b : {btAdd, btEdit, btPost, btDelete, btReset})
        b->setEnabled(manage);
    resize(560, 440);
    reload();
    // The fields start read-only.
    setMode(Mode::Browse);
}

void TfrmUserManage::reload()
{
    // The current name is remembered, so the same row is current again after the refresh. If that
    // user is gone, row 0 becomes current.
    const QString keep = currentName();
    QList<UserRow> rows;
    try {
        // On a database error the rows stay empty, so the grid is cleared after the message.
        rows = UserAccounts(m_services.db()).users();
    } catch (const DbError &e) {
        alert(AccountText::ListDbError + e.message(), QStringLiteral("错误"), false, PromptIcon::Error);
    }
    // Signals are blocked while rebuilding, so currentCellChanged does not fire for half-built
    // rows; showCurrentRow runs once at the end instead.
    const QSignalBlocker quiet(DBGrid1);
    DBGrid1->clearContents();
    DBGrid1->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const UserRow &u = rows.at(r);
        const QStringList cells{u.name, u.role, u.lastLogin, u.remark, QString::number(u.id)};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells.at(c));
            if (c == 0)
                item->setData(Qt::UserRole, u.hasPassword);
            DBGrid1->setItem(r, c, item);
        }
    }
    DBGrid1->clearSelection();
    int current = 0;
    // If a name appears in several rows, the last matching row becomes current.
    for (int r = 0; r < DBGrid1->rowCount(); ++r)
        if (DBGrid1->item(r, 0)->text() == keep)
            current = r;
    if (DBGrid1->rowCount() > 0)
        DBGrid1->setCurrentCell(current, 0, QItemSelectionModel::NoUpdate);
    showCurrentRow();
}

void TfrmUserManage::showCurrentRow()
{
    const int r = DBGrid1->currentRow();
    const bool any = r >= 0 && r < DBGrid1->rowCount();
    edtUserName->setText(any ? DBGrid1->item(r, 0)->text() : QString());
    // The stored value is never put into a field, not even masked.
    edtPasswd->setText(any && DBGrid1->item(r, 0)->data(Qt::UserRole).toBool() ? QStringLiteral("******") : QString());
    // A role name that is not in cbRoleName's list gives -1, which leaves the box blank.
    const int role = any ? cbRoleName->findText(DBGrid1->item(r, 1)->text()) : -1;
    cbRoleName->setCurrentIndex(role);
    memoRemark->setPlainText(any ? DBGrid1->item(r, 3)->text() : QString());
}

void TfrmUserManage::setMode(Mode mode)
{
    m_mode = mode;
    // Append and Edit both unlock name, role and remark; the password field stays read-only in
    // every mode.
    const bool editing = mode != Mode::Browse;
    edtUserName->setReadOnly(!editing);
    cbRoleName->setEnabled(editing);
    memoRemark->setReadOnly(!editing);
}

qint64 TfrmUserManage::currentId() const
{
    const int r = DBGrid1->currentRow();
    // A result of -1 means no current row, which btEditClick tests for.
    return r >= 0 && r < DBGrid1->rowCount() ? DBGrid1->item(r, 4)->text().toLongLong() : -1;
}

QString TfrmUserManage::currentName() const
{
    const int r = DBGrid1->currentRow();
    return r >= 0 && r < DBGrid1->rowCount() ? DBGrid1->item(r, 0)->text() : QString();
}

QList<qint64> TfrmUserManage::selectedIds() const
{
    QList<qint64> ids;
    // The loop takes one index per selected row from column 4, which holds the id.
    for (const QModelIndex &index : DBGrid1->selectionModel()->selectedRows(4))
        ids << index.data().toString().toLongLong();
    return ids;
}

// Selects every row whose name is in the list and clears any earlier selection; the current row
// does not move.
void TfrmUserManage::selectUsers(const QStringList &names)
{
    DBGrid1->clearSelection();
    for (int r = 0; r < DBGrid1->rowCount(); ++r)
        if (names.contains(DBGrid1->item(r, 0)->text()))
            DBGrid1->selectionModel()->select(DBGrid1->model()->index(r, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void TfrmUserManage::btAddClick()
{
    // Append only clears the fields; nothing is saved until 提交刷新.
    setMode(Mode::Append);
    edtUserName->clear();
    edtPasswd->clear();
    cbRoleName->setCurrentIndex(-1);
    memoRemark->clear();
    edtUserName->setFocus();
}

void TfrmUserManage::btEditClick()
{
    if (currentId() < 0) {
        alert(QStringLiteral("请先选中要修改的用户！"), QStringLiteral("提示"));
        return;
    }
    setMode(Mode::Edit);
    edtUserName->setFocus();
}

void TfrmUserManage::btPostClick()
{
    if (m_mode != Mode::Browse) {
        // Append passes id -1 to saveUser, while Edit passes the current row's id.
        const qint64 id = m_mode == Mode::Append ? -1 : currentId();
        const AccountResult r = UserAccounts(m_services.db())
                                    .saveUser(m_services.access(), id, edtUserName->text(), cbRoleName->currentText(),
                                              memoRemark->toPlainText());
        if (!r.ok) {
            alert(r.message, r.caption);
            return; // stays in edit mode so that the entry can be mended
        }
        // The trimmed name is taken before the reload, so the saved user's row, renamed or new,
        // can be made current again.
        const QString name = edtUserName->text().trimmed();
        setMode(Mode::Browse);
        reload();
        for (int row = 0; row < DBGrid1->rowCount(); ++row)
            if (DBGrid1->item(row, 0)->text() == name)
                DBGrid1->setCurrentCell(row, 0);
        return;
    }
    // In Browse mode the button only refreshes the grid from the database.
    reload();
}

void TfrmUserManage::btDeleteClick()
{
    const QList<qint64> ids = selectedIds();
    if (ids.isEmpty()) {
        alert(AccountText::NoneToDelete, QStringLiteral("提示"));
        return;
    }
    // Deletion happens only when confirmed, and the result message is shown whether it succeeded
    // or not.
    if (alert(QStringLiteral("用户删除将无法找回，用户处理的订单等数据并不会删除，确认删除这些用户吗？"),
              QStringLiteral("删除确认"), true, PromptIcon::Question)) {
        const AccountResult r = UserAccounts(m_services.db()).deleteUsers(m_services.access(), ids);
        alert(r.message, r.caption);
        reload();
    }
    // The selection is cleared whatever the outcome, including a declined confirmation.
    DBGrid1->clearSelection();
}

void TfrmUserManage::btResetClick()
{
    const QList<qint64> ids = selectedIds();
    if (ids.isEmpty()) {
        alert(AccountText::NoneToReset, QStringLiteral("提示"));
        return;
    }
    if (alert(QStringLiteral("确定要重置选中用户的密码为空吗？"), QStringLiteral("确认"), true, PromptIcon::Question)) {
        const AccountResult r = UserAccounts(m_services.db()).resetPasswords(m_services.access(), ids);
        alert(r.message, r.caption);
        reload();
    }
    DBGrid1->clearSelection();
}

void TfrmUserManage::btChangePwdClick()
{
    // The password window is preset to the current row's user. The grid is reloaded afterwards, so
    // the has-password flag follows any change.
    TfrmModifyPassword window(this, m_services, currentName());
    window.exec();
    reload();
}

// ================================================================ commands

namespace UserWindows {

void openUserCommand(QWidget *parent, AppServices &services)
{
    // Those who may manage users get the list window. Everyone else gets only the password window,
    // preset to the current user.
    if (services.access().mayManageUsers()) {
        TfrmUserManage window(parent, services); // a fresh one for each use
        window.exec();
    } else {
        TfrmModifyPassword window(parent, services, services.currentUser);
        window.exec();
    }
}

void runLogin(QWidget *parent, AppServices &services)
{
    auto *dialog = new TfrmUserLogin(parent, services); // destroys itself when closed
    // exec() returns only after the dialog has closed and deleted itself, so the pointer is not
    // used afterwards.
    dialog->exec();
}

} // namespace UserWindows
