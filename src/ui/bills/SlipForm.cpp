/*
 * Builds the controls, toolbar and option bar shared by the slip-like bill windows and reacts to
 * edits, focus and keys in their party, place and list fields. buildBillControls runs the kind's
 * buildSlipControls before the toolbar. buildOptionBar creates the option boxes first and only
 * then wires signals and event filters, because it finds every control by name through control().
 * Name and account edits go to the base's look-ups. eventFilter fills combo lists from the
 * dictionary service on focus, and fills a party's accounts when its name box loses focus.
 */
#include "ui/bills/SlipForm.h"
#include "kinds/KindRules.h"

#include "app/AppServices.h"
#include "ui/app/WindowRegistry.h"
#include "kinds/KindSlips.h"
#include "db/Database.h"
#include "refdata/DAOPerson.h"
#include "refdata/DMServices.h"
#include "base/Functions.h"
#include "base/Prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Compares object names case-insensitively; a null object gives false, so callers can pass a
// possibly null comboOf result straight in.
bool named(const QObject *o, const char *name)
{
    return o && o->objectName().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// The combo box a watched object belongs to (its line edit or itself).
QComboBox *comboOf(QObject *watched)
{
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w)
        return nullptr;
    // A combo's line edit has the combo as its parent, so the parent is checked first; otherwise
    // the watched widget may be the combo itself, and any other widget gives null.
    if (auto *c = qobject_cast<QComboBox *>(w->parentWidget()))
        return c;
    return qobject_cast<QComboBox *>(w);
}

} // namespace

TfmSlipForm::TfmSlipForm(AppServices &services, const BillKind &kind, BillFormHooks hooks, QWidget *parent)
    : TfmCheckForm(services, kind, std::move(hooks), parent)
{
}

// ================================================================ controls

void TfmSlipForm::addDateControls()
{
    using namespace BillColors;
    addIssueDateControls();
}

void TfmSlipForm::addParty(const QString &side, bool withPlace, bool stubs, const QString &nameHint)
{
    using namespace BillColors;
    // Any side other than "Out" is treated as the payee, and only the payee's name box starts with
    // the kind's payee prompt as its text.
    const bool out = side == QLatin1String("Out");
    auto *name = addCombo(QStringLiteral("zd%1Comp").arg(side), nameHint, Face, 200, out);
    if (!out)
        name->setCurrentText(kind().payeePrompt);
    addCombo(QStringLiteral("zd%1BankAcct").arg(side), out ? QStringLiteral("出票开户号账号") : QStringLiteral("收款人账号"),
             Face, 200);
    addEdit(QStringLiteral("zd%1Bank").arg(side), out ? QStringLiteral("出票开户行名称") : QStringLiteral("收款人开户行"),
            Face, 80);
    if (withPlace) {
        addCombo(QStringLiteral("zd%1Prov").arg(side), QStringLiteral("省"), Face, 40);
        addCombo(QStringLiteral("zd%1City").arg(side), QStringLiteral("市县"), Face, 40);
    }
    if (!stubs)
        return;
    // Stub copies are named "cg" + side + field, e.g. side "In" with places gives cgInComp,
    // cgInBankAcct, cgInBank, cgInProv and cgInCity: five fields with places, three without.
    QStringList fields{QStringLiteral("Comp"), QStringLiteral("BankAcct"), QStringLiteral("Bank")};
    if (withPlace)
        fields << QStringLiteral("Prov") << QStringLiteral("City");
    for (const QString &f : fields)
        addEdit(QStringLiteral("cg") + side + f, QString(), Stub, 0, true);
}

