/*
 * Edits the currency list: a list of names, with the short code of each row kept in m_codes at the
 * same index, and two fields that a choice fills from the chosen row. Add checks the fields and
 * rejects a name or code already listed (ignoring case). Delete and modify act on the selected
 * name. Each of the three calls m_coins and then reloads both lists. A database error is swallowed
 * and counts as zero rows changed, which shows the failure message. The window's own connection is
 * closed in done and in closeEvent.
 */
#include "ui/refdata/Com.h"

#include "app/AppServices.h"
#include "ui/app/NamedWidgets.h"
#include "base/Prompt.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {


// Wraps text in double quotes for the messages, e.g. 人民币 becomes "人民币".
QString quoted(const QString &text) { return u'"' + text + u'"'; }

} // namespace

// templateId is ignored. m_coins is built on m_conn, which works because m_conn is declared before
// m_coins in the class; swapping those two declarations would hand m_coins a connection not yet
// constructed.
TfrmCom::TfrmCom(QWidget *parent, AppServices &services, int /*templateId*/)
    : QDialog(parent), m_services(services), m_conn(services.connectionString()), m_coins(m_conn)
{
    setObjectName(QStringLiteral("frmCom"));
    setWindowTitle(QStringLiteral("币种设置"));
    resize(420, 320);

    auto *lbCoin = new QLabel(QStringLiteral("币种名称："), this);
    lbCoin->setObjectName(QStringLiteral("lbCoin"));
    lstCoin = new QListWidget(this);
    lstCoin->setObjectName(QStringLiteral("lstCoin"));
    lstCoin->setMinimumWidth(140);

    auto *lbNewName = new QLabel(QStringLiteral("输入新币种："), this);
    lbNewName->setObjectName(QStringLiteral("lbNewName"));
    edtCoinName = new QLineEdit(this);
    edtCoinName->setObjectName(QStringLiteral("edtCoinName"));
    edtCoinName->setMaxLength(8);
    auto *lbNameExample = new QLabel(QStringLiteral("如: 人民币"), this);
    lbNameExample->setObjectName(QStringLiteral("lbNameExample"));

    auto *lbNewCode = new QLabel(QStringLiteral("输入新简码："), this);
    lbNewCode->setObjectName(QStringLiteral("lbNewCode"));
    edtCoinCode = new QLineEdit(this);
    edtCoinCode->setObjectName(QStringLiteral("edtCoinCode"));
    edtCoinCode->setMaxLength(3);
    auto *lbCodeExample = new QLabel(QStringLiteral("如: ￥"), this);
    lbCodeExample->setObjectName(QStringLiteral("lbCodeExample"));

    btAdd = namedButton(this, "btAdd", QStringLiteral("增加"));
    btDelete = namedButton(this, "btDelete", QStringLiteral("删除"));
    btModify = namedButton(this, "btModify", QStringLiteral("修改"));
    btClose = namedButton(this, "btClose", QStringLiteral("关闭"));

    auto *left = new QVBoxLayout;
    left->addWidget(lbCoin);
    left->addWidget(lstCoin, 1);

    auto *edits = new QGridLayout;
    edits->addWidget(lbNewName, 0, 0);
    edits->addWidget(edtCoinName, 0, 1);
    edits->addWidget(lbNameExample, 0, 2);
    edits->addWidget(lbNewCode, 1, 0);
    edits->addWidget(edtCoinCode, 1, 1);
    edits->addWidget(lbCodeExample, 1, 2);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btAdd, btDelete, btModify, btClose})
        buttons->addWidget(b);

    auto *right = new QVBoxLayout;
    right->addLayout(edits);
    right->addStretch(1);
    right->addLayout(buttons);

    auto *outer = new QHBoxLayout(this);
    outer->addLayout(left, 1);
    outer->addLayout(right, 2);

    // Both signals run the same handler, so a mouse click and keyboard movement both fill the
    // fields; a click on the row that is already current raises only itemClicked.
    connect(lstCoin, &QListWidget::itemClicked, this, [this] { lstCoinClick(); });
    connect(lstCoin, &QListWidget::currentRowChanged, this, [this] { lstCoinClick(); });
    connect(btAdd, &QPushButton::clicked, this, [this] { btAddClick(); });
    connect(btDelete, &QPushButton::clicked, this, [this] { btDeleteClick(); });
    connect(btModify, &QPushButton::clicked, this, [this] { btModifyClick(); });
    connect(btClose, &QPushButton::clicked, this, &QDialog::close);

    loadCoins();
}

void TfrmCom::loadCoins()
{
    // Blocks currentRowChanged while the list is refilled, so lstCoinClick never reads a row whose
    // code has not been appended yet.
    const QSignalBlocker block(lstCoin);
    lstCoin->clear();
    m_codes.clear();
    // If loading throws, both lists stay empty and no message is shown.
    try {
        for (const CoinManage::Coin &c : m_coins.loadCoins()) {
            lstCoin->addItem(c.name);
            m_codes << c.code;
        }
    } catch (const DbError &) {
    }
    // No row stays current, so delete and modify need a fresh choice after each reload, except in
    // btModifyClick, which restores its row.
    lstCoin->setCurrentRow(-1);
}

