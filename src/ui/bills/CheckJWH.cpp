/*
 * Builds the remittance application form on the TfmCheckForm base and routes its input through one
 * event filter keyed on object names. buildBillControls creates every named control on the
 * picture, along with hidden tick boxes, overlay combos, pick frames and the toolbar. It then
 * installs the form as filter on each named child, so eventFilter can show overlays, fill combo
 * lists lazily and redirect focus. Amount parts go through one shared entry: partEnter loads it,
 * commitAmount writes it back, and setAmounts re-renders the parts. Remitter and payee fields come
 * from pick hooks or dialogs, or from lookups by full name or quick code.
 */
#include "ui/bills/CheckJWH.h"

#include "app/AppServices.h"
#include "ui/app/MainMDI.h"
#include "kinds/KindRules.h"
#include "ui/bills/BillFormHost.h"
#include "db/Database.h"
#include "refdata/DAOPerson.h"
#include "refdata/DMServices.h"
#include "ui/refdata/PersonInfo.h"
#include "ui/refdata/PersonManage.h"
#include "base/Functions.h"
#include "base/Prompt.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>

namespace {

// The three amount part controls; the first one is where focus is sent from either total, and all
// three are cleared on a new check.
const QStringList kParts = {QStringLiteral("XIANHJE"), QStringLiteral("GOUHJE"), QStringLiteral("QITAJE")};
// The three account edits; focusing any of them lays the CBWaiHuiAcct combo over it.
const QStringList kAccounts = {QStringLiteral("XianHACCT"), QStringLiteral("GouHACCT"), QStringLiteral("QitaACCT")};

// Null-safe and case-insensitive, so callers can pass the result of ownerOf unchecked; a null
// object always yields false.
bool named(const QObject *o, const QString &name)
{
    return o && o->objectName().compare(name, Qt::CaseInsensitive) == 0;
}

// Returns true on the first matching name; an empty list yields false.
bool namedAny(const QObject *o, const QStringList &names)
{
    for (const QString &n : names)
        if (named(o, n))
            return true;
    return false;
}

} // namespace

// Binds the remittance kind, whose boxGroups and payeePrompt are read later in this file.
TfmCheckJWH::TfmCheckJWH(AppServices &services, BillFormHooks hooks, QWidget *parent)
    : TfmCheckForm(services, remittanceKind(), std::move(hooks), parent)
{
}

// ================================================================ controls