void TfmSlipForm::addAmountControls(bool stubFigures, bool stubCells)
{
    using namespace BillColors;
    addEdit(QStringLiteral("zdJEDX"), QStringLiteral("点击输入金额"), Face);
    addEdit(QStringLiteral("zdJEXX"), QString(), Face);
    if (stubFigures)
        addEdit(QStringLiteral("cgJEXX"), QString(), Stub, 0, true);
    // Every amount cell is centred; the stub's cells are added only when stubCells is set.
    for (const QString &cell : amountCellNames())
        addEdit(cell, QString(), Cell, 0, true)->setAlignment(Qt::AlignCenter);
    if (stubCells)
        for (const QString &cell : SlipKindParts::stubCellNames())
            addEdit(cell, QString(), Stub, 0, true)->setAlignment(Qt::AlignCenter);
}

void TfmSlipForm::addCommonFields(bool numberList, int freeFields)
{
    using namespace BillColors;
    if (numberList)
        addCombo(QStringLiteral("zdPJBH"), QStringLiteral("票据编号"), Face)->setMaxVisibleItems(30);
    else
        addEdit(QStringLiteral("zdPJBH"), QStringLiteral("票据编号"), Face);
    addMemo(QStringLiteral("zdRemark"), QStringLiteral("备注说明"), Face);
    addCombo(QStringLiteral("zdDef1"), QStringLiteral("自定义1"), Face);
    addCombo(QStringLiteral("zdDef2"), QStringLiteral("自定义2"), Face);
    // zdDef1 and zdDef2 are always combos, so free edits start at 3: freeFields 5 adds zdDef3 to
    // zdDef5, and 2 or less adds none.
    for (int n = 3; n <= freeFields; ++n)
        addEdit(QStringLiteral("zdDef%1").arg(n), QStringLiteral("自定义%1").arg(n), Face);
    // Six check boxes, DEFCHECK0 to DEFCHECK5, are made on the picture and hidden; nothing here
    // shows them.
    for (int n = 0; n <= 5; ++n) {
        auto *box = new QCheckBox(picture());
        box->setObjectName(QStringLiteral("DEFCHECK%1").arg(n));
        box->hide();
    }
}

void TfmSlipForm::buildBillControls(QWidget *picture)
{
    // The kind's own controls are made before the toolbar.
    buildSlipControls(picture);
    buildToolbar();
}

void TfmSlipForm::buildToolbar()
{
    addToolButton(QStringLiteral("btUpOrDown"), QStringLiteral("下"), QString())
        ->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    addToolButton(QStringLiteral("btMoveXY"), QStringLiteral("整体偏移"), QStringLiteral("打印整体偏移"), true)
        ->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    addToolButton(QStringLiteral("btDesign"), QStringLiteral("设计模式"), QStringLiteral("单据模板的细节项目调整"))
        ->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    addToolButton(QStringLiteral("btSaveSKRen"), QStringLiteral("存收款人"), QString())
        ->setIcon(style()->standardIcon(QStyle::SP_DirHomeIcon));
    if (hasSlipButton()) {
        auto *toSlip =
            addToolButton(QStringLiteral("bt2CheckJZD"), QStringLiteral("转进账单(&T)"), QStringLiteral("重填一张新单"));
        toSlip->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
        // Enabled only if a JZD bill window is registered when the toolbar is built; nothing here
        // updates it later.
        toSlip->setEnabled(bool(WindowRegistry::billForm(WindowRegistry::kJZD)));
        connect(toSlip, &QToolButton::clicked, this, [this] { bt2CheckJZDClick(); });
    }
    addRecordButtons(QStringLiteral("打开历史保存的单据"), QStringLiteral("保存填写的数据"));
    addToolButton(QStringLiteral("btMultiPrintF"), QStringLiteral("重复打印"), QStringLiteral("重复打印多份当前填写的票据"))
        ->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    addToolButton(QStringLiteral("btClose"), QStringLiteral("关闭&C"), QString())
        ->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
}

void TfmSlipForm::addOptionExtras(QWidget *, QHBoxLayout *) {}

