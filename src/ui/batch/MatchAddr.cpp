/*
 * Runs the party recognition dialog: text pasted or typed into the memo is normalised by
 * AddressParser, parsed into ten editable combo boxes, and handed to a waybill window as sender or
 * receiver or, in list mode, stored as a receiver row. m_normalized keeps the parser's CR LF form
 * beside the memo's shown form, so a later match reuses it while the user has not edited the memo.
 * The mode radio buttons choose the explanation and start a new match, and the remark list on the
 * right shows database values per tab, each tab loaded once into m_tabLists until saving a remark
 * reloads the first. Showing the dialog from code pastes and matches the clipboard at once.
 */
#include "ui/batch/MatchAddr.h"

#include "kinds/BillKind.h"
#include "app/AppServices.h"
#include "templates/ConfigStore.h"
#include "batch/ReceiverRows.h"
#include "ui/bills/CheckForm.h"
#include "db/Database.h"
#include "refdata/DAOPerson.h"
#include "base/Functions.h"
#include "base/Prompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

// Title of every alert this dialog raises.
const QString kPrompt = QStringLiteral("提示");
// Shown and parsed in place of a clipboard too short to hold an address.
const QString kTooShort = QStringLiteral("剪切板中没有复制地址内容~");
// Width limits of the memo and the remark, in the units capBytes counts: 1 for a character below
// 0x80, 2 for any other.
const int kMemoBytes = 1024;
const int kRemarkBytes = 60;

// The ten boxes: object name and label.
const QList<QPair<QString, QString>> kBoxes{
    {QStringLiteral("edtCompany"), QStringLiteral("单位全称:")}, {QStringLiteral("edtName"), QStringLiteral("联系人:")},
    {QStringLiteral("edtPhone"), QStringLiteral("电话:")},       {QStringLiteral("edtHandset"), QStringLiteral("手机:")},
    {QStringLiteral("cbCountry"), QStringLiteral("国家:")},      {QStringLiteral("edtProvince"), QStringLiteral("省:")},
    {QStringLiteral("edtCity"), QStringLiteral("市/县:")},       {QStringLiteral("edtTown"), QStringLiteral("镇/区:")},
    {QStringLiteral("edtAddress"), QStringLiteral("地址:")},     {QStringLiteral("edtZipcode"), QStringLiteral("邮编:")}};

// Index i of this list and of the explanations is the mode Mode(i); setMode and the radio buttons
// rely on that order.
const QStringList kModeCaptions{QStringLiteral("淘宝收货地址"), QStringLiteral("易趣收货地址"),
                                QStringLiteral("拍拍收货地址"), QStringLiteral("其他地址")};
const QStringList kModeExplanations{
    QStringLiteral("  进入淘宝->已卖出的宝贝->鼠标移动到买主的名字：在提示框中点击【查看收货地址和留言】,复制弹出框里面的内容-粘贴过来。识别率并不能保证100%，请稍加核对~"),
    QStringLiteral("  暂时不支持特别对待易趣的收货地址，请用其他地址匹配！"),
    QStringLiteral("  进入拍拍->已产生的销售->全部卖出的交易->交易详情：复制收货信息，粘贴到上面的输入区"),
    QStringLiteral("  通用地址匹配格式~如有不完善请将你的“收货地址”和问题以邮件反馈给Veltra改进。由于软件用户量大请尽量减少电话反馈~")};

// Text cut to at most bytes double-byte units, whole characters only.
QString capBytes(const QString &text, int bytes)
{
    // Text within the limit comes back unchanged. Otherwise characters are taken until the next
    // would pass the limit: with a limit of 3, "ab中c" gives "ab", since 中 would bring the width to
    // 4, and nothing after it is taken.
    if (doubleByteWidth(text) <= bytes)
        return text;
    QString out;
    int w = 0;
    for (const QChar c : text) {
        const int cw = c.unicode() < 0x80 ? 1 : 2;
        if (w + cw > bytes)
            break;
        w += cw;
        out += c;
    }
    return out;
}

// The memo shows lines; the rules see them joined with CR LF.
QString shown(const QString &normalized)
{
    // Example: "a\r\nb\rc" is shown as "a\nbc".
    QString s = normalized;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.remove(u'\r');
    return s;
}

