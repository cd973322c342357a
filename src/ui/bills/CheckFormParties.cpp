// The bill window's drawer, payee and dictionaries from the address book.

#include "ui/bills/CheckForm.h"
#include "kinds/KindRules.h"

#include "ui/bills/CheckFormParts.h"

#include "app/AppServices.h"
#include "db/ErrorDisplay.h"
#include "base/IniFile.h"
#include "ui/app/FormConfig.h"
#include "ui/bills/BillFormHost.h"
#include "ui/app/WindowRegistry.h"
#include "print/CurrentPrinter.h"
#include "bills/PrintRun.h"
#include "ui/bills/BillBinder.h"
#include "templates/TemplateRepository.h"
#include "db/Database.h"
#include "refdata/DAOPerson.h"
#include "refdata/DMServices.h"
#include "ui/refdata/PersonInfo.h"
#include "ui/refdata/PersonManage.h"
#include "templates/CheckTypeCatalog.h"
#include "base/Functions.h"
#include "base/Prompt.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QDateTime>
#include <QToolButton>
#include <QVBoxLayout>

using namespace CheckFormParts;

// ================================================================ drawer, payee, dictionaries

void TfmCheckForm::loadDefaultInOrOutInfo()
{
    // Hands setSender either the configured default drawer or null. With the setting off, the
    // drawer's copy, name, bank, account and place boxes are all emptied.
    setSender(m_services.useDefaultDrawer ? m_services.defaultDrawer() : nullptr);
}

// Keeps its own copy of the person, so later changes to the caller's object never reach the bill.
// Null drops that copy and empties the name, bank and account boxes.
void TfmCheckForm::setSender(const TPerson *person)
{
    if (person) {
        m_drawer = std::make_unique<TPerson>(*person);
        setOutComp(person->fullName);
        setOutBank(person->bank);
        setOutBankAcct(person->account);
    } else {
        m_drawer.reset();
        setOutComp(QString());
        setOutBank(QString());
        setOutBankAcct(QString());
    }
    // Runs for a person and for null alike, so the place boxes never keep an earlier party's
    // province or city.
    setPartyPlace(QStringLiteral("Out"), person);
}

// Mirrors setSender for the payee, except for when the copy is stored. The copy goes into m_payee
// only after the three boxes are filled. On null, the boxes are emptied before the old copy is
// dropped.
void TfmCheckForm::setReceiver(const TPerson *person)
{
    if (person) {
        auto copy = std::make_unique<TPerson>(*person);
        setInComp(person->fullName);
        setInBank(person->bank);
        setInBankAcct(person->account);
        m_payee = std::move(copy);
    } else {
        setInComp(QString());
        setInBank(QString());
        setInBankAcct(QString());
        m_payee.reset();
    }
    setPartyPlace(QStringLiteral("In"), person);
}

void TfmCheckForm::setPartyPlace(const QString &side, const TPerson *person)
{
    // Only the kinds with place boxes; the address book's names are shortened
    // to what goes before the printed "省" and "市/县".
    const QString prov = QStringLiteral("zd%1Prov").arg(side);
    // The names are built from the side, e.g. "Out" gives zdOutProv and zdOutCity.
    const QString city = QStringLiteral("zd%1City").arg(side);
    // A kind with neither box returns here. If it has one, both setText calls below still run.
    if (!control(prov) && !control(city))
        return;
    // With no person both boxes are emptied; otherwise each address-book value passes through the
    // SlipRules conversion first.
    setText(prov, person ? SlipRules::provinceOnForm(person->province) : QString());
    setText(city, person ? SlipRules::cityOnForm(person->city) : QString());
}

void TfmCheckForm::setInComp(const QString &text)
{
    setText(QStringLiteral("zdInComp"), text);
}
void TfmCheckForm::setOutComp(const QString &text) { setText(QStringLiteral("zdOutComp"), text); }
void TfmCheckForm::setOutBank(const QString &text) { setText(QStringLiteral("zdOutBank"), text); }
void TfmCheckForm::setOutBankAcct(const QString &text) { setText(QStringLiteral("zdOutBankAcct"), text); }
// The payee's bank fields exist on the kinds other than the cheque.
void TfmCheckForm::setInBank(const QString &text) { setText(QStringLiteral("zdInBank"), text); }
void TfmCheckForm::setInBankAcct(const QString &text) { setText(QStringLiteral("zdInBankAcct"), text); }
void TfmCheckForm::setYongTu(const QString &text)
{
    // The stub follows through the bill's stub copies.
    setText(QStringLiteral("zdYT"), text);
}

void TfmCheckForm::pickDrawer()
{
    // A host-supplied picker, when set, takes the place of the address-book dialog for own
    // companies. Whatever comes back is passed on, and an empty result clears the drawer side.
    auto picked = m_hooks.pickPerson
                      ? m_hooks.pickPerson(PersonText::Own, QStringLiteral("选取付款行"))
                      : fetchOnePerson(m_services.db(), &m_services.config(), {}, PersonText::Own,
                                       QStringLiteral("选取付款行"), this);
    setSender(picked.get());
}