void TfmSlipForm::buildOptionBar(QWidget *bar)
{
    // Two layout rows come back: the first takes the fixed options, the second the kind's hiding
    // boxes.
    const auto [first, second] = addOptionRows(bar);

    first->addWidget(addOptionCheck(bar, QStringLiteral("cfgDateChinese"), QStringLiteral("大写日期"), false));
    first->addWidget(addOptionCheck(bar, QStringLiteral("cfgJEDXRMBChecked"), QStringLiteral("大写带人民币"), false,
                                    QStringLiteral("当币种为人民币时，金额大写是否前置人民币")));
    first->addWidget(addOptionCheck(bar, QStringLiteral("cfgMiniYear"), QStringLiteral("2位年"), false));
    addOptionExtras(bar, first);
    addMoneyAndRemember(bar, first);

    // Only the boxes whose items the kind has.
    for (const HidingBox &box : kind().hiding) {
        // Boxes with no controls get no check box; a box name outside the four below gets an empty
        // caption.
        if (box.controls.isEmpty())
            continue;
        QString caption;
        if (box.box == QLatin1String("cfgNoPrtDate"))
            caption = QStringLiteral("不打印出票日期");
        else if (box.box == QLatin1String("cfgNoPrtOutter"))
            caption = QStringLiteral("不打印出票人");
        else if (box.box == QLatin1String("cfgNoPrtJEXX"))
            caption = QStringLiteral("不打印小写格");
        else if (box.box == QLatin1String("cfgNoPrtJEDX"))
            caption = QStringLiteral("不打印大写");
        second->addWidget(addOptionCheck(bar, box.box, caption, false));
    }
    second->addWidget(addOptionCheck(bar, QStringLiteral("cfgNoPrtSheep"), QStringLiteral("不打印限位符￥"), false));
    second->addStretch(1);

    // The controls exist now: wire what the shared base does not.
    if (auto *b = qobject_cast<QCheckBox *>(control(QStringLiteral("cfgMiniYear"))))
        connect(b, &QCheckBox::clicked, this, [this] { SelDateCloseUp(); });
    for (const char *side : {"Out", "In"}) {
        const QString s = QString::fromLatin1(side);
        if (auto *acct = qobject_cast<QComboBox *>(control(QStringLiteral("zd%1BankAcct").arg(s)))) {
            // Typed or chosen by the clerk; texts the window sets itself are
            // taken as they are.
            connect(acct->lineEdit(), &QLineEdit::textEdited, this, [this, s] { accountChanged(s); });
            connect(acct, &QComboBox::textActivated, this, [this, s] { accountChanged(s); });
        }
        for (const char *place : {"Prov", "City"})
            if (auto *c = qobject_cast<QComboBox *>(control(QStringLiteral("zd%1%2").arg(s, QLatin1String(place))))) {
                // The filter goes on both the combo and its line edit, because either may receive
                // the focus; comboOf maps both back to the combo.
                c->installEventFilter(this);
                c->lineEdit()->installEventFilter(this);
            }
    }
    if (auto *out = qobject_cast<QComboBox *>(control(QStringLiteral("zdOutComp")))) {
        connect(out->lineEdit(), &QLineEdit::textEdited, this, [this] { outCompEdited(); });
        // A drawer chosen from the list is looked up as a typed one.
        connect(out, &QComboBox::textActivated, this, [this] { outCompEdited(); });
    }
    if (auto *in = qobject_cast<QComboBox *>(control(QStringLiteral("zdInComp"))))
        connect(in->lineEdit(), &QLineEdit::textEdited, this, [this] { inCompEdited(); });
    for (const char *name : {"zdPJZL", "zdPJZS", "zdInContactor"})
        if (auto *c = qobject_cast<QComboBox *>(control(QLatin1String(name)))) {
            c->installEventFilter(this);
            c->lineEdit()->installEventFilter(this);
        }
}

// ================================================================ look-ups

void TfmSlipForm::accountChanged(const QString &side)
{
    lookUpPartyAccount(side, false);
}

void TfmSlipForm::outCompEdited()
{
    // Nothing is looked up while a record is loading or another look-up is running.
    if (isLoading() || lookingUp())
        return;
    // The stub follows the name the look-up settled on through the bill's stub copies.
    lookUpPartyName(QStringLiteral("Out"), PartyFill::Whole);
}

