/*
 * Edits province–city code pairs. A province list drives a city list, and both are filled from
 * m_regions. Showing the window reloads the provinces but keeps the one chosen before, and
 * choosing a province reloads its cities. One hidden edit panel serves both adding and renaming:
 * openPanel and closePanel lock the lists and command buttons around it, and m_modifying with
 * m_oldCity tell btOkClick which action to run. Database errors are caught, which leaves a list
 * empty or only partly filled.
 */
#include "ui/refdata/SsSet.h"

#include "app/AppServices.h"
#include "ui/app/FormConfig.h"
#include "ui/app/NamedWidgets.h"
#include "base/Prompt.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {


// Prefix of lbCurrent; the selected city, with its leading space, is appended to it.
const QString kCurrent = QStringLiteral("当前选中：");

} // namespace

// The template id is ignored, and the region store works on the services' database connection.
TfrmSsSet::TfrmSsSet(QWidget *parent, AppServices &services, int /*templateId*/)
    : QDialog(parent), m_services(services), m_regions(services.db())
{
    setObjectName(QStringLiteral("frmSsSet"));
    setWindowTitle(QStringLiteral("省市代码设置"));
    resize(560, 480);

    auto *lbProvince = new QLabel(QStringLiteral("省(直辖市)："), this);
    lbProvince->setObjectName(QStringLiteral("lbProvince"));
    lstProvince = new QListWidget(this);
    lstProvince->setObjectName(QStringLiteral("lstProvince"));
    auto *lbCity = new QLabel(QStringLiteral("市(县)："), this);
    lbCity->setObjectName(QStringLiteral("lbCity"));
    lstCity = new QListWidget(this);
    lstCity->setObjectName(QStringLiteral("lstCity"));
    lbCurrent = new QLabel(kCurrent, this);
    lbCurrent->setObjectName(QStringLiteral("lbCurrent"));

    btAdd = namedButton(this, "btAdd", QStringLiteral("添 加"));
    btModify = namedButton(this, "btModify", QStringLiteral("修 改"));
    btDelete = namedButton(this, "btDelete", QStringLiteral("删 除"));
    btClose = namedButton(this, "btClose", QStringLiteral("退 出(&X)"));

    pnlEdit = new QGroupBox(this);
    pnlEdit->setObjectName(QStringLiteral("pnlEdit"));
    edtProvince = new QLineEdit(pnlEdit);
    edtProvince->setObjectName(QStringLiteral("edtProvince"));
    edtCity = new QLineEdit(pnlEdit);
    edtCity->setObjectName(QStringLiteral("edtCity"));
    btOk = namedButton(pnlEdit, "btOk", QStringLiteral("确 定"));
    btCancel = namedButton(pnlEdit, "btCancel", QStringLiteral("取 消"));
    auto *form = new QFormLayout(pnlEdit);
    form->addRow(QStringLiteral("输入省（直辖市）："), edtProvince);
    form->addRow(QStringLiteral("输入新的市（县）："), edtCity);
    auto *panelButtons = new QHBoxLayout;
    panelButtons->addStretch(1);
    panelButtons->addWidget(btOk);
    panelButtons->addWidget(btCancel);
    form->addRow(panelButtons);
    pnlEdit->hide();

    auto *provinces = new QVBoxLayout;
    provinces->addWidget(lbProvince);
    provinces->addWidget(lstProvince, 1);
    auto *cities = new QVBoxLayout;
    cities->addWidget(lbCity);
    cities->addWidget(lstCity, 1);
    auto *lists = new QHBoxLayout;
    lists->addLayout(provinces, 1);
    lists->addLayout(cities, 1);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btAdd, btModify, btDelete})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btClose);

    auto *outer = new QVBoxLayout(this);
    outer->addLayout(lists, 1);
    outer->addWidget(lbCurrent);
    outer->addWidget(pnlEdit);
    outer->addLayout(buttons);

    // Every change of province row reloads the cities. loadProvinces blocks this signal and calls
    // loadCities itself, so the cities are read only once.
    connect(lstProvince, &QListWidget::currentRowChanged, this, [this] { loadCities(); });
    // The selection follows the current row only after it changed: show
    // the chosen city once the selection says so.
    connect(lstCity, &QListWidget::itemSelectionChanged, this,
            [this] { lbCurrent->setText(kCurrent + selectedCity()); });
    connect(btAdd, &QPushButton::clicked, this, [this] { btAddClick(); });
    connect(btModify, &QPushButton::clicked, this, [this] { btModifyClick(); });
    connect(btDelete, &QPushButton::clicked, this, [this] { btDeleteClick(); });
    connect(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
    connect(btCancel, &QPushButton::clicked, this, [this] { btCancelClick(); });
    connect(btClose, &QPushButton::clicked, this, &QDialog::close);
}

