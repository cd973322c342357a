/*
 * Builds the courier waybill window: both sides' postal fields, the dispatch date, the contents
 * and fees, hidden drop-down boxes laid over fields, the toolbar and the option bar, with the
 * fields' events routed through one event filter. A side is filled from an address-book entry
 * through the SideFields tables, by picking, by choosing a company or by a name or quick-code
 * lookup on Enter. The overlay boxes are laid over the province, city, country, contents and
 * remark fields on focus or double click and write back on activation or when focus leaves them.
 * The capitals field keeps the raw typed text, the text shown for the chosen format and the text
 * found on focus entry, so passing through it unchanged restores what was shown. Batch printing
 * and address recognition are handed to the host's commands, and their buttons are enabled only
 * when the host has them.
 */
#include "ui/bills/CheckKDD.h"

#include "app/AppServices.h"
#include "templates/ConfigStore.h"
#include "base/IniFile.h"
#include "ui/app/MainMDI.h"
#include "kinds/KindRules.h"
#include "ui/bills/BillFormHost.h"
#include "ui/bills/NumberPoolWindow.h"
#include "bills/NumberPool.h"
#include "templates/CheckTypeCatalog.h"
#include "db/Database.h"
#include "refdata/DAOPerson.h"
#include "refdata/DMServices.h"
#include "ui/refdata/PersonInfo.h"
#include "ui/refdata/PersonManage.h"
#include "base/Prompt.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <climits>
#include <QDateEdit>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTextBlock>
#include <QToolButton>

// Command names passed to the host's runCommand and checked with hasCommand.
const QString TfmCheckKDD::BatchCommand = QStringLiteral("MutiPrint");
const QString TfmCheckKDD::AddressCommand = QStringLiteral("MatchAddr");

