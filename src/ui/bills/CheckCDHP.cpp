/*
 * Builds the acceptance-draft window's controls and option bar on top of TfmCheckForm, and handles
 * keys, focus changes and clicks for selected controls through one event filter. The due date
 * flows from the zdTimeOutDate box through zdTimeOutDateExit, which resolves typed text against
 * the issue date in SelDate and writes capitals back into the box. commitTypedValues runs that
 * same conversion before every commit and, for a save, checks that the box still reads back as a
 * storable date. m_refusingDueDate is the state shared by these paths: while the refusal message
 * is up, it stops a second message and the focus-out conversion.
 */
#include "ui/bills/CheckCDHP.h"

#include "kinds/DueDate.h"

#include "app/AppServices.h"
#include "ui/app/DueReminderHook.h"
#include "ui/app/MainMDI.h"
#include "ui/bills/BillFormHost.h"
#include "ui/app/WindowRegistry.h"
#include "refdata/DAOPerson.h"
#include "base/Functions.h"
#include "base/Prompt.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kPromptCaption = QStringLiteral("提示");
const QString kDueDateRefused = QStringLiteral(
    "请输入正确的日期格式(如：2009.12.15 或 2009-12-15 ),若是出票后的多少天，请输入如：+180 .");
const QString kCellKeyHint = QStringLiteral("金额输入方式：大写金额里面输入小写数字按回车键！");
const QString kDueDateHint = QStringLiteral("汇票到期日，例如输入2015.10.10 按Enter键,自动转大写日期");
// The batch window registers its command under this name when it exists.
const QString kBatchCommand = QStringLiteral("MutiPrintCDHP");

// True when watched, or the combo box it sits in, has the given object name in any letter case.
// Stepping up to a QComboBox parent lets the filter on a combo box's line edit match the combo
// box's own name, so the line edit inside zdTimeOutDate counts as "zdTimeOutDate". A watched
// object that is not a widget never matches.
bool isNamed(QObject *watched, const char *name)
{
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w)
        return false;
    if (qobject_cast<QComboBox *>(w->parentWidget()))
        w = w->parentWidget();
    return w->objectName().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

} // namespace

// The draft's kind description is fixed here; the hooks go on to TfmCheckForm unchanged.
TfmCheckCDHP::TfmCheckCDHP(AppServices &services, BillFormHooks hooks, QWidget *parent)
    : TfmCheckForm(services, acceptanceDraftKind(), std::move(hooks), parent)
{
}

