/*
 * Two modal dialogs and their menu registration. The package window has an import tab and an
 * export tab. On import, a chosen package is opened in m_reader, its template names are listed,
 * the clerk moves names into a second list, and TemplatePackage::importTemplates writes them. On
 * export, catalogue names are moved into a chosen list, a target file is picked (which enables the
 * export button), and TemplatePackage::exportTemplates writes it. The manager rebuilds its grid
 * from m_writer.list for the current tab, kind and key; its buttons and pop-up entries call the
 * same handlers, and most handlers end by refreshing the grid. The frame's hooks let the manager
 * open the package window, the design command and the list of open bill windows.
 */
#include "ui/templates/TemplateWindows.h"

#include "app/AppServices.h"
#include "templates/ConfigStore.h"
#include "base/IniFile.h"
#include "ui/app/FormConfig.h"
#include "ui/app/MainMDI.h"
#include "ui/app/WindowRegistry.h"
#include "ui/bills/ImageShow.h"
#include "db/Database.h"
#include "templates/CheckTypeCatalog.h"
#include "base/Prompt.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Caption shared by every alert of the package window.
const QString kCaption = QStringLiteral("提示");

// Builds a named push button; the object name makes it reachable through findChild, and a tooltip
// is set only when a hint is given.
QPushButton *button(QWidget *parent, const char *name, const QString &text, const QString &hint = QString())
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    if (!hint.isEmpty())
        b->setToolTip(hint);
    return b;
}

// Builds a named list that allows Ctrl/Shift multi-selection. When sorted is true, rows stay
// alphabetical as they are added.
QListWidget *list(QWidget *parent, const char *name, const QString &hint, bool sorted = false)
{
    auto *l = new QListWidget(parent);
    l->setObjectName(QLatin1String(name));
    l->setToolTip(hint);
    l->setSortingEnabled(sorted);
    l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return l;
}

// Moves row texts from one list to another. With all set, every row moves; otherwise the selected
// rows move, and when nothing is selected the first row moves. For example, from = A,B,C with none
// selected moves only A. The item pointers are collected first and each row is looked up again
// with row() just before it is taken, so earlier removals that shift rows do no harm.
void moveItems(QListWidget *from, QListWidget *to, bool all)
{
    QList<QListWidgetItem *> items = all ? QList<QListWidgetItem *>() : from->selectedItems();
    if (all)
        for (int i = 0; i < from->count(); ++i)
            items << from->item(i);
    else if (items.isEmpty() && from->count() > 0)
        items << from->item(0);
    for (QListWidgetItem *item : items) {
        const QString text = item->text();
        delete from->takeItem(from->row(item));
        to->addItem(text);
    }
}

// Returns the text of every row, top to bottom.
QStringList texts(const QListWidget *l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        out << l->item(i)->text();
    return out;
}

} // namespace

// ---- Package window --------------------------------------------------------------------