void setBox(QComboBox *combo, const AddressBox &box)
{
    // Signals are blocked while the box is refilled, so the change does not reach the box's
    // handlers.
    const QSignalBlocker quiet(combo);
    combo->clear();
    combo->addItems(box.candidates);
    // No candidate is selected and the edit text is set afterwards, so the shown text need not be
    // one of the candidates.
    combo->setCurrentIndex(-1);
    combo->setEditText(box.text);
}

AddressBox readBox(const QComboBox *combo)
{
    // The inverse of setBox: the parser gets the box's candidates and whatever the user typed.
    AddressBox b;
    for (int i = 0; i < combo->count(); ++i)
        b.candidates.append(combo->itemText(i));
    b.text = combo->currentText();
    return b;
}

} // namespace

TfrmMatchAddr::TfrmMatchAddr(QWidget *parent, AppServices &services, MatchAddrHooks hooks)
    : QDialog(parent), m_services(services), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("frmMatchAddr"));
    setWindowTitle(QStringLiteral("Veltra软件-收发件人资料识别"));
    // The parser's data is read from the database once, when the dialog is made.
    m_parser = std::make_unique<AddressParser>(AddressParser::fromDatabase(services.db()));
    buildWindow();
    ConfigStore &config = services.config();
    // The three options count as on only when stored as "checked", the value optionClicked writes.
    m_containPC->setChecked(config.getConfigByname(QStringLiteral("checkContainSS")) == QLatin1String("checked"));
    m_wpnr->setChecked(config.getConfigByname(QStringLiteral("ckWPNR")) == QLatin1String("checked"));
    m_ckRemark->setChecked(config.getConfigByname(QStringLiteral("ckRemark")) == QLatin1String("checked"));
    // Selecting the first mode shows its explanation and runs a match, as each mode change does
    // apart from the two exceptions in setMode.
    setMode(Mode::Taobao);
    // Three tabs, none loaded yet; the first is loaded here, the others when first chosen.
    m_tabLists = {QStringList(), QStringList(), QStringList()};
    m_tabLoaded = {false, false, false};
    loadRemarkTab(0);
}