void TfmCheckCDHP::buildBillControls(QWidget *picture)
{
    using namespace BillColors;
    addIssueDateControls();

    addCombo(QStringLiteral("zdOutComp"), QStringLiteral("出票单位全称，支持助记码输入"), Face, 200, true);
    addCombo(QStringLiteral("zdOutBankAcct"), QStringLiteral("出票开户号账号"), Face, 200);
    addEdit(QStringLiteral("zdOutBank"), QStringLiteral("出票开户行名称"), Face, 80);
    addEdit(QStringLiteral("zdOutBankNO"), QStringLiteral("出票银行行号"), Face);
    addEdit(QStringLiteral("zdOutBankAddr"), QStringLiteral("出票银行地址"), Face);
    auto *payee = addCombo(QStringLiteral("zdInComp"), QStringLiteral("收款单位全称(支持助记码输入: 助记码%+回车)"), Face, 200);
    // The payee box opens showing the kind's payeePrompt text instead of being empty.
    payee->setCurrentText(kind().payeePrompt);
    addCombo(QStringLiteral("zdInBankAcct"), QStringLiteral("收款人账号"), Face, 200);
    addEdit(QStringLiteral("zdInBank"), QStringLiteral("收款人开户行"), Face);

    addEdit(QStringLiteral("zdJEDX"), QStringLiteral("点击输入金额"), Face);
    addEdit(QStringLiteral("zdJEXX"), QString(), Face);
    // Each amount cell gets this window's filter, so a key pressed in a cell can be handed over to
    // the capitals box (see eventFilter).
    for (const QString &cell : amountCellNames()) {
        auto *e = addEdit(cell, QString(), Cell, 0, true);
        e->setAlignment(Qt::AlignCenter);
        e->installEventFilter(this);
    }

    // The agreement-number edit is filtered so that releasing the mouse on it selects its whole
    // text.
    addEdit(QStringLiteral("zdCDXYBH"), QStringLiteral("承兑协议编号"), Face)->installEventFilter(this);
    auto *due = addCombo(QStringLiteral("zdTimeOutDate"), kDueDateHint, Face);
    due->addItems({QStringLiteral("+15"), QStringLiteral("+30"), QStringLiteral("+60"), QStringLiteral("+90"),
                   QStringLiteral("+120"), QStringLiteral("+150"), QStringLiteral("+180"), QStringLiteral("+270"),
                   QStringLiteral("+365")});
    // addItems makes the first entry current, so the text is cleared afterwards; without this step
    // a new draft would open showing "+15" as its due date.
    due->setCurrentText(QString());
    // A key typed into the box reaches the combo box, which hands it to its
    // line edit directly (no filter of the line edit sees it): the filter
    // sits on both, the line edit for keys sent to it alone.
    due->installEventFilter(this);
    due->lineEdit()->installEventFilter(this);
    // Choosing "+N" from the list converts at once, as Enter does.
    connect(due, &QComboBox::textActivated, this, [this] { zdTimeOutDateExit(); });

    addEdit(QStringLiteral("zdPJBH"), QStringLiteral("票据编号"), Face);
    addMemo(QStringLiteral("zdRemark"), QStringLiteral("备注说明"), Face);
    addCombo(QStringLiteral("zdDef1"), QStringLiteral("自定义1"), Face);
    addCombo(QStringLiteral("zdDef2"), QStringLiteral("自定义2"), Face);
    addEdit(QStringLiteral("zdDef3"), QStringLiteral("自定义3"), Face);
    addEdit(QStringLiteral("zdDef4"), QStringLiteral("自定义4"), Face);
    addEdit(QStringLiteral("zdDef5"), QStringLiteral("自定义5"), Face);
    // Six hidden, unlabelled check boxes, DEFCHECK0 through DEFCHECK5, because n runs from 0 to 5
    // inclusive.
    for (int n = 0; n <= 5; ++n) {
        auto *box = new QCheckBox(picture);
        box->setObjectName(QStringLiteral("DEFCHECK%1").arg(n));
        box->hide();
    }
    (new BillPickFrame(QStringLiteral("shpHKR"), Qt::DotLine, QStringLiteral("点击选取出票账户"), picture))->hide();
    (new BillPickFrame(QStringLiteral("shpskr"), Qt::DashDotLine, QStringLiteral("点击选取收款单位"), picture))->hide();

    // Look-ups as the drawer and the payee are typed; the accounts look
    // their banks up on every change, also when a look-up or a pick sets them.
    auto *drawer = qobject_cast<QComboBox *>(control(QStringLiteral("zdOutComp")));
    // Typing in the drawer box and choosing from its list both run the same name look-up, which
    // fills account and bank.
    auto drawerTyped = [this] { lookUpPartyName(QStringLiteral("Out"), PartyFill::AccountAndBank); };
    connect(drawer, &QComboBox::editTextChanged, this, drawerTyped);
    connect(drawer, &QComboBox::textActivated, this, drawerTyped);
    connect(payee, &QComboBox::editTextChanged, this,
            [this] { lookUpPartyName(QStringLiteral("In"), PartyFill::AccountAndBank); });
    // One connection per side, zdOutBankAcct and zdInBankAcct; s is captured by value so each
    // lambda keeps its own side.
    for (const char *side : {"Out", "In"}) {
        const QString s = QString::fromLatin1(side);
        connect(qobject_cast<QComboBox *>(control(QStringLiteral("zd%1BankAcct").arg(s))), &QComboBox::editTextChanged,
                this, [this, s] { lookUpPartyAccount(s, true); });
    }
    // The payee's line edit is filtered so that, through isNamed, its loss of focus counts as
    // zdInComp losing focus and fills the payee's accounts.
    payee->lineEdit()->installEventFilter(this);

    // Toolbar.
    addToolButton(QStringLiteral("btUpOrDown"), QStringLiteral("下"), QString())
        ->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    addToolButton(QStringLiteral("btMoveXY"), QStringLiteral("整体偏移"), QStringLiteral("打印整体偏移"), true)
        ->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    addToolButton(QStringLiteral("btDesign"), QStringLiteral("设计模式"), QStringLiteral("单据模板的细节项目调整"))
        ->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    addToolButton(QStringLiteral("btSaveSKRen"), QStringLiteral("存收款人"), QString())
        ->setIcon(style()->standardIcon(QStyle::SP_DirHomeIcon));
    addRecordButtons();
    // btNewCheck is one of the record buttons, so it can only be found after addRecordButtons has
    // run.
    auto *fresh = findChild<QToolButton *>(QStringLiteral("btNewCheck"));
    // The payee of a new draft goes with its account and bank.
    connect(fresh, &QToolButton::clicked, this, [this] {
        setControlText(QStringLiteral("zdInBankAcct"), QString());
        setControlText(QStringLiteral("zdInBank"), QString());
    });
    auto *batch = addToolButton(QStringLiteral("btMultiPrintS"), QStringLiteral("批量打印"),
                                QStringLiteral("打印固定发件人+ 收件人列表"));
    batch->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
    // Usable once the batch window is there to open.
    batch->setEnabled(bool(WindowRegistry::command(kBatchCommand)));
    // Without a host the click does nothing; the result of runCommand is ignored.
    connect(batch, &QToolButton::clicked, this, [] {
        if (BillFormHost *host = billFormHost())
            host->runCommand(kBatchCommand);
    });
    addToolButton(QStringLiteral("btMultiPrintF"), QStringLiteral("重复打印"), QStringLiteral("重复打印多份当前填写的票据"))
        ->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    addToolButton(QStringLiteral("btClose"), QStringLiteral("关闭&C"), QString())
        ->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));

    addHiddenCommonControls();
}

