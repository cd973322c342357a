/*
 * Edits one template's whole-page print offset, paper size, screen size and feed direction. On
 * each non-spontaneous show, the list of enabled templates is rebuilt from TemplateOffset and the
 * requested template is selected. A click loads a template's stored text into OffsetSpin fields,
 * which keep an empty value apart from zero. Saving goes through TemplateOffset::save: with
 * messages from the save button, and quietly in the title bar when an offset or paper field is
 * left or an arrow is pressed. The preview hook is a single static shared by every instance and
 * read when each window is built. The file also defines makerPageUrl and showHelpPicture, which
 * the printer windows use.
 */
#include "ui/printer/PrintOffset.h"

#include "app/AppServices.h"
#include "base/Desktop.h"
#include "base/RunPath.h"
#include "ui/app/FormConfig.h"
#include "base/Prompt.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace {

// A function-local static shared by every TfrmPrintOffset. It stays empty until setPreviewOpener
// is called, and then preview does nothing.
TfrmPrintOffset::PreviewOpener &previewOpener()
{
    static TfrmPrintOffset::PreviewOpener opener;
    return opener;
}

// An integer field whose text may also be empty (a template without a value).
class OffsetSpin : public QSpinBox {
public:
    // maxLength caps what can be typed. Five characters allow a sign and four digits for offsets,
    // and the size fields get four.
    OffsetSpin(const QString &name, int min, int max, int maxLength, QWidget *parent) : QSpinBox(parent)
    {
        setObjectName(name);
        setRange(min, max);
        setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        lineEdit()->setMaxLength(maxLength);
    }
    // Shows the stored text: a number (brought within the range, as a spin
    // field does), anything else as an empty field.
    void setFieldText(const QString &text)
    {
        // "12" shows 12, while "abc" or an empty string shows an empty field. setValue clamps to
        // the range, and the text is set again because setValue does not redraw an edit that was
        // cleared while the value stayed the same.
        bool ok = false;
        const int v = text.trimmed().toInt(&ok);
        if (ok) {
            setValue(v);
            lineEdit()->setText(QString::number(value()));
        } else {
            lineEdit()->clear();
        }
    }
    // This is the raw edit text and may be empty or partly typed, so callers convert it with
    // offsetFieldValue.
    QString fieldText() const { return lineEdit()->text(); }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // A typed "." is dropped before the spin box sees it, so only whole units can be entered.
        if (event->text() == QLatin1String("."))
            return; // whole tenths of a millimetre or pixels only
        QSpinBox::keyPressEvent(event);
    }
};

// The cast holds because each of the six fields passed here is created as an OffsetSpin in
// buildWindow.
OffsetSpin *spin(QSpinBox *s) { return static_cast<OffsetSpin *>(s); }

QLabel *linkLabel(const QString &name, const QString &text, QWidget *parent)
{
    // The text is HTML-escaped, so ">>" shows literally. The href is only "#", and a click just
    // emits linkActivated.
    auto *l = new QLabel(QStringLiteral("<a href=\"#\">") + text.toHtmlEscaped() + QStringLiteral("</a>"), parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::RichText);
    l->setCursor(Qt::PointingHandCursor);
    return l;
}

} // namespace

// Query items are added in the given order and the result is fully encoded. A printer named "A B"
// becomes Printer=A%20B, and Chinese text is percent-encoded too.
QString makerPageUrl(const QString &page, const QList<QPair<QString, QString>> &query)
{
    QUrl url(QStringLiteral("https://www.veltra.example/") + page);
    QUrlQuery q;
    for (const auto &kv : query)
        q.addQueryItem(kv.first, kv.second);
    url.setQuery(q);
    return url.toString(QUrl::FullyEncoded);
}