void TfmCheckForm::pickPayee()
{
    // Same as pickDrawer, but for customers, and the result lands on the payee side.
    auto picked = m_hooks.pickPerson
                      ? m_hooks.pickPerson(PersonText::Customer, QStringLiteral("选取收款人"))
                      : fetchOnePerson(m_services.db(), &m_services.config(), {}, PersonText::Customer,
                                       QStringLiteral("选取收款人"), this);
    setReceiver(picked.get());
}

void TfmCheckForm::zdOutCompExit()
{
    // Leaving the box while a stored bill is being loaded is no edit and starts no look-up.
    if (m_loading)
        return;
    m_state.edited();
    // Only the bank and account are filled from an exact full-name match. The name stays as typed
    // and setSender is not called.
    lookUpPartyName(QStringLiteral("Out"), PartyFill::AccountAndBank);
}

void TfmCheckForm::zdInCompEnter()
{
    // The typed text is tried as a quick code. On a match the whole payee is replaced, so the box
    // then shows the full name; with no match the text stays.
    const QString text = controlText(QStringLiteral("zdInComp")).trimmed();
    if (text.isEmpty())
        return;
    if (auto found = m_services.persons().findByQuickCode(text))
        setReceiver(found.get());
}

void TfmCheckForm::zdInCompChosen(const QString &)
{
    // A chosen list entry is a full name, so the whole payee, places included, is taken from the
    // address book.
    lookUpPartyName(QStringLiteral("In"), PartyFill::Whole);
}

// ---------------------------------------------------------------- party look-ups

QString TfmCheckForm::twoBanksMessage(const QString &account)
{
    // The account is appended to the end of the message, so the clerk sees which account has two
    // banks.
    return QStringLiteral("异常：查询到账号中同一个账号对应两个银行的错误数据,") + account;
}

bool TfmCheckForm::lookUpPartyName(const QString &side, PartyFill fill)
{
    // m_looking is raised while this window sets a party's boxes. Any look-up started from those
    // boxes' handlers returns here at once instead of looking up again.
    if (m_loading || m_looking > 0)
        return false;
    const QString typed = controlText(QStringLiteral("zd%1Comp").arg(side));
    const QString name = typed.trimmed();
    // The untrimmed payee text is compared with the prompt, so the placeholder prompt is never
    // looked up as a company name.
    if (name.isEmpty() || (side == QLatin1String("In") && typed == m_kind.payeePrompt))
        return false;
    std::unique_ptr<TPerson> found;
    try {
        found = m_services.persons().findByFullName(name);
    } catch (const DbError &) {
        return false; // a failed look-up finds nothing
    }
    if (!found)
        return false;
    if (fill == PartyFill::AccountAndBank) {
        // Not guarded: setting the account runs its own look-up where the
        // window wires one to every change of the account.
        setText(QStringLiteral("zd%1Bank").arg(side), found->bank);
        setText(QStringLiteral("zd%1BankAcct").arg(side), found->account);
        return true;
    }
    // setSender and setReceiver change the name and bank boxes. The raised counter keeps the
    // look-ups those changes start from running again.
    ++m_looking;
    if (side == QLatin1String("Out"))
        setSender(found.get());
    else
        setReceiver(found.get());
    --m_looking;
    return true;
}

// Unlike lookUpPartyName, this ignores m_loading and does not skip the payee prompt. It tries the
// full name first, then the quick code, and always fills the whole party.
bool TfmCheckForm::lookUpPartyNameOrCode(const QString &side)
{
    const QString name = controlText(QStringLiteral("zd%1Comp").arg(side)).trimmed();
    if (name.isEmpty() || m_looking > 0)
        return false;
    std::unique_ptr<TPerson> found;
    try {
        DAOPerson &persons = m_services.persons();
        found = persons.findByFullName(name);
        if (!found)
            found = persons.findByQuickCode(name);
    } catch (const DbError &) {
        return false;
    }
    if (!found)
        return false;
    ++m_looking;
    if (side == QLatin1String("Out"))
        setSender(found.get());
    else
        setReceiver(found.get());
    --m_looking;
    return true;
}