namespace {

const QString kPrompt = QStringLiteral("提示");

// The ten postal fields of each side, in the order of an address-book entry.
struct SideFields {
    // Object names of one side's postal fields; fillSide, btSaveSKRenClick and tabBlocks reach the
    // controls through these members.
    QString company, contact, province, city, town, address, phone, mobile, country, postcode;
};
const SideFields kSender{QStringLiteral("zdHKR"),   QStringLiteral("zdHKRLXR"),   QStringLiteral("zdHKRS"),
                         QStringLiteral("zdHKRXS"), QStringLiteral("edtFJRTown"), QStringLiteral("zdHkrDZ"),
                         QStringLiteral("zdhkrDH"), QStringLiteral("hkrHandset"), QStringLiteral("edtCountryFrom"),
                         QStringLiteral("zdHKRYB")};
const SideFields kReceiver{QStringLiteral("zdSKR"),   QStringLiteral("zdSKRLXR"),   QStringLiteral("zdSKRS"),
                           QStringLiteral("zdSKRXS"), QStringLiteral("edtSJRTown"), QStringLiteral("zdSkrDZ"),
                           QStringLiteral("zdskrDH"), QStringLiteral("skrHandset"), QStringLiteral("edtCountryDest"),
                           QStringLiteral("zdSKRYB")};

bool named(const QObject *o, const char *name)
{
    // Names are compared without case, and a null object never matches.
    return o && o->objectName().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

} // namespace

TfmCheckKDD::TfmCheckKDD(AppServices &services, BillFormHooks hooks, QWidget *parent)
    : TfmCheckForm(services, waybillKind(), std::move(hooks), parent)
{
}

// ================================================================ controls

void TfmCheckKDD::buildBillControls(QWidget *picture)
{
    using namespace BillColors;
    // Sender.
    addCombo(QStringLiteral("zdHKR"), QStringLiteral("寄件单位"), Face, 80);
    addEdit(QStringLiteral("zdHKRLXR"), QStringLiteral("寄方联系人"), Face);
    addMemo(QStringLiteral("zdHkrDZ"), QStringLiteral("寄方地址"), Face);
    addEdit(QStringLiteral("zdhkrDH"), QStringLiteral("寄方联系电话"), Face);
    addEdit(QStringLiteral("hkrHandset"), QStringLiteral("寄件方手机"), Face);
    addEdit(QStringLiteral("edtCountryFrom"), QStringLiteral("寄方所在国家"), Face);
    addEdit(QStringLiteral("zdHKRS"), QStringLiteral("寄方所在省"), Face);
    addEdit(QStringLiteral("zdHKRXS"), QStringLiteral("寄方所在县/市"), Face);
    addEdit(QStringLiteral("edtFJRTown"), QStringLiteral("发件人镇/区"), Face);
    addEdit(QStringLiteral("zdHKRYB"), QStringLiteral("寄方邮编"), Face);
    addEdit(QStringLiteral("zdJFKHBM"), QStringLiteral("寄方客户编号"), Face);
    addCombo(QStringLiteral("zdSign"), QStringLiteral("寄件人签名-可在字典管理中修改预选项，设计模式中设置默认值"), Face);
    addCombo(QStringLiteral("cbFromSite"), QStringLiteral("请在字典管理中修改始发站为您所在地区"), Face);
    // Receiver.
    addCombo(QStringLiteral("zdSKR"), QStringLiteral("收件单位"), Face, 80);
    addEdit(QStringLiteral("zdSKRLXR"), QStringLiteral("收方联系人"), Face);
    addMemo(QStringLiteral("zdSkrDZ"), QStringLiteral("收件方地址"), Face);
    addEdit(QStringLiteral("zdskrDH"), QStringLiteral("收方联系电话"), Face);
    addEdit(QStringLiteral("skrHandset"), QStringLiteral("收方手机"), Face);
    addEdit(QStringLiteral("edtCountryDest"), QStringLiteral("收方所在国家"), Face);
    addEdit(QStringLiteral("zdSKRS"), QStringLiteral("收方所在省"), Face);
    addEdit(QStringLiteral("zdSKRXS"), QStringLiteral("收方所在县/市"), Face);
    addEdit(QStringLiteral("edtSJRTown"), QStringLiteral("收件人镇/区"), Face);
    addEdit(QStringLiteral("zdSKRYB"), QStringLiteral("收方邮编"), Face);
    addEdit(QStringLiteral("zdSFKHBM"), QStringLiteral("收方客户编号"), Face);
    addCombo(QStringLiteral("cbDestSite"), QStringLiteral("目的站"), Face);
    // Date and the waybill itself.
    addEdit(QStringLiteral("zdNian"), QStringLiteral("寄出年"), Face);
    addEdit(QStringLiteral("zdYue"), QStringLiteral("寄出月"), Face);
    addEdit(QStringLiteral("zdRi"), QStringLiteral("寄出日"), Face);
    addEdit(QStringLiteral("zdTime"), QStringLiteral("寄出时"), Face);
    // A hidden calendar date picker showing yyyy-MM-dd.
    auto *date = new QDateEdit(picture);
    date->setObjectName(QStringLiteral("SelDate"));
    date->setToolTip(QStringLiteral("点击选择日期"));
    date->setCalendarPopup(true);
    date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    date->hide();
    addEdit(QStringLiteral("zdPJBH"), QStringLiteral("速递单号"), Face);
    addCombo(QStringLiteral("zdUserCode"), QString(), Face);
    addMemo(QStringLiteral("zdWPNR"), QStringLiteral("物品内容(鼠标双击下拉选择)"), Face);
    auto *pieces = addCombo(QStringLiteral("edtAmount"), QString(), Face);
    pieces->addItems({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "20", "30", "50", "100"});
    // No piece count is selected at first, so the box starts empty although the list is preset.
    pieces->setCurrentIndex(-1);
    addEdit(QStringLiteral("edtWeight"), QStringLiteral("重量"), Face);
    addEdit(QStringLiteral("zdTiJi"), QStringLiteral("体积"), Face);
    addEdit(QStringLiteral("edtMoney"), QStringLiteral("总费用"), Face);
    // The fee and value fields, each named and hinted from the pair; the hints are UTF-8 C
    // strings, hence fromUtf8.
    for (const auto &[name, hint] : QList<QPair<const char *, const char *>>{{"zdYunFee", "运费"},
                                                                           {"zdBaoZFee", "包装费"},
                                                                           {"zdSongHFee", "送货费"},
                                                                           {"zdJiaJiFee", "加急费"},
                                                                           {"zdQiTaFee", "其他费"},
                                                                           {"zdShouxuFee", "手续费"},
                                                                           {"zdBJFee", "保价费"},
                                                                           {"zdBJJE", "保价金额"},
                                                                           {"zdDaisJE", "代收金额"}})
        addEdit(QLatin1String(name), QString::fromUtf8(hint), Face);
    addEdit(QStringLiteral("zdJEDX1"),
            QStringLiteral("金额大写(只需输入小写),如启用大写，请在设计模式里设定其等宽打印参数"), Face);
    addMemo(QStringLiteral("zdBz"), QStringLiteral("备注说明(鼠标双击下拉选择)"), Face);
    // Memos on the form are single boxes of the paper: no scroll bars in them.
    for (QPlainTextEdit *m : picture->findChildren<QPlainTextEdit *>()) {
        m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    addEdit(QStringLiteral("zdTxt1"), QStringLiteral("固定文字"), Face);
    addEdit(QStringLiteral("zdTxt2"), QStringLiteral("固定文字"), Face);
    addCombo(QStringLiteral("zdDef1"), QStringLiteral("自定义1"), Face);
    addCombo(QStringLiteral("zdDef2"), QStringLiteral("自定义2"), Face);
    addEdit(QStringLiteral("zdDef3"), QStringLiteral("自定义3"), Face);
    addEdit(QStringLiteral("zdDef4"), QStringLiteral("自定义4"), Face);
    addEdit(QStringLiteral("zdDef5"), QStringLiteral("自定义5"), Face);
    // Thirteen hidden check boxes, DEFCHECK0 to DEFCHECK12.
    for (int n = 0; n <= 12; ++n) {
        auto *box = new QCheckBox(picture);
        box->setObjectName(QStringLiteral("DEFCHECK%1").arg(n));
        box->hide();
    }
    // Drop-down boxes laid over the fields they serve.
    addCombo(QStringLiteral("Cb_S"), QString(), Overlay);
    addCombo(QStringLiteral("Cb_XS"), QString(), Overlay);
    // The country overlay starts with 中国 as its text.
    addCombo(QStringLiteral("cbCountry"), QString(), Overlay)->setCurrentText(QStringLiteral("中国"));
    addCombo(QStringLiteral("cb_zdWPNR"), QString(), Overlay);
    addCombo(QStringLiteral("cbBZ"), QString(), Overlay);
    (new BillPickFrame(QStringLiteral("shpHKR"), Qt::DotLine, QStringLiteral("点击选取寄件人"), picture))->hide();
    (new BillPickFrame(QStringLiteral("shpskr"), Qt::DashDotLine, QStringLiteral("点击选取收件人"), picture))->hide();

    // Toolbar.
    auto *position = addToolButton(QStringLiteral("btPosition"), QStringLiteral("下"), QString());
    position->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    connect(position, &QToolButton::clicked, this, [this, position] {
        btUpOrDownClick();
        // After the toolbar moves, the caption is 下 when the toolbar is at the bottom and 上
        // otherwise.
        position->setText(toolbarAtBottom() ? QStringLiteral("下") : QStringLiteral("上"));
    });
    addToolButton(QStringLiteral("btDesign"), QStringLiteral("设计模式"), QStringLiteral("单据模板的细节项目调整"))
        ->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    addToolButton(QStringLiteral("btSaveSKRen"), QStringLiteral("存收件人"), QStringLiteral("保存收件人到地址本（收发件人管理）"))
        ->setIcon(style()->standardIcon(QStyle::SP_DirHomeIcon));
    auto *paste = addToolButton(QStringLiteral("btPaste"), QStringLiteral("地址串识别(&W)"), QStringLiteral("粘贴识别外部收货地址"));
    paste->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    connect(paste, &QToolButton::clicked, this, [] {
        // Without a host the click does nothing; updateHandOverButtons also disables the button
        // then.
        if (BillFormHost *host = billFormHost())
            host->runCommand(AddressCommand);
    });
    addRecordButtons(QStringLiteral("打开历史保存的快递单数据"));
    auto *batch = addToolButton(QStringLiteral("btMultiPrintS"), QStringLiteral("批量打印"),
                                QStringLiteral("打印固定发件人+ 收件人列表"));
    batch->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
    connect(batch, &QToolButton::clicked, this, [] {
        if (BillFormHost *host = billFormHost())
            host->runCommand(BatchCommand);
    });
    auto *repeat = addToolButton(QStringLiteral("btMultiPrintF"), QStringLiteral("重复打印"),
                                 QStringLiteral("重复打印多份当前填写的票据"));
    repeat->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    // Batch printing is the waybill's daily use: both buttons show unless
    // the office asks for the plain toolbar.
    const bool hideBatch = services().config().userIni().readString(QStringLiteral("Config"),
                                                                     QStringLiteral("HideWaybillBatch"))
                           == QLatin1String("1");
    batch->setVisible(!hideBatch);
    repeat->setVisible(!hideBatch);
    // Electronic waybills: the courier's range of numbers for the label
    // template shown (the button shows on label templates only).
    auto *pool = addToolButton(QStringLiteral("btNumberPool"), QStringLiteral("单号池"),
                               QStringLiteral("电子面单的单号段：打印时自动取号"));
    pool->setIcon(style()->standardIcon(QStyle::SP_FileDialogInfoView));
    // Hidden until templateApplied decides whether the current template is a label template.
    pool->setVisible(false);
    connect(pool, &QToolButton::clicked, this, [this] {
        // A modal pool window for the template in use, titled with the catalog's full name for
        // that template id.
        const int templateId = document().templateSettings().templateId;
        TfmNumberPool window(services().db(), templateId,
                             CheckTypeCatalog(services().db()).loadCheckTypeFullNameByID(templateId), this);
        window.exec();
    });
    addToolButton(QStringLiteral("btClose"), QStringLiteral("关闭&C"), QString())
        ->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    addToolButton(QStringLiteral("btMoveXY"), QStringLiteral("整体偏移"), QStringLiteral("打印整体偏移"), true)
        ->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    addHiddenCommonControls();
    // Fifteen captions on a form-wide toolbar: a size smaller keeps each readable.
    for (QToolButton *b : findChildren<QToolButton *>()) {
        QFont f = b->font();
        f.setPixelSize(10);
        b->setFont(f);
    }

    // Events of the fields.
    for (QWidget *w : picture->findChildren<QWidget *>()) {
        if (w->objectName().isEmpty())
            continue;
        w->installEventFilter(this);
        if (auto *c = qobject_cast<QComboBox *>(w))
            c->lineEdit()->installEventFilter(this);
    }
    for (const char *name : {"Cb_S", "Cb_XS", "cbCountry", "cb_zdWPNR", "cbBZ"})
        if (auto *c = qobject_cast<QComboBox *>(control(QLatin1String(name)))) {
            c->setMaxVisibleItems(20);
            connect(c, &QComboBox::textActivated, this, [this, c] { writeBack(c); });
            // The province and the contents follow the box at every change.
            if (named(c, "Cb_S") || named(c, "cb_zdWPNR"))
                connect(c, &QComboBox::currentTextChanged, this, [this, c](const QString &t) {
                    if (c->isVisible() && servedBox())
                        setControlText(servedBox()->objectName(), t);
                });
        }
    // Side false is the sender and true the receiver, selecting the matching SideFields table.
    for (const bool receiver : {false, true}) {
        const SideFields &f = receiver ? kReceiver : kSender;
        if (auto *mobile = qobject_cast<QLineEdit *>(control(f.mobile)))
            connect(mobile, &QLineEdit::textEdited, this, [this, receiver] { copyHiddenMobile(receiver); });
        if (auto *company = qobject_cast<QComboBox *>(control(f.company)))
            connect(company, &QComboBox::textActivated, this, [this, receiver](const QString &name) {
                // Loading a stored bill sets company texts without replacing the stored postal
                // fields from the address book.
                if (isLoading())
                    return;
                // Only an exact full-name match, after trimming, fills the side; an unknown
                // company leaves the other fields as they are.
                if (auto found = services().persons().findByFullName(name.trimmed()))
                    fillSide(receiver, found.get());
            });
    }
    // A stored bill brings its text, not an amount typed here.
    connect(&document(), &BillDocument::valueChanged, this, [this](const QString &item) {
        // A stored capitals value empties the raw text, so entering the field does not swap in old
        // typing and a format change does not recompute it; shown and entered take the stored
        // text.
        if (isLoading() && item.compare(QLatin1String("zdJEDX1"), Qt::CaseInsensitive) == 0) {
            m_rawJEDX1.clear();
            m_shownJEDX1 = document().value(item);
            m_enteredJEDX1 = m_shownJEDX1;
        }
    });
    // Every change of the receiver's city may update the destination station.
    if (auto *city = qobject_cast<QLineEdit *>(control(kReceiver.city)))
        connect(city, &QLineEdit::textChanged, this, [this] { destSiteFromCity(); });
    // Set once here and again on every show, when the host's commands may have changed.
    updateHandOverButtons();
}

void TfmCheckKDD::buildOptionBar(QWidget *bar)
{
    // Two option rows: the tick boxes first, the capitals format and the remember button second.
    const auto [first, second] = addOptionRows(bar);
    first->addWidget(addOptionCheck(bar, QStringLiteral("cfgWantPrintRQ"), QStringLiteral("打印日期"), true,
                                    QStringLiteral("如果一直不打印日期，可到设计模式中隐藏日期项目")));
    auto *merge = addOptionCheck(bar, QStringLiteral("ckHandset2Phone"), QStringLiteral("合并手机到电话"), false,
                                 QStringLiteral("当手机不可填写时才有效！"));
    connect(merge, &QCheckBox::clicked, this, [this] { ckHandset2PhoneClick(); });
    first->addWidget(merge);
    first->addWidget(addOptionCheck(bar, QStringLiteral("ckPrintFJROnly"), QStringLiteral("仅打印发件人"), false,
                                    QStringLiteral("国家、省、市、地址、电话、联系人、签名、邮编、(始发站/目的站、快递帐号）")));
    first->addWidget(addOptionCheck(bar, QStringLiteral("ckPrintSJROnly"), QStringLiteral("仅打印收件方"), false,
                                    QStringLiteral("隐藏发件人信息")));
    auto *destIsCity = addOptionCheck(bar, QStringLiteral("cfgDestSiteIsCity"), QStringLiteral("目的站=城市"), false);
    // Ticking applies the city at once; unticking leaves the station as it is.
    connect(destIsCity, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            destSiteFromCity();
    });
    first->addWidget(destIsCity);
    first->addStretch(1);

    auto *label = new QLabel(QStringLiteral("金额大写1格式:"), bar);
    label->setObjectName(QStringLiteral("Label1"));
    second->addWidget(label);
    auto *format = new QComboBox(bar);
    format->setObjectName(QStringLiteral("cfgJEDXFormat"));
    format->addItems(WaybillRules::capitalFormats());
    // The figures format is chosen until the user picks another.
    format->setCurrentText(WaybillRules::FiguresFormat);
    format->setFocusPolicy(Qt::ClickFocus);
    format->setMaxVisibleItems(14);
    connect(format, &QComboBox::currentTextChanged, this, [this] {
        // Only text typed in this window is recomputed; a stored bill's capitals stay as loaded.
        if (!m_rawJEDX1.isEmpty())
            showCapitals();
    });
    second->addWidget(format);
    // A flat button without focus, so clicking it leaves focus in the field being edited.
    auto *remember = new QPushButton(QStringLiteral("记住选项"), bar);
    remember->setObjectName(QStringLiteral("btRmember"));
    remember->setFlat(true);
    remember->setFocusPolicy(Qt::NoFocus);
    second->addWidget(remember);
    second->addStretch(1);
}

// ================================================================ sender and receiver

void TfmCheckKDD::fillSide(bool receiver, const TPerson *person)
{
    const SideFields &f = receiver ? kReceiver : kSender;
    const TPerson empty;
    // A null person fills the side from a default TPerson, which clears the side.
    const TPerson &p = person ? *person : empty;
    setControlText(f.company, p.fullName);
    setControlText(f.contact, p.contact);
    setControlText(f.province, p.province);
    setControlText(f.city, p.city);
    setControlText(f.town, p.district);
    setControlText(f.address, p.address);
    setControlText(f.phone, p.phone);
    setControlText(f.mobile, p.mobile);
    setControlText(f.country, p.country);
    setControlText(f.postcode, p.postcode);
}

void TfmCheckKDD::setSender(const TPerson *person) { fillSide(false, person); }
void TfmCheckKDD::setReceiver(const TPerson *person) { fillSide(true, person); }

void TfmCheckKDD::pickDrawer()
{
    // Province and city overlays are hidden before the pick.
    for (const char *name : {"Cb_S", "Cb_XS"})
        if (QWidget *w = control(QLatin1String(name)))
            w->hide();
    // The hook picks when one is set; otherwise fetchOnePerson shows the sender (Own) list. A
    // cancelled pick returns null and nothing changes.
    auto picked = hooks().pickPerson ? hooks().pickPerson(PersonText::Own, QStringLiteral("选择发件人资料"))
                                     : fetchOnePerson(services().db(), &services().config(), {}, PersonText::Own,
                                                      QStringLiteral("选择发件人资料"), this);
    if (picked)
        setSender(picked.get());
}

void TfmCheckKDD::pickPayee()
{
    for (const char *name : {"Cb_S", "Cb_XS"})
        if (QWidget *w = control(QLatin1String(name)))
            w->hide();
    // As pickDrawer, with the customer list and the receiver's side.
    auto picked = hooks().pickPerson ? hooks().pickPerson(PersonText::Customer, QStringLiteral("选择收件人资料"))
                                     : fetchOnePerson(services().db(), &services().config(), {}, PersonText::Customer,
                                                      QStringLiteral("选择收件人资料"), this);
    if (picked)
        setReceiver(picked.get());
}

bool TfmCheckKDD::lookUpReceiver()
{
    const QString name = controlText(kReceiver.company).trimmed();
    // The payee prompt or an empty box returns false without any lookup.
    if (name.isEmpty() || name == kind().payeePrompt)
        return false;
    // Full name first, then the same text as a quick code; true only when either found an entry
    // and it was filled in.
    auto found = services().persons().findByFullName(name);
    if (!found)
        found = services().persons().findByQuickCode(name);
    if (found)
        setReceiver(found.get());
    return bool(found);
}

bool TfmCheckKDD::lookUpSender()
{
    // Unlike the receiver, the sender's text is not checked against the payee prompt.
    const QString name = controlText(kSender.company).trimmed();
    if (name.isEmpty())
        return false;
    auto found = services().persons().findByFullName(name);
    if (!found)
        found = services().persons().findByQuickCode(name);
    if (found)
        setSender(found.get());
    return bool(found);
}

void TfmCheckKDD::btSaveSKRenClick()
{
    // The receiver as typed, saved as a customer entry; the payee prompt is saved as an empty
    // name.
    TPerson typed;
    typed.fullName = controlText(kReceiver.company);
    if (typed.fullName == kind().payeePrompt)
        typed.fullName.clear();
    typed.contact = controlText(kReceiver.contact);
    typed.province = controlText(kReceiver.province);
    typed.city = controlText(kReceiver.city);
    typed.district = controlText(kReceiver.town);
    typed.address = controlText(kReceiver.address);
    typed.postcode = controlText(kReceiver.postcode);
    typed.phone = controlText(kReceiver.phone);
    typed.mobile = controlText(kReceiver.mobile);
    typed.country = controlText(kReceiver.country);
    typed.companyType = PersonText::Customer;
    // The hook receives the entry instead of the editor dialog when it is set.
    if (hooks().offerPerson) {
        hooks().offerPerson(typed);
        return;
    }
    Tfrm_PersonInfo editor(services().db(), &services().config(), this);
    saveOnePerson(editor, &typed);
}

// ================================================================ telephone, stations, capitals

void TfmCheckKDD::ckHandset2PhoneClick()
{
    const QString phone = controlText(kReceiver.phone);
    const QString mobile = controlText(kReceiver.mobile);
    // Ticked merges the mobile into the telephone, unticked separates it, as WaybillRules decides
    // from both current texts.
    setControlText(kReceiver.phone, isChecked(QStringLiteral("ckHandset2Phone"))
                                        ? WaybillRules::mergeMobile(phone, mobile)
                                        : WaybillRules::unmergeMobile(phone, mobile));
}

void TfmCheckKDD::copyHiddenMobile(bool receiver)
{
    // A template without a mobile box keeps the mobile in the telephone.
    const SideFields &f = receiver ? kReceiver : kSender;
    QWidget *mobile = control(f.mobile);
    // Only when the mobile box is hidden and the telephone is empty, so a typed telephone is never
    // overwritten.
    if (mobile && mobile->isHidden() && controlText(f.phone).isEmpty())
        setControlText(f.phone, controlText(f.mobile));
}

void TfmCheckKDD::destSiteFromCity()
{
    const QString site = controlText(QStringLiteral("cbDestSite"));
    // WaybillRules works out the station from the receiver's city, the current station and the
    // tick; the box is written only when the result differs.
    const QString after = WaybillRules::destSiteAfterCity(controlText(kReceiver.city), site,
                                                            isChecked(QStringLiteral("cfgDestSiteIsCity")));
    if (after != site)
        setControlText(QStringLiteral("cbDestSite"), after);
}

// The sender's side of the picture, then the receiver's: the boxes between
// the top and the bottom of the two sides' postal fields, split at the
// receiver's company box.
QList<QList<QWidget *>> TfmCheckKDD::tabBlocks(const QList<QWidget *> &boxes) const
{
    // Without the receiver's company box there are no blocks.
    const QWidget *receiverCompany = control(kReceiver.company);
    if (!receiverCompany)
        return {};
    // The band spans the visible postal fields of both sides that share the receiver company's
    // parent; if none qualify, top stays INT_MAX and bottom INT_MIN, so every box falls outside
    // and both blocks are empty.
    int top = INT_MAX, bottom = INT_MIN;
    for (const SideFields *side : {&kSender, &kReceiver})
        for (const QString &name : {side->company, side->contact, side->province, side->city, side->town,
                                    side->address, side->phone, side->mobile, side->country, side->postcode})
            if (const QWidget *w = control(name); w && w->parentWidget() == receiverCompany->parentWidget()
                                                   && !w->isHidden()) {
                top = std::min(top, w->geometry().top());
                bottom = std::max(bottom, w->geometry().bottom());
            }
    QList<QWidget *> sender, receiver;
    for (QWidget *w : boxes) {
        // A box belongs by its centre: inside the band vertically, then the sender's block when
        // left of the receiver company's left edge. With that edge at x 400, a box centred at x
        // 120 joins the sender's block.
        const QPoint middle = w->geometry().center();
        if (middle.y() < top || middle.y() > bottom)
            continue;
        (middle.x() < receiverCompany->x() ? sender : receiver) << w;
    }
    return {sender, receiver};
}

void TfmCheckKDD::zdJEDX1Enter()
{
    auto *e = qobject_cast<QLineEdit *>(control(QStringLiteral("zdJEDX1")));
    if (!e)
        return;
    // What was typed comes back for editing.
    m_rawSwappedIn = !m_rawJEDX1.isEmpty() && e->text() == m_shownJEDX1;
    if (m_rawSwappedIn)
        e->setText(m_rawJEDX1);
    // Recorded so zdJEDX1Exit can tell a pass-through from an edit.
    m_enteredJEDX1 = e->text();
    e->selectAll();
}

void TfmCheckKDD::zdJEDX1Exit()
{
    auto *e = qobject_cast<QLineEdit *>(control(QStringLiteral("zdJEDX1")));
    if (!e)
        return;
    // Unchanged text: the computed text goes back if the raw text was swapped in, and nothing is
    // recomputed.
    if (e->text() == m_enteredJEDX1) {
        // Passing through changes nothing (a reopened bill keeps its text).
        if (m_rawSwappedIn)
            e->setText(m_shownJEDX1);
        m_rawSwappedIn = false;
        return;
    }
    m_rawSwappedIn = false;
    // Changed text becomes the new raw text; clearing the field empties it, so later format
    // changes skip recomputing.
    m_rawJEDX1 = e->text();
    showCapitals();
}

void TfmCheckKDD::showCapitals()
{
    auto *e = qobject_cast<QLineEdit *>(control(QStringLiteral("zdJEDX1")));
    if (!e)
        return;
    // The text for the raw entry in the chosen format; it is shown even when the rules also return
    // a message, which then appears in a prompt.
    const WaybillRules::Capitals c =
        WaybillRules::capitalsFor(m_rawJEDX1, controlText(QStringLiteral("cfgJEDXFormat")));
    m_shownJEDX1 = c.text;
    e->setText(c.text);
    if (!c.message.isEmpty())
        alert(c.message, kPrompt);
}

bool TfmCheckKDD::commitTypedValues(bool)
{
    // The payee prompt is not stored as the receiver's company.
    if (controlText(kReceiver.company) == kind().payeePrompt)
        setControlText(kReceiver.company, QString());
    // With focus still in the capitals field no FocusOut has arrived yet, so the pending entry is
    // committed here; the result is always true.
    if (QWidget *e = control(QStringLiteral("zdJEDX1")); e && e->hasFocus())
        zdJEDX1Exit();
    return true;
}

// ================================================================ new bill, template

void TfmCheckKDD::btNewCheckClick()
{
    // After the base clears the bill, the waybill number, station, weight, cost, pieces, contents
    // and remarks are emptied too.
    TfmCheckForm::btNewCheckClick();
    for (const char *name : {"zdPJBH", "cbDestSite", "edtWeight", "edtMoney", "edtAmount", "zdWPNR", "zdBz"})
        setControlText(QLatin1String(name), QString());
}

void TfmCheckKDD::fillDictionaryList(QComboBox *combo, const QString &dictionary, bool templateFirst)
{
    if (!combo)
        return;
    // The dictionary is read for this template id and for 0, in the order templateFirst chooses:
    // "id,0" or "0,id".
    const QString id = QString::number(formTemplateId());
    QStringList items;
    try {
        items = services().dict().loadDMListByName(dictionary, templateFirst ? id + QStringLiteral(",0")
                                                                              : QStringLiteral("0,") + id);
    } catch (const DbError &) {
    }
    const QString text = combo->currentText();
    // Blocked so clearing and refilling the list does not emit text changes, and the text typed
    // before is put back unselected.
    QSignalBlocker block(combo);
    combo->clear();
    combo->addItems(items);
    combo->setCurrentIndex(-1);
    combo->setEditText(text);
}

void TfmCheckKDD::templateApplied()
{
    if (QWidget *pool = control(QStringLiteral("btNumberPool"))) {
        const int templateId = document().templateSettings().templateId;
        bool label = false;
        try {
            // The pool button shows when the template's last name starts with 电子面单 or a pool is
            // stored for it; a database error hides it.
            label = CheckTypeCatalog(services().db()).loadCheckTypeLastNameByID(templateId).startsWith(QStringLiteral("电子面单"))
                    || NumberPool::load(services().db(), templateId).has_value();
        } catch (const DbError &) {
        }
        pool->setVisible(label);
    }
    // The signature and the departure station start on the template's first entry.
    for (const auto &[name, dictionary] : QList<QPair<QString, QString>>{
             {QStringLiteral("zdSign"), QStringLiteral("发件人签名")},
             {QStringLiteral("cbFromSite"), QStringLiteral("始发站")}}) {
        auto *combo = qobject_cast<QComboBox *>(control(name));
        fillDictionaryList(combo, dictionary, false);
        // After refilling, an empty signature or departure station takes the list's first item.
        if (combo && combo->currentText().isEmpty() && combo->count() > 0)
            setControlText(name, combo->itemText(0));
    }
}

// ================================================================ overlays and events

void TfmCheckKDD::fitAddressFont(QWidget *memo)
{
    auto *m = qobject_cast<QPlainTextEdit *>(memo);
    if (!m)
        return;
    QFont f = m->font();
    const int lines = m->document()->lineCount();
    const int h = m->height();
    // One line keeps 9 points; otherwise the height chooses: up to 21 pixels 7 points, over 23
    // pixels 9, and 22 or 23 pixels 8. Three lines in a 22-pixel memo give 8 points.
    f.setPointSize(lines < 2 ? 9 : (h <= 21 ? 7 : (h > 23 ? 9 : 8)));
    m->setFont(f);
}

bool TfmCheckKDD::eventFilter(QObject *watched, QEvent *event)
{
    QWidget *w = ownerOf(watched);
    const auto type = event->type();
    // Tab keys handled by tabFromOverlay are consumed before any other handling.
    if (tabFromOverlay(w, event))
        return true;
    if (type == QEvent::FocusIn && w) {
        auto overlay = [this](const char *name) { return qobject_cast<QComboBox *>(control(QLatin1String(name))); };
        if (named(w, "zdHKRS") || named(w, "zdSKRS")) {
            QComboBox *box = overlay("Cb_S");
            // Provinces are loaded once, the first time either province field takes focus.
            if (box && box->count() == 0)
                box->addItems(services().dict().loadProvinces());
            layOver(box, w);
        } else if (named(w, "zdHKRXS") || named(w, "zdSKRXS")) {
            layOver(overlay("Cb_XS"), w);
        } else if (named(w, "edtCountryFrom") || named(w, "edtCountryDest")) {
            layOver(overlay("cbCountry"), w);
        } else if (named(w, "Cb_XS")) {
            auto *box = qobject_cast<QComboBox *>(w);
            const bool sender = servedBox() && named(servedBox(), "zdHKRXS");
            const QString province = controlText(sender ? kSender.province : kReceiver.province);
            const QString text = box->currentText();
            QSignalBlocker block(box);
            box->clear();
            box->addItems(services().dict().loadCitysByProvince(province));
            box->setCurrentIndex(-1);
            box->setEditText(text);
        } else if (named(w, "zdHKR") || named(w, "zdSKR")) {
            auto *box = qobject_cast<QComboBox *>(w);
            // A company list is loaded only while the box is empty, from the sender (Own) or
            // customer entries.
            if (box->count() == 0) {
                const QString text = box->currentText();
                QSignalBlocker block(box);
                box->addItems(services().persons().loadCompanyList(named(w, "zdHKR") ? PersonText::Own
                                                                                      : PersonText::Customer));
                box->setCurrentIndex(-1);
                box->setEditText(text);
            }
        } else if (named(w, "cbFromSite") || named(w, "zdSign")) {
            auto *box = qobject_cast<QComboBox *>(w);
            if (box->count() == 0)
                fillDictionaryList(box, named(w, "zdSign") ? QStringLiteral("发件人签名") : QStringLiteral("始发站"), false);
            else if (box->currentText().isEmpty())
                setControlText(box->objectName(), box->itemText(0));
        } else if (named(w, "zdhkrDH") || named(w, "zdskrDH")) {
            // Entering an empty telephone may copy a hidden mobile into it.
            if (controlText(w->objectName()).isEmpty())
                copyHiddenMobile(named(w, "zdskrDH"));
        } else if (named(w, "zdJEDX1") && watched == w) {
            zdJEDX1Enter();
        }
    } else if (type == QEvent::FocusOut && w) {
        if (named(w, "zdJEDX1") && watched == w) {
            zdJEDX1Exit();
        } else if ((named(w, "Cb_S") || named(w, "Cb_XS") || named(w, "cbCountry") || named(w, "cb_zdWPNR")
                    || named(w, "cbBZ"))
                   && !w->isAncestorOf(QApplication::focusWidget()) && QApplication::activePopupWidget() == nullptr) {
            auto *box = qobject_cast<QComboBox *>(w);
            // While its own list is showing, the box stays, so choosing from the list does not
            // close it early.
            if (!box->view()->isVisible()) {
                writeBack(box);
                box->hide();
            }
        }
    } else if (type == QEvent::MouseButtonDblClick && w && watched == w) {
        if (named(w, "zdWPNR") || named(w, "zdBz")) {
            auto *box = qobject_cast<QComboBox *>(control(named(w, "zdWPNR") ? QStringLiteral("cb_zdWPNR")
                                                                           : QStringLiteral("cbBZ")));
            // Filled once on first double click; remarks read the template's entries first,
            // contents the shared ones first.
            if (box && box->count() == 0)
                fillDictionaryList(box, named(w, "zdWPNR") ? QStringLiteral("物品内容") : QStringLiteral("备注"),
                                   named(w, "zdBz"));
            layOver(box, w);
            // The double click is consumed, so the memo itself does not act on it.
            return true;
        }
    } else if (type == QEvent::KeyPress && w) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && (named(w, "zdSKR") || named(w, "zdHKR"))) {
            // Enter in a company box looks the name up and is consumed, found or not.
            named(w, "zdSKR") ? lookUpReceiver() : lookUpSender();
            return true;
        }
    } else if (type == QEvent::KeyRelease && w && (named(w, "zdHkrDZ") || named(w, "zdSkrDZ"))) {
        const int k = static_cast<QKeyEvent *>(event)->key();
        // Keys that change the number of lines refit the address font.
        if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Backspace || k == Qt::Key_Delete)
            fitAddressFont(w);
    }
    return TfmCheckForm::eventFilter(watched, event);
}

void TfmCheckKDD::updateHandOverButtons()
{
    BillFormHost *host = billFormHost();
    for (const auto &[button, command] : QList<QPair<QString, QString>>{
             {QStringLiteral("btMultiPrintS"), BatchCommand}, {QStringLiteral("btPaste"), AddressCommand}})
        if (QWidget *b = control(button))
            b->setEnabled(host && host->hasCommand(command));
}

void TfmCheckKDD::showEvent(QShowEvent *event)
{
    TfmCheckForm::showEvent(event);
    // Those windows may have been registered since.
    updateHandOverButtons();
}

QWidget *createCheckKDD(Tfm_Main &frame)
{
    auto *form = new TfmCheckKDD(frame.services());
    // When openForm fails the window is deleted here and the caller gets null.
    if (!form->openForm()) {
        delete form;
        return nullptr;
    }
    return form;
}