TfrmBillImportExport::TfrmBillImportExport(QWidget *parent, AppServices &services, Page page)
    : QDialog(parent), m_services(services)
{
    // The import tab is added first and the export tab second. showPage and the currentChanged
    // handler convert Page values to tab indexes with int(), so that order must match the Page
    // enum.
    setObjectName(QStringLiteral("frmBillImportExport"));
    setWindowTitle(QStringLiteral("导入、导出票据格式"));
    auto *root = new QVBoxLayout(this);
    pages = new QTabWidget(this);
    root->addWidget(pages);

    // Import page.
    auto *in = new QWidget(pages);
    auto *ig = new QGridLayout(in);
    auto *label1 = new QLabel(QStringLiteral("1.请选择要导入的票据包来源(*.vpk)"), in);
    label1->setObjectName(QStringLiteral("Label1"));
    edtImportBillsFile = new QLineEdit(in);
    edtImportBillsFile->setObjectName(QStringLiteral("edtImportBillsFile"));
    edtImportBillsFile->setReadOnly(true);
    edtImportBillsFile->setPlaceholderText(QStringLiteral("请选择票据包文件"));
    btBrowseImport = button(in, "btBrowseImport", QStringLiteral("浏览.."));
    Label8 = new QLabel(QStringLiteral("网上下载"), in);
    Label8->setObjectName(QStringLiteral("Label8"));
    // No download page is configured for this program: no link is shown.
    Label8->setEnabled(false);
    Label8->setVisible(false);
    // Both import lists preview a template on double-click, reading its picture from the open
    // package.
    lstImpFrom = list(in, "lstImpFrom", QStringLiteral("鼠标双击查看单据样式"));
    lstImpSel = list(in, "lstImpSel", QStringLiteral("鼠标双击查看单据样式"));
    btImpSel = button(in, "btImpSel", QStringLiteral("->"), QStringLiteral("选中加入导入列表"));
    btImpSelAll = button(in, "btImpSelAll", QStringLiteral("->>"), QStringLiteral("全部加入导入列表"));
    btImpClear = button(in, "btImpClear", QStringLiteral("X"), QStringLiteral("清空导入列表"));
    ckUpdateBill = new QCheckBox(QStringLiteral("更新旧版本单据"), in);
    ckUpdateBill->setObjectName(QStringLiteral("ckUpdateBill"));
    ckUpdateBill->setChecked(true);
    ckUpdateBill->setEnabled(false);
    btImport = button(in, "btImport", QStringLiteral("3.开始导入(&D)"));
    lbProcessIn = new QLabel(in);
    lbProcessIn->setObjectName(QStringLiteral("lbProcessIn"));
    // Progress labels stay hidden except while an import or export is running.
    lbProcessIn->hide();
    Button1 = button(in, "Button1", QStringLiteral("完成退出(&X)"));
    ig->addWidget(label1, 0, 0, 1, 3);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(edtImportBillsFile, 1);
    fileRow->addWidget(btBrowseImport);
    fileRow->addWidget(Label8);
    ig->addLayout(fileRow, 1, 0, 1, 3);
    ig->addWidget(new QLabel(QStringLiteral("2.票据包中的新格式（双击查看票据）."), in), 2, 0);
    ig->addWidget(new QLabel(QStringLiteral("3.选中了要导入的票据列表."), in), 2, 2);
    ig->addWidget(lstImpFrom, 3, 0);
    auto *moves = new QVBoxLayout;
    moves->addStretch();
    moves->addWidget(btImpSel);
    moves->addWidget(btImpSelAll);
    moves->addWidget(btImpClear);
    moves->addStretch();
    ig->addLayout(moves, 3, 1);
    ig->addWidget(lstImpSel, 3, 2);
    auto *inButtons = new QHBoxLayout;
    inButtons->addWidget(ckUpdateBill);
    inButtons->addWidget(lbProcessIn);
    inButtons->addStretch();
    inButtons->addWidget(btImport);
    inButtons->addWidget(Button1);
    ig->addLayout(inButtons, 4, 0, 1, 3);
    pages->addTab(in, QStringLiteral("导入Veltra票据模板"));

    // Export page.
    auto *out = new QWidget(pages);
    auto *eg = new QGridLayout(out);
    // Export lists are sorted, so names moved back and forth keep alphabetical order.
    listExpExists = list(out, "listExpExists", QStringLiteral("鼠标双击查看单据样式"), true);
    ListExpSel = list(out, "ListExpSel", QStringLiteral("鼠标双击查看单据样式"), true);
    btESelect = button(out, "btESelect", QStringLiteral("->"), QStringLiteral("选中导出"));
    btESelAll = button(out, "btESelAll", QStringLiteral("->>"), QStringLiteral("全部导出"));
    btEClear = button(out, "btEClear", QStringLiteral("X"), QStringLiteral("清空选中列表"));
    edtExportFolder = new QLineEdit(out);
    edtExportFolder->setObjectName(QStringLiteral("edtExportFolder"));
    edtExportFolder->setReadOnly(true);
    btBrowseExport = button(out, "btBrowseExport", QStringLiteral("2.浏览.."));
    btExport = button(out, "btExport", QStringLiteral("3.开始导出(&D)"));
    // Export stays disabled until btBrowseExportClick accepts a target file.
    btExport->setEnabled(false);
    lbProcessOut = new QLabel(out);
    lbProcessOut->setObjectName(QStringLiteral("lbProcessOut"));
    lbProcessOut->hide();
    btExit = button(out, "btExit", QStringLiteral("完成退出(&X)"));
    eg->addWidget(new QLabel(QStringLiteral("系统已有票据列表："), out), 0, 0);
    eg->addWidget(new QLabel(QStringLiteral("1.选中的需要导出的票据："), out), 0, 2);
    eg->addWidget(listExpExists, 1, 0);
    auto *emoves = new QVBoxLayout;
    emoves->addStretch();
    emoves->addWidget(btESelect);
    emoves->addWidget(btESelAll);
    emoves->addWidget(btEClear);
    emoves->addStretch();
    eg->addLayout(emoves, 1, 1);
    eg->addWidget(ListExpSel, 1, 2);
    auto *target = new QHBoxLayout;
    target->addWidget(new QLabel(QStringLiteral("导出到文件夹:"), out));
    target->addWidget(edtExportFolder, 1);
    target->addWidget(btBrowseExport);
    eg->addLayout(target, 2, 0, 1, 3);
    auto *outButtons = new QHBoxLayout;
    outButtons->addWidget(lbProcessOut);
    outButtons->addStretch();
    outButtons->addWidget(btExport);
    outButtons->addWidget(btExit);
    eg->addLayout(outButtons, 3, 0, 1, 3);
    pages->addTab(out, QStringLiteral("导出Veltra票据模板"));

    // Nothing can be moved or imported until a package has been read.
    setImportButtons(false);
    connect(btBrowseImport, &QPushButton::clicked, this, &TfrmBillImportExport::btBrowseImportClick);
    connect(btImpSel, &QPushButton::clicked, this, &TfrmBillImportExport::btImpSelClick);
    connect(btImpSelAll, &QPushButton::clicked, this, &TfrmBillImportExport::btImpSelAllClick);
    connect(btImpClear, &QPushButton::clicked, this, &TfrmBillImportExport::btImpClearClick);
    connect(btImport, &QPushButton::clicked, this, &TfrmBillImportExport::btImportClick);
    connect(btESelect, &QPushButton::clicked, this, &TfrmBillImportExport::btESelectClick);
    connect(btESelAll, &QPushButton::clicked, this, &TfrmBillImportExport::btESelAllClick);
    connect(btEClear, &QPushButton::clicked, this, &TfrmBillImportExport::btEClearClick);
    connect(btBrowseExport, &QPushButton::clicked, this, &TfrmBillImportExport::btBrowseExportClick);
    connect(btExport, &QPushButton::clicked, this, &TfrmBillImportExport::btExportClick);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(btExit, &QPushButton::clicked, this, &QDialog::accept);
    // The flag picks the picture source: true reads from the open package, false loads by full
    // name from the catalogue.
    connect(lstImpFrom, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *i) { showPicture(i, true); });
    connect(lstImpSel, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *i) { showPicture(i, true); });
    connect(listExpExists, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *i) { showPicture(i, false); });
    connect(ListExpSel, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *i) { showPicture(i, false); });
    // The catalogue is relisted on every visit to the export tab, so templates imported on the
    // other tab meanwhile appear there.
    connect(pages, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == int(Page::Export))
            listCatalogue();
    });

    resize(720, 560);
    setMinimumSize(430, 500);
    setMaximumSize(1000, 740);
    // Saved geometry is applied after the default size so it can override it; done() stores it
    // again.
    FormFaceLoad(m_services.config(), this);
    showPage(page);
}

