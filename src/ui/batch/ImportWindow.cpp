/*
 * Builds the contact import dialog for the one ContactImport::Scene given at construction and runs
 * imports from it. The matching boxes are split into common, bank, address-book and batch-list
 * groups whose visibility follows the scene; openFile and sheetChosen read a sheet into m_sheet,
 * and readHeader then refills the boxes and preselects columns through the stored rules (ruleOf).
 * btStartClick gathers the boxes and checkboxes into ContactImport::Options and calls
 * ContactImport::run, with setRunning toggling the controls around the call. m_stopRequested
 * carries a stop request from btStopItClick or done into the run's stop callback, and a finished
 * run accepts the dialog.
 */
#include "ui/batch/ImportWindow.h"
#include "ui/common/OpenOrShow.h"

#include "app/AppServices.h"
#include "ui/batch/ImportColumnCfg.h"
#include "templates/ConfigStore.h"
#include "base/Desktop.h"
#include "ui/app/FormConfig.h"
#include "db/Database.h"
#include "base/Prompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace ContactImport;

namespace {

const QString kPrompt = QStringLiteral("提示");

// A named checkbox with its initial state; the object name is also the settings key the
// order-number and member-id ticks save under.
QCheckBox *tick(QWidget *parent, const char *name, const QString &text, bool on)
{
    auto *b = new QCheckBox(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setChecked(on);
    return b;
}

// A push button with an object name, so tests and FormFaceLoad can find it.
QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

TfrmImport::TfrmImport(QWidget *parent, AppServices &services, Scene scene)
    : QDialog(parent), m_services(services), m_scene(scene)
{
    setObjectName(QStringLiteral("frmImport"));
    setWindowTitle(QStringLiteral("Veltra软件-收、发件人资料导入"));
    auto *root = new QVBoxLayout(this);

    auto *grpCase = new QGroupBox(QStringLiteral("1、导入场景"), this);
    grpCase->setObjectName(QStringLiteral("grpCase"));
    auto *caseRow = new QHBoxLayout(grpCase);
    rdSJR = new QRadioButton(QStringLiteral("收发件人批量到地址薄"), grpCase);
    rdSJR->setObjectName(QStringLiteral("rdSJR"));
    rdMutiPrint = new QRadioButton(QStringLiteral("导入Excel导入到批量打印收件人列表"), grpCase);
    rdMutiPrint->setObjectName(QStringLiteral("rdMutiPrint"));
    (scene == Scene::AddressBook ? rdSJR : rdMutiPrint)->setChecked(true);
    rdSJR->setEnabled(false);
    rdMutiPrint->setEnabled(false);
    caseRow->addWidget(rdSJR);
    caseRow->addWidget(rdMutiPrint);
    root->addWidget(grpCase);

    auto *fileRow = new QHBoxLayout;
    auto *source = new QLabel(QStringLiteral("2、Excel来源："), this);
    source->setToolTip(QStringLiteral("Excel的第一行必须为列名,遇空列名认为结束~"));
    ed_file = new QLineEdit(this);
    ed_file->setObjectName(QStringLiteral("ed_file"));
    ed_file->setReadOnly(true);
    btBrowse = button(this, "btBrowse", QStringLiteral("【浏览Excel】"));
    cboWorkSheets = new QComboBox(this);
    cboWorkSheets->setObjectName(QStringLiteral("cboWorkSheets"));
    fileRow->addWidget(source);
    fileRow->addWidget(ed_file, 1);
    fileRow->addWidget(btBrowse);
    fileRow->addWidget(new QLabel(QStringLiteral("工作表："), this));
    fileRow->addWidget(cboWorkSheets);
    root->addLayout(fileRow);

    auto *hintRow = new QHBoxLayout;
    // No spreadsheet program is started; the setting is kept for older set-ups.
    cfgWPSFirst = tick(this, "cfgWPSFirst", QStringLiteral("金山WPS Excel优先启动"),
                       m_services.config().getConfigByname(QStringLiteral("MS EXCEL FIRST")) != QLatin1String("1"));
    cfgWPSFirst->setEnabled(false);
    cfgWPSFirst->setToolTip(QStringLiteral("本软件直接读取表格文件，不需要启动Excel或WPS"));
    auto *formatHint = new QLabel(QStringLiteral("<a href=\"#\">对Excel、CSV的格式要求?</a>"), this);
    formatHint->setObjectName(QStringLiteral("lbFormat"));
    connect(formatHint, &QLabel::linkActivated, this, [] {
        alert(QStringLiteral("Excel/csv格式要求:\r\r  1、Excel的第一行必须是标题（例如:姓名,电话什么的）;"
                             "\r\r  2、Excel的第一行的标题不能含有空单元格，软件遇到空单元格就认为标题列结束;"
                             "\r\r  3、Excel不能含有合并单元格。"),
              kPrompt);
    });
    hintRow->addWidget(cfgWPSFirst);
    hintRow->addStretch();
    hintRow->addWidget(formatHint);
    root->addLayout(hintRow);

    // The matching boxes, three pairs to a row.
    auto *GroupBox3 = new QGroupBox(QStringLiteral("3、匹配Excel列"), this);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    auto *matchLayout = new QVBoxLayout(GroupBox3);
    // Lays out the items that pass which, three label-box pairs per row: the fifth box (n = 4)
    // lands at row 1, label in column 2 and box in column 3. Items with an empty label get no box,
    // and each box made is also registered in m_boxes under i.box.
    auto addBoxes = [this](QGroupBox *group, const std::function<bool(const Item &)> &which) {
        auto *grid = new QGridLayout(group);
        int n = 0;
        for (const Item &i : items()) {
            if (i.label.isEmpty() || !which(i))
                continue;
            auto *c = new QComboBox(group);
            c->setObjectName(i.box);
            c->setMinimumContentsLength(10);
            c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            grid->addWidget(new QLabel(i.label, group), n / 3, (n % 3) * 2, Qt::AlignRight);
            grid->addWidget(c, n / 3, (n % 3) * 2 + 1);
            m_boxes.insert(i.box, c);
            ++n;
        }
    };
    auto *common = new QGroupBox(QString(), GroupBox3);
    // The four filters split the items: both columns go to the common group, book-only ones to the
    // bank group when the box name starts with cbBank and to the address-book group otherwise, and
    // list-only ones to the batch-list group.
    addBoxes(common, [](const Item &i) { return !i.bookColumn.isEmpty() && !i.listColumn.isEmpty(); });
    auto *bank = new QGroupBox(QStringLiteral("银行资料"), GroupBox3);
    addBoxes(bank, [](const Item &i) { return !i.bookColumn.isEmpty() && i.listColumn.isEmpty() && i.box.startsWith(QLatin1String("cbBank")); });
    grpBook = new QGroupBox(QStringLiteral("地址薄-专有项目"), GroupBox3);
    addBoxes(grpBook, [](const Item &i) { return !i.bookColumn.isEmpty() && i.listColumn.isEmpty() && !i.box.startsWith(QLatin1String("cbBank")); });
    grpList = new QGroupBox(QStringLiteral("批量打印-专有项目"), GroupBox3);
    addBoxes(grpList, [](const Item &i) { return i.bookColumn.isEmpty() && !i.listColumn.isEmpty(); });
    matchLayout->addWidget(common);
    matchLayout->addWidget(bank);
    matchLayout->addWidget(grpBook);
    matchLayout->addWidget(grpList);
    // Hidden groups keep their boxes in m_boxes, so readHeader still refills and matches them.
    bank->setVisible(scene == Scene::AddressBook);
    grpBook->setVisible(scene == Scene::AddressBook);
    grpList->setVisible(scene == Scene::BatchList);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setWidget(GroupBox3);
    root->addWidget(scroll, 1);

    auto *options = new QHBoxLayout;
    ckType = tick(this, "ckType", QStringLiteral("固定"), true);
    // These two ticks start from their saved settings, which their click handlers below write
    // back.
    ckMemeberIDOn = tick(this, "ckMemeberIDOn", QStringLiteral("会员名"),
                         m_services.config().getConfigByname(QStringLiteral("ckMemeberIDOn")) == QLatin1String("1"));
    ckOrderIDOn = tick(this, "ckOrderIDOn", QStringLiteral("订单号"),
                       m_services.config().getConfigByname(QStringLiteral("ckOrderIDOn")) == QLatin1String("1"));
    ckJudgeRepeated = tick(this, "ckJudgeRepeated", QStringLiteral("判断重复"), true);
    ckAlert = tick(this, "ckAlert", QStringLiteral("发现重复记录弹出提示确认"), false);
    ckReadLog = tick(this, "ckReadLog", QStringLiteral("完成后自动弹出查看导入日志"), true);
    ckType->setVisible(scene == Scene::AddressBook);
    ckMemeberIDOn->setVisible(scene == Scene::BatchList);
    ckOrderIDOn->setVisible(scene == Scene::BatchList);
    for (QCheckBox *b : {ckType, ckMemeberIDOn, ckOrderIDOn, ckJudgeRepeated, ckAlert, ckReadLog})
        options->addWidget(b);
    options->addStretch();
    root->addLayout(options);
    auto *GroupBox1 = new QGroupBox(QStringLiteral("收件人重复判断依据,勾选表示选中作为判断依据之一"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *criteria = new QHBoxLayout(GroupBox1);
    ckContactor = tick(GroupBox1, "ckContactor", QStringLiteral("联系人"), true);
    ckName = tick(GroupBox1, "ckName", QStringLiteral("单位全称"), true);
    ckPhone = tick(GroupBox1, "ckPhone", QStringLiteral("联系电话"), true);
    criteria->addWidget(ckContactor);
    criteria->addWidget(ckName);
    criteria->addWidget(ckPhone);
    criteria->addStretch();
    root->addWidget(GroupBox1);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->hide();
    root->addWidget(ProgressBar1);
    auto *buttons = new QHBoxLayout;
    lblResult = new QLabel(this);
    lblResult->setObjectName(QStringLiteral("lblResult"));
    btColumnCfg = button(this, "btColumnCfg", QStringLiteral("【列匹配规则】"));
    btStart = button(this, "btStart", QStringLiteral("4、【开始导入】(&M)"));
    btStopIt = button(this, "btStopIt", QStringLiteral("中止导入"));
    btLog = button(this, "btLog", QStringLiteral("查看日志(&L)"));
    btHidden = button(this, "btHidden", QStringLiteral("关  闭(&X)"));
    btStart->setEnabled(false);
    btStopIt->setEnabled(false);
    btLog->setEnabled(false);
    buttons->addWidget(lblResult, 1);
    for (QPushButton *b : {btColumnCfg, btStart, btStopIt, btLog, btHidden})
        buttons->addWidget(b);
    root->addLayout(buttons);

    // The unit type: a fixed choice, or a column of the sheet.
    QComboBox *type = box(QStringLiteral("cbACCType"));
    type->addItems({QStringLiteral("往来单位"), QStringLiteral("我方单位")});
    // The group box lists "all lists" first, then each distinct trimmed non-empty group of
    // ReceiverList; a DbError leaves only the first entry, and readHeader never refills this box.
    if (QComboBox *groups = box(QStringLiteral("cbListName"))) {
        groups->addItem(QStringLiteral("全部列表"));
        try {
            for (const QString &g : m_services.db()
                                        .query(QStringLiteral("select distinct 批打分组 from ReceiverList order by 批打分组"))
                                        .columnTexts())
                if (!g.trimmed().isEmpty())
                    groups->addItem(g.trimmed());
        } catch (const DbError &) {
        }
    }

    connect(btBrowse, &QPushButton::clicked, this, &TfrmImport::btBrowseClick);
    // activated fires only on a user's choice, so openFile setting the index itself does not cause
    // a second read.
    connect(cboWorkSheets, &QComboBox::activated, this, &TfrmImport::sheetChosen);
    connect(btColumnCfg, &QPushButton::clicked, this, &TfrmImport::btColumnCfgClick);
    connect(btStart, &QPushButton::clicked, this, &TfrmImport::btStartClick);
    connect(btStopIt, &QPushButton::clicked, this, &TfrmImport::btStopItClick);
    connect(btLog, &QPushButton::clicked, this, &TfrmImport::btLogClick);
    connect(btHidden, &QPushButton::clicked, this, &QDialog::reject);
    connect(ckJudgeRepeated, &QCheckBox::clicked, this, &TfrmImport::ckJudgeRepeatedClick);
    connect(ckType, &QCheckBox::clicked, this, &TfrmImport::ckTypeClick);
    // Each click saves "1" or "0" under the checkbox's object name, the key read at construction;
    // a DbError is ignored and the tick then holds only for this session.
    for (QCheckBox *b : {ckOrderIDOn, ckMemeberIDOn})
        connect(b, &QCheckBox::clicked, this, [this, b](bool on) {
            try {
                m_services.config().setConfigByname(b->objectName(), on ? QStringLiteral("1") : QStringLiteral("0"));
            } catch (const DbError &) {
            }
        });

    ensureRules(m_services.db());
    resize(900, 640);
    // FormFaceLoad runs after the default size and the upper bound are set.
    setMaximumSize(1010, 740);
    FormFaceLoad(m_services.config(), this);
}

QString TfrmImport::logPath() const
{
    return QDir(m_services.runPath()).filePath(QStringLiteral("ImportLog.txt"));
}

void TfrmImport::done(int result)
{
    // While an import runs, closing the dialog only raises the stop request; the stop callback
    // then asks the user, and the dialog stays open.
    if (m_running) {
        m_stopRequested = true;
        return;
    }
    // Form state is saved only when the dialog really closes.
    FormFaceSave(m_services.config(), this);
    QDialog::done(result);
}

void TfrmImport::btBrowseClick()
{
    const QString path = prompter().chooseOpenFile(
        QStringLiteral("选择Excel文件"), QDir::homePath(),
        QStringLiteral("表格文件 (*.xlsx *.xls *.csv *.ods *.et *.xlw);;Excel(*.xlsx) (*.xlsx);;"
                       "Excel(*.xls) (*.xls);;Excel(*.csv) (*.csv);;WPS Excel(*.et) (*.et);;OpenDocument(*.ods) (*.ods)"));
    if (path.isEmpty())
        return;
    openFile(path);
}

void TfrmImport::openFile(const QString &path)
{
    // Log and Start are switched off before reading; a failed read leaves both off.
    btLog->setEnabled(false);
    btStart->setEnabled(false);
    m_file = path;
    ed_file->setText(QDir::toNativeSeparators(path));
    // No sheet index is passed here; the sheet combo is then set to the sheet the reader returned,
    // or to no selection if its name is not in the list.
    const SheetReader::Result r = SheetReader::read(path, kMaxRow + 1);
    if (!r.ok) {
        alert(QStringLiteral("EXCEL导入错误,") + r.error, kPrompt, false, PromptIcon::Error);
        return;
    }
    m_sheet = r.sheet;
    m_warnings = r.warnings;
    cboWorkSheets->clear();
    cboWorkSheets->addItems(m_sheet.sheetNames);
    cboWorkSheets->setCurrentIndex(int(m_sheet.sheetNames.indexOf(m_sheet.sheetName)));
    readHeader();
}

void TfrmImport::sheetChosen(int index)
{
    // Ignores a choice before any file is open and the -1 index of an emptied combo.
    if (m_file.isEmpty() || index < 0)
        return;
    // Header and rows always come from the same sheet.
    const SheetReader::Result r = SheetReader::read(m_file, kMaxRow + 1, index);
    if (!r.ok) {
        btStart->setEnabled(false);
        alert(QStringLiteral("EXCEL导入错误,") + r.error, kPrompt, false, PromptIcon::Error);
        return;
    }
    m_sheet = r.sheet;
    m_warnings = r.warnings;
    readHeader();
}

void TfrmImport::readHeader()
{
    // The first row is the header; for a sheet with no rows value(0) gives an empty row, which
    // ends in the no-columns alert below.
    const QList<Column> header = headerColumns(m_sheet.rows.value(0));
    QStringList entries{QString()};
    for (const Column &c : header)
        entries << c.entry();
    // Every box is refilled except the group list and, while the fixed type is ticked, the unit
    // type box.
    for (auto it = m_boxes.begin(); it != m_boxes.end(); ++it) {
        if (it.key() == QLatin1String("cbACCType") && ckType->isChecked())
            continue;
        if (it.key() == QLatin1String("cbListName"))
            continue;
        it.value()->clear();
        it.value()->addItems(entries);
    }
    // The boxes have already been cleared to the single empty entry when this alert is shown.
    if (header.isEmpty()) {
        alert(QStringLiteral("Excel的[") + m_sheet.sheetName
                  + QStringLiteral("]没有可识别的列(表格第一行必须为非空的列标题，比如：联系人,电话..)!"),
              kPrompt);
        btStart->setEnabled(false);
        return;
    }
    // Matching uses the stored rule of each item, looked up by item name, and the dialog's scene.
    const QHash<QString, int> matched =
        autoMatch(header, [this](const QString &item) { return ruleOf(m_services.db(), item); }, m_scene);
    for (auto it = matched.cbegin(); it != matched.cend(); ++it)
        if (QComboBox *c = box(it.key()); c && !(it.key() == QLatin1String("cbACCType") && ckType->isChecked())) {
            for (int i = 0; i < c->count(); ++i)
                if (columnOfEntry(c->itemText(i)) == it.value())
                    c->setCurrentIndex(i);
        }
    btStart->setEnabled(true);
    // Data rows are the used rows less the header, never below zero: a sheet with just the header
    // shows 0.
    lblResult->setText(QStringLiteral("数据行：") + QString::number(std::max(0, m_sheet.usedRows() - 1))
                       + (m_warnings.isEmpty() ? QString() : QStringLiteral("；") + m_warnings.join(QStringLiteral("；"))));
}

QHash<QString, int> TfrmImport::columnsFromBoxes() const
{
    QHash<QString, int> columns;
    // As in the boxes' choices, only positive column numbers are kept.
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it)
        if (const int c = columnOfEntry(it.value()->currentText()); c > 0)
            columns.insert(it.key(), c);
    // The order number and member id have no box: their columns come from the rules.
    const QHash<QString, int> matched = autoMatch(headerColumns(m_sheet.rows.value(0)),
                                                  [this](const QString &item) { return ruleOf(m_services.db(), item); },
                                                  m_scene);
    // A hidden item is added only when its rule matched a column above zero; it has no box, so it
    // never collides with a key from the loop above.
    for (const char *hidden : {"orderNo", "memberId"})
        if (matched.value(QLatin1String(hidden)) > 0)
            columns.insert(QLatin1String(hidden), matched.value(QLatin1String(hidden)));
    return columns;
}

void TfrmImport::ckJudgeRepeatedClick()
{
    // The master tick sets all three criteria to its own state.
    const bool on = ckJudgeRepeated->isChecked();
    for (QCheckBox *b : {ckContactor, ckName, ckPhone})
        b->setChecked(on);
}

void TfrmImport::ckTypeClick()
{
    QComboBox *type = box(QStringLiteral("cbACCType"));
    type->clear();
    // Ticked, or with no sheet read, the box gets the fixed choices back; otherwise readHeader
    // refills and re-matches every box from the header, which also resets the user's choices in
    // the other boxes.
    if (ckType->isChecked() || m_sheet.rows.isEmpty())
        type->addItems({QStringLiteral("往来单位"), QStringLiteral("我方单位")});
    else
        readHeader();
}

void TfrmImport::setRunning(bool running)
{
    // Start, Browse and the rule editor are off while running so the sheet and rules cannot change
    // under the import; Stop is on only then.
    m_running = running;
    btStopIt->setEnabled(running);
    btStart->setEnabled(!running);
    btBrowse->setEnabled(!running);
    btColumnCfg->setEnabled(!running);
    ProgressBar1->setVisible(running);
}

void TfrmImport::btStartClick()
{
    // With no criterion ticked the import goes on only if the user agrees to allow duplicates.
    if (!ckContactor->isChecked() && !ckName->isChecked() && !ckPhone->isChecked()
        && !alert(QStringLiteral("你未选择任何重复判断依据。这样将可能会插入重复记录。确认允许重复吗？"),
                  QStringLiteral("重复匹配确认"), true, PromptIcon::Question))
        return;
    Options o;
    o.scene = m_scene;
    o.columns = columnsFromBoxes();
    o.fixedType = ckType->isChecked();
    o.typeText = box(QStringLiteral("cbACCType"))->currentText();
    o.orderIdOn = ckOrderIDOn->isChecked();
    o.memberIdOn = ckMemeberIDOn->isChecked();
    o.judgeRepeated = ckJudgeRepeated->isChecked();
    o.byContact = ckContactor->isChecked();
    o.byName = ckName->isChecked();
    o.byPhone = ckPhone->isChecked();
    o.askOnDuplicate = ckAlert->isChecked();
    o.filePath = m_file;
    // The sheet's used-row count travels with the options, alongside the rows themselves.
    o.usedRows = m_sheet.usedRows();
    o.logPath = logPath();
    lblResult->setText(QStringLiteral("正在验证数据文件有效性！"));
    // Cleared before the run, so a request left from an earlier import cannot stop this one.
    m_stopRequested = false;
    setRunning(true);
    ProgressBar1->setRange(0, std::max(1, m_sheet.usedRows() + 1));
    Callbacks cb;
    // The user's answer to the importer's duplicate question is returned as is.
    cb.skipDuplicate = [](const QString &question) {
        return alert(question, QStringLiteral("记录已经存在"), true, PromptIcon::Question);
    };
    // Called per row: it moves the bar and processes events every 10 rows, which is when the Stop
    // button and close requests get handled. It returns true only when a stop was requested and
    // the user confirms; a declined question leaves the request raised, so the question comes back
    // on each later call.
    cb.stop = [this](int row, int) {
        ProgressBar1->setValue(row);
        if (row % 10 == 0)
            QApplication::processEvents();
        return m_stopRequested
               && alert(QStringLiteral("需要中止导出操作吗？"), QStringLiteral("询问"), true, PromptIcon::Question);
    };
    try {
        m_report = ContactImport::run(m_services.db(), m_sheet.rows, o, cb);
    } catch (const DbError &e) {
        // Controls are restored before the error alert on the DbError path as well.
        setRunning(false);
        alert(QStringLiteral("意外导入错误,E=") + e.message(), kPrompt, false, PromptIcon::Error);
        return;
    }
    setRunning(false);
    // A run that did not start reports why and puts focus on the company name box when it exists.
    if (!m_report.ran) {
        alert(m_report.error, kPrompt);
        if (QComboBox *name = box(QStringLiteral("cbName")))
            name->setFocus();
        return;
    }
    if (m_report.cappedAtMaxRow)
        alert(QStringLiteral("导入中止，一次最大行数为6000"), kPrompt);
    lblResult->setText(QString(m_report.summary).replace(u'\n', u' '));
    btLog->setEnabled(true);
    // With ckReadLog ticked the log is opened instead of showing the summary alert.
    if (ckReadLog->isChecked())
        btLogClick();
    else
        alert(m_report.summary, QStringLiteral("导入结束"));
    accept(); // the opener lists the imported rows
}

void TfrmImport::btColumnCfgClick()
{
    // The edited rules take effect when a sheet's header is next read
    // (choosing the file or the sheet again).
    TfrmImportColumnCfg editor(this, m_services);
    // The editor is modal; the import window waits here until it closes.
    editor.exec();
}

void TfrmImport::btStopItClick()
{
    // Only raises the request; the run stops at its next stop callback if the user confirms, and
    // disabling Stop keeps a second click from repeating it.
    m_stopRequested = true;
    btStopIt->setEnabled(false);
}

void TfrmImport::btLogClick()
{
    openOrShow(this, logPath());
}
