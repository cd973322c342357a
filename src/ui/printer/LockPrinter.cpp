/*
 * Two dialogs for the bill printer. TfmLockPrinter lists the frame's printers and writes the
 * chosen name to the "DefaultPrinter" config entry. It saves the own-paper checkbox the moment it
 * is toggled. Its second button runs TfrmPrinterParam with the chosen printer fixed and closes
 * once that window returns. TfrmPrinterParam shows read-only presets from PrinterPresets, copies a
 * preset into an editable lower box and, after confirmation and a full check, writes the offsets
 * and direction to every template through applyToAllTemplates. Only a successful apply records the
 * values as the user's model and passes the printer to the frame's setDefaultPrinter hook.
 */
#include "ui/printer/LockPrinter.h"

#include "app/AppServices.h"
#include "base/Desktop.h"
#include "base/IniFile.h"
#include "ui/app/NamedWidgets.h"
#include "print/PrintEngine.h"
#include "db/Database.h"
#include "print/PrinterPresets.h"
#include "ui/printer/PrintOffset.h"
#include "base/Prompt.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {


// Every widget gets an object name so it can be found later with findChild; BitBtn1Click relies on
// this to move focus to the field a failed check names.
QComboBox *makeCombo(QWidget *parent, const QString &name, bool editable)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(editable);
    return c;
}

// A grey field is read-only and only displays values, as the preset fields in the upper box do;
// the clerk cannot type into it.
QLineEdit *makeEdit(QWidget *parent, const QString &name, bool grey)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    if (grey) {
        e->setReadOnly(true);
        e->setStyleSheet(QStringLiteral("background: #e0e0e0;"));
    }
    return e;
}

} // namespace

// ============================================================== lock window

TfmLockPrinter::TfmLockPrinter(QWidget *parent, AppServices &services, PrinterWindowHooks hooks)
    : QDialog(parent), m_services(services), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("fmLockPrinter"));
    setWindowTitle(QStringLiteral("固定票据打印机"));
    auto *root = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("选择固定票据打印机"), this);
    title->setObjectName(QStringLiteral("lbTitle"));
    root->addWidget(title);
    root->addWidget(new QLabel(QStringLiteral("选择要固定的票据打印机："), this));
    cbPrinters = makeCombo(this, QStringLiteral("cbPrinters"), false);
    root->addWidget(cbPrinters);
    auto *note = new QLabel(QStringLiteral("说明：固定某个票据打印机后，所有的票据打印都会自动选用你所选定的打印机来执行打印任务，除非你打印前手动选择。"),
                            this);
    note->setObjectName(QStringLiteral("Label3"));
    note->setWordWrap(true);
    root->addWidget(note);
    auto *buttons = new QHBoxLayout;
    btLock = namedButton(this, QStringLiteral("btLock"), QStringLiteral("锁定该打印机为票据打印机"));
    btShiPei = namedButton(this, QStringLiteral("btShiPei"), QStringLiteral("适配打印机整体偏移参数"));
    buttons->addWidget(btLock);
    buttons->addWidget(btShiPei);
    root->addLayout(buttons);
    // Paper: a custom size per template by default; an office whose driver
    // has its forms defined keeps the printer's own paper.
    ckUsePrinterPaper = new QCheckBox(QStringLiteral("使用打印机自己的纸张设置（不按模板的票面大小设置纸张）"), this);
    ckUsePrinterPaper->setObjectName(QStringLiteral("ckUsePrinterPaper"));
    // The box starts checked only when the stored text, trimmed, is exactly "1"; an empty or any
    // other value leaves it unchecked.
    ckUsePrinterPaper->setChecked(m_services.config().getConfigByname(UsePrinterPaperSetting).trimmed()
                                  == QLatin1String("1"));
    root->addWidget(ckUsePrinterPaper);
    // Each toggle is stored at once, with no save button. If the write fails, an error alert is
    // shown and the box keeps its new state.
    connect(ckUsePrinterPaper, &QCheckBox::toggled, this, [this](bool on) {
        try {
            m_services.config().setConfigByname(UsePrinterPaperSetting, on ? QStringLiteral("1") : QStringLiteral("0"));
        } catch (const DbError &e) {
            alert(QStringLiteral("纸张设置保存失败！") + e.message(), QStringLiteral("错误"), false, PromptIcon::Error);
        }
    });
    connect(btLock, &QPushButton::clicked, this, [this] { btLockClick(); });
    connect(btShiPei, &QPushButton::clicked, this, [this] { btShiPeiClick(); });

    cbPrinters->addItems(m_hooks.printers);
    // Nothing is selected after filling, so a printer shows as chosen only when the stored default
    // matches one below.
    cbPrinters->setCurrentIndex(-1);
    if (m_hooks.printers.isEmpty()) {
        alert(QStringLiteral("没有检测到打印机！请安装打印机并重启动本软件！"), QStringLiteral("提示"));
        // With no printers the adapt button stays disabled. The lock button is disabled too,
        // because the index stays -1.
        btShiPei->setEnabled(false);
    }
    const QString locked = m_services.config().getConfigByname(QStringLiteral("DefaultPrinter"));
    // indexOf needs an exact, case-sensitive match. A stored name the system no longer lists
    // leaves the combo with no selection.
    const int index = m_hooks.printers.indexOf(locked); // exactly as the system lists it
    if (index >= 0)
        cbPrinters->setCurrentIndex(index);
    // The lock button is enabled only while a printer is selected, and the connection below keeps
    // it that way.
    btLock->setEnabled(cbPrinters->currentIndex() >= 0);
    connect(cbPrinters, &QComboBox::currentIndexChanged, this,
            [this](int i) { btLock->setEnabled(i >= 0); });
}