TfrmBillImportExport::~TfrmBillImportExport() = default;

void TfrmBillImportExport::showPage(Page page)
{
    // setCurrentIndex emits currentChanged only when the index actually changes. The explicit
    // listCatalogue covers opening on the tab that is already current.
    pages->setCurrentIndex(int(page));
    if (page == Page::Export)
        listCatalogue();
}

void TfrmBillImportExport::done(int result)
{
    // Every way of closing the dialog passes through done(). Closing the reader here releases the
    // package before the dialog goes away.
    m_reader.close();
    FormFaceSave(m_services.config(), this);
    QDialog::done(result);
}

void TfrmBillImportExport::setImportButtons(bool packageRead)
{
    // Import needs both a read package and at least one name in the chosen list.
    btImpSel->setEnabled(packageRead);
    btImpSelAll->setEnabled(packageRead);
    btImpClear->setEnabled(packageRead);
    btImport->setEnabled(packageRead && lstImpSel->count() > 0);
}

void TfrmBillImportExport::logFailure(const QStringList &log)
{
    // Only the last log line is kept, under ERROR/LASTERROR in the user ini file. An empty log
    // leaves the previous entry in place.
    if (log.isEmpty())
        return;
    m_services.config().userIni().writeString(QStringLiteral("ERROR"), QStringLiteral("LASTERROR"), log.last());
}

void TfrmBillImportExport::btBrowseImportClick()
{
    // Cancelling the file dialog disables the import buttons.
    const QString path = prompter().chooseOpenFile(QStringLiteral("选择票据包"), QDir::homePath(),
                                                   QStringLiteral("Veltra票据包 (*.vpk *.vlt)"));
    if (path.isEmpty()) {
        setImportButtons(false);
        return;
    }
    edtImportBillsFile->setText(QDir::toNativeSeparators(path));
    // The extension test is a case-insensitive substring match anywhere in the path, so "x.VPK"
    // passes.
    if (!path.contains(QLatin1String(".vlt"), Qt::CaseInsensitive)
        && !path.contains(QLatin1String(".vpk"), Qt::CaseInsensitive)) {
        edtImportBillsFile->clear();
        alert(QStringLiteral("请选择标准的Veltra票据包，例如：中国银行进账单.vpk"), kCaption);
        return;
    }
    // Both lists are cleared before opening, so a failed open leaves no names from a previous
    // package.
    lstImpFrom->clear();
    lstImpSel->clear();
    if (!m_reader.open(path)) {
        setImportButtons(false);
        logFailure({m_reader.error()});
        alert(m_reader.error(), kCaption, false, PromptIcon::Warning);
        return;
    }
    listPackage();
    // For an empty package, listPackage has already alerted and disabled the buttons.
    if (lstImpFrom->count() == 0)
        return;
    // The first template is made current and moved at once; with no selection, moveItems would
    // fall back to row 0 anyway. The import list therefore starts with one name.
    setImportButtons(true);
    lstImpFrom->setCurrentRow(0);
    btImpSelClick();
}

void TfrmBillImportExport::listPackage()
{
    // Fills the source list with every template name the reader reports; an empty package shows an
    // alert and disables the import buttons.
    lstImpFrom->clear();
    const QStringList names = m_reader.templateNames();
    if (names.isEmpty()) {
        alert(QStringLiteral("抱歉,Veltra从包里找不到可用于导入的票据！"), kCaption);
        setImportButtons(false);
        return;
    }
    lstImpFrom->addItems(names);
}

void TfrmBillImportExport::btImpSelClick()
{
    moveItems(lstImpFrom, lstImpSel, false);
    // The import button follows whether anything has been chosen.
    btImport->setEnabled(lstImpSel->count() > 0);
}

void TfrmBillImportExport::btImpSelAllClick()
{
    moveItems(lstImpFrom, lstImpSel, true);
    btImport->setEnabled(lstImpSel->count() > 0);
}

void TfrmBillImportExport::btImpClearClick()
{
    // Moved names were removed from the source list, so the whole package is listed again instead
    // of moving names back.
    lstImpSel->clear();
    listPackage();
    btImport->setEnabled(false);
}

void TfrmBillImportExport::btImportClick()
{
    // The right is checked before the list is even read.
    if (const AccessContext who = m_services.access(); !who.may(Right::ImportPackages)) {
        alert(who.refusal(Right::ImportPackages), kCaption, false, PromptIcon::Warning);
        return;
    }
    const QStringList names = texts(lstImpSel);
    if (names.isEmpty()) {
        alert(QStringLiteral("请选择要导入的票据！"), kCaption);
        return;
    }
    lbProcessIn->setText(QStringLiteral("0/") + QString::number(names.size()));
    lbProcessIn->show();
    // The callback updates "done/total" and returns true to go on. processEvents excludes user
    // input, so the label repaints but the clerk cannot click while the run is in progress.
    const auto report = TemplatePackage::importTemplates(
        m_services.db(), m_services.runPath(), m_reader, names, [this](int done, int total) {
            lbProcessIn->setText(QString::number(done) + u'/' + QString::number(total));
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            return true;
        });
    lbProcessIn->hide();
    // Each message is shown as a warning, then the log's last line is stored, then the summary is
    // shown.
    for (const QString &m : report.messages)
        alert(m, kCaption, false, PromptIcon::Warning);
    logFailure(report.log);
    alert(report.summary, kCaption);
}