void TfrmMatchAddr::buildWindow()
{
    auto *outer = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    outer->addLayout(left, 3);

    // Source text and modes.
    auto *source = new QGroupBox(QStringLiteral("需要识别的内容（~不规则地址请手工调整后再行识别~）:"), this);
    auto *sourceLayout = new QVBoxLayout(source);
    m_memo = new QPlainTextEdit(source);
    m_memo->setObjectName(QStringLiteral("memoFrom"));
    m_memo->setMinimumHeight(90);
    m_memo->setMaximumHeight(140);
    // Watched by eventFilter so a double-click selects the whole memo.
    m_memo->viewport()->installEventFilter(this);
    // Text over kMemoBytes is cut and the cursor put at the end; blocking signals keeps the
    // replacement from re-entering this handler.
    connect(m_memo, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_memo->toPlainText();
        if (doubleByteWidth(text) > kMemoBytes) {
            const QSignalBlocker quiet(m_memo);
            m_memo->setPlainText(capBytes(text, kMemoBytes));
            m_memo->moveCursor(QTextCursor::End);
        }
    });
    sourceLayout->addWidget(m_memo);
    auto *modes = new QHBoxLayout;
    for (int i = 0; i < kModeCaptions.size(); ++i) {
        auto *radio = new QRadioButton(kModeCaptions.at(i), source);
        radio->setObjectName(QStringLiteral("rbMode%1").arg(i));
        m_modes.append(radio);
        modes->addWidget(radio);
        // toggled fires for the button turned off as well; only the one turned on changes the
        // mode.
        connect(radio, &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                setMode(Mode(i));
        });
    }
    modes->addStretch(1);
    sourceLayout->addLayout(modes);
    auto *explainRow = new QHBoxLayout;
    explainRow->addWidget(new QLabel(QStringLiteral("说明:"), source), 0, Qt::AlignTop);
    m_explain = new QLabel(source);
    m_explain->setObjectName(QStringLiteral("lbExplain"));
    m_explain->setWordWrap(true);
    explainRow->addWidget(m_explain, 1);
    sourceLayout->addLayout(explainRow);
    auto *actions = new QHBoxLayout;
    // autoDefault is off so Enter in a box does not press one of these buttons.
    auto addButton = [this](QLayout *layout, const char *name, const QString &caption, const QString &hint = {}) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        b->setAutoDefault(false);
        layout->addWidget(b);
        return b;
    };
    connect(addButton(actions, "btPasteClipboord", QStringLiteral("1.1 粘贴剪切板并识别")), &QPushButton::clicked,
            this, [this] { btPasteClipboordClick(); });
    connect(addButton(actions, "btMatch", QStringLiteral("1.2 只识别以上内容>>")), &QPushButton::clicked, this,
            [this] { btMatchClick(); });
    connect(addButton(actions, "btSample", QStringLiteral("示例地址格式")), &QPushButton::clicked, this,
            [this] { btSampleClick(); });
    // The two halves of "1.2", kept as hidden buttons of their own.
    auto *adjust = addButton(actions, "btAdjustStr", QStringLiteral("整理"));
    adjust->hide();
    connect(adjust, &QPushButton::clicked, this, [this] { btAdjustStrClick(); });
    auto *doMatch = addButton(actions, "btDoMatch", QStringLiteral("识别"));
    doMatch->hide();
    connect(doMatch, &QPushButton::clicked, this, [this] { btDoMatchClick(); });
    actions->addStretch(1);
    sourceLayout->addLayout(actions);
    left->addWidget(source);

    // The parsed party.
    auto *adjusted = new QGroupBox(QStringLiteral("调整匹配如下:"), this);
    auto *form = new QFormLayout(adjusted);
    form->setVerticalSpacing(3);
    for (const auto &[name, label] : kBoxes) {
        auto *combo = new QComboBox(adjusted);
        combo->setObjectName(name);
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setMinimumWidth(360);
        form->addRow(label, combo);
    }
    QComboBox *contact = box(QStringLiteral("edtName"));
    // Watched by eventFilter so a paste into the contact box can be cleaned first.
    contact->lineEdit()->installEventFilter(this);
    connect(contact->lineEdit(), &QLineEdit::editingFinished, this, [this] { edtNameExit(); });
    QComboBox *address = box(QStringLiteral("edtAddress"));
    // Leaving the address box applies the address rule to what was typed.
    connect(address->lineEdit(), &QLineEdit::editingFinished, this, [this] { addressRule(); });
    m_remark = new QPlainTextEdit(adjusted);
    m_remark->setObjectName(QStringLiteral("edtRemark"));
    m_remark->setFixedHeight(48);
    // The same width cap as the memo, with kRemarkBytes.
    connect(m_remark, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_remark->toPlainText();
        if (doubleByteWidth(text) > kRemarkBytes) {
            const QSignalBlocker quiet(m_remark);
            m_remark->setPlainText(capBytes(text, kRemarkBytes));
            m_remark->moveCursor(QTextCursor::End);
        }
    });
    form->addRow(QStringLiteral("附注内容:"), m_remark);
    auto *options = new QHBoxLayout;
    m_containPC = new QCheckBox(QStringLiteral("含省市"), adjusted);
    m_containPC->setObjectName(QStringLiteral("ckContainProviceCity"));
    // Ticking or unticking re-applies the address rule at once; this tick's state is not saved
    // here.
    connect(m_containPC, &QCheckBox::clicked, this, [this] { addressRule(); });
    m_wpnr = new QCheckBox(QStringLiteral("附注填充物品"), adjusted);
    m_wpnr->setObjectName(QStringLiteral("ckWPNR"));
    connect(m_wpnr, &QCheckBox::clicked, this, [this] { optionClicked(m_wpnr, QStringLiteral("ckWPNR")); });
    m_ckRemark = new QCheckBox(QStringLiteral("附注填充备注"), adjusted);
    m_ckRemark->setObjectName(QStringLiteral("ckRemark"));
    connect(m_ckRemark, &QCheckBox::clicked, this,
            [this] { optionClicked(m_ckRemark, QStringLiteral("ckRemark")); });
    auto *clearCompany = new QCheckBox(QStringLiteral("清空单位内容"), adjusted);
    clearCompany->setObjectName(QStringLiteral("ckClearCompany"));
    // Every click, ticked or not, clears the company text.
    connect(clearCompany, &QCheckBox::clicked, this, [this] { box(QStringLiteral("edtCompany"))->setEditText({}); });
    for (QWidget *w : {static_cast<QWidget *>(m_containPC), static_cast<QWidget *>(m_wpnr),
                       static_cast<QWidget *>(m_ckRemark), static_cast<QWidget *>(clearCompany)})
        options->addWidget(w);
    options->addStretch(1);
    left->addWidget(adjusted);
    left->addLayout(options);

    // Hand-over.
    auto *paste = new QHBoxLayout;
    m_noClose = addButton(paste, "btPasteNoClose", QStringLiteral("2.0 粘贴不关闭"),
                          QStringLiteral("粘贴为发件人，并继续填写下一条"));
    m_toFJR = addButton(paste, "btPasteToFJR", QStringLiteral("2.1 粘贴为发件人"));
    m_toSJR = addButton(paste, "btPasteToSJR", QStringLiteral("2.2 粘贴为收件人"),
                        QStringLiteral("粘贴为收件人，并关闭窗口"));
    // Each button passes itself, which is how pasteClick tells sender, receiver and no-close
    // apart.
    for (QPushButton *b : {m_noClose, m_toFJR, m_toSJR})
        connect(b, &QPushButton::clicked, this, [this, b] { pasteClick(b); });
    paste->addStretch(1);
    connect(addButton(paste, "btClose", QStringLiteral("关  闭")), &QPushButton::clicked, this, &QDialog::reject);
    left->addLayout(paste);
    // Shown only in list mode by setListMode.
    m_noClose->hide();

    // Remarks and goods at hand.
    auto *right = new QGroupBox(QStringLiteral("可用备注或物品:"), this);
    auto *rightLayout = new QVBoxLayout(right);
    m_tabs = new QTabBar(right);
    m_tabs->setObjectName(QStringLiteral("tabRemarks"));
    m_tabs->addTab(QStringLiteral("字典管理"));
    m_tabs->addTab(QStringLiteral("历史物品"));
    m_tabs->addTab(QStringLiteral("历史备注"));
    rightLayout->addWidget(m_tabs);
    m_remarkList = new QListWidget(right);
    m_remarkList->setObjectName(QStringLiteral("lstRemarks"));
    rightLayout->addWidget(m_remarkList, 1);
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { loadRemarkTab(index); });
    connect(m_remarkList, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { m_remark->setPlainText(item->text()); });
    auto *saveRemark = new QPushButton(QStringLiteral("存为附注>>"), right);
    saveRemark->setObjectName(QStringLiteral("btSaveRemark"));
    saveRemark->setAutoDefault(false);
    connect(saveRemark, &QPushButton::clicked, this, [this] { btSaveRemarkClick(); });
    rightLayout->addWidget(saveRemark);
    right->setMinimumWidth(260);
    outer->addWidget(right, 1);
    resize(960, 720);
}