void TfmSlipForm::inCompEdited()
{
    if (isLoading() || lookingUp())
        return;
    lookUpPartyName(QStringLiteral("In"), PartyFill::Whole);
}

// Province, bill kind, count and contactor lists are filled only while empty; the city list is
// rebuilt on every focus because it depends on the province box.
void TfmSlipForm::fillListOnFocus(QComboBox *combo)
{
    QStringList items;
    try {
        if (named(combo, "zdOutProv") || named(combo, "zdInProv")) {
            if (combo->count() > 0)
                return;
            for (const QString &p : services().dict().loadProvinces())
                items << SlipRules::provinceOnForm(p);
            items.removeDuplicates();
        } else if (named(combo, "zdOutCity") || named(combo, "zdInCity")) {
            const QString prov = named(combo, "zdOutCity") ? QStringLiteral("zdOutProv") : QStringLiteral("zdInProv");
            // The box holds the province as the form wants it; the list knows it by its full name.
            QString full = controlText(prov).trimmed();
            for (const QString &p : services().dict().loadProvinces())
                if (!full.isEmpty() && SlipRules::provinceOnForm(p) == SlipRules::provinceOnForm(full)) {
                    full = p;
                    break;
                }
            for (const QString &c : services().dict().loadCitysByProvince(full))
                items << SlipRules::cityOnForm(c);
            items.removeDuplicates();
        } else if (named(combo, "zdPJZL")) {
            if (combo->count() > 0)
                return;
            items = services().dict().loadDMListByName(QStringLiteral("票据种类"), QStringLiteral("0"));
        } else if (named(combo, "zdPJZS")) {
            if (combo->count() > 0)
                return;
            for (int n = 1; n <= 9; ++n)
                items << QString::number(n);
        } else if (named(combo, "zdInContactor")) {
            if (combo->count() > 0)
                return;
            // Contactors stored under this template come first; with none, those under "0" are
            // used.
            items = services().dict().loadDMListByName(QStringLiteral("缴款人"), QString::number(formTemplateId()));
            if (items.isEmpty())
                items = services().dict().loadDMListByName(QStringLiteral("缴款人"), QStringLiteral("0"));
        } else {
            return;
        }
    } catch (const DbError &) {
        // A database error leaves the list empty, so the combo ends up cleared but keeps its text.
        items.clear();
    }
    const QString text = combo->currentText();
    // Signals are blocked so clearing and refilling the combo does not start the name or account
    // handlers.
    QSignalBlocker block(combo);
    combo->clear();
    combo->addItems(items);
    // clear() drops the current text, so the text read before clearing is put back.
    combo->setCurrentText(text);
}

bool TfmSlipForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched == control(QStringLiteral("inputJEXX"))) {
        // These kinds drop a refused key without a word.
        const QString typed = static_cast<QKeyEvent *>(event)->text();
        // Empty texts, '.', and non-printable keys are never refused here; returning true swallows
        // a refused key.
        if (!typed.isEmpty() && typed.at(0) != u'.' && typed.at(0).isPrint() && amountKeyRefused(typed.at(0)))
            return true;
    }
    if (event->type() == QEvent::FocusIn) {
        if (QComboBox *c = comboOf(watched))
            fillListOnFocus(c);
    } else if (event->type() == QEvent::FocusOut) {
        QComboBox *c = comboOf(watched);
        // c may be null when focus leaves a widget outside any combo; named then gives false.
        if (named(c, "zdOutComp"))
            fillPartyAccounts(QStringLiteral("Out"));
        else if (named(c, "zdInComp"))
            fillPartyAccounts(QStringLiteral("In"));
    } else if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Return or Enter in the drawer box starts the same look-up as typing a name.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && named(comboOf(watched), "zdOutComp"))
            outCompEdited();
    }
    // Every event that was not swallowed also reaches the base filter, including those handled
    // above.
    return TfmCheckForm::eventFilter(watched, event);
}

