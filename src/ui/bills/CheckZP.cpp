/*
 * Builds the cheque window on top of the shared bill-entry form: the bill picture's edits, combos
 * and hidden pick frames, the toolbar, and a two-row option bar. bt2CheckJZDClick carries the
 * cheque over to a deposit-slip window: payee, drawer account and bank, currency, amount, bill
 * kind, number and date. It commits the amount before it reads any field, and it may ask the user
 * to save an unknown drawer account first. createCheckZP makes the window and opens it, and hands
 * back null when opening fails.
 */
#include "ui/bills/CheckZP.h"

#include "app/AppServices.h"
#include "ui/app/MainMDI.h"
#include "kinds/KindSlips.h"
#include "ui/bills/BillFormHost.h"
#include "ui/app/WindowRegistry.h"
#include "refdata/DAOPerson.h"
#include "ui/refdata/PersonInfo.h"
#include "base/Prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

// Only the cheque's kind description is fixed here. The controls, toolbar and option bar come from
// the two overrides below.
TfmCheckZP::TfmCheckZP(AppServices &services, BillFormHooks hooks, QWidget *parent)
    : TfmCheckForm(services, chequeKind(), std::move(hooks), parent)
{
}

void TfmCheckZP::buildBillControls(QWidget *picture)
{
    using namespace BillColors;
    addIssueDateControls();
    addEdit(QStringLiteral("zdNianYueRi"), QStringLiteral("大写年"), Face, 0, true);
    addEdit(QStringLiteral("cgNian"), QStringLiteral("存根年"), Stub);
    addEdit(QStringLiteral("cgYue"), QStringLiteral("存根月"), Stub);
    addEdit(QStringLiteral("cgRi"), QStringLiteral("存根日"), Stub);

    // The drawer combo's hint says it takes a quick code as well as the full name.
    addCombo(QStringLiteral("zdOutComp"), QStringLiteral("出票单位全称，支持助记码输入"), Face, 200, true);
    addCombo(QStringLiteral("zdOutBankAcct"), QStringLiteral("出票开户号账号"), Face, 200);
    addEdit(QStringLiteral("zdOutBank"), QStringLiteral("出票开户行名称"), Face, 40);
    // The payee combo starts out showing kind().payeePrompt. bt2CheckJZDClick reads that text,
    // like an empty box, as "no payee".
    auto *payee = addCombo(QStringLiteral("zdInComp"), QStringLiteral("收款单位全称,支持助记码输入"), Face, 200);
    payee->setCurrentText(kind().payeePrompt);
    addEdit(QStringLiteral("cgInComp"), QString(), Stub, 0, true);

    addEdit(QStringLiteral("zdJEDX"), QStringLiteral("点击输入金额"), Face);
    addEdit(QStringLiteral("zdJEXX"), QString(), Face);
    addEdit(QStringLiteral("cgJEXX"), QString(), Stub, 0, true);
    // Every name from amountCellNames() gets one centred edit of colour Cell, one cell per printed
    // digit position.
    for (const QString &cell : amountCellNames())
        addEdit(cell, QString(), Cell, 0, true)->setAlignment(Qt::AlignCenter);

    addCombo(QStringLiteral("zdYT"), QStringLiteral("自定义1"), Face);
    addEdit(QStringLiteral("cgYT"), QString(), Stub);
    addEdit(QStringLiteral("zdZFMM"), QStringLiteral("支付密码"), Face, 40);
    addCombo(QStringLiteral("zdPJBH"), QString(), Face)->setMaxVisibleItems(30);
    addMemo(QStringLiteral("zdRemark"), QStringLiteral("备注说明"), Face);
    addCombo(QStringLiteral("zdDef1"), QStringLiteral("自定义1"), Face);
    addCombo(QStringLiteral("zdDef2"), QStringLiteral("自定义2"), Face);
    addEdit(QStringLiteral("zdDef3"), QStringLiteral("自定义3"), Face);
    addEdit(QStringLiteral("zdDef4"), QStringLiteral("自定义4"), Face);
    addEdit(QStringLiteral("zdDef5"), QStringLiteral("自定义5"), Face);
    // n runs from 0 to 5, so six hidden check boxes are made, DEFCHECK0 to DEFCHECK5. They have
    // object names, so code that looks controls up by name finds them here as on other bill
    // windows.
    for (int n = 0; n <= 5; ++n) {
        auto *box = new QCheckBox(picture);
        box->setObjectName(QStringLiteral("DEFCHECK%1").arg(n));
        box->hide();
    }
    (new BillPickFrame(QStringLiteral("shpHKR"), Qt::DotLine, QStringLiteral("点击选取出票账户"), picture))->hide();
    (new BillPickFrame(QStringLiteral("shpskr"), Qt::DashDotLine, QStringLiteral("点击选取收款单位"), picture))->hide();

    // Toolbar.
    addToolButton(QStringLiteral("btUpOrDown"), QStringLiteral("下"), QString())
        ->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    addToolButton(QStringLiteral("btMoveXY"), QStringLiteral("整体偏移"), QStringLiteral("打印整体偏移"), true)
        ->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    addToolButton(QStringLiteral("btDesign"), QStringLiteral("设计模式"), QStringLiteral("单据模板的细节项目调整"))
        ->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    addToolButton(QStringLiteral("btSaveSKRen"), QStringLiteral("存收款人"), QString())
        ->setIcon(style()->standardIcon(QStyle::SP_DirHomeIcon));
    // The transfer button's enabled state is set once, from whether WindowRegistry knows a
    // deposit-slip bill form when the controls are built. It does not change later.
    auto *toSlip = addToolButton(QStringLiteral("bt2CheckJZD"), QStringLiteral("转进账单(&T)"), QStringLiteral("重填一张新单"));
    toSlip->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    toSlip->setEnabled(bool(WindowRegistry::billForm(WindowRegistry::kJZD)));
    connect(toSlip, &QToolButton::clicked, this, [this] { bt2CheckJZDClick(); });
    addRecordButtons();
    // The batch-print button exists so lookups by name succeed, but it stays hidden on the cheque.
    addToolButton(QStringLiteral("btMultiPrintS"), QStringLiteral("批量打印"), QStringLiteral("打印固定发件人+ 收件人列表"))
        ->hide();
    addToolButton(QStringLiteral("btMultiPrintF"), QStringLiteral("重复打印"), QStringLiteral("重复打印多份当前填写的票据"))
        ->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    addToolButton(QStringLiteral("btClose"), QStringLiteral("关闭&C"), QString())
        ->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));

    // Present on every bill window, without function on the cheque.
    addHiddenCommonControls();
    // btTest is parented to the window, not the picture, and is never shown.
    auto *test = new QPushButton(QStringLiteral("show this check s id"), this);
    test->setObjectName(QStringLiteral("btTest"));
    test->hide();
}

