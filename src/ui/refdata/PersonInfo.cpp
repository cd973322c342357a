/*
 * Edits one address-book entry, one company or person with one bank account, in a form of
 * captioned fields built in the constructor. Fields are filled from a TPerson by showPerson and
 * read back by personFromFields. The id label is the only record of which stored entry is shown:
 * empty means the next save inserts, a number means it updates that entry. The event filter drives
 * four things: Enter moves along a fixed chain of fields, focusing a province or country combo
 * loads its list, leaving the district box merges the district into the address, and clicking the
 * quick-code caption explains quick codes. saveOnePerson is the way in for a company typed on a
 * bill form.
 */
#include "ui/refdata/PersonInfo.h"

#include "templates/ConfigStore.h"
#include "ui/app/FormConfig.h"
#include "base/Prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kDistrictPlaceholder = QStringLiteral("请直接输入");
const QString kDefaultCountry = QStringLiteral("中国");
const QString kCaptionTip = QStringLiteral("提示");

// On an editable combo the text is set even when it is not in the list. On a fixed combo, text
// missing from the list gives index -1, which leaves nothing selected.
void setComboText(QComboBox *cb, const QString &text)
{
    if (cb->isEditable()) {
        cb->setEditText(text);
        return;
    }
    cb->setCurrentIndex(cb->findText(text));
}

void fillCombo(QComboBox *cb, const QStringList &items)
{
    // Reloading a list must not lose what the clerk typed.
    const QString typed = cb->currentText();
    // With signals blocked, clearing and refilling the list emits no currentTextChanged, so
    // filling the province list does not set off reloadCities. The text is put back only after the
    // list has been refilled.
    const QSignalBlocker block(cb);
    cb->clear();
    cb->addItems(items);
    cb->setEditText(typed);
}
} // namespace