void TfmCheckCDHP::buildOptionBar(QWidget *bar)
{
    // addOptionRows gives two row layouts; the checks appear on each row in the order they are
    // added.
    const auto [first, second] = addOptionRows(bar);

    first->addWidget(addOptionCheck(bar, QStringLiteral("cfgDateChinese"), QStringLiteral("大写日期"), true));
    first->addWidget(addOptionCheck(bar, QStringLiteral("cfgJEDXRMBChecked"), QStringLiteral("大写带人民币"), false));
    auto *yuan = addOptionCheck(bar, QStringLiteral("cfgJEDXYuan"), QStringLiteral("大写圆"), false);
    // Toggling 大写圆 commits the amount again at once, so the capitals are rewritten under the new
    // setting.
    connect(yuan, &QCheckBox::clicked, this, [this] { commitAmount(); });
    first->addWidget(yuan);
    // addMoneyAndRemember puts its controls on the first row after the three checks.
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

// ---------------------------------------------------------------- amount

// ---------------------------------------------------------------- due date

QString TfmCheckCDHP::dueDateCapitals(const QDate &date)
{
    return DueDate::capitals(date);
}

bool TfmCheckCDHP::zdTimeOutDateExit()
{
    auto *box = qobject_cast<QComboBox *>(control(QStringLiteral("zdTimeOutDate")));
    // Without the box there is nothing to convert, so true lets the commit go on.
    if (!box)
        return true;
    const QString text = box->currentText().trimmed();
    // Text that DueDate::needsConversion turns down is left as it stands and counts as accepted.
    if (!DueDate::needsConversion(text))
        return true;
    const auto *issued = qobject_cast<QDateEdit *>(control(QStringLiteral("SelDate")));
    // The typed text is resolved against the issue date in SelDate; without that picker an invalid
    // QDate is passed as the base.
    const QDate due = DueDate::resolve(text, issued ? issued->date() : QDate());
    if (!due.isValid()) {
        // A call made while the message is still open, such as one caused by the focus change the
        // message itself brings, returns false without a second message.
        if (m_refusingDueDate)
            return false; // the message is up already
        m_refusingDueDate = true;
        alert(kDueDateRefused, kPromptCaption);
        m_refusingDueDate = false;
        // Back to the box, also after the window takes its focus back from the message.
        box->setFocus(Qt::OtherFocusReason);
        QPointer<QComboBox> keep(box);
        // This runs from the event loop, after the window has settled its focus on return from the
        // message. The QPointer skips the step if the box is gone, and using the box as context
        // drops the timer along with it.
        QTimer::singleShot(0, box, [keep] {
            if (keep) {
                keep->setFocus(Qt::OtherFocusReason);
                keep->lineEdit()->selectAll();
            }
        });
        return false;
    }
    box->setCurrentText(dueDateCapitals(due));
    return true;
}

bool TfmCheckCDHP::commitTypedValues(bool forSave)
{
    // A date typed and not yet confirmed with Enter is converted as Enter would.
    if (!zdTimeOutDateExit())
        return false;
    // Commits that are not saves stop once the text has converted.
    if (!forSave)
        return true;
    // The reminder reads the stored date: a due date that cannot be read back
    // keeps the bill unsaved rather than stored without it.
    QString error;
    // Only the error is looked at here; the storable text itself is thrown away.
    DueDate::forStore(controlText(QStringLiteral("zdTimeOutDate")), &error);
    if (error.isEmpty())
        return true;
    alert(QStringLiteral("到期日期保存失败,可能影响到期提醒,") + error, kPromptCaption);
    // The focus goes back to the due-date box so the clerk can correct the text that could not be
    // read.
    if (QWidget *box = control(QStringLiteral("zdTimeOutDate")))
        box->setFocus(Qt::OtherFocusReason);
    return false;
}

QString TfmCheckCDHP::dueDateForStore(const QString &boxText, QString *error)
{
    return DueDate::forStore(boxText, error);
}

// ---------------------------------------------------------------- drawer and payee

void TfmCheckCDHP::drawerNameEnter()
{
    // When the look-up finds the name or code, nothing more is done here.
    if (lookUpPartyNameOrCode(QStringLiteral("Out")))
        return;
    // Not in the address book: the clerk goes on with the account.
    QWidget *account = control(QStringLiteral("zdOutBankAcct"));
    // The focus moves on only when the account box is shown and a drawer name has been typed; an
    // empty name leaves the focus where it is.
    if (account && !account->isHidden() && !controlText(QStringLiteral("zdOutComp")).trimmed().isEmpty())
        account->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------- events

bool TfmCheckCDHP::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Enter in the due-date box or its line edit converts the text and is consumed, so the
        // combo box does not act on the key as well.
        if (enter && isNamed(watched, "zdTimeOutDate")) {
            zdTimeOutDateExit();
            return true;
        }
        // Enter in the drawer box runs the look-up and is consumed the same way.
        if (enter && isNamed(watched, "zdOutComp")) {
            drawerNameEnter();
            return true;
        }
        // Any key in an amount cell, not only Enter, is taken away from the cell while the
        // capitals box is shown: input moves to zdJEDX and the hint is displayed. While zdJEDX is
        // hidden, the cells take keys normally.
        if (auto *w = qobject_cast<QWidget *>(watched);
            w && amountCellNames().contains(w->objectName(), Qt::CaseInsensitive)) {
            QWidget *capitals = control(QStringLiteral("zdJEDX"));
            if (capitals && !capitals->isHidden()) {
                zdJEDXEnter(capitals);
                alert(kCellKeyHint, kPromptCaption);
                return true;
            }
        }
    } else if (type == QEvent::FocusOut) {
        // This conversion is skipped while the refusal message is up, so leaving the box for the
        // message does not convert again.
        if (isNamed(watched, "zdTimeOutDate")) {
            auto *box = qobject_cast<QComboBox *>(control(QStringLiteral("zdTimeOutDate")));
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            // Leaving the box, not the window for a moment (a message, a menu),
            // and not for the open list: choosing from it converts by itself.
            if (box && !box->view()->isVisible() && reason != Qt::ActiveWindowFocusReason
                && reason != Qt::PopupFocusReason && !m_refusingDueDate)
                zdTimeOutDateExit();
        } else if (isNamed(watched, "zdOutComp")) {
            // For the drawer, the base filter runs first and the accounts are filled afterwards.
            // Returning false here keeps the base filter from running a second time at the end.
            TfmCheckForm::eventFilter(watched, event);
            fillPartyAccounts(QStringLiteral("Out"));
            return false;
        } else if (isNamed(watched, "zdInComp")) {
            // The payee's accounts are filled, and the event still goes on to the base filter
            // below.
            fillPartyAccounts(QStringLiteral("In"));
        }
    } else if (type == QEvent::MouseButtonRelease && isNamed(watched, "zdCDXYBH")) {
        // Selecting everything on release lets a single click replace the whole agreement number.
        if (auto *e = qobject_cast<QLineEdit *>(watched))
            e->selectAll();
    }
    return TfmCheckForm::eventFilter(watched, event);
}

// ---------------------------------------------------------------- creation

QWidget *createCheckCDHP(Tfm_Main &frame)
{
    // The window is made with no parent and no hooks, using the frame's services.
    auto *form = new TfmCheckCDHP(frame.services());
    // A window that fails to open is deleted here, and the frame gets null.
    if (!form->openForm()) {
        delete form;
        return nullptr;
    }
    TimeOutAlert(frame);
    return form;
}
