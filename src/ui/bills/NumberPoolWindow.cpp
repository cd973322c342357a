/*
 * Edits the waybill-number range of one label template in a small dialog. refresh reads the stored
 * pool through NumberPool::load and shows its first and last number and a usage line. saveRange
 * lets NumberPool::parseRange check the typed pair, stores it with NumberPool::assign, refreshes,
 * and tells the user when numbering resumes somewhere other than the new first number. Database
 * errors never leave the dialog: refresh writes them into the state label, saveRange shows them in
 * a message.
 */
#include "ui/bills/NumberPoolWindow.h"

#include "base/Prompt.h"
#include "bills/NumberPool.h"
#include "db/Database.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The connection is held by reference, so it must outlive the dialog. The template id picks the
// pool that every load and assign works on.
TfmNumberPool::TfmNumberPool(DbConnection &db, int templateId, const QString &templateName, QWidget *parent)
    : QDialog(parent), m_db(db), m_templateId(templateId)
{
    setObjectName(QStringLiteral("fmNumberPool"));
    setWindowTitle(QStringLiteral("电子面单单号池 - ") + templateName);
    auto *layout = new QVBoxLayout(this);
    auto *hint = new QLabel(QStringLiteral("填入快递公司分配的单号段（首号和末号，如 SF1000000001 到 SF1000009999）。"
                                           "打印时单号为空的面单自动取下一个单号，取过的单号不会再用。"),
                            this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    auto *form = new QFormLayout;
    m_first = new QLineEdit(this);
    m_first->setObjectName(QStringLiteral("edtFirstNo"));
    m_last = new QLineEdit(this);
    m_last->setObjectName(QStringLiteral("edtLastNo"));
    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("lbPoolState"));
    form->addRow(QStringLiteral("首号:"), m_first);
    form->addRow(QStringLiteral("末号:"), m_last);
    form->addRow(QStringLiteral("使用情况:"), m_state);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    auto *save = new QPushButton(QStringLiteral("保存单号段"), this);
    save->setObjectName(QStringLiteral("btSaveRange"));
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("btClose"));
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, [this] { saveRange(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Filling at construction means an existing range shows as soon as the dialog opens.
    refresh();
}

void TfmNumberPool::refresh()
{
    try {
        // With no stored pool, only the state line changes and both number fields stay as they
        // were.
        const std::optional<NumberPool::Pool> pool = NumberPool::load(m_db, m_templateId);
        if (!pool) {
            m_state->setText(QStringLiteral("还没有单号段"));
            return;
        }
        m_first->setText(pool->text(pool->first));
        m_last->setText(pool->text(pool->last));
        // The usage line gives the pool's size, used and left counts in that order. The next
        // number is added only while left is above zero.
        QString state = QStringLiteral("共%1个，已用%2个，剩余%3个").arg(pool->size()).arg(pool->used()).arg(pool->left());
        if (pool->left() > 0)
            state += QStringLiteral("，下一个：") + pool->text(pool->next);
        m_state->setText(state);
    } catch (const DbError &e) {
        m_state->setText(QStringLiteral("读取单号池失败：") + e.message());
    }
}

bool TfmNumberPool::saveRange()
{
    QString why;
    // parseRange writes its reason into why, and that reason is shown as-is when the range is
    // refused.
    const std::optional<NumberPool::Pool> range = NumberPool::parseRange(m_first->text(), m_last->text(), &why);
    if (!range) {
        alert(why, QStringLiteral("提示"));
        return false;
    }
    try {
        // assign returns the pool as stored. refresh runs before any message so the fields already
        // show the stored state.
        const NumberPool::Pool stored = NumberPool::assign(m_db, m_templateId, *range);
        refresh();
        // When the stored next number is not the first, the new range overlaps numbers already
        // taken, and the user is told where numbering starts.
        if (stored.next != stored.first)
            alert(QStringLiteral("新单号段与已用过的单号重叠，将从%1开始取号。").arg(stored.text(stored.next)),
                  QStringLiteral("提示"));
        return true;
    } catch (const DbError &e) {
        alert(QStringLiteral("保存单号段失败：") + e.message(), QStringLiteral("错误"));
        return false;
    }
}