void TfrmBillImportExport::listCatalogue()
{
    // Names already in the chosen list are skipped, so the two export lists never hold the same
    // name. An empty catalogue alerts on every call, including each visit to the tab.
    listExpExists->clear();
    const QStringList names = m_services.catalog().loadCheckTypeFullNameList();
    if (names.isEmpty()) {
        alert(QStringLiteral("系统还没有导入任何的可用票据！"), kCaption);
        return;
    }
    const QStringList chosen = texts(ListExpSel);
    for (const QString &n : names)
        if (!chosen.contains(n))
            listExpExists->addItem(n);
}

void TfrmBillImportExport::btESelectClick()
{
    moveItems(listExpExists, ListExpSel, false);
}

void TfrmBillImportExport::btESelAllClick()
{
    moveItems(listExpExists, ListExpSel, true);
}

void TfrmBillImportExport::btEClearClick()
{
    // Rather than moving names back, the catalogue is relisted; with the chosen list empty, that
    // lists every template.
    ListExpSel->clear();
    listCatalogue();
}

void TfrmBillImportExport::btBrowseExportClick()
{
    // The proposed file name comes from the chosen templates and is placed in the home folder.
    const QString proposal = TemplatePackage::proposedFileName(texts(ListExpSel));
    const QString path = prompter().chooseSaveFile(QStringLiteral("保存票据包"), QDir(QDir::homePath()).filePath(proposal),
                                                   QStringLiteral("Veltra票据包 (*.vpk)"));
    if (path.isEmpty()) {
        btExport->setEnabled(false);
        return;
    }
    // As on import, the extension test is a case-insensitive substring match; a failure clears the
    // field and disables export.
    if (!path.contains(QLatin1String(".vpk"), Qt::CaseInsensitive)) {
        edtExportFolder->clear();
        btExport->setEnabled(false);
        alert(QStringLiteral("请选择或输入标准的票据包，例如：顺风快递07.vpk、天地达.vpk"), kCaption);
        return;
    }
    edtExportFolder->setText(QDir::toNativeSeparators(path));
    btExport->setEnabled(true);
}

void TfrmBillImportExport::btExportClick()
{
    const QStringList names = texts(ListExpSel);
    if (names.isEmpty()) {
        alert(QStringLiteral("还没有选择要导出的票据格式！"), kCaption);
        return;
    }
    lbProcessOut->setText(QStringLiteral("0/") + QString::number(names.size()));
    lbProcessOut->show();
    // The field shows native separators, so the path is converted back before it is handed on.
    const auto report = TemplatePackage::exportTemplates(
        m_services.db(), m_services.runPath(), names, QDir::fromNativeSeparators(edtExportFolder->text()),
        AppServices::versionText(2), [this](int done, int total) {
            lbProcessOut->setText(QString::number(done) + u'/' + QString::number(total));
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            return true;
        });
    lbProcessOut->hide();
    for (const QString &m : report.messages)
        alert(m, kCaption, false, PromptIcon::Warning);
    logFailure(report.log);
    alert(report.summary, kCaption);
}

void TfrmBillImportExport::showPicture(QListWidgetItem *item, bool fromPackage)
{
    // A null item, as a double-click can report, is ignored.
    if (!item)
        return;
    TfrmImageShow viewer(this, m_services);
    if (fromPackage) {
        TemplatePackage::PackageTemplate t;
        QString why;
        // The template is read from the open reader by its list text; a failure shows the reader's
        // reason and opens no viewer.
        if (!m_reader.read(item->text(), {}, t, why)) {
            alert(QStringLiteral("导入失败，单据：") + item->text() + u'\n' + why, kCaption, false,
                  PromptIcon::Warning);
            return;
        }
        // When the viewer cannot show the picture, the dialog is not opened.
        if (!viewer.showPicture(t.picture, item->text()))
            return;
    } else if (!viewer.loadPictureByFullName(item->text())) {
        return;
    }
    // The viewer is a stack object, run modally, and gone when this returns.
    viewer.resize(790, 450);
    viewer.exec();
}

// ---- Template manager ------------------------------------------------------------------