void TfmCheckJWH::buildBillControls(QWidget *picture)
{
    using namespace BillColors;
    addEdit(QStringLiteral("OuterComp"), QStringLiteral("汇款人名称"), Face);
    addEdit(QStringLiteral("OUTERCOMPADDR"), QStringLiteral("汇款人地址"), Face);
    // Both identity edits share one hint.
    const QString identityHint = QStringLiteral("可在 设计模式-设置默认值，以免每次输入");
    addEdit(QStringLiteral("DUIGIDENTITY"), identityHint, Face);
    addEdit(QStringLiteral("DUISIDENTITY"), identityHint, Face);
    addEdit(QStringLiteral("InnerComp"), QStringLiteral("收款人全称(支持助记码输入: 助记码+回车)"), Face);
    addEdit(QStringLiteral("InnerAddr"), QStringLiteral("收款人地址"), Face);
    addEdit(QStringLiteral("InnerBank"), QStringLiteral("收款人开户银行"), Face);
    addEdit(QStringLiteral("InnerBankAddr"), QStringLiteral("收款人开户银行地址"), Face);
    addEdit(QStringLiteral("InnerBankAcct"), QStringLiteral("收款人账号"), Face);
    addEdit(QStringLiteral("INNERAGENTBANK"), QStringLiteral("单位属性项: 自定义2"), Face);
    addEdit(QStringLiteral("INNERAGENTBANKAddr"), QStringLiteral("单位属性项:自定义3"), Face);
    addEdit(QStringLiteral("INNERAGENTBANKAcct"), QStringLiteral("单位属性项:自定义1"), Face);
    addEdit(QStringLiteral("INNERCOUNTRY"), QStringLiteral("收款人国家或地区"), Face);
    addEdit(QStringLiteral("INNERCOUNTRYCODE"), QStringLiteral("收款人区域编码"), Face);
    for (const QString &part : kParts)
        addEdit(part, QStringLiteral("输入金额小写+回车"), Face);
    for (const QString &account : kAccounts)
        addEdit(account, QStringLiteral("外汇账号（可在，字典管理-外汇账户 添加修改）"), Face);
    // The totals are never typed into: eventFilter moves focus and any key press on them to the
    // first amount part.
    addEdit(QStringLiteral("TOTALJEXX"), QStringLiteral("合计金额自动汇总无需输入"), Face, 0, true);
    addEdit(QStringLiteral("TOTALJEDX"), QStringLiteral("合计金额自动汇总无需输入"), Face, 0, true);
    addMemo(QStringLiteral("HuiKRRemark"), QStringLiteral("备注说明"), Face);
    addEdit(QStringLiteral("ZUICZYDATE"), QStringLiteral("最迟装运日期"), Face);
    for (const char *name : {"JIAOYCODE1", "JIAOYCODE2", "JIAOYJE1", "JIAOYJE2", "JIAOYREMARK1", "JIAOYREMARK2"})
        addEdit(QLatin1String(name), QString(), Face);
    addMemo(QStringLiteral("BGDNO"), QStringLiteral("报关单号"), Face);
    addMemo(QStringLiteral("BGDJE"), QStringLiteral("报关单币种金额"), Face);
    addMemo(QStringLiteral("BGDHZJE"), QStringLiteral("报关核注金额"), Face);
    // Runs after the last addMemo, so it reaches only the memo controls created above it and turns
    // off both of their scroll bars.
    for (QPlainTextEdit *m : picture->findChildren<QPlainTextEdit *>()) {
        m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    addEdit(QStringLiteral("HETNO"), QStringLiteral("合同号"), Face);
    addEdit(QStringLiteral("FAPNO"), QStringLiteral("发票号"), Face);
    addEdit(QStringLiteral("WAIHJPJBANO"), QStringLiteral("外汇局批备号"), Face);
    addEdit(QStringLiteral("BGDJYDWDM"), QStringLiteral("报关单经营单位代码"), Face);
    addEdit(QStringLiteral("SHENQRNAME"), QStringLiteral("申请人姓名"), Face);
    addEdit(QStringLiteral("OUTERPHONE"), QStringLiteral("申请人电话"), Face);
    addEdit(QStringLiteral("zdNianYueRi"), QStringLiteral("申请日期"), Face, 0, true);
    // Hidden date picker, found elsewhere by its object name SelDate.
    auto *date = new QDateEdit(picture);
    date->setObjectName(QStringLiteral("SelDate"));
    date->setToolTip(QStringLiteral("点击选择日期"));
    date->setCalendarPopup(true);
    date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    date->hide();
    addEdit(QStringLiteral("zdPJBH"), QStringLiteral("票据编号"), Face);
    addEdit(QStringLiteral("zdMoney"), QStringLiteral("币种"), Face);
    addCombo(QStringLiteral("zdDef1"), QStringLiteral("自定义1"), Face);
    addCombo(QStringLiteral("zdDef2"), QStringLiteral("自定义2"), Face);
    addEdit(QStringLiteral("zdDef3"), QStringLiteral("自定义3"), Face);
    addEdit(QStringLiteral("zdDef4"), QStringLiteral("自定义4"), Face);
    addEdit(QStringLiteral("zdDef5"), QStringLiteral("自定义5"), Face);
    // The tick boxes of the groups, captioned as the form has them.
    for (const BoxGroup &g : kind().boxGroups)
        for (const GroupBox &b : g.boxes) {
            // Each box takes the caption and object name given by the kind's group data and starts
            // hidden.
            auto *box = new QCheckBox(b.caption, picture);
            box->setObjectName(b.box);
            box->hide();
        }
    // Inclusive bounds give six boxes, DEFCHECK0 through DEFCHECK5.
    for (int n = 0; n <= 5; ++n) {
        auto *box = new QCheckBox(picture);
        box->setObjectName(QStringLiteral("DEFCHECK%1").arg(n));
        box->hide();
    }
    // Overlay combos stay hidden until eventFilter lays one over the edit that has just gained
    // focus.
    addCombo(QStringLiteral("CBInnerComp"), QStringLiteral("收款单位全称"), Overlay);
    addCombo(QStringLiteral("CBOuterComp"), QStringLiteral("收款单位全称"), Overlay);
    addCombo(QStringLiteral("CBWaiHuiAcct"), QStringLiteral("字典管理-外汇账户（添加/修改）"), Overlay);
    (new BillPickFrame(QStringLiteral("SelOutComp"), Qt::DotLine, QStringLiteral("点击选取汇款单位"), picture))->hide();
    (new BillPickFrame(QStringLiteral("SelInComp"), Qt::DashDotLine, QStringLiteral("点击选取收款单位"), picture))->hide();
    // Clicking a pick frame opens the matching person picker: remitter for SelOutComp, payee for
    // SelInComp.
    connect(qobject_cast<BillPickFrame *>(control(QStringLiteral("SelOutComp"))), &BillPickFrame::clicked, this,
            [this] { pickDrawer(); });
    connect(qobject_cast<BillPickFrame *>(control(QStringLiteral("SelInComp"))), &BillPickFrame::clicked, this,
            [this] { pickPayee(); });

    // Toolbar.
    addToolButton(QStringLiteral("btUpOrDown"), QStringLiteral("下"), QString())
        ->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    addToolButton(QStringLiteral("btMoveXY"), QStringLiteral("整体偏移"), QStringLiteral("打印整体偏移"), true)
        ->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    addToolButton(QStringLiteral("btDesign"), QStringLiteral("设计模式"), QStringLiteral("单据模板的细节项目调整"))
        ->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    addToolButton(QStringLiteral("btSaveSKRen"), QStringLiteral("存收款人"), QString())
        ->setIcon(style()->standardIcon(QStyle::SP_DirHomeIcon));
    // The record buttons sit between the save-payee button and the print buttons in the toolbar
    // order.
    addRecordButtons();
    // Batch print is created but kept hidden.
    addToolButton(QStringLiteral("btMultiPrintS"), QStringLiteral("批量打印"), QStringLiteral("打印固定发件人+ 收件人列表"))
        ->hide();
    addToolButton(QStringLiteral("btMultiPrintF"), QStringLiteral("重复打印"), QStringLiteral("重复打印多份当前填写的票据"))
        ->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    addToolButton(QStringLiteral("btClose"), QStringLiteral("关闭&C"), QString())
        ->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    addHiddenCommonControls();
    // Fifteen captions on a form-wide toolbar: a size smaller keeps each readable.
    for (QToolButton *b : findChildren<QToolButton *>()) {
        QFont f = b->font();
        f.setPixelSize(10);
        b->setFont(f);
    }

    // Unnamed widgets are skipped because eventFilter routes by name. A combo's line edit is
    // filtered too, since its focus and key events arrive there rather than on the combo itself.
    for (QWidget *w : picture->findChildren<QWidget *>()) {
        if (w->objectName().isEmpty())
            continue;
        w->installEventFilter(this);
        if (auto *c = qobject_cast<QComboBox *>(w))
            c->lineEdit()->installEventFilter(this);
    }
    // Choosing a list entry copies its text into the edit the overlay serves, then looks the
    // company up by full name only. Skipped while loading, so filling the form does not trigger
    // lookups.
    for (const char *name : {"CBInnerComp", "CBOuterComp"})
        if (auto *c = qobject_cast<QComboBox *>(control(QLatin1String(name))))
            connect(c, &QComboBox::textActivated, this, [this, c](const QString &text) {
                if (isLoading())
                    return;
                setControlText(servedBox() ? servedBox()->objectName() : QString(), text);
                lookUpCompany(named(c, QStringLiteral("CBInnerComp")), false);
            });
}

void TfmCheckJWH::buildOptionBar(QWidget *bar)
{
    // addOptionRows returns two rows: the first holds the currency and date format, the second the
    // print options.
    const auto [first, second] = addOptionRows(bar);
    auto *lbBiz = new QLabel(QStringLiteral("外币种:"), bar);
    lbBiz->setObjectName(QStringLiteral("lbBiz"));
    first->addWidget(lbBiz);
    auto *money = new QComboBox(bar);
    money->setObjectName(QStringLiteral("cfgMoneyType"));
    money->setEditable(true);
    // The currency combo is editable and starts at AmountText::Rmb. ClickFocus keeps it out of the
    // tab order through the bill.
    money->setCurrentText(AmountText::Rmb);
    money->setFocusPolicy(Qt::ClickFocus);
    money->setMinimumWidth(80);
    first->addWidget(money);
    auto *label = new QLabel(QStringLiteral("日期格式："), bar);
    label->setObjectName(QStringLiteral("Label4"));
    first->addWidget(label);
    auto *format = new QComboBox(bar);
    format->setObjectName(QStringLiteral("cfgDateFormat"));
    // The format list and its default both come from RemittanceRules.
    format->addItems(RemittanceRules::dateFormats());
    format->setCurrentText(RemittanceRules::DefaultDateFormat);
    format->setFocusPolicy(Qt::ClickFocus);
    first->addWidget(format);
    first->addStretch(1);

    // Each print option starts unticked.
    second->addWidget(addOptionCheck(bar, QStringLiteral("cfgDateChinese"), QStringLiteral("大写日期"), false));
    second->addWidget(addOptionCheck(bar, QStringLiteral("cfgJEDXRMBChecked"), QStringLiteral("大写带人民币"), false));
    second->addWidget(addOptionCheck(bar, QStringLiteral("cfgMiniYear"), QStringLiteral("2位年"), false));
    second->addWidget(addOptionCheck(bar, QStringLiteral("cfgNoPrtDate"), QStringLiteral("不打印出票日期"), false));
    auto *remember = new QPushButton(QStringLiteral("记住选项"), bar);
    remember->setObjectName(QStringLiteral("btRmember"));
    remember->setFlat(true);
    // With NoFocus, clicking this button does not take focus away from the control being edited.
    remember->setFocusPolicy(Qt::NoFocus);
    second->addWidget(remember);
    second->addStretch(1);
}

// ================================================================ amounts

void TfmCheckJWH::partEnter(QWidget *part)
{
    // A null part does nothing.
    if (!part)
        return;
    QLineEdit *entry = amountEntry();
    {
        // Signals from the shared entry are blocked while its text is preloaded from the part, in
        // normalized digits, so nothing reacts to this programmatic change.
        QSignalBlocker block(entry);
        entry->setText(normalizeDigits(controlText(part->objectName())));
    }
    // The base handler then takes over for the chosen part.
    zdJEDXEnter(part);
}

void TfmCheckJWH::setAmounts()
{
    // renderParts returns an empty first string when the parts were accepted; otherwise the pair
    // is shown as an alert.
    const QPair<QString, QString> refused = document().renderParts();
    if (!refused.first.isEmpty())
        alert(refused.first, refused.second);
}

void TfmCheckJWH::commitAmount()
{
    QLineEdit *entry = amountEntry();
    QWidget *part = amountEntryTarget();
    // Commits at most once at a time: it returns while a commit runs, when the entry is hidden, or
    // when no part is targeted. Hiding the entry first also makes any nested commit set off by the
    // steps below return early.
    if (m_committing || entry->isHidden() || !part)
        return;
    m_committing = true;
    const QString text = normalizeDigits(entry->text());
    entry->hide();
    setControlText(part->objectName(), text);
    // The flag is cleared before rethrowing, so a failed render does not block every later commit.
    try {
        setAmounts();
    } catch (...) {
        m_committing = false;
        throw;
    }
    m_committing = false;
}

// ================================================================ remitter and payee

void TfmCheckJWH::setSender(const TPerson *person)
{
    // A null person clears both remitter fields.
    setControlText(QStringLiteral("OuterComp"), person ? person->fullName : QString());
    setControlText(QStringLiteral("OUTERCOMPADDR"), person ? person->address : QString());
}

void TfmCheckJWH::setReceiver(const TPerson *person)
{
    // A default person stands in for null, so every payee field below is cleared in one path.
    const TPerson empty;
    const TPerson &p = person ? *person : empty;
    setControlText(QStringLiteral("InnerComp"), p.fullName);
    setControlText(QStringLiteral("InnerAddr"), p.address);
    setControlText(QStringLiteral("InnerBank"), p.bank);
    setControlText(QStringLiteral("InnerBankAcct"), p.account);
    setControlText(QStringLiteral("InnerBankAddr"), p.bankAddress);
    setControlText(QStringLiteral("INNERCOUNTRY"), p.country);
    // The three custom fields map crosswise onto the agent-bank edits; btSaveSKRenClick reads them
    // back with the same mapping.
    setControlText(QStringLiteral("INNERAGENTBANKAcct"), p.custom1);
    setControlText(QStringLiteral("INNERAGENTBANK"), p.custom2);
    setControlText(QStringLiteral("INNERAGENTBANKAddr"), p.custom3);
}

void TfmCheckJWH::pickDrawer()
{
    // A pickPerson hook, when set, replaces the database picker. A null result, as on cancel,
    // leaves the fields untouched.
    auto picked = hooks().pickPerson ? hooks().pickPerson(PersonText::Own, QStringLiteral("选择汇款人及地址"))
                                     : fetchOnePerson(services().db(), &services().config(), {}, PersonText::Own,
                                                      QStringLiteral("选择汇款人及地址"), this);
    if (picked)
        setSender(picked.get());
}

void TfmCheckJWH::pickPayee()
{
    // Same flow as pickDrawer, but with the customer person type, and it fills the payee fields.
    auto picked = hooks().pickPerson ? hooks().pickPerson(PersonText::Customer, QStringLiteral("选取收款人及银行账户"))
                                     : fetchOnePerson(services().db(), &services().config(), {}, PersonText::Customer,
                                                      QStringLiteral("选取收款人及银行账户"), this);
    if (picked)
        setReceiver(picked.get());
}

void TfmCheckJWH::lookUpCompany(bool payee, bool quickCodeToo)
{
    // An empty or blank name returns before any lookup.
    const QString name = controlText(payee ? QStringLiteral("InnerComp") : QStringLiteral("OuterComp")).trimmed();
    if (name.isEmpty())
        return;
    // Full name is tried first, and the quick code only when asked. The Enter key asks; choosing
    // from the list does not. For example, a quick code typed and confirmed with Enter that
    // matches no full name is then tried as a quick code, and on a match the fields are filled
    // with that person's full record.
    auto found = services().persons().findByFullName(name);
    if (!found && quickCodeToo)
        found = services().persons().findByQuickCode(name);
    if (!found)
        return;
    // After filling the fields, the overlay's edit text is set to the found full name with signals
    // blocked, so no combo handler reacts to the change.
    payee ? setReceiver(found.get()) : setSender(found.get());
    if (auto *box = qobject_cast<QComboBox *>(control(payee ? QStringLiteral("CBInnerComp") : QStringLiteral("CBOuterComp")))) {
        QSignalBlocker block(box);
        box->setEditText(found->fullName);
    }
}

void TfmCheckJWH::btSaveSKRenClick()
{
    TPerson typed;
    typed.fullName = controlText(QStringLiteral("InnerComp"));
    // The kind's payee prompt counts as empty, so an untouched prompt is not saved as a name.
    if (typed.fullName == kind().payeePrompt)
        typed.fullName.clear();
    typed.address = controlText(QStringLiteral("InnerAddr"));
    typed.bank = controlText(QStringLiteral("InnerBank"));
    typed.account = controlText(QStringLiteral("InnerBankAcct"));
    typed.bankAddress = controlText(QStringLiteral("InnerBankAddr"));
    typed.custom1 = controlText(QStringLiteral("INNERAGENTBANKAcct"));
    typed.custom2 = controlText(QStringLiteral("INNERAGENTBANK"));
    typed.custom3 = controlText(QStringLiteral("INNERAGENTBANKAddr"));
    // The record is typed as a customer. When an offerPerson hook is set, it receives the record
    // and no editor dialog opens.
    typed.companyType = PersonText::Customer;
    if (hooks().offerPerson) {
        hooks().offerPerson(typed);
        return;
    }
    Tfrm_PersonInfo editor(services().db(), &services().config(), this);
    saveOnePerson(editor, &typed);
}

void TfmCheckJWH::btNewCheckClick()
{
    // The base reset runs first. The three parts are then cleared and re-rendered, and any refusal
    // from renderParts is not shown here.
    TfmCheckForm::btNewCheckClick();
    for (const QString &part : kParts)
        setControlText(part, QString());
    document().renderParts();
}

// ================================================================ overlays

bool TfmCheckJWH::eventFilter(QObject *watched, QEvent *event)
{
    // watched may be a combo's inner line edit; w is the control that owns it.
    QWidget *w = ownerOf(watched);
    const auto type = event->type();
    auto combo = [this](const char *name) { return qobject_cast<QComboBox *>(control(QLatin1String(name))); };
    // Overlay tab handling runs before anything else and consumes the event when it applies.
    if (tabFromOverlay(w, event))
        return true;
    if (type == QEvent::FocusIn && w) {
        // watched == w limits this to focus on the part itself. Returning false lets the focus
        // change go ahead, and passingAmount suppresses the entry load.
        if (namedAny(w, kParts) && watched == w) {
            if (!passingAmount())
                partEnter(w);
            return false;
        }
        // Focus landing on a total is bounced to the first part, if that part is visible.
        if (named(w, QStringLiteral("TOTALJEXX")) || named(w, QStringLiteral("TOTALJEDX"))) {
            if (QWidget *first = control(kParts.first()); first && !first->isHidden())
                first->setFocus(Qt::OtherFocusReason);
            return false;
        }
        // Each plain edit gets its own overlay: InnerComp the payee combo, OuterComp the remitter
        // combo, and the account edits the account combo.
        if (named(w, QStringLiteral("InnerComp")) && watched == w) {
            layOver(combo("CBInnerComp"), w);
        } else if (named(w, QStringLiteral("OuterComp")) && watched == w) {
            layOver(combo("CBOuterComp"), w);
        } else if (namedAny(w, kAccounts) && watched == w) {
            layOver(combo("CBWaiHuiAcct"), w);
        } else if (namedAny(w, {QStringLiteral("CBInnerComp"), QStringLiteral("CBOuterComp")})) {
            auto *box = qobject_cast<QComboBox *>(w);
            // Company lists are filled once, on the first focus while empty. Text already typed is
            // saved, the items are added, no item is selected, and the text is restored, all with
            // signals blocked.
            if (box->count() == 0) {
                const QString text = box->currentText();
                QSignalBlocker block(box);
                box->addItems(services().persons().loadCompanyList(
                    named(w, QStringLiteral("CBInnerComp")) ? PersonText::Customer : PersonText::Own));
                box->setCurrentIndex(-1);
                box->setEditText(text);
            }
        } else if (named(w, QStringLiteral("CBWaiHuiAcct"))) {
            auto *box = qobject_cast<QComboBox *>(w);
            if (box->count() == 0) {
                QStringList items;
                try {
                    // Accounts for this template are tried first, then the list stored under
                    // template "0". A database error leaves the list empty, so the load is retried
                    // on the next focus.
                    items = services().dict().loadDMListByName(QStringLiteral("外汇账户"), QString::number(formTemplateId()));
                    if (items.isEmpty())
                        items = services().dict().loadDMListByName(QStringLiteral("外汇账户"), QStringLiteral("0"));
                } catch (const DbError &) {
                }
                const QString text = box->currentText();
                QSignalBlocker block(box);
                box->addItems(items);
                box->setCurrentIndex(-1);
                box->setEditText(text);
            }
        }
    } else if (type == QEvent::FocusOut && w
               && namedAny(w, {QStringLiteral("CBInnerComp"), QStringLiteral("CBOuterComp"), QStringLiteral("CBWaiHuiAcct")})) {
        auto *box = qobject_cast<QComboBox *>(w);
        // The overlay closes only when its drop-down list is not open and focus has left the combo
        // and its children. Its text is then written back to the served edit before it hides.
        if (!box->view()->isVisible() && !w->isAncestorOf(QApplication::focusWidget())) {
            if (servedBox())
                setControlText(servedBox()->objectName(), box->currentText());
            box->hide();
        }
    } else if (type == QEvent::KeyPress && w
               && namedAny(w, {QStringLiteral("CBInnerComp"), QStringLiteral("CBOuterComp")})) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter copies the text to the served edit, looks the company up by full name or quick
        // code, and swallows the key.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            auto *box = qobject_cast<QComboBox *>(w);
            if (servedBox())
                setControlText(servedBox()->objectName(), box->currentText());
            lookUpCompany(named(w, QStringLiteral("CBInnerComp")), true);
            return true;
        }
    } else if (type == QEvent::KeyPress && w
               && (named(w, QStringLiteral("TOTALJEXX")) || named(w, QStringLiteral("TOTALJEDX")))) {
        if (QWidget *first = control(kParts.first()); first && !first->isHidden())
            first->setFocus(Qt::OtherFocusReason);
        return true;
    }
    // Every event not consumed above goes to the base filter.
    return TfmCheckForm::eventFilter(watched, event);
}

// Same pattern as the cash slip factory: a form that fails openForm is deleted and null is
// returned.
QWidget *createCheckJWH(Tfm_Main &frame)
{
    auto *form = new TfmCheckJWH(frame.services());
    if (!form->openForm()) {
        delete form;
        return nullptr;
    }
    return form;
}