// The config entry is written first, and the frame is told only after the write succeeds. A
// DbError stops the method before the hook or the success alert.
void TfmLockPrinter::btLockClick()
{
    const QString name = cbPrinters->currentText();
    // A blank or whitespace-only name is refused before anything is stored.
    if (name.trimmed().isEmpty()) {
        alert(QStringLiteral("请选择票据打印机！"), QStringLiteral("提示"));
        return;
    }
    try {
        m_services.config().setConfigByname(QStringLiteral("DefaultPrinter"), name);
    } catch (const DbError &e) {
        alert(QStringLiteral("默认票据打印机设置失败！") + e.message(), QStringLiteral("错误"), false, PromptIcon::Error);
        return;
    }
    // The hook is optional; without it only the config entry changes.
    if (m_hooks.setDefaultPrinter)
        m_hooks.setDefaultPrinter(name);
    alert(QStringLiteral("默认票据打印机设置成功！"), QStringLiteral("提示"));
}

// The model window gets the selected name as its fixed printer, so its "您的票据打印机" combo shows that
// printer and is disabled.
void TfmLockPrinter::btShiPeiClick()
{
    const QString name = cbPrinters->currentText();
    if (name.trimmed().isEmpty()) {
        alert(QStringLiteral("请选择要固定的票据打印机！"), QStringLiteral("提示"));
        return;
    }
    {
        // The dialog sits in an inner scope, so it is destroyed before this window closes.
        TfrmPrinterParam model(this, m_services, m_hooks, name);
        // When runModelWindow is set, it runs the dialog instead of exec(), so a caller can answer
        // it without a modal loop.
        if (runModelWindow)
            runModelWindow(model);
        else
            model.exec();
    }
    // The lock window closes whatever the model window's outcome was.
    close();
}

void TfmLockPrinter::closeEvent(QCloseEvent *event)
{
    // The frame is brought to the front before the normal close handling runs.
    if (m_hooks.raiseFrame)
        m_hooks.raiseFrame();
    QDialog::closeEvent(event);
}