void TfrmSsSet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormFaceLoad(m_services.config(), this);
    // Runs after FormFaceLoad so the restored size is used when centring: with 1920 px available
    // and a 560 px frame, x = left + 680, and the top edge sits 100 px below the available area.
    if (const QScreen *s = screen()) {
        const QRect g = s->availableGeometry();
        move(g.left() + (g.width() - frameGeometry().width()) / 2, g.top() + 100);
    }
    // Read before loadProvinces, which clears the list and falls back to row 0.
    const QString keep = selectedProvince();
    loadProvinces();
    if (!keep.isEmpty())
        selectProvince(keep);
}

void TfrmSsSet::done(int result)
{
    FormFaceSave(m_services.config(), this);
    QDialog::done(result);
}

QString TfrmSsSet::selectedProvince() const
{
    const QListWidgetItem *item = lstProvince->currentItem();
    return item ? item->text() : QString();
}

QString TfrmSsSet::selectedCity() const
{
    const QListWidgetItem *item = lstCity->currentItem();
    // A current item alone is not enough: after loadCities no row is current, and the item must
    // also be selected. The text keeps the leading space added in loadCities, so callers trim it
    // where they need the bare name.
    return item && item->isSelected() ? item->text() : QString();
}

void TfrmSsSet::loadProvinces()
{
    {
        // Without the blocker, clearing the list and setting row 0 would each fire
        // currentRowChanged and reload the cities.
        const QSignalBlocker block(lstProvince);
        lstProvince->clear();
        try {
            lstProvince->addItems(m_regions.provinces());
        } catch (const DbError &) {
        }
        // On an empty result no row is chosen, so loadCities finds no province and leaves the city
        // list empty.
        if (lstProvince->count() > 0)
            lstProvince->setCurrentRow(0);
    }
    loadCities();
}

void TfrmSsSet::selectProvince(const QString &province)
{
    // MatchFixedString compares the whole text without case. When the province is already current
    // nothing is set, because the cities shown are already its own.
    const QList<QListWidgetItem *> found = lstProvince->findItems(province.trimmed(), Qt::MatchFixedString);
    if (!found.isEmpty() && found.first() != lstProvince->currentItem())
        lstProvince->setCurrentItem(found.first()); // reloads the cities
}

void TfrmSsSet::loadCities()
{
    {
        const QSignalBlocker block(lstCity);
        lstCity->clear();
        const QString province = selectedProvince();
        if (!province.isEmpty()) {
            try {
                for (const QString &city : m_regions.cities(province))
                    lstCity->addItem(u' ' + city);
            } catch (const DbError &) {
            }
        }
        // No city is chosen after a reload, so Modify needs an explicit click first.
        lstCity->setCurrentRow(-1);
    }
    // The blocker also swallowed itemSelectionChanged, so the label is reset here by hand.
    lbCurrent->setText(kCurrent);
}