// Looks a box up by the object name it got from kBoxes; an unknown name gives null.
QComboBox *TfrmMatchAddr::box(const QString &objectName) const { return findChild<QComboBox *>(objectName); }

void TfrmMatchAddr::setListMode(bool on)
{
    // In list mode the row is stored as a receiver, so the sender button is disabled and the
    // keep-open button shown.
    m_listMode = on;
    m_toFJR->setEnabled(!on);
    m_noClose->setVisible(on);
}

int TfrmMatchAddr::openModal(bool listMode)
{
    setListMode(listMode);
    return exec();
}

void TfrmMatchAddr::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as restoring the window; only a show
    // from code, as exec() does, pastes and matches the clipboard.
    if (!event->spontaneous())
        btPasteClipboordClick();
}

// ---------------------------------------------------------------- parsing

void TfrmMatchAddr::btPasteClipboordClick()
{
    // The clipboard is capped to the memo's limit before it is measured.
    const QString clip = capBytes(QGuiApplication::clipboard()->text(), kMemoBytes);
    if (doubleByteWidth(clip) < 20) {
        // The message stays as it is: normalising it would label its
        // "地址" and break it over two lines. Parsed, it finds nothing.
        m_memo->setPlainText(kTooShort);
        // m_normalized equals the shown text here, so sourceText passes the message to the parser
        // as it stands.
        m_normalized = kTooShort;
        btDoMatchClick();
        return;
    }
    m_memo->setPlainText(clip);
    btAdjustStrClick();
    btDoMatchClick();
}

void TfrmMatchAddr::btMatchClick()
{
    btAdjustStrClick();
    btDoMatchClick();
}

void TfrmMatchAddr::btAdjustStrClick()
{
    // The memo shows the normalised text with signals blocked, so the memo's width cap does not
    // run on it.
    m_normalized = m_parser->normalize(m_memo->toPlainText());
    const QSignalBlocker quiet(m_memo);
    m_memo->setPlainText(shown(m_normalized));
}