// ============================================================== model window

TfrmPrinterParam::TfrmPrinterParam(QWidget *parent, AppServices &services, PrinterWindowHooks hooks,
                                   const QString &fixedPrinter)
    : QDialog(parent), m_services(services), m_hooks(std::move(hooks)),
      m_presets(std::make_unique<PrinterPresets>(services.config().userIni()))
{
    // m_presets was built from the user ini in the initializer list; the preset list, the preset
    // values and the last applied model all come from it.
    setObjectName(QStringLiteral("frmPrinterParam"));
    setWindowTitle(QStringLiteral("打印机整体偏移参数适配"));
    setFixedSize(720, 540);

    auto *root = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("打印机偏移适配"), this);
    title->setObjectName(QStringLiteral("lbTitle"));
    root->addWidget(title);
    auto *intro = new QLabel(QStringLiteral("这里预置了常用票据打印机的参考设置：选取与您的打印机相近的型号，试打一张核对效果，"
                                            "再应用到所有单据。个别单据仍有偏差时，到【打印整体偏移调整】里逐个校准。"),
                             this);
    intro->setWordWrap(true);
    root->addWidget(intro);

    // 1. presets
    auto *known = new QGroupBox(QStringLiteral("1.【选取】系统预置常用可参考的打印机设置"), this);
    known->setObjectName(QStringLiteral("GroupBox1"));
    auto *knownRow = new QHBoxLayout(known);
    auto *knownForm = new QFormLayout;
    cb_PrintersWeKnow = makeCombo(known, QStringLiteral("cb_PrintersWeKnow"), false);
    edtOX = makeEdit(known, QStringLiteral("edtOX"), true);
    edtOY = makeEdit(known, QStringLiteral("edtOY"), true);
    edtOBoardPosition = makeEdit(known, QStringLiteral("edtOBoardPosition"), true);
    cbODirection = makeCombo(known, QStringLiteral("cbODirection"), false);
    cbODirection->addItems({PresetText::Portrait, PresetText::Landscape});
    // The whole upper box only displays a preset: its fields are read-only and its direction combo
    // is disabled.
    cbODirection->setEnabled(false);
    knownForm->addRow(QStringLiteral("选择相近的打印机型号："), cb_PrintersWeKnow);
    knownForm->addRow(QStringLiteral("打印再向右偏移："), edtOX);
    knownForm->addRow(QStringLiteral("打印再向下偏移："), edtOY);
    knownForm->addRow(QStringLiteral("打印机挡板位置说明："), edtOBoardPosition);
    knownForm->addRow(QStringLiteral("打印机方向:"), cbODirection);
    knownRow->addLayout(knownForm, 1);
    Image1 = new QLabel(known);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(200, 150);
    knownRow->addWidget(Image1);
    root->addWidget(known);

    // 2. the user's printer
    auto *mine = new QGroupBox(QStringLiteral("2.【确认】您选择的适配型号偏移参数调整"), this);
    mine->setObjectName(QStringLiteral("GroupBox2"));
    auto *mineForm = new QFormLayout(mine);
    cb_PrintersClient = makeCombo(mine, QStringLiteral("cb_PrintersClient"), false);
    edtUPrinter = makeEdit(mine, QStringLiteral("edtUPrinter"), false);
    edtUX = new QSpinBox(mine);
    edtUX->setObjectName(QStringLiteral("edtUX"));
    edtUY = new QSpinBox(mine);
    edtUY->setObjectName(QStringLiteral("edtUY"));
    for (QSpinBox *s : {edtUX, edtUY}) {
        // Offsets are in tenths of a millimetre, so the range is ±300 mm. Values loaded from text
        // outside it are clamped by the spin box.
        s->setRange(-3000, 3000);
        s->setSuffix(QStringLiteral(" 0.1mm"));
    }
    // The direction combo is editable, so currentText may be typed text that matches neither item.
    // Index -1 starts it blank.
    cbUDirection = makeCombo(mine, QStringLiteral("cbUDirection"), true);
    cbUDirection->addItems({PresetText::Portrait, PresetText::Landscape});
    cbUDirection->setCurrentIndex(-1);
    edtUBoardPosition = makeEdit(mine, QStringLiteral("edtUBoardPosition"), false);
    mineForm->addRow(QStringLiteral("您的票据打印机："), cb_PrintersClient);
    mineForm->addRow(QStringLiteral("需要设置的型号："), edtUPrinter);
    mineForm->addRow(QStringLiteral("打印再向右偏移："), edtUX);
    mineForm->addRow(QStringLiteral("打印再向下偏移："), edtUY);
    mineForm->addRow(QStringLiteral("打印方向："), cbUDirection);
    mineForm->addRow(QStringLiteral("打印机挡板位置说明："), edtUBoardPosition);
    root->addWidget(mine);

    Label25 = new QLabel(QStringLiteral("<a href=\"#\">&gt;&gt;到Veltra网站，查找推荐参数</a>"), this);
    Label25->setObjectName(QStringLiteral("Label25"));
    connect(Label25, &QLabel::linkActivated, this, [this] { Label25Click(); });
    root->addWidget(Label25);

    auto *buttons = new QHBoxLayout;
    BitBtn1 = namedButton(this, QStringLiteral("BitBtn1"), QStringLiteral("3.【应用】到所有单据"));
    BitBtn1->setToolTip(QStringLiteral("打印参数应用到所有的单据（打印整体偏移,打印方向等）"));
    Button1 = namedButton(this, QStringLiteral("Button1"), QStringLiteral("【退出设置】"));
    buttons->addWidget(BitBtn1);
    buttons->addWidget(Button1);
    root->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(Button1, &QPushButton::clicked, this, [this] { close(); });

    // Presets.
    const QStringList models = m_presets->knownModels();
    // With no presets the constructor stops here, so the client printer list and the last applied
    // values below are not loaded.
    if (models.isEmpty())
        return;
    cb_PrintersWeKnow->addItems(models);
    cb_PrintersWeKnow->setCurrentIndex(0);
    // The first preset is shown at once. activated fires only on user choice, so setting the index
    // in code does not copy the preset into the lower box.
    loadPreset(models.first());
    connect(cb_PrintersWeKnow, &QComboBox::activated, this, [this] { cb_PrintersWeKnowChange(); });

    // The user's printer.
    cb_PrintersClient->addItems(m_hooks.printers);
    cb_PrintersClient->setCurrentIndex(-1);
    if (!fixedPrinter.isEmpty()) {
        const int index = cb_PrintersClient->findText(fixedPrinter);
        // A fixed printer the system list lacks is appended so it can still be shown; the combo is
        // then locked.
        if (index < 0)
            cb_PrintersClient->addItem(fixedPrinter);
        cb_PrintersClient->setCurrentText(fixedPrinter);
        cb_PrintersClient->setEnabled(false);
    }

    // The model applied last time.
    const PrinterUse use = m_presets->userModel();
    // The model applied last time refills the lower box. Non-numeric x or y text gives 0 from
    // toInt, and blank text leaves the spin value untouched.
    if (!use.model.isEmpty()) {
        edtUPrinter->setText(use.model);
        edtUBoardPosition->setText(use.board);
        if (!use.x.trimmed().isEmpty())
            edtUX->setValue(use.x.trimmed().toInt());
        if (!use.y.trimmed().isEmpty())
            edtUY->setValue(use.y.trimmed().toInt());
        cbUDirection->setCurrentText(use.direction);
    }
}