void TfrmSsSet::openPanel(const QString &city)
{
    m_editing = true;
    edtProvince->setText(selectedProvince());
    edtCity->setText(city);
    // Locks the selection while the panel is open, so the province copied into edtProvince cannot
    // change beneath it; Close stays enabled.
    for (QWidget *w : {static_cast<QWidget *>(lstProvince), static_cast<QWidget *>(lstCity),
                       static_cast<QWidget *>(btAdd), static_cast<QWidget *>(btModify),
                       static_cast<QWidget *>(btDelete)})
        w->setEnabled(false);
    // Reads m_modifying, so the click handlers must set it before calling openPanel.
    pnlEdit->setTitle(m_modifying ? QStringLiteral("修 改") : QStringLiteral("添 加"));
    pnlEdit->show();
    btOk->setDefault(true); // Enter in the entries confirms them
    edtCity->setFocus();
}

void TfrmSsSet::closePanel()
{
    m_editing = false;
    btOk->setDefault(false);
    pnlEdit->hide();
    for (QWidget *w : {static_cast<QWidget *>(lstProvince), static_cast<QWidget *>(lstCity),
                       static_cast<QWidget *>(btAdd), static_cast<QWidget *>(btModify),
                       static_cast<QWidget *>(btDelete)})
        w->setEnabled(true);
}

void TfrmSsSet::btAddClick()
{
    m_modifying = false;
    // Add mode starts with the current province and an empty city.
    m_oldCity.clear();
    openPanel(QString());
}

void TfrmSsSet::btModifyClick()
{
    const QString city = selectedCity();
    // Empty when no city row is selected.
    if (city.isEmpty()) {
        alert(QStringLiteral("请先选中要修改的市(县)！"), QStringLiteral("提示"));
        return;
    }
    m_modifying = true;
    m_oldCity = city;
    openPanel(city.trimmed());
}

void TfrmSsSet::btCancelClick() { closePanel(); }

void TfrmSsSet::btOkClick()
{
    const QString province = edtProvince->text().trimmed();
    const QString city = edtCity->text().trimmed();
    // Returns before closePanel, so the panel stays open for correction.
    if (province.isEmpty() || city.isEmpty()) {
        alert(QStringLiteral("省和市输入不能为空！"), QStringLiteral("提示"));
        return;
    }
    // Quoted text for the messages, e.g. province 河北 and city 保定 give "河北--保定" in quotes.
    const QString pair = u'"' + province + QStringLiteral("--") + city + u'"';
    try {
        if (!m_modifying) {
            // An existing pair is only reported; nothing is written.
            if (m_regions.pairExists(province, city)) {
                alert(pair + QStringLiteral(" 已经存在，不需要添加！"), QStringLiteral("提示"));
            } else if (!m_regions.addPair(province, city)) {
                alert(QStringLiteral("意外错误！插入数据失败！"), QStringLiteral("提示"), false, PromptIcon::Error);
            } else {
                alert(pair + QStringLiteral("代码添加成功！"), QStringLiteral("提示"));
                // A new province joins the list: read both lists afresh.
                loadProvinces();
                selectProvince(province);
            }
        } else if (m_regions.renameCity(province, m_oldCity, city)) {
            alert(QStringLiteral("修改成功！"), QStringLiteral("提示"));
            loadCities();
        } else {
            alert(QStringLiteral("修改失败！"), QStringLiteral("提示"), false, PromptIcon::Error);
        }
    } catch (const DbError &) {
    }
    closePanel();
}

void TfrmSsSet::btDeleteClick()
{
    const QString province = selectedProvince();
    // Both values come from the current selection. A DbError returns without any message, and a
    // false result shows the failure message.
    const QString city = selectedCity().trimmed();
    bool gone = false;
    try {
        gone = m_regions.deletePair(province, city);
    } catch (const DbError &) {
        return;
    }
    if (!gone) {
        alert(QStringLiteral("删除失败！"), QStringLiteral("提示"), false, PromptIcon::Error);
        return;
    }
    alert(QStringLiteral("删除成功！"), QStringLiteral("提示"));
    // Only the cities are read again, and the province stays selected.
    loadCities();
}