QString TfrmMatchAddr::sourceText() const
{
    const QString now = m_memo->toPlainText();
    // While the memo still shows m_normalized, its CR LF form goes to the parser; an edited memo
    // has its line feeds turned into CR LF instead, so "a\nb" becomes "a\r\nb".
    if (!m_normalized.isEmpty() && shown(m_normalized) == now)
        return m_normalized;
    QString t = now;
    t.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return t;
}

void TfrmMatchAddr::btDoMatchClick()
{
    const QString text = sourceText();
    // Blank text leaves the boxes as they are.
    if (AddressText::trim(text).isEmpty())
        return;
    // Parsing starts from what the boxes hold now, so the parser sees the user's edits and
    // candidates.
    AddressBoxes boxes = boxesFromWidgets();
    const AddressOptions options{m_containPC->isChecked()};
    m_parser->parse(text, boxes, options);
    // Only the ten boxes are written back; the remark widget keeps its text.
    showBoxes(boxes);
}

AddressBoxes TfrmMatchAddr::boxesFromWidgets() const
{
    AddressBoxes b;
    b.company = readBox(box(QStringLiteral("edtCompany")));
    b.contact = readBox(box(QStringLiteral("edtName")));
    b.phone = readBox(box(QStringLiteral("edtPhone")));
    b.mobile = readBox(box(QStringLiteral("edtHandset")));
    b.country = readBox(box(QStringLiteral("cbCountry")));
    b.province = readBox(box(QStringLiteral("edtProvince")));
    b.city = readBox(box(QStringLiteral("edtCity")));
    b.district = readBox(box(QStringLiteral("edtTown")));
    b.address = readBox(box(QStringLiteral("edtAddress")));
    b.postcode = readBox(box(QStringLiteral("edtZipcode")));
    b.remark = m_remark->toPlainText();
    return b;
}

void TfrmMatchAddr::showBoxes(const AddressBoxes &b)
{
    setBox(box(QStringLiteral("edtCompany")), b.company);
    setBox(box(QStringLiteral("edtName")), b.contact);
    setBox(box(QStringLiteral("edtPhone")), b.phone);
    setBox(box(QStringLiteral("edtHandset")), b.mobile);
    setBox(box(QStringLiteral("cbCountry")), b.country);
    setBox(box(QStringLiteral("edtProvince")), b.province);
    setBox(box(QStringLiteral("edtCity")), b.city);
    setBox(box(QStringLiteral("edtTown")), b.district);
    setBox(box(QStringLiteral("edtAddress")), b.address);
    setBox(box(QStringLiteral("edtZipcode")), b.postcode);
}

AddressFields TfrmMatchAddr::fields() const { return boxesFromWidgets().fields(); }

void TfrmMatchAddr::addressRule()
{
    AddressBoxes b = boxesFromWidgets();
    // Only the address box is written back, and only when the rule changed it, with signals
    // blocked.
    AddressParser::applyAddressRule(b, m_containPC->isChecked());
    QComboBox *address = box(QStringLiteral("edtAddress"));
    if (address->currentText() != b.address.text) {
        const QSignalBlocker quiet(address);
        address->setEditText(b.address.text);
    }
}

void TfrmMatchAddr::edtNameExit()
{
    // Leaving the box cleans what was typed; it never takes the clipboard,
    // so an empty clipboard cannot erase a typed contact.
    QComboBox *contact = box(QStringLiteral("edtName"));
    // Line breaks are removed and the rest trimmed; the box is written only when that changed
    // something.
    QString text = contact->currentText();
    text.remove(u'\r');
    text.remove(u'\n');
    text = AddressText::trim(text);
    if (text != contact->currentText())
        contact->setEditText(text);
}