QString TfrmCom::selectedName() const
{
    const QListWidgetItem *item = lstCoin->currentItem();
    // An item can be current without being selected, and only a selected one counts; after a
    // reload (current row -1) this returns an empty string.
    return item && item->isSelected() ? item->text() : QString();
}

void TfrmCom::lstCoinClick()
{
    const int row = lstCoin->currentRow();
    // Guards against row -1 from a cleared list and against a row that has no code.
    if (row < 0 || row >= m_codes.size())
        return;
    edtCoinName->setText(lstCoin->item(row)->text());
    edtCoinCode->setText(m_codes.at(row));
}

void TfrmCom::btAddClick()
{
    const QString name = edtCoinName->text().trimmed();
    const QString code = edtCoinCode->text().trimmed();
    if (name.isEmpty()) {
        alert(QStringLiteral("请填写要添加的币种名称！"), QStringLiteral("输入不完整"));
        return;
    }
    if (code.isEmpty()) {
        alert(QStringLiteral("请填写要添加的币种简码！"), QStringLiteral("输入不完整"));
        return;
    }
    for (int i = 0; i < lstCoin->count(); ++i) {
        // The comparison ignores case: with Euro listed, EURO is rejected. The check uses the
        // loaded lists, not the store.
        if (lstCoin->item(i)->text().compare(name, Qt::CaseInsensitive) == 0) {
            alert(QStringLiteral("币种") + quoted(name) + QStringLiteral("已经存在！"), QStringLiteral("存在的币种"));
            return;
        }
    }
    if (m_codes.contains(code, Qt::CaseInsensitive)) {
        alert(QStringLiteral("币种简码") + quoted(code) + QStringLiteral("已经存在！"),
              QStringLiteral("存在的币种简码"));
        return;
    }
    int added = 0;
    try {
        added = m_coins.addCoin(name, code);
    } catch (const DbError &) {
    }
    // 0 covers both a thrown DbError and a call that changed no row.
    if (added == 0) {
        alert(QStringLiteral("添加失败！"), QStringLiteral("失败"), false, PromptIcon::Error);
        return;
    }
    alert(QStringLiteral("新币种添加成功！"), QStringLiteral("成功"));
    loadCoins();
}

void TfrmCom::btDeleteClick()
{
    const QString name = selectedName();
    if (name.isEmpty()) {
        alert(QStringLiteral("请先选中要删除的币种！"), QStringLiteral("提示"));
        return;
    }
    int deleted = 0;
    try {
        deleted = m_coins.deleteCoin(name);
    } catch (const DbError &) {
    }
    if (deleted == 0) {
        alert(QStringLiteral("币种删除失败！"), QStringLiteral("失败"), false, PromptIcon::Error);
        return;
    }
    alert(QStringLiteral("币种") + quoted(name) + QStringLiteral("删除成功！"), QStringLiteral("成功"));
    edtCoinName->clear();
    edtCoinCode->clear();
    loadCoins();
}

void TfrmCom::btModifyClick()
{
    const QString name = selectedName();
    if (name.isEmpty()) {
        alert(QStringLiteral("请先选中要修改的币种名称！"), QStringLiteral("提示"));
        return;
    }
    // Only the code may change; an edited name is put back and nothing is stored.
    if (edtCoinName->text().trimmed() != name) {
        alert(QStringLiteral("修改不能改变币种名称！"), QStringLiteral("提示"));
        edtCoinName->setText(name);
        return;
    }
    const QString code = edtCoinCode->text().trimmed();
    if (code.isEmpty()) {
        alert(QStringLiteral("请输入新的币种简码！"), QStringLiteral("提示"));
        return;
    }
    int changed = 0;
    try {
        changed = m_coins.updateCoinCode(name, code);
    } catch (const DbError &) {
    }
    if (changed == 0) {
        alert(QStringLiteral("币种修改失败！"), QStringLiteral("失败"), false, PromptIcon::Error);
        return;
    }
    alert(QStringLiteral("币种") + quoted(name) + QStringLiteral("修改成功！"), QStringLiteral("成功"));
    // The codes beside the names must show the new code at the next choice.
    const int row = lstCoin->currentRow();
    loadCoins();
    // With signals blocked, the old row becomes current again without lstCoinClick rewriting the
    // fields, which already hold the stored name and code.
    const QSignalBlocker block(lstCoin);
    lstCoin->setCurrentRow(row);
}

void TfrmCom::done(int result)
{
    // The connection is closed on both ways out, here and in closeEvent.
    m_conn.close();
    QDialog::done(result);
}

void TfrmCom::closeEvent(QCloseEvent *event)
{
    m_conn.close();
    QDialog::closeEvent(event);
}