TfrmPrinterParam::~TfrmPrinterParam() = default;

void TfrmPrinterParam::loadPreset(const QString &model)
{
    const PrinterPreset p = m_presets->preset(model);
    edtOX->setText(p.x);
    edtOY->setText(p.y);
    edtOBoardPosition->setText(p.board);
    // findText returns -1 for a direction matching neither item, which leaves the display combo
    // blank.
    cbODirection->setCurrentIndex(cbODirection->findText(p.direction));
    Image1->clear();
    QPixmap pix;
    // The picture path is the run path plus the preset's relative file. When the name is empty,
    // the file is missing or it fails to load, the label stays cleared; otherwise the picture is
    // scaled to fit 200×150 with its aspect ratio kept.
    if (!p.img.isEmpty() && QFileInfo::exists(m_services.runPath() + p.img) && pix.load(m_services.runPath() + p.img))
        Image1->setPixmap(pix.scaled(Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TfrmPrinterParam::cb_PrintersWeKnowChange()
{
    const QString model = cb_PrintersWeKnow->currentText();
    loadPreset(model);
    const PrinterPreset p = m_presets->preset(model);
    // The model field takes the text of the client printer combo, not the preset's name.
    edtUPrinter->setText(cb_PrintersClient->currentText());
    // A preset offset such as " -15 " trims and converts to -15, while non-numeric text becomes 0.
    edtUX->setValue(p.x.trimmed().toInt());
    edtUY->setValue(p.y.trimmed().toInt());
    cbUDirection->setCurrentText(p.direction);
    edtUBoardPosition->setText(p.board);
}

void TfrmPrinterParam::BitBtn1Click()
{
    const QString board = edtUBoardPosition->text();
    // alert with true acts as a yes/no question; a false answer leaves everything unchanged.
    if (!alert(QStringLiteral("你确认对所有单据应用该设置吗？\r请在打印测试前调整好挡板！-") + board, QStringLiteral("确认"),
               true, PromptIcon::Question))
        return;

    const QString model = edtUPrinter->text().trimmed();
    const QString printer = cb_PrintersClient->currentText();
    const QString direction = cbUDirection->currentText();
    // Everything is checked before the first template changes.
    const ApplyCheck check = checkApply(model, printer, direction);
    if (!check.ok()) {
        alert(check.message, QStringLiteral("提示"));
        if (auto *w = findChild<QWidget *>(check.focus))
            w->setFocus();
        return;
    }

    int changed = 0;
    try {
        // Both spin values and the direction mapped by hvPrintForDirection go to every template,
        // and the call returns how many changed. A DbError counts as zero changes.
        changed = applyToAllTemplates(m_services.db(), edtUX->value(), edtUY->value(), hvPrintForDirection(direction));
    } catch (const DbError &) {
        changed = 0;
    }
    if (changed < 1) {
        // Nothing was applied: the model is not remembered as applied either.
        alert(QStringLiteral("应用单据失败！！"), QStringLiteral("错误"), false, PromptIcon::Error);
        return;
    }
    alert(QStringLiteral("应用单据成功！"), QStringLiteral("提示"));

    // The use is remembered only after a successful apply, together with the board text shown in
    // the confirmation.
    PrinterUse use;
    use.model = model;
    use.printerName = printer;
    use.x = QString::number(edtUX->value());
    use.y = QString::number(edtUY->value());
    use.direction = direction;
    use.board = board;
    m_presets->rememberUse(use);
    // The applied printer also becomes the frame's default, through the same optional hook the
    // lock window uses.
    if (m_hooks.setDefaultPrinter)
        m_hooks.setDefaultPrinter(printer);
    alert(QStringLiteral("配置修改成功！"), QStringLiteral("提示"));
}

void TfrmPrinterParam::Label25Click()
{
    // The client printer name and the program version are sent as query items, which makerPageUrl
    // percent-encodes.
    Desktop::BrowseURL(makerPageUrl(QStringLiteral("printer.html"),
                                    {{QStringLiteral("Printer"), cb_PrintersClient->currentText()},
                                     {QStringLiteral("version"), AppServices::versionText()}}));
}