void TfmCheckForm::lookUpPartyAccount(const QString &side, bool keepBankWhenEmpty)
{
    if (m_loading || m_looking > 0)
        return;
    const QString acctName = QStringLiteral("zd%1BankAcct").arg(side);
    const QString account = controlText(acctName).trimmed();
    // With keepBankWhenEmpty, an emptied account leaves the bank as it is. Without it, the empty
    // account still goes to the query below.
    if (account.isEmpty() && keepBankWhenEmpty)
        return;
    ++m_looking;
    // Done lowers the counter on every return, including the early return when the query fails.
    struct Done {
        int &n;
        ~Done() { --n; }
    } done{m_looking};
    // Writes the trimmed account back only when it differs, e.g. " 6222 " becomes "6222". The
    // write happens while the counter is raised, so the change it causes starts no second look-up.
    if (controlText(acctName) != account)
        setText(acctName, account);
    QStringList banks;
    try {
        banks = m_services.persons().loadBankNamesByAccount(account);
    } catch (const DbError &) {
        return;
    }
    const QString bankName = QStringLiteral("zd%1Bank").arg(side);
    // Two or more banks for one account is bad data: the clerk is told and the bank box stays
    // untouched. Exactly one bank fills the box, and none empties it.
    if (banks.size() >= 2)
        alert(twoBanksMessage(account), kPromptCaption);
    else if (banks.size() == 1)
        setText(bankName, banks.first());
    else
        setText(bankName, QString());
}

void TfmCheckForm::fillPartyAccounts(const QString &side)
{
    // Only kinds whose account box is a combo box get a list. Line-edit kinds, an unnamed party
    // and a loading bill all return without querying.
    auto *accounts = qobject_cast<QComboBox *>(control(QStringLiteral("zd%1BankAcct").arg(side)));
    const QString name = controlText(QStringLiteral("zd%1Comp").arg(side)).trimmed();
    if (!accounts || m_loading || name.isEmpty())
        return;
    QStringList list;
    try {
        list = m_services.persons().loadAccountsByCompany(name);
    } catch (const DbError &) {
        return;
    }
    // The typed account is put back after the list is replaced. Signals are blocked, so refilling
    // starts no account look-up.
    const QString current = accounts->currentText();
    QSignalBlocker block(accounts);
    accounts->clear();
    accounts->addItems(list);
    accounts->setCurrentText(current);
}

void TfmCheckForm::fillListOnEnter(QComboBox *combo)
{
    // A list is loaded once, on its first entry. A non-empty list is left alone, and initFormType
    // empties zdYT, zdDef1 and zdDef2 so they load again for the next template.
    if (!combo || combo->count() > 0)
        return;
    const QString name = combo->objectName();
    QStringList items;
    try {
        // The object name is compared without case, so a box named e.g. ZDINCOMP still gets its
        // list.
        if (name.compare(QLatin1String("zdOutComp"), Qt::CaseInsensitive) == 0)
            items = m_services.persons().loadCompanyList(PersonText::Own);
        else if (name.compare(QLatin1String("zdInComp"), Qt::CaseInsensitive) == 0)
            items = m_services.persons().loadCompanyList(PersonText::Customer);
        else if (name.compare(QLatin1String("zdYT"), Qt::CaseInsensitive) == 0)
            items = m_services.dict().loadDMListByName(QStringLiteral("用途"), QStringLiteral("0"));
        else if (name.compare(QLatin1String("zdDef1"), Qt::CaseInsensitive) == 0
                 || name.compare(QLatin1String("zdDef2"), Qt::CaseInsensitive) == 0) {
            const QString dict = name.compare(QLatin1String("zdDef1"), Qt::CaseInsensitive) == 0
                                     ? QStringLiteral("自定义1")
                                     : QStringLiteral("自定义2");
            // Custom lists are looked for under the current template's id first. Only when that
            // gives nothing is the shared list under "0" used.
            items = m_services.dict().loadDMListByName(dict, QString::number(m_formTemplateId));
            if (items.isEmpty())
                items = m_services.dict().loadDMListByName(dict, QStringLiteral("0"));
        }
    } catch (const DbError &) {
        items.clear(); // the list stays empty
    }
    // Filling an empty list makes its first entry current for a moment; that
    // entry was chosen by nobody, so no look-up may see it.
    Quiet q(m_quiet);
    // The text typed before filling is kept. Setting the index to -1 and then the edit text shows
    // it again instead of the first entry.
    const QString text = combo->currentText();
    QSignalBlocker block(combo);
    combo->addItems(items);
    combo->setCurrentIndex(-1);
    combo->setEditText(text);
}

void TfmCheckForm::btSaveSKRenClick()
{
    TPerson typed;
    // The name is kept untrimmed, while the bank and account below are trimmed. The payee prompt
    // counts as no name.
    QString name = controlText(QStringLiteral("zdInComp"));
    if (name == m_kind.payeePrompt)
        name.clear();
    typed.fullName = name;
    // Kinds with the payee's bank on the form hand it along (the cheque has none).
    typed.bank = controlText(QStringLiteral("zdInBank")).trimmed();
    typed.account = controlText(QStringLiteral("zdInBankAcct")).trimmed();
    typed.companyType = PersonText::Customer;
    // A host hook, when set, receives the typed person instead of the editor opening.
    if (m_hooks.offerPerson) {
        m_hooks.offerPerson(typed);
        return;
    }
    Tfrm_PersonInfo editor(m_services.db(), &m_services.config(), this);
    // The typed person goes to saveOnePerson together with an info editor built on this window's
    // database and configuration.
    saveOnePerson(editor, &typed);
}