void TfmCheckZP::buildOptionBar(QWidget *bar)
{
    // addOptionRows gives two row layouts. The first row holds the print and capital-amount
    // switches and the currency controls, the second the "do not print" switches.
    const auto [first, second] = addOptionRows(bar);

    first->addWidget(addOptionCheck(bar, QStringLiteral("cfgPrintOutBankAcct"), QStringLiteral("打印出票账号"), true));
    first->addWidget(addOptionCheck(bar, QStringLiteral("cfgPrintOutBank"), QStringLiteral("打印付款银行"), true));
    first->addWidget(addOptionCheck(bar, QStringLiteral("cfgDateChinese"), QStringLiteral("大写正联日期"), true));
    first->addWidget(addOptionCheck(bar, QStringLiteral("cfgJEDXRMBChecked"), QStringLiteral("大写含人民币"), true,
                                    QStringLiteral("当币种为人民币时，金额大写是否前置人民币")));
    first->addWidget(addOptionCheck(bar, QStringLiteral("cfgJEDXWithMoneyName"), QStringLiteral("大写前置币种"), true,
                                    QStringLiteral("大写金额前附带币种名")));
    first->addWidget(addOptionCheck(bar, QStringLiteral("cfgJEXXWithMoneyCode"), QStringLiteral("小写前置币种"), true,
                                    QStringLiteral("小写金额前附带币种缩写")));
    // The currency box and its remember option go after the six checks of the first row.
    addMoneyAndRemember(bar, first);

    second->addWidget(addOptionCheck(bar, QStringLiteral("cfgNoPrtDate"), QStringLiteral("不打印出票日期"), false,
                                     QStringLiteral("如果一直不打印日期，可到设计模式中隐藏日期项目")));
    second->addWidget(addOptionCheck(bar, QStringLiteral("cfgNoPrtOutter"), QStringLiteral("不打印出票人"), false));
    second->addWidget(addOptionCheck(bar, QStringLiteral("cfgNoPrtSheep"), QStringLiteral("不打印限位符￥"), false));
    second->addWidget(addOptionCheck(bar, QStringLiteral("cfgNoPrtJEXX"), QStringLiteral("不打印小写格"), false));
    second->addWidget(addOptionCheck(bar, QStringLiteral("cfgNoPrtJEDX"), QStringLiteral("不打印大写"), false));
    // The stretch keeps the second row's checks packed to the left.
    second->addStretch(1);
}