void showHelpPicture(QWidget *parent, const QString &file, int width, int height)
{
    QPixmap pix;
    // A missing or unreadable picture returns silently, and no empty viewer is shown.
    if (!QFileInfo::exists(file) || !pix.load(file))
        return;
    QDialog viewer(parent);
    viewer.setObjectName(QStringLiteral("frmImageShow"));
    viewer.setWindowTitle(QStringLiteral("Veltra图示"));
    viewer.setFixedSize(width, height);
    auto *picture = new QLabel(&viewer);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setGeometry(0, 0, width, height);
    // The picture is scaled to fit the fixed width×height with its aspect ratio kept, and centred.
    picture->setPixmap(pix.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    picture->setAlignment(Qt::AlignCenter);
    viewer.exec();
}

// ============================================================================

TfrmPrintOffset::TfrmPrintOffset(QWidget *parent, AppServices &services, int templateId)
    : QDialog(parent), m_services(services), m_offset(services.db()), m_templateId(templateId)
{
    setObjectName(QStringLiteral("frmPrintOffset"));
    setWindowTitle(QStringLiteral("打印整体偏移调整"));
    setMinimumSize(500, 480);
    setMaximumSize(600, 550);
    buildWindow();
    // Creation shows the default paper size until a template is loaded.
    spin(edtPWidth)->setFieldText(QString::number(PaperRange::kDefaultWidthTenthMm));
    // The label refresh is also called directly below, since setting a default equal to the
    // field's current value emits no textChanged.
    spin(edtPHeight)->setFieldText(QString::number(PaperRange::kDefaultHeightTenthMm));
    refreshPaperLabel(edtPWidth, lbWidth);
    refreshPaperLabel(edtPHeight, lbHeight);
}

TfrmPrintOffset::~TfrmPrintOffset() = default;

// The opener applies to all instances. It only enables the preview button of windows built after
// this call.
void TfrmPrintOffset::setPreviewOpener(PreviewOpener opener) { previewOpener() = std::move(opener); }

void TfrmPrintOffset::buildWindow()
{
    auto *root = new QHBoxLayout(this);
    listCheckTypeName = new QListWidget(this);
    listCheckTypeName->setObjectName(QStringLiteral("listCheckTypeName"));
    listCheckTypeName->setMaximumWidth(180);
    root->addWidget(listCheckTypeName);
    connect(listCheckTypeName, &QListWidget::itemClicked, this, [this] { listCheckTypeNameClick(); });

    auto *right = new QVBoxLayout;
    root->addLayout(right, 1);

    lbTypeName = new QLabel(QStringLiteral("请左侧选择要设定单据种类"), this);
    lbTypeName->setObjectName(QStringLiteral("lbTypeName"));
    right->addWidget(lbTypeName);
    Label25 = linkLabel(QStringLiteral("Label25"), QStringLiteral(">>到Veltra网站看看推荐的整体偏移设置"), this);
    connect(Label25, &QLabel::linkActivated, this, [this] { Label25Click(); });
    right->addWidget(Label25);

    // Offset
    GroupBox3 = new QGroupBox(QStringLiteral("票据整体打印偏移( 负号表示相反方向 )"), this);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    auto *g3 = new QGridLayout(GroupBox3);
    using namespace OffsetRange;
    XMove = new OffsetSpin(QStringLiteral("XMove"), kMoveMinTenthMm, kMoveMaxTenthMm, 5, GroupBox3);
    YMove = new OffsetSpin(QStringLiteral("YMove"), kMoveMinTenthMm, kMoveMaxTenthMm, 5, GroupBox3);
    XMove->setToolTip(QStringLiteral("打印的内容整体向右移动(向左移动用加负数来表示)"));
    YMove->setToolTip(QStringLiteral("打印的内容整体向下移动(向上移动用加负数来表示)"));
    lbMoveX = new QLabel(GroupBox3);
    lbMoveX->setObjectName(QStringLiteral("lbMoveX"));
    lbMoveY = new QLabel(GroupBox3);
    lbMoveY->setObjectName(QStringLiteral("lbMoveY"));

    // Each pair is two tool buttons that call press with -1 for the "Less" arrow and +1 for the
    // "More" arrow.
    auto arrowPair = [this](const QString &name, Qt::ArrowType less, Qt::ArrowType more, std::function<void(int)> press) {
        auto *pair = new QWidget(GroupBox3);
        pair->setObjectName(name);
        auto *l = new QHBoxLayout(pair);
        l->setContentsMargins(0, 0, 0, 0);
        for (const auto &[arrow, dir] : {std::pair{less, -1}, std::pair{more, 1}}) {
            auto *b = new QToolButton(pair);
            b->setObjectName(name + (dir < 0 ? QStringLiteral("Less") : QStringLiteral("More")));
            b->setArrowType(arrow);
            l->addWidget(b);
            // dir is copied into its own capture because a structured binding cannot be captured
            // directly here.
            connect(b, &QToolButton::clicked, this, [press, dir = dir] { press(dir); });
        }
        return pair;
    };
    g3->addWidget(new QLabel(QStringLiteral("整体打印右移："), GroupBox3), 0, 0);
    g3->addWidget(XMove, 0, 1);
    g3->addWidget(new QLabel(QStringLiteral("(0.1毫米)"), GroupBox3), 0, 2);
    g3->addWidget(lbMoveX, 0, 3);
    g3->addWidget(arrowPair(QStringLiteral("UpDown1"), Qt::LeftArrow, Qt::RightArrow, [this](int d) { UpDown1Click(d); }), 0, 4);
    g3->addWidget(new QLabel(QStringLiteral("整体打印下移："), GroupBox3), 1, 0);
    g3->addWidget(YMove, 1, 1);
    g3->addWidget(new QLabel(QStringLiteral("(0.1毫米)"), GroupBox3), 1, 2);
    g3->addWidget(lbMoveY, 1, 3);
    g3->addWidget(arrowPair(QStringLiteral("UpDown2"), Qt::UpArrow, Qt::DownArrow, [this](int d) { UpDown2Click(d); }), 1, 4);
    right->addWidget(GroupBox3);
    // The centimetre labels follow every keystroke, not only finished edits.
    connect(XMove, &QSpinBox::textChanged, this, [this] { refreshMoveLabel(XMove, lbMoveX); });
    connect(YMove, &QSpinBox::textChanged, this, [this] { refreshMoveLabel(YMove, lbMoveY); });

    // Feed direction
    GroupBox1 = new QGroupBox(QStringLiteral("打印机进纸方向（平推一般是纵向）"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *g1 = new QHBoxLayout(GroupBox1);
    rdZX = new QRadioButton(QStringLiteral("纵向"), GroupBox1);
    rdZX->setObjectName(QStringLiteral("rdZX"));
    rdHX = new QRadioButton(QStringLiteral("横向"), GroupBox1);
    rdHX->setObjectName(QStringLiteral("rdHX"));
    // Portrait is the default until a template with landscape set is loaded.
    rdZX->setChecked(true);
    lbHaveALook1 = linkLabel(QStringLiteral("lbHaveALook1"), QStringLiteral("纵向进纸图示"), GroupBox1);
    lbHaveALook2 = linkLabel(QStringLiteral("lbHaveALook2"), QStringLiteral("横向进纸图示"), GroupBox1);
    connect(lbHaveALook1, &QLabel::linkActivated, this, [this] { lbHaveALookClick(false); });
    connect(lbHaveALook2, &QLabel::linkActivated, this, [this] { lbHaveALookClick(true); });
    g1->addWidget(rdZX);
    g1->addWidget(lbHaveALook1);
    g1->addWidget(rdHX);
    g1->addWidget(lbHaveALook2);
    right->addWidget(GroupBox1);

    // Paper size
    GroupBox4 = new QGroupBox(QStringLiteral("票据实际大小( 影响预览效果，不影响打印效果)"), this);
    GroupBox4->setObjectName(QStringLiteral("GroupBox4"));
    auto *g4 = new QGridLayout(GroupBox4);
    edtPWidth = new OffsetSpin(QStringLiteral("edtPWidth"), PaperRange::kMinWidthTenthMm, PaperRange::kMaxWidthTenthMm, 4, GroupBox4);
    edtPHeight = new OffsetSpin(QStringLiteral("edtPHeight"), PaperRange::kMinHeightTenthMm, PaperRange::kMaxHeightTenthMm, 4, GroupBox4);
    lbWidth = new QLabel(GroupBox4);
    lbWidth->setObjectName(QStringLiteral("lbWidth"));
    lbHeight = new QLabel(GroupBox4);
    lbHeight->setObjectName(QStringLiteral("lbHeight"));
    g4->addWidget(new QLabel(QStringLiteral("票面宽："), GroupBox4), 0, 0);
    g4->addWidget(edtPWidth, 0, 1);
    g4->addWidget(new QLabel(QStringLiteral("(0.1毫米)"), GroupBox4), 0, 2);
    g4->addWidget(lbWidth, 0, 3);
    g4->addWidget(new QLabel(QStringLiteral("票面高："), GroupBox4), 1, 0);
    g4->addWidget(edtPHeight, 1, 1);
    g4->addWidget(new QLabel(QStringLiteral("(0.1毫米)"), GroupBox4), 1, 2);
    g4->addWidget(lbHeight, 1, 3);
    right->addWidget(GroupBox4);
    connect(edtPWidth, &QSpinBox::textChanged, this, [this] { refreshPaperLabel(edtPWidth, lbWidth); });
    connect(edtPHeight, &QSpinBox::textChanged, this, [this] { refreshPaperLabel(edtPHeight, lbHeight); });

    // Screen size
    GroupBox2 = new QGroupBox(QStringLiteral("软件填开界面大小（影响填单界面，不影响打印效果）"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    auto *g2 = new QGridLayout(GroupBox2);
    edtTWidth = new OffsetSpin(QStringLiteral("edtTWidth"), kScreenMinWidthPx, kScreenMaxWidthPx, 4, GroupBox2);
    edtTHeight = new OffsetSpin(QStringLiteral("edtTHeight"), kScreenMinHeightPx, kScreenMaxHeightPx, 4, GroupBox2);
    // Screen sizes are in pixels, and the defaults stay until a template supplies its own text.
    spin(edtTWidth)->setFieldText(QString::number(kDefaultScreenWidthPx));
    spin(edtTHeight)->setFieldText(QString::number(kDefaultScreenHeightPx));
    g2->addWidget(new QLabel(QStringLiteral("界面宽："), GroupBox2), 0, 0);
    g2->addWidget(edtTWidth, 0, 1);
    g2->addWidget(new QLabel(QStringLiteral("(像素)"), GroupBox2), 0, 2);
    g2->addWidget(new QLabel(QStringLiteral("界面高："), GroupBox2), 1, 0);
    g2->addWidget(edtTHeight, 1, 1);
    g2->addWidget(new QLabel(QStringLiteral("(像素)"), GroupBox2), 1, 2);
    right->addWidget(GroupBox2);

    // Leaving an offset or paper field stores quietly.
    for (QSpinBox *field : {XMove, YMove, edtPWidth, edtPHeight})
        connect(field, &QSpinBox::editingFinished, this, [this] { saveQuietly(); });

    auto button = [this](const QString &name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        // Without auto-default, Enter in a field does not press one of these buttons.
        b->setAutoDefault(false);
        return b;
    };
    btPrintItemSet = button(QStringLiteral("btPrintItemSet"), QStringLiteral("整体上差不多，我要调整某单项的打印位置"));
    btPreviewIt = button(QStringLiteral("btPreviewIt"), QStringLiteral("预览"));
    btSaveMove = button(QStringLiteral("btSaveMove"), QStringLiteral("保存整体设置"));
    Button1 = button(QStringLiteral("Button1"), QStringLiteral("结束设置"));
    // The button's state is taken from the shared opener once, here, and not updated later.
    btPreviewIt->setEnabled(bool(previewOpener()));
    right->addWidget(btPrintItemSet);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btPreviewIt);
    buttons->addWidget(btSaveMove);
    buttons->addWidget(Button1);
    right->addLayout(buttons);
    connect(btPrintItemSet, &QPushButton::clicked, this, [this] { btPrintItemSetClick(); });
    connect(btPreviewIt, &QPushButton::clicked, this, [this] { btPreviewItClick(); });
    connect(btSaveMove, &QPushButton::clicked, this, [this] { btSaveMoveClick(); });
    connect(Button1, &QPushButton::clicked, this, [this] { close(); });
}

void TfrmPrintOffset::refreshMoveLabel(QSpinBox *field, QLabel *label)
{
    // The label uses the same conversion as saving, so it shows the value that would be stored for
    // the current text.
    label->setText(centimetreLabel(offsetFieldValue(spin(field)->fieldText(), OffsetRange::kMoveMinTenthMm,
                                                    OffsetRange::kMoveMaxTenthMm)));
}

void TfrmPrintOffset::refreshPaperLabel(QSpinBox *field, QLabel *label)
{
    const QString text = spin(field)->fieldText().trimmed();
    if (text.isEmpty())
        return; // an empty field leaves the label as it was
    label->setText(centimetreLabel(text.toInt()));
}

void TfrmPrintOffset::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // FormShow runs only for shows started in code, not for spontaneous ones such as the window
    // system restoring the window.
    if (!event->spontaneous())
        FormShow();
}

// Rebuilds the list on every show, with each item holding its template id under Qt::UserRole. It
// selects the first entry whose id matches m_templateId.
void TfrmPrintOffset::FormShow()
{
    listCheckTypeName->clear();
    const QList<OffsetListEntry> entries = m_offset.enabledTemplates();
    int selected = -1;
    for (int i = 0; i < entries.size(); ++i) {
        auto *item = new QListWidgetItem(entries.at(i).typeName, listCheckTypeName);
        item->setData(Qt::UserRole, entries.at(i).checkTypeId);
        // The selected < 0 test keeps the first match when ids repeat.
        if (selected < 0 && entries.at(i).checkTypeId == m_templateId)
            selected = i;
    }
    if (selected < 0) {
        // Only a positive requested id that is absent triggers the alert. Zero or a negative id
        // falls back to the first entry silently.
        if (m_templateId > 0)
            alert(QStringLiteral("没有找到编号为") + QString::number(m_templateId)
                      + QStringLiteral("的票据，请查看是否存在或被隐藏。"),
                  QStringLiteral("提示"));
        selected = entries.isEmpty() ? -1 : 0;
    }
    if (selected >= 0) {
        listCheckTypeName->setCurrentRow(selected);
        lbTypeName->setText(QStringLiteral("当前调整：") + listCheckTypeName->item(selected)->text());
        listCheckTypeNameClick();
    }
    // The saved window geometry is applied after the list is loaded.
    FormFaceLoad(m_services.config(), this);
}

void TfrmPrintOffset::listCheckTypeNameClick()
{
    // With an empty list nothing changes, and with no current item the first row is taken.
    if (listCheckTypeName->count() == 0)
        return;
    if (!listCheckTypeName->currentItem())
        listCheckTypeName->setCurrentRow(0);
    const QString entry = listCheckTypeName->currentItem()->text().trimmed();
    // The template is looked up by its trimmed display name, not by the id stored in the item.
    const std::optional<OffsetTemplate> t = m_offset.loadByTypeName(entry);
    if (!t) {
        // For an unknown name only the offsets reset to 0; the sizes, direction and m_templateId
        // stay as they were.
        spin(XMove)->setFieldText(QStringLiteral("0"));
        spin(YMove)->setFieldText(QStringLiteral("0"));
        return;
    }
    // m_templateId follows the loaded template, so later saves and arrow steps apply to it.
    m_templateId = t->checkTypeId;
    setWindowTitle(t->typeName + QStringLiteral("-") + QString::number(t->checkTypeId));
    lbTypeName->setText(QStringLiteral("当前调整：") + entry);
    spin(XMove)->setFieldText(t->xMove);
    spin(YMove)->setFieldText(t->yMove);
    spin(edtTHeight)->setFieldText(t->tHeight);
    spin(edtTWidth)->setFieldText(t->tWidth);
    spin(edtPHeight)->setFieldText(t->pHeight);
    spin(edtPWidth)->setFieldText(t->pWidth);
    refreshMoveLabel(XMove, lbMoveX);
    refreshMoveLabel(YMove, lbMoveY);
    (t->landscape ? rdHX : rdZX)->setChecked(true);
}

OffsetValues TfrmPrintOffset::fieldValues() const
{
    using namespace OffsetRange;
    OffsetValues v;
    v.xMoveTenthMm = offsetFieldValue(spin(XMove)->fieldText(), kMoveMinTenthMm, kMoveMaxTenthMm);
    v.yMoveTenthMm = offsetFieldValue(spin(YMove)->fieldText(), kMoveMinTenthMm, kMoveMaxTenthMm);
    v.tHeightPx = offsetFieldValue(spin(edtTHeight)->fieldText(), kScreenMinHeightPx, kScreenMaxHeightPx);
    v.tWidthPx = offsetFieldValue(spin(edtTWidth)->fieldText(), kScreenMinWidthPx, kScreenMaxWidthPx);
    v.pWidthTenthMm = offsetFieldValue(spin(edtPWidth)->fieldText(), PaperRange::kMinWidthTenthMm,
                                       PaperRange::kMaxWidthTenthMm);
    v.pHeightTenthMm = offsetFieldValue(spin(edtPHeight)->fieldText(), PaperRange::kMinHeightTenthMm,
                                        PaperRange::kMaxHeightTenthMm);
    // Landscape is true whenever portrait is not checked.
    v.landscape = !rdZX->isChecked();
    return v;
}

void TfrmPrintOffset::btSaveMoveClick() { save(true); }
void TfrmPrintOffset::saveQuietly() { save(false); }

void TfrmPrintOffset::save(bool withMessages)
{
    // With no template chosen, even a quiet save shows the alert.
    if (m_templateId <= 0) {
        alert(QStringLiteral("请选择要设置的票据类型！"), QStringLiteral("提示"));
        return;
    }
    const TemplateOffset::SaveResult result = m_offset.save(m_templateId, fieldValues());
    // Failed returns without changing the title or the fields.
    if (result == TemplateOffset::SaveResult::Failed)
        return; // the fields keep their values; nothing else happens
    const QString text = result == TemplateOffset::SaveResult::Changed ? QStringLiteral("票据整体属性修改成功！")
                                                                         : QStringLiteral("票据整体属性没有变动！");
    if (withMessages) {
        alert(text, QStringLiteral("提示"));
        // After the message alert, the title goes back to the current template text. A quiet save
        // shows its result in the title bar instead.
        setWindowTitle(lbTypeName->text());
    } else {
        setWindowTitle(text);
    }
}

void TfrmPrintOffset::UpDown1Click(int direction)
{
    if (m_templateId <= 0) {
        alert(QStringLiteral("请在左侧选择要设置的快递单据！"), QStringLiteral("提示"));
        return;
    }
    // The current text is converted as for saving and moved one kArrowStepTenthMm step through
    // TemplateOffset::stepped. direction -1, from the left arrow, moves it one step down. The
    // result is then saved quietly.
    const int x = offsetFieldValue(spin(XMove)->fieldText(), OffsetRange::kMoveMinTenthMm, OffsetRange::kMoveMaxTenthMm);
    spin(XMove)->setFieldText(QString::number(TemplateOffset::stepped(x, direction * OffsetRange::kArrowStepTenthMm)));
    saveQuietly();
}

void TfrmPrintOffset::UpDown2Click(int direction)
{
    if (m_templateId <= 0) {
        alert(QStringLiteral("请在左侧选择要设置的快递单据！"), QStringLiteral("提示"));
        return;
    }
    // Up moves the print up: a smaller YMove.
    const int y = offsetFieldValue(spin(YMove)->fieldText(), OffsetRange::kMoveMinTenthMm, OffsetRange::kMoveMaxTenthMm);
    // The up arrow passes -1, the down arrow +1.
    spin(YMove)->setFieldText(QString::number(TemplateOffset::stepped(y, direction * OffsetRange::kArrowStepTenthMm)));
    saveQuietly();
}

void TfrmPrintOffset::lbHaveALookClick(bool landscape)
{
    // The file is the run path, the image directory and the landscape or portrait picture name,
    // shown at 400×400.
    const QString file = m_services.runPath() + QLatin1String(RunPath::kImageDir)
        + (landscape ? QStringLiteral("sys_exHX.jpg") : QStringLiteral("sys_exZX.jpg"));
    showHelpPicture(this, file, 400, 400);
}

void TfrmPrintOffset::Label25Click()
{
    // With no current item, the type query item is sent empty.
    const QString name = listCheckTypeName->currentItem() ? listCheckTypeName->currentItem()->text() : QString();
    Desktop::BrowseURL(makerPageUrl(QStringLiteral("offset.html"),
                                    {{QStringLiteral("version"), AppServices::versionText()},
                                     {QStringLiteral("type"), name}}));
}

void TfrmPrintOffset::setItemDesignAvailable(bool available)
{
    btPrintItemSet->setEnabled(available);
}

// The window records the template in AppServices, raises m_designRequested and closes, leaving the
// item design for whoever opened it to act on.
void TfrmPrintOffset::btPrintItemSetClick()
{
    m_services.currentTemplateId = m_templateId;
    m_designRequested = true;
    close();
}

void TfrmPrintOffset::btPreviewItClick()
{
    // Without an opener or a chosen template, nothing happens and no message is shown.
    if (previewOpener() && m_templateId > 0)
        previewOpener()(this, m_services, m_templateId);
}

void TfrmPrintOffset::storeFormSize()
{
    // closeEvent and done can both run for one closing, and the flag lets geometry be written only
    // once. The flag is never reset, so later closes of the same instance store nothing.
    if (m_sizeStored)
        return;
    m_sizeStored = true;
    FormFaceSave(m_services.config(), this);
}

void TfrmPrintOffset::closeEvent(QCloseEvent *event)
{
    storeFormSize();
    QDialog::closeEvent(event);
}

void TfrmPrintOffset::done(int result)
{
    storeFormSize();
    QDialog::done(result);
}