Tfrm_PersonInfo::Tfrm_PersonInfo(DbConnection &db, ConfigStore *config, QWidget *parent)
    : QDialog(parent), m_dao(db), m_config(config)
{
    setObjectName(QStringLiteral("frm_PersonInfo"));
    setWindowTitle(QStringLiteral("单位详细资料"));

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    int row = 0;
    // One field per line: caption, control, note.
    auto place = [&](const QString &caption, QWidget *field, const QString &note = QString(),
                     QLabel *label = nullptr) {
        // A caller-made label (the quick-code caption, which needs its own event filter) replaces
        // the plain caption label.
        if (!label)
            label = new QLabel(caption, this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The buddy hands focus to the field when the caption's shortcut is used.
        label->setBuddy(field);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
        if (!note.isEmpty())
            grid->addWidget(new QLabel(note, this), row, 2);
        // Each call takes the next grid row, so fields appear in the order of the calls below.
        ++row;
    };

    edtName = addEdit(QStringLiteral("edtName"), 80);
    place(QStringLiteral("*单位全称："), edtName);
    edtInputCode = addEdit(QStringLiteral("edtInputCode"), 24);
    lbInputCode = new QLabel(QStringLiteral("输入助记码："), this);
    lbInputCode->setObjectName(QStringLiteral("lbInputCode"));
    lbInputCode->setCursor(Qt::WhatsThisCursor);
    // The filter turns a mouse release on this caption into the quick-code explanation.
    lbInputCode->installEventFilter(this);
    place(QString(), edtInputCode, QString(), lbInputCode);
    edtIdentity = addEdit(QStringLiteral("edtIdentity"), 32);
    place(QStringLiteral("识别号："), edtIdentity, QStringLiteral("（企业纳税识别号或者个人身份证号）"));
    edtBank = addEdit(QStringLiteral("edtBank"), 80);
    place(QStringLiteral("开户银行："), edtBank);
    edtBankAcct = addEdit(QStringLiteral("edtBankAcct"), 32);
    place(QStringLiteral("开户行账号："), edtBankAcct);
    edtBankAddr = addEdit(QStringLiteral("edtBankAddr"), 80);
    place(QStringLiteral("开户行地址："), edtBankAddr);
    edtBankNo = addEdit(QStringLiteral("edtBankNo"), 24);
    place(QStringLiteral("银行行号："), edtBankNo, QStringLiteral("(可不填写)"));
    cbAcountType = addCombo(QStringLiteral("cbAcountType"), 0, false);
    cbAcountType->addItems({PersonText::Own, PersonText::Customer});
    place(QStringLiteral("单位类型："), cbAcountType);
    edtGroup = addCombo(QStringLiteral("edtGroup"), 32, true);
    place(QStringLiteral("单位分组："), edtGroup, QStringLiteral("(可直接输入新分组名)"));
    edtContactor = addEdit(QStringLiteral("edtContactor"), 48);
    place(QStringLiteral("*联系人："), edtContactor);
    edtPhone = addEdit(QStringLiteral("edtPhone"), 32);
    place(QStringLiteral("电话："), edtPhone);
    edtHandset = addEdit(QStringLiteral("edtHandset"), 32);
    place(QStringLiteral("手机："), edtHandset);
    edtCountry = addCombo(QStringLiteral("edtCountry"), 24, true);
    place(QStringLiteral("国家："), edtCountry);
    edtProvince = addCombo(QStringLiteral("edtProvince"), 32, true);
    place(QStringLiteral("省："), edtProvince);
    edtCity = addCombo(QStringLiteral("edtCity"), 32, true);
    place(QStringLiteral("市县："), edtCity);
    edtTown = addCombo(QStringLiteral("edtTown"), 32, true);
    // The placeholder is a list item of the district combo. personFromFields and leaveDistrict
    // treat it as an empty district.
    edtTown->addItem(kDistrictPlaceholder);
    place(QStringLiteral("镇区："), edtTown);
    edtAddress = addEdit(QStringLiteral("edtAddress"), 160);
    place(QStringLiteral("单位地址："), edtAddress, QStringLiteral("(建议包含镇区)"));
    edtZipcode = addEdit(QStringLiteral("edtZipcode"), 32);
    place(QStringLiteral("邮编："), edtZipcode);
    edtRemark = addEdit(QStringLiteral("edtRemark"), 128);
    place(QStringLiteral("其他备注："), edtRemark);
    edtDef1 = addEdit(QStringLiteral("edtDef1"), 64);
    place(QStringLiteral("自定义1："), edtDef1);
    edtDef2 = addEdit(QStringLiteral("edtDef2"), 64);
    place(QStringLiteral("自定义2："), edtDef2);
    edtDef3 = addEdit(QStringLiteral("edtDef3"), 64);
    place(QStringLiteral("自定义3："), edtDef3);
    // This hint spans all three columns and stays hidden until setOverseasHintVisible(true).
    lbDefHint = new QLabel(QStringLiteral("自定义1:代理行账号           自定义2:代理银行              自定义3:代理行地址"), this);
    lbDefHint->setObjectName(QStringLiteral("lbDefHint"));
    lbDefHint->setVisible(false);
    grid->addWidget(lbDefHint, row++, 0, 1, 3);
    // The id label, shown in the button row, holds the stored id of the entry on screen. shownId
    // reads it back.
    edtID = new QLabel(this);
    edtID->setObjectName(QStringLiteral("edtID"));
    edtID->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    ckAddNext = new QCheckBox(QStringLiteral("单位保存后立即添加下一条"), this);
    ckAddNext->setObjectName(QStringLiteral("ckAddNext"));
    auto button = [this](const QString &name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        // Without auto-default, Enter in a field does not press Save, so the Enter chain below can
        // take the key.
        b->setAutoDefault(false);
        return b;
    };
    btSave = button(QStringLiteral("btSave"), QStringLiteral("保  存(&S)"));
    btSaveClose = button(QStringLiteral("btSaveClose"), QStringLiteral("保存并关闭(&M)"));
    btClear = button(QStringLiteral("btClear"), QStringLiteral("重 填 (&N)"));
    btCopy = button(QStringLiteral("btCopy"), QStringLiteral("多头单位(&C)"));
    btCopy->setToolTip(QStringLiteral("副本保存需修改银行账号"));
    btClose = button(QStringLiteral("btClose"), QStringLiteral("关  闭(&X)"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ckAddNext);
    buttons->addStretch();
    buttons->addWidget(edtID);
    for (QPushButton *b : {btSave, btSaveClose, btClear, btCopy, btClose})
        buttons->addWidget(b);
    auto *main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addLayout(buttons);

    // The lambda drops save()'s bool result, which the clicked signal cannot take.
    connect(btSave, &QPushButton::clicked, this, [this] { save(); });
    connect(btSaveClose, &QPushButton::clicked, this, [this] {
        save();
        close();
    });
    connect(btClear, &QPushButton::clicked, this, &Tfrm_PersonInfo::clearFields);
    connect(btCopy, &QPushButton::clicked, this, &Tfrm_PersonInfo::startCopy);
    connect(btClose, &QPushButton::clicked, this, &QDialog::close);
    // Both the province and the country reload the city list. Filling the province list itself
    // does not, because fillCombo blocks signals.
    connect(edtProvince, &QComboBox::currentTextChanged, this, &Tfrm_PersonInfo::reloadCities);
    connect(edtCountry, &QComboBox::currentTextChanged, this, &Tfrm_PersonInfo::reloadCities);

    // Enter walks the fields in the order a clerk fills them.
    m_enterChain = {edtName,      edtInputCode, edtBank,    edtBankAcct, edtBankAddr, edtBankNo,
                    cbAcountType, edtGroup,     edtContactor, edtPhone,  edtHandset,  edtCountry,
                    edtProvince,  edtCity,      edtTown,    edtAddress};
    // The identity field is not in the chain and has no filter, so Enter there keeps its default
    // handling. Example: Enter in the quick-code field (index 1) moves focus to the bank field
    // (index 2).
    for (QWidget *w : m_enterChain)
        w->installEventFilter(this);
    // Key presses and focus changes of an editable combo reach its inner line edit, so that edit
    // needs the filter too. eventFilter maps it back to the combo.
    for (QComboBox *cb : {edtGroup, edtCountry, edtProvince, edtCity, edtTown})
        cb->lineEdit()->installEventFilter(this);

    // Starts with the defaults: the customer type, the default country and no id.
    clearFields();
}

QLineEdit *Tfrm_PersonInfo::addEdit(const QString &name, int maxLength)
{
    auto *e = new QLineEdit(this);
    e->setObjectName(name);
    // The limit stops the typing. Text set by setText longer than the limit is cut to it.
    e->setMaxLength(maxLength);
    e->setMinimumWidth(260);
    return e;
}

QComboBox *Tfrm_PersonInfo::addCombo(const QString &name, int maxLength, bool editable)
{
    auto *cb = new QComboBox(this);
    cb->setObjectName(name);
    cb->setEditable(editable);
    // NoInsert keeps typed text out of the drop-down list. With the completer gone, typing is not
    // auto-completed from the list.
    cb->setInsertPolicy(QComboBox::NoInsert);
    if (editable) {
        // Only an editable combo has a line edit to limit, so maxLength means nothing for a fixed
        // combo.
        cb->lineEdit()->setMaxLength(maxLength);
        cb->setCompleter(nullptr);
    }
    return cb;
}

void Tfrm_PersonInfo::setOverseasHintVisible(bool visible) { lbDefHint->setVisible(visible); }

void Tfrm_PersonInfo::clearFields()
{
    for (QLineEdit *e : {edtName, edtInputCode, edtIdentity, edtBank, edtBankAcct, edtBankAddr, edtBankNo,
                         edtContactor, edtPhone, edtHandset, edtAddress, edtZipcode, edtRemark, edtDef1, edtDef2,
                         edtDef3})
        e->clear();
    for (QComboBox *cb : {edtGroup, edtProvince, edtCity, edtTown})
        cb->setEditText(QString());
    edtCountry->setEditText(kDefaultCountry);
    // The account type falls back to the customer type, as showPerson does.
    cbAcountType->setCurrentIndex(cbAcountType->findText(PersonText::Customer));
    // An empty id label makes the next save insert a new entry.
    edtID->clear();
}

bool Tfrm_PersonInfo::loadPerson(qint64 id)
{
    TPerson p;
    p.id = id;
    // Only a count of exactly 1 counts as found. Otherwise the fields stay as they were.
    if (m_dao.loadById(p) != 1)
        return false;
    showPerson(p);
    return true;
}

void Tfrm_PersonInfo::showPerson(const TPerson &p)
{
    edtName->setText(p.fullName);
    edtInputCode->setText(p.quickCode);
    edtIdentity->setText(p.identity);
    edtBank->setText(p.bank);
    edtBankAcct->setText(p.account);
    edtBankAddr->setText(p.bankAddress);
    edtBankNo->setText(p.bankNo);
    cbAcountType->setCurrentIndex(
        cbAcountType->findText(p.companyType == PersonText::Own ? PersonText::Own : PersonText::Customer));
    setComboText(edtGroup, p.group);
    edtContactor->setText(p.contact);
    edtPhone->setText(p.phone);
    edtHandset->setText(p.mobile);
    setComboText(edtCountry, p.country);
    setComboText(edtProvince, p.province);
    setComboText(edtCity, p.city);
    setComboText(edtTown, p.district);
    edtAddress->setText(p.address);
    edtZipcode->setText(p.postcode);
    edtRemark->setText(p.extension);
    edtDef1->setText(p.custom1);
    edtDef2->setText(p.custom2);
    edtDef3->setText(p.custom3);
    // Ids of zero or less leave the label empty, so saving such a record inserts.
    edtID->setText(p.id > 0 ? QString::number(p.id) : QString());
}

// An empty or non-numeric label gives 0, which save takes as "no id yet".
qint64 Tfrm_PersonInfo::shownId() const { return edtID->text().trimmed().toLongLong(); }

TPerson Tfrm_PersonInfo::personFromFields() const
{
    TPerson p;
    p.id = shownId();
    p.fullName = edtName->text();
    // Only the quick code, bank and account are trimmed. The other fields are stored as typed.
    p.quickCode = edtInputCode->text().trimmed();
    p.identity = edtIdentity->text();
    p.bank = edtBank->text().trimmed();
    p.account = edtBankAcct->text().trimmed();
    p.bankAddress = edtBankAddr->text();
    p.bankNo = edtBankNo->text();
    p.companyType = cbAcountType->currentText() == PersonText::Own ? PersonText::Own : PersonText::Customer;
    p.group = edtGroup->currentText();
    p.contact = edtContactor->text();
    p.phone = edtPhone->text();
    p.mobile = edtHandset->text();
    p.country = edtCountry->currentText();
    p.province = edtProvince->currentText();
    p.city = edtCity->currentText();
    const QString town = edtTown->currentText();
    // The district placeholder is never stored: it becomes an empty district.
    p.district = town == kDistrictPlaceholder ? QString() : town;
    p.address = edtAddress->text();
    p.postcode = edtZipcode->text();
    p.extension = edtRemark->text();
    p.custom1 = edtDef1->text();
    p.custom2 = edtDef2->text();
    p.custom3 = edtDef3->text();
    return p;
}

void Tfrm_PersonInfo::presetCompanyType(const QString &type)
{
    const int i = cbAcountType->findText(type);
    // An unknown type leaves the current choice alone.
    if (i >= 0)
        cbAcountType->setCurrentIndex(i);
}

void Tfrm_PersonInfo::presetGroup(const QString &group) { edtGroup->setEditText(group); }

void Tfrm_PersonInfo::offerTyped(const TPerson &typed)
{
    TPerson shown;
    // With no stored match, the default country survives unless mergeTyped copies a typed country
    // over it.
    shown.country = kDefaultCountry;
    if (auto found = m_dao.findExistingFor(typed)) {
        shown = *found;
        // Read the whole entry by its id, as the editor shows stored entries.
        m_dao.loadById(shown);
    }
    DAOPerson::mergeTyped(shown, typed);
    // Clearing first leaves no field of an earlier entry where the shown record has none.
    clearFields();
    showPerson(shown);
}

bool Tfrm_PersonInfo::save()
{
    TPerson p = personFromFields();
    // Read before storing, because storePerson sets the id of a new entry. That makes hadId choose
    // between the "updated" and "added" messages.
    const bool hadId = p.id > 0;
    try {
        // Success needs a count of 1 and a positive id. Either failing shows the generic failure
        // and leaves the id label unchanged.
        if (m_dao.storePerson(p) != 1 || p.id <= 0) {
            alert(QStringLiteral("数据添加或更新失败！"), kCaptionTip);
            return false;
        }
    } catch (const DbError &e) {
        alert(QStringLiteral("添加更新失败，Error=") + e.message(), QStringLiteral("错误"), false, PromptIcon::Error);
        return false;
    }
    // Show the stored id: saving again changes this entry instead of adding
    // a second one.
    edtID->setText(QString::number(p.id));
    alert(hadId ? QStringLiteral("历史单位资料资料更新成功！") : QStringLiteral("新增单位资料添加成功！"), kCaptionTip);
    // Emitted only after the id label shows the stored id, so a listener that searches again sees
    // the entry.
    emit saved(p.id);
    if (ckAddNext->isChecked()) {
        // With "add next" ticked, the stored entry is cleared away and the id label emptied, so
        // the next save inserts.
        clearFields();
        edtName->setFocus();
    }
    return true;
}

void Tfrm_PersonInfo::startCopy()
{
    // Every field stays. With no id, the next save inserts a second entry with the same data, in
    // which the clerk then changes the account.
    edtID->clear();
    edtContactor->setFocus();
}

QString Tfrm_PersonInfo::addressWithDistrict(const QString &address, const QString &district)
{
    // Example: address "人民路1号" and district " 城关镇 " give "城关镇人民路1号". With the address already
    // containing "城关镇", the address is returned unchanged.
    const QString d = district == kDistrictPlaceholder ? QString() : district.trimmed();
    if (d.isEmpty() || address.contains(d))
        return address;
    return d + address;
}

void Tfrm_PersonInfo::leaveDistrict()
{
    // The placeholder is taken out of the box before the merge, so the clerk is not left looking
    // at it.
    if (edtTown->currentText() == kDistrictPlaceholder)
        edtTown->setEditText(QString());
    edtAddress->setText(addressWithDistrict(edtAddress->text(), edtTown->currentText()));
}

void Tfrm_PersonInfo::reloadCities()
{
    // An empty province text is still passed to the DAO, which decides what list that gives.
    fillCombo(edtCity, m_dao.loadCitiesOfProvince(edtProvince->currentText()));
}

void Tfrm_PersonInfo::explainQuickCode()
{
    alert(QStringLiteral("助记码是单位的简短代码（如拼音首字母）。\r"
                         "在票据的单位栏输入助记码后按回车，即可调出助记码完全相同的单位；\r"
                         "输入中含有\"%\"或\"*\"时，调出助记码包含其余字符的第一个单位。"),
          QStringLiteral("message"));
}

bool Tfrm_PersonInfo::eventFilter(QObject *watched, QEvent *event)
{
    // Consuming the release stops any further handling of the click on the caption.
    if (watched == lbInputCode && event->type() == QEvent::MouseButtonRelease) {
        explainQuickCode();
        return true;
    }
    // The line edit inside an editable combo stands for its combo.
    QWidget *w = qobject_cast<QWidget *>(watched);
    // For the inner line edit of a combo, w becomes the combo. The chain lookup and focus checks
    // below compare against combos.
    if (w && qobject_cast<QComboBox *>(w->parentWidget()) && w->parentWidget() != this)
        w = w->parentWidget();

    if (event->type() == QEvent::FocusIn) {
        // The province and country lists load once, on first focus. The city list reloads on every
        // focus because it depends on the province.
        if (w == edtProvince && !m_provincesLoaded) {
            fillCombo(edtProvince, m_dao.loadProvinces());
            m_provincesLoaded = true;
        } else if (w == edtCity) {
            reloadCities();
        } else if (w == edtCountry && !m_countriesLoaded) {
            fillCombo(edtCountry, m_dao.loadCountries());
            m_countriesLoaded = true;
        }
    } else if (event->type() == QEvent::FocusOut && w == edtTown
               && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason) {
        leaveDistrict();
    } else if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Only a bare Enter is handled. Enter with a modifier passes through.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            const int i = int(m_enterChain.indexOf(w));
            if (i >= 0) {
                // At the last field (the address), Enter is still consumed but focus stays there.
                if (i + 1 < m_enterChain.size())
                    m_enterChain.at(i + 1)->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Tfrm_PersonInfo::showEvent(QShowEvent *event)
{
    // The group list: the known groups plus the default drawer's.
    fillCombo(edtGroup, m_dao.loadPersonTableGroupList() << PersonText::DefaultDrawer);
    if (m_config)
        FormFaceLoad(*m_config, this);
    QDialog::showEvent(event);
}

void Tfrm_PersonInfo::done(int result)
{
    // The size is saved only while the window is still shown, the same rule Tfm_PersonManage::done
    // follows.
    if (m_config && isVisible())
        FormFaceSave(*m_config, this);
    QDialog::done(result);
}

void saveOnePerson(Tfrm_PersonInfo &editor, const TPerson *typed)
{
    // A null record opens nothing.
    if (!typed)
        return;
    // A record that already has an id is stored without showing the editor, and a database error
    // is only reported. The local copy keeps the caller's record unchanged by storePerson.
    if (typed->id > 0) {
        TPerson copy = *typed;
        try {
            editor.dao().storePerson(copy);
        } catch (const DbError &e) {
            alert(QStringLiteral("添加更新失败，Error=") + e.message(), QStringLiteral("错误"), false,
                  PromptIcon::Error);
        }
        return;
    }
    editor.offerTyped(*typed);
    // Modal: returns once the clerk closes the editor, saved or not.
    editor.exec();
}