TfrmCheckTypeMng::TfrmCheckTypeMng(QWidget *parent, AppServices &services, TemplateManagerHooks hooks,
                                   int openingTemplateId)
    : QDialog(parent), m_services(services), m_hooks(std::move(hooks)), m_writer(services.db(), services.runPath()),
      m_openingId(openingTemplateId)
{
    setObjectName(QStringLiteral("frmCheckTypeMng"));
    setWindowTitle(QStringLiteral("票据模板管理"));
    auto *root = new QVBoxLayout(this);

    // Tab captions come from the writer. tab() clamps the index to 0..3 when converting it to a
    // Tab.
    TabControl1 = new QTabBar(this);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    for (const QString &t : TemplateCatalogWriter::tabCaptions())
        TabControl1->addTab(t);
    root->addWidget(TabControl1);

    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("模板种类:"), this));
    cbCheckTypeName = new QComboBox(this);
    cbCheckTypeName->setObjectName(QStringLiteral("cbCheckTypeName"));
    // Entry 0 is the all-kinds marker, followed by each kind. btALLClick selects index 0 and
    // kindChanged compares against this text, so the marker must stay first.
    cbCheckTypeName->addItem(TemplateCatalogWriter::allKinds());
    cbCheckTypeName->addItems(m_services.catalog().loadCheckTypeFirstNameList());
    filters->addWidget(cbCheckTypeName);
    btRefresh = button(this, "btRefresh", QStringLiteral("过滤模板(&F)"));
    filters->addWidget(btRefresh);
    filters->addWidget(new QLabel(QStringLiteral("查询关键字:"), this));
    edtKey = new QLineEdit(this);
    edtKey->setObjectName(QStringLiteral("edtKey"));
    filters->addWidget(edtKey);
    btSearch = button(this, "btSearch", QStringLiteral("查询"));
    filters->addWidget(btSearch);
    btALL = button(this, "btALL", QStringLiteral("全部模板列表"));
    filters->addWidget(btALL);
    root->addLayout(filters);

    auto *middle = new QHBoxLayout;
    DBGrid1 = new QTableWidget(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // The grid is read-only, with whole-row selection and its own context menu.
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    DBGrid1->verticalHeader()->hide();
    middle->addWidget(DBGrid1, 1);
    auto *side = new QVBoxLayout;
    btSetToDefault = button(this, "btSetToDefault", QStringLiteral("设置为【默认票据模板】"));
    btSet2Common = button(this, "btSet2Common", QStringLiteral("设置为【常用】票据模板"));
    btNoCommon = button(this, "btNoCommon", QStringLiteral("从常用模板【移出】(&M)"));
    btHide = button(this, "btHide", QStringLiteral("【隐藏选中】票据模版(&H)"));
    btShow = button(this, "btShow", QStringLiteral("【启用】选中票据模版(&H)"));
    btDelete = button(this, "btDelete", QStringLiteral("【删除选中】票据模板(&K)"));
    btImportTMP = button(this, "btImportTMP", QStringLiteral("外部【导入】模板"));
    btClose = button(this, "btClose", QStringLiteral("  关   闭 (&X)"));
    for (QPushButton *b : {btSetToDefault, btSet2Common, btNoCommon, btHide, btShow, btDelete, btImportTMP})
        side->addWidget(b);
    side->addStretch();
    auto *label1 = new QLabel(QStringLiteral("【技巧提示】1、按住Ctrl+鼠标左击 可同时选中多个模板;"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setWordWrap(true);
    auto *label2 = new QLabel(QStringLiteral("2、模板列表支持右键菜单操作。"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->setWordWrap(true);
    Label4 = new QLabel(QStringLiteral("<a href=\"#\">更多模板到Veltra网站下载或定制&gt;&gt;</a>"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setWordWrap(true);
    // The download link is shown only when an online-update hook was supplied.
    Label4->setEnabled(bool(m_hooks.onlineUpdate));
    Label4->setVisible(bool(m_hooks.onlineUpdate));
    side->addWidget(label1);
    side->addWidget(label2);
    side->addWidget(Label4);
    side->addWidget(btClose);
    middle->addLayout(side);
    root->addLayout(middle, 1);

    // The pop-up menu: each entry does what its button does.
    m_popup = new QMenu(this);
    // Each pop-up action is stored in m_actions under its object name. updateButtons looks the
    // actions up by these names, so the two sets of strings must match.
    auto entry = [this](const char *name, const QString &text, auto handler) {
        QAction *a = m_popup->addAction(text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, handler);
        m_actions.insert(QLatin1String(name), a);
    };
    entry("pmDefault", QStringLiteral("设为默认模板"), &TfrmCheckTypeMng::btSetToDefaultClick);
    entry("pmCommon", QStringLiteral("设为常用模板"), &TfrmCheckTypeMng::btSet2CommonClick);
    entry("pmNoCommon", QStringLiteral("移出常用模板"), &TfrmCheckTypeMng::btNoCommonClick);
    entry("pmHide", QStringLiteral("隐藏模板-停用"), &TfrmCheckTypeMng::btHideClick);
    entry("pmShow", QStringLiteral("启用模板-不隐藏"), &TfrmCheckTypeMng::btShowClick);
    entry("pmClone", QStringLiteral("克隆为新模板"), &TfrmCheckTypeMng::cloneClick);
    entry("pmRename", QStringLiteral("模板重命名"), &TfrmCheckTypeMng::renameClick);
    entry("pmDesign", QStringLiteral("模板设计"), &TfrmCheckTypeMng::designClick);
    entry("pmImport", QStringLiteral("导入模板"), &TfrmCheckTypeMng::btImportTMPClick);
    entry("pmDelete", QStringLiteral("删除选中模板"), &TfrmCheckTypeMng::btDeleteClick);
    entry("pmRefresh", QStringLiteral("刷新"), &TfrmCheckTypeMng::btRefreshClick);

    // Switching tabs relists the grid for the new tab.
    connect(TabControl1, &QTabBar::currentChanged, this, [this] { btRefreshClick(); });
    // Picking a kind only relabels the default/common buttons; the grid changes only on the next
    // refresh.
    connect(cbCheckTypeName, &QComboBox::activated, this, [this] { kindChanged(); });
    connect(btRefresh, &QPushButton::clicked, this, &TfrmCheckTypeMng::btRefreshClick);
    connect(btSearch, &QPushButton::clicked, this, &TfrmCheckTypeMng::btSearchClick);
    connect(edtKey, &QLineEdit::returnPressed, this, &TfrmCheckTypeMng::btSearchClick);
    connect(btALL, &QPushButton::clicked, this, &TfrmCheckTypeMng::btALLClick);
    connect(btSetToDefault, &QPushButton::clicked, this, &TfrmCheckTypeMng::btSetToDefaultClick);
    connect(btSet2Common, &QPushButton::clicked, this, &TfrmCheckTypeMng::btSet2CommonClick);
    connect(btNoCommon, &QPushButton::clicked, this, &TfrmCheckTypeMng::btNoCommonClick);
    connect(btHide, &QPushButton::clicked, this, &TfrmCheckTypeMng::btHideClick);
    connect(btShow, &QPushButton::clicked, this, &TfrmCheckTypeMng::btShowClick);
    connect(btDelete, &QPushButton::clicked, this, &TfrmCheckTypeMng::btDeleteClick);
    connect(btImportTMP, &QPushButton::clicked, this, &TfrmCheckTypeMng::btImportTMPClick);
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(Label4, &QLabel::linkActivated, this, [this] {
        if (m_hooks.onlineUpdate)
            m_hooks.onlineUpdate();
    });
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { showPictureOfCurrentRow(); });
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_popup->popup(DBGrid1->viewport()->mapToGlobal(at)); });

    resize(760, 520);
    setMaximumWidth(1000);
    FormFaceLoad(m_services.config(), this);
    // The first listing also picks the kind and current row of the template the manager was opened
    // for.
    btRefreshClick();
}

void TfrmCheckTypeMng::done(int result)
{
    FormFaceSave(m_services.config(), this);
    QDialog::done(result);
}

TemplateCatalogWriter::Tab TfrmCheckTypeMng::tab() const
{
    // A current index of -1 (no tab) becomes 0; any index above 3 becomes 3.
    return TemplateCatalogWriter::Tab(qBound(0, TabControl1->currentIndex(), 3));
}

void TfrmCheckTypeMng::setTab(TemplateCatalogWriter::Tab t)
{
    // The same tab emits no currentChanged, so it is refreshed directly; a different tab is
    // refreshed through the signal.
    if (TabControl1->currentIndex() == int(t))
        btRefreshClick();
    else
        TabControl1->setCurrentIndex(int(t)); // lists through currentChanged
}

void TfrmCheckTypeMng::btRefreshClick()
{
    // The opening id is copied because the field is reset to 0 below; only the first refresh
    // selects that template's kind and row.
    const int opening = m_openingId;
    if (m_openingId > 0) {
        const QString first = m_services.catalog().loadCheckTypeFirstNameByID(m_openingId);
        const int at = cbCheckTypeName->findText(first);
        if (at >= 0)
            cbCheckTypeName->setCurrentIndex(at);
        m_openingId = 0;
    }
    // On a database error the grid keeps its previous content.
    DbQuery q;
    try {
        q = m_writer.list(tab(), cbCheckTypeName->currentText(), edtKey->text());
    } catch (const DbError &e) {
        alert(QStringLiteral("模板列表失败:Error=") + e.message(), QStringLiteral("提示"));
        return;
    }
    // clear() also drops the header labels, so the columns and headers are rebuilt from the query
    // each time.
    DBGrid1->clear();
    DBGrid1->setColumnCount(q.fieldCount());
    DBGrid1->setHorizontalHeaderLabels(q.fieldNames());
    DBGrid1->setRowCount(q.recordCount());
    for (int r = 0; r < q.recordCount(); ++r)
        for (int c = 0; c < q.fieldCount(); ++c)
            DBGrid1->setItem(r, c, new QTableWidgetItem(q.text(r, c)));
    // Column 5 is hidden. The first five columns get fixed widths, capped by the query's field
    // count.
    DBGrid1->setColumnHidden(5, true);
    const int widths[] = {45, 200, 40, 40, 60};
    for (int c = 0; c < 5 && c < q.fieldCount(); ++c)
        DBGrid1->setColumnWidth(c, widths[c]);
    // The template the manager was opened for is the current row.
    int current = 0;
    // The current row is the row whose column 0 equals the opening id, or row 0 when there is
    // none.
    for (int r = 0; r < q.recordCount(); ++r)
        if (opening > 0 && q.text(r, 0).toInt() == opening)
            current = r;
    if (q.recordCount() > 0)
        DBGrid1->setCurrentCell(current, 1);
    // The title shows the kind and the row count, e.g. 12 rows gives "…模板管理(查询12个)".
    setWindowTitle(cbCheckTypeName->currentText() + QStringLiteral("模板管理(查询") + QString::number(q.recordCount())
                   + QStringLiteral("个)"));
    // The key is cleared after each listing, so a search filters one listing only; the next
    // refresh lists without a key.
    edtKey->clear();
    updateButtons();
}

void TfrmCheckTypeMng::updateButtons()
{
    // The writer decides per tab which actions apply, and the pop-up entries mirror the buttons.
    // Clone and rename need at least one row; design needs a tab other than Hidden and a design
    // hook.
    const auto b = TemplateCatalogWriter::buttonsFor(tab());
    btSetToDefault->setEnabled(b.setDefault);
    btSet2Common->setEnabled(b.setCommon);
    btNoCommon->setEnabled(b.noCommon);
    btHide->setEnabled(b.hide);
    btShow->setEnabled(b.show);
    btDelete->setEnabled(b.remove);
    btImportTMP->setEnabled(bool(m_hooks.openImport));
    m_actions.value(QStringLiteral("pmDefault"))->setEnabled(b.setDefault);
    m_actions.value(QStringLiteral("pmCommon"))->setEnabled(b.setCommon);
    m_actions.value(QStringLiteral("pmNoCommon"))->setEnabled(b.noCommon);
    m_actions.value(QStringLiteral("pmHide"))->setEnabled(b.hide);
    m_actions.value(QStringLiteral("pmShow"))->setEnabled(b.show);
    m_actions.value(QStringLiteral("pmDelete"))->setEnabled(b.remove);
    m_actions.value(QStringLiteral("pmImport"))->setEnabled(bool(m_hooks.openImport));
    m_actions.value(QStringLiteral("pmClone"))->setEnabled(DBGrid1->rowCount() > 0);
    m_actions.value(QStringLiteral("pmRename"))->setEnabled(DBGrid1->rowCount() > 0);
    m_actions.value(QStringLiteral("pmDesign"))
        ->setEnabled(tab() != TemplateCatalogWriter::Tab::Hidden && bool(m_hooks.openOffsetWindow));
}

void TfrmCheckTypeMng::kindChanged()
{
    // A change of kind cancels the pending opening id. For a kind X, the buttons read 设置为【默认】X and
    // 设置为【常用】X.
    m_openingId = 0;
    const QString kind = cbCheckTypeName->currentText();
    const bool all = kind == TemplateCatalogWriter::allKinds();
    btSetToDefault->setText(QStringLiteral("设置为【默认】") + (all ? QStringLiteral("模板") : kind));
    btSet2Common->setText(QStringLiteral("设置为【常用】") + (all ? QStringLiteral("模板") : kind));
}

void TfrmCheckTypeMng::btSearchClick()
{
    // An empty key only moves focus to the field; the refresh still runs and lists without a key.
    edtKey->setText(edtKey->text().trimmed());
    if (edtKey->text().isEmpty())
        edtKey->setFocus();
    btRefreshClick();
}

void TfrmCheckTypeMng::btALLClick()
{
    // Resets to the all-kinds entry and the All tab; setTab refreshes either directly or through
    // currentChanged.
    cbCheckTypeName->setCurrentIndex(0);
    btSetToDefault->setText(QStringLiteral("设置为【默认】模板"));
    btSet2Common->setText(QStringLiteral("设置为【常用】模板"));
    setTab(TemplateCatalogWriter::Tab::All);
}

QList<int> TfrmCheckTypeMng::selectedIds() const
{
    // Rows in the order the clerk picked them.
    QList<int> ids;
    // Returns the column-0 ids of the selected rows. With no selection it falls back to the
    // current row's id, and with neither it returns an empty list.
    const QModelIndexList picked = DBGrid1->selectionModel()->selectedRows(0);
    for (const QModelIndex &i : picked)
        ids << DBGrid1->item(i.row(), 0)->text().toInt();
    if (ids.isEmpty() && currentId() > 0)
        ids << currentId();
    return ids;
}

int TfrmCheckTypeMng::currentId() const
{
    const int row = DBGrid1->currentRow();
    // Returns 0 when there is no current row or its column-0 cell is missing.
    return row >= 0 && DBGrid1->item(row, 0) ? DBGrid1->item(row, 0)->text().toInt() : 0;
}

void TfrmCheckTypeMng::show(const TemplateCatalogWriter::Result &r)
{
    // Notices are shown first, then the message when there is one.
    for (const QString &n : r.notices)
        alert(n, QStringLiteral("提示"));
    if (!r.message.isEmpty())
        alert(r.message, QStringLiteral("提示"));
}

void TfrmCheckTypeMng::btSetToDefaultClick()
{
    // Only the current row is made default, not the whole selection.
    if (DBGrid1->rowCount() == 0 || currentId() <= 0) {
        alert(QStringLiteral("没有选中要设置的票据模板！"), QStringLiteral("提示"));
        return;
    }
    const auto r = m_writer.makeDefault(currentId());
    if (!r.ok)
        return; // the catalogue has always stayed quiet here
    show(r);
    // After success, the grid switches to the Defaults tab.
    setTab(TemplateCatalogWriter::Tab::Defaults);
}

void TfrmCheckTypeMng::btSet2CommonClick()
{
    // Acts on every selected id; on success the Common tab is shown.
    const auto r = m_writer.makeCommon(selectedIds());
    show(r);
    if (r.ok)
        setTab(TemplateCatalogWriter::Tab::Common);
}

void TfrmCheckTypeMng::btNoCommonClick()
{
    // On success, the Common tab is shown so the removal is visible.
    const auto r = m_writer.removeFromCommon(selectedIds());
    show(r);
    if (r.ok)
        setTab(TemplateCatalogWriter::Tab::Common);
}

void TfrmCheckTypeMng::btHideClick()
{
    // The grid is refreshed before the result is shown, so the alert appears over the updated
    // list.
    const auto r = m_writer.hide(selectedIds());
    btRefreshClick();
    show(r);
}

void TfrmCheckTypeMng::btShowClick()
{
    const auto r = m_writer.enable(selectedIds());
    btRefreshClick();
    show(r);
}

void TfrmCheckTypeMng::btDeleteClick()
{
    const AccessContext who = m_services.access();
    if (!who.may(Right::DeleteTemplates)) {
        alert(who.refusal(Right::DeleteTemplates), QStringLiteral("提示"), false, PromptIcon::Warning);
        return;
    }
    // The ids and the templates open in bill windows are read once, before any deletion.
    const QList<int> ids = selectedIds();
    const QList<int> open = m_hooks.openTemplates ? m_hooks.openTemplates() : QList<int>();
    int count = 0;
    // When the clerk declines, the loop is skipped, but "共删除 0 个模板！" is still shown and the grid
    // refreshed.
    if (alert(QStringLiteral("确认要删除选中的模板吗?删除的模板无法找回，如果暂时不用，可先设置为隐藏。"),
              QStringLiteral("删除确认"), true, PromptIcon::Question)) {
        for (int id : ids) {
            const QString name = m_services.catalog().loadCheckTypeFullNameByID(id);
            // A name with neither a full-width nor an ASCII parenthesis counts as a failed lookup,
            // and that id is skipped.
            if (!name.contains(QStringLiteral("（")) && !name.contains(u'(')) {
                alert(QStringLiteral("获取单据类型失败：") + name, QStringLiteral("提示"));
                continue;
            }
            // A bill window showing it would be left without its template.
            if (open.contains(id)) {
                alert(QStringLiteral("票据模板【") + name + QStringLiteral("】正在开单窗口中使用，不能删除。请先关闭该开单窗口再删除。"),
                      QStringLiteral("提示"), false, PromptIcon::Warning);
                continue;
            }
            // Each template is confirmed again on its own, and declining skips just that one.
            if (!alert(QStringLiteral("确认删除票据模板【") + name + QStringLiteral("】吗？"), QStringLiteral("警告"),
                       true, PromptIcon::Warning))
                continue;
            const auto r = m_writer.remove(id);
            // The first writer failure stops the rest; count still totals the templates removed
            // before it.
            if (!r.ok) {
                show(r);
                break;
            }
            count += r.count;
        }
    }
    alert(QStringLiteral("共删除 ") + QString::number(count) + QStringLiteral(" 个模板！"), QStringLiteral("提示"));
    btRefreshClick();
}

void TfrmCheckTypeMng::btImportTMPClick()
{
    // The grid is refreshed afterwards so imported templates appear.
    if (m_hooks.openImport)
        m_hooks.openImport();
    btRefreshClick();
}

void TfrmCheckTypeMng::cloneClick()
{
    const int id = currentId();
    if (id <= 0)
        return;
    // The prompt is prefilled with the writer's proposal. The writer's result is shown, and the
    // grid is relisted only on success.
    const QString answer =
        giveMeAnValue(QStringLiteral("输入新模板名(15个汉字以内)："), m_writer.cloneProposal(id), QStringLiteral("TEXT"));
    const auto r = m_writer.cloneTemplate(id, answer);
    show(r);
    if (r.ok)
        btRefreshClick();
}

void TfrmCheckTypeMng::renameClick()
{
    const int id = currentId();
    if (id <= 0)
        return;
    const QString answer =
        giveMeAnValue(QStringLiteral("输入新模板名(15个汉字以内):"), m_writer.renameProposal(id), QStringLiteral("TEXT"));
    const auto r = m_writer.renameTemplate(id, answer);
    show(r);
    if (r.ok)
        btRefreshClick();
}

void TfrmCheckTypeMng::designClick()
{
    // Passes the current row's id to the design hook; with no row or no hook nothing happens.
    if (currentId() > 0 && m_hooks.openOffsetWindow)
        m_hooks.openOffsetWindow(currentId());
}

void TfrmCheckTypeMng::showPictureOfCurrentRow()
{
    // The picture is loaded by the full name in column 1.
    const int row = DBGrid1->currentRow();
    if (row < 0 || !DBGrid1->item(row, 1))
        return;
    TfrmImageShow viewer(this, m_services);
    if (viewer.loadPictureByFullName(DBGrid1->item(row, 1)->text()))
        viewer.exec();
}

// ---- Registration ----------------------------------------------------------------------

namespace {

void openPackageWindow(Tfm_Main &frame, TfrmBillImportExport::Page page)
{
    // Opens the package window modally over the frame, on the given tab.
    TfrmBillImportExport window(&frame, frame.services(), page);
    window.exec();
}

void openManager(Tfm_Main &frame)
{
    TemplateManagerHooks hooks;
    // The hooks capture the frame by reference; they are used only while the modal manager runs
    // inside this function.
    hooks.openImport = [&frame] {
        if (frame.allowed(Right::ImportPackages))
            openPackageWindow(frame, TfrmBillImportExport::Page::Import);
    };
    hooks.openTemplates = [&frame] { return frame.openTemplateIds(); };
    // The design hook is set only when the mTemplateProperty command is registered, which also
    // governs the pop-up's design entry.
    if (WindowRegistry::command(QStringLiteral("mTemplateProperty")))
        hooks.openOffsetWindow = [&frame](int id) {
            // The id travels to the command in the menu action's data and is reset to 0
            // afterwards, so a later plain menu use carries no id.
            QAction *item = frame.menuItem(QStringLiteral("mTemplateProperty"));
            if (item)
                item->setData(id);
            frame.runCommand(QStringLiteral("mTemplateProperty"));
            if (item)
                item->setData(0);
        };
    // The manager opens on the template currently in use.
    TfrmCheckTypeMng window(&frame, frame.services(), hooks, frame.services().currentTemplateId);
    window.exec();
}

} // namespace

void registerTemplateWindows()
{
    // nImpExp opens the package window on its import tab; nTempManage opens the manager.
    WindowRegistry::registerCommand(QStringLiteral("nImpExp"), [](Tfm_Main &f) {
        openPackageWindow(f, TfrmBillImportExport::Page::Import);
    });
    WindowRegistry::registerCommand(QStringLiteral("nTempManage"), openManager);
}