// Without a bill-form host, or when the host has no deposit-slip window that is a TfmCheckForm,
// nothing happens. commitAmount runs first so that inputJEXX holds the settled amount when it is
// read below.
void TfmCheckZP::bt2CheckJZDClick()
{
    BillFormHost *host = billFormHost();
    if (!host)
        return;
    commitAmount();
    auto *slip = qobject_cast<TfmCheckForm *>(host->billWindow(depositSlipKind().typeCode));
    if (!slip)
        return;
    DAOPerson &persons = services().persons();

    // Payee.
    const QString payeeText = controlText(QStringLiteral("zdInComp"));
    // An empty payee box, or one that still shows the prompt, clears the slip's receiver. When
    // text is typed but no payee has been picked, the slip's payee is left as it was.
    if (payeeText.isEmpty() || payeeText == kind().payeePrompt) {
        slip->setReceiver(nullptr);
    } else if (payee()) {
        const QString text = payeeText.trimmed();
        // If the typed name differs from the picked payee's full name, it is looked up by full
        // name. A match becomes the payee of this cheque and of the slip. With no match, only the
        // text goes into the slip's payee field.
        if (payee()->fullName != text) {
            if (auto found = persons.findByFullName(text)) {
                setReceiver(found.get());
                slip->setReceiver(found.get());
            } else {
                slip->setInComp(text);
            }
        } else {
            slip->setReceiver(payee());
        }
    }

    // Drawer.
    const QString account = controlText(QStringLiteral("zdOutBankAcct"));
    const QString bank = controlText(QStringLiteral("zdOutBank"));
    // Bank and account are copied when either one is filled, even if the other is empty.
    if (!account.isEmpty() || !bank.isEmpty()) {
        slip->setOutBank(bank);
        slip->setOutBankAcct(account);
    }
    if (!account.isEmpty()) {
        // A stored unit found by account becomes the slip's sender even when its bank differs from
        // the typed one. The mismatch only raises a warning that shows both bank names.
        if (auto found = persons.findByAccount(account)) {
            slip->setSender(found.get());
            if (!bank.isEmpty() && bank != found->bank)
                alert(QStringLiteral("账号(") + account + QStringLiteral(")的银行信息与填写的不一致，请核对单位账户相应资料.")
                          + u'\r' + found->bank + u'\r' + bank,
                      QStringLiteral("提示"));
        } else if (alert(QStringLiteral("账号(") + account + QStringLiteral(")没有单位账户的保存记录，是否要添加"),
                         QStringLiteral("提示"), true, PromptIcon::Question)) {
            TPerson typed;
            typed.fullName = controlText(QStringLiteral("zdOutComp"));
            typed.bank = bank;
            typed.account = account;
            typed.companyType = PersonText::Own;
            Tfrm_PersonInfo editor(services().db(), &services().config(), this);
            saveOnePerson(editor, &typed);
            if (auto again = persons.findByAccount(account))
                slip->setSender(again.get());
        }
    }

    slip->setMoneyName(moneyName());
    // Through the entry: the slip stores what its entry holds.
    slip->enterAmount(controlText(QStringLiteral("inputJEXX")));
    // The slip records this cheque as one bill of this kind, on both its face and its stub. The
    // cheque number zdPJBH becomes the slip's bill number.
    slip->setControlText(QStringLiteral("zdPJZL"), kind().kindName);
    slip->setControlText(QStringLiteral("cgPJZL"), kind().kindName);
    slip->setControlText(QStringLiteral("zdPJZS"), QStringLiteral("1"));
    slip->setControlText(QStringLiteral("cgPJZS"), QStringLiteral("1"));
    slip->setControlText(QStringLiteral("zdPJHM"), controlText(QStringLiteral("zdPJBH")));
    // The date is copied only when both windows have a QDateEdit named SelDate. SelDateCloseUp
    // then runs the slip's date-picked handling on the copied date before the slip is shown.
    if (auto *mine = qobject_cast<QDateEdit *>(control(QStringLiteral("SelDate"))))
        if (auto *theirs = qobject_cast<QDateEdit *>(slip->control(QStringLiteral("SelDate"))))
            theirs->setDate(mine->date());
    slip->SelDateCloseUp();
    slip->show();
}

// The window is made without a parent. If openForm fails it is deleted and null is returned, so
// the caller never gets a half-opened window.
QWidget *createCheckZP(Tfm_Main &frame)
{
    auto *form = new TfmCheckZP(frame.services());
    if (!form->openForm()) {
        delete form;
        return nullptr;
    }
    return form;
}