bool TfrmMatchAddr::eventFilter(QObject *watched, QEvent *event)
{
    QComboBox *contact = box(QStringLiteral("edtName"));
    // A paste of at most 65 width units into the contact box is cleaned of line breaks and
    // trimmed, written back to the clipboard, set as the contact, and the key press consumed; a
    // longer clipboard pastes the usual way.
    if (contact && watched == contact->lineEdit() && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Paste)) {
            QString clip = QGuiApplication::clipboard()->text();
            if (doubleByteWidth(clip) <= 65) {
                clip.remove(u'\r');
                clip.remove(u'\n');
                clip = AddressText::trim(clip);
                QGuiApplication::clipboard()->setText(clip);
                contact->setEditText(clip);
                return true;
            }
        }
    }
    // A double-click on the memo selects all of it and goes no further.
    if (watched == m_memo->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        m_memo->selectAll();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmMatchAddr::setMode(Mode mode)
{
    // The previous mode tells whether the Paipai mode was chosen again.
    const Mode before = m_mode;
    m_mode = mode;
    const int i = int(mode);
    // Called from code, the radio is not yet checked: it is checked and the others unchecked with
    // signals blocked, so toggled does not call setMode again; called from toggled, the radios
    // already agree.
    if (!m_modes.at(i)->isChecked()) {
        const QSignalBlocker quiet(m_modes.at(i));
        m_modes.at(i)->setChecked(true);
        for (QRadioButton *r : m_modes)
            if (r != m_modes.at(i)) {
                const QSignalBlocker q(r);
                r->setChecked(false);
            }
    }
    m_explain->setText(kModeExplanations.at(i));
    // Mode::Ebay never starts a match, nor does choosing Mode::Paipai when it is already the mode;
    // every other change re-normalises and matches the memo.
    if (mode == Mode::Ebay || (mode == Mode::Paipai && before == Mode::Paipai))
        return;
    btMatchClick();
}

QString TfrmMatchAddr::sampleText(Mode mode)
{
    // One sample per mode, the default covering all modes without their own case.
    switch (mode) {
    case Mode::Taobao:
        return QStringLiteral("淘宝新格式（商城地址格式、发货管理地址格式也支持哦）:\n\n"
                              "收货地址:王小明，0571-88886666，13812345678,浙江省 杭州市 西湖区文三路188号华星大厦5楼（310012）");
    case Mode::Paipai:
        return QStringLiteral("李晓红 广东省深圳市南山区 科技南路18号深圳湾大厦1201室(518057) 13912345678 0755-26668888");
    default:
        return QStringLiteral("公司:杭州云帆贸易有限公司\n姓名:张伟\n电话:0571-87654321\n手机:13700001234\n国家:中国\n"
                              "省:浙江省\n市:杭州市\n地址: 西湖区天目山路100号\n邮编:310007");
    }
}

void TfrmMatchAddr::btSampleClick()
{
    // The cursor goes to position 3, or the end of a shorter text; the sample is then normalised
    // and matched twice, the second match starting from the boxes the first one filled.
    m_memo->setPlainText(sampleText(m_mode));
    QTextCursor c = m_memo->textCursor();
    c.setPosition(qMin(3, m_memo->toPlainText().size()));
    m_memo->setTextCursor(c);
    m_memo->setFocus();
    btAdjustStrClick();
    btMatchClick();
    btMatchClick();
}

void TfrmMatchAddr::optionClicked(QCheckBox *box, const QString &setting)
{
    try {
        // Stored as "checked" or "no", matching the "checked" test at construction.
        m_services.config().setConfigByname(setting, box->isChecked() ? QStringLiteral("checked")
                                                                       : QStringLiteral("no"));
    } catch (const DbError &) {
        // The option still applies to this session.
    }
}

// ---------------------------------------------------------------- hand-over

void TfrmMatchAddr::pasteClick(QPushButton *button)
{
    const AddressFields f = fields();
    // A contact is required in both hand-over paths; without it focus goes to the contact box and
    // the window stays open.
    if (f.contact.isEmpty()) {
        alert(QStringLiteral(":),联系人不能为空，但未能识别出来，请手工调整或输入！"), kPrompt);
        box(QStringLiteral("edtName"))->setFocus();
        return;
    }
    const QString remarkText = m_remark->toPlainText();
    // In list mode the fields and the remark as goods are stored as a receiver row with the city
    // as destination; on failure the window stays open, and the no-close button keeps it open
    // after success too.
    if (m_listMode) {
        // The batch window opened this window; it lists its grid again when
        // this window closes.
        ReceiverRecord r;
        r.company = f.company;
        r.contact = f.contact;
        r.phone = f.phone;
        r.mobile = f.mobile;
        r.postcode = f.postcode;
        r.country = f.country;
        r.province = f.province;
        r.city = f.city;
        r.address = f.address;
        r.district = f.district;
        r.goods = remarkText;
        r.destination = f.city;
        QString error;
        if (!addReceiverAndGoods(m_services.db(), r, &error)) {
            alert(QStringLiteral("添加失败！"), kPrompt, false, PromptIcon::Warning);
            return;
        }
        if (button != m_noClose)
            accept();
        return;
    }
    // Without the hook, or when it gives no waybill window, nothing is handed over and the window
    // stays open.
    TfmCheckForm *waybill = m_hooks.waybillWindow ? m_hooks.waybillWindow() : nullptr;
    if (!waybill)
        return;
    TPersonKDD person;
    person.fullName = f.company;
    person.contact = f.contact;
    person.phone = f.phone;
    person.mobile = f.mobile;
    person.postcode = f.postcode;
    person.country = f.country;
    person.province = f.province;
    person.city = f.city;
    person.address = f.address;
    person.district = f.district;
    person.goods = remarkText;
    person.destination = f.city;
    // The sender button sets the sender; any other button sets the receiver and, when the options
    // are ticked, copies the remark into the goods and remark controls.
    if (button == m_toFJR) {
        waybill->setSender(&person);
    } else {
        waybill->setReceiver(&person);
        if (m_wpnr->isChecked())
            waybill->setControlText(QStringLiteral("zdWPNR"), remarkText);
        if (m_ckRemark->isChecked())
            waybill->setControlText(QStringLiteral("zdBz"), remarkText);
    }
    accept();
}

// ---------------------------------------------------------------- remarks

void TfrmMatchAddr::loadRemarkTab(int index)
{
    // Indexes outside the three tabs are ignored.
    if (index < 0 || index >= m_tabLists.size())
        return;
    // Statement i serves tab i; each is run once, empty values are dropped, and a DbError stores
    // an empty list that still counts as loaded.
    if (!m_tabLoaded.at(index)) {
        // Built on the first call and kept for the whole process, so the history table name is
        // taken from waybillKind() only once.
        static const QStringList statements{
            QStringLiteral("select distinct DMValue from DMTable where DMName='附注内容' or DMName='备注' or "
                           "DMName='物品内容' limit 200"),
            QStringLiteral("select distinct 物品内容 from ") + waybillKind().historyTable + QStringLiteral(" limit 200"),
            QStringLiteral("select distinct 备注 from ") + waybillKind().historyTable + QStringLiteral(" limit 200")};
        QStringList values;
        try {
            const DbQuery q = m_services.db().query(statements.at(index));
            for (int r = 0; r < q.recordCount(); ++r)
                if (!q.text(r, 0).isEmpty())
                    values.append(q.text(r, 0));
        } catch (const DbError &) {
        }
        m_tabLists[index] = values;
        m_tabLoaded[index] = true;
    }
    m_remarkList->clear();
    m_remarkList->addItems(m_tabLists.at(index));
}

void TfrmMatchAddr::btSaveRemarkClick()
{
    // A blank remark is refused and focus returned to it.
    const QString remark = AddressText::trim(m_remark->toPlainText());
    if (remark.isEmpty()) {
        alert(QStringLiteral("未输入附注内容~"), kPrompt);
        m_remark->setFocus();
        return;
    }
    try {
        DbConnection &db = m_services.db();
        // A value already stored with CheckTypeID 0 under any of the three names counts as a
        // duplicate, though new values are always stored under the remark name.
        const DbQuery found = db.query(
            QStringLiteral("select distinct DMValue from DMTable where CheckTypeID=0 and (DMName='附注内容' or "
                           "DMName='备注' or DMName='物品内容') and DMValue=:value"),
            {{QStringLiteral("value"), remark}});
        if (!found.isEmpty()) {
            alert(QStringLiteral("\"%1\" 已经存在！").arg(remark), kPrompt);
            return;
        }
        // Success is reported only when exactly one row was inserted.
        if (db.exec(QStringLiteral("insert into DMTable (CheckTypeID,DMName,DMValue) values (0,'附注内容',:value)"),
                    {{QStringLiteral("value"), remark}})
            == 1)
            alert(QStringLiteral("添加基础资料\"附注内容\"成功！"), kPrompt);
    } catch (const DbError &) {
        // A DbError ends quietly and leaves the cached first tab as it was.
        return;
    }
    // The first tab is marked stale and reloaded now if shown, otherwise when next chosen; a
    // duplicate returns before this, leaving the cache as it was.
    m_tabLoaded[0] = false;
    if (m_tabs->currentIndex() == 0)
        loadRemarkTab(0);
}
