/*
 * Builds the acceptance-draft import dialog and runs one import per click of Start. Choosing a
 * file reads its first sheet into m_sheet, fills every matching box with the header's entries
 * behind an empty first entry, and preselects what DraftBatch::autoMatch proposes. Start turns the
 * boxes' choices into DraftBatch::ImportOptions and hands m_sheet's rows to
 * DraftBatch::importRows, whose callbacks drive the progress bar and ask about the currency. Start
 * stays disabled until a file has been read without error, and m_written adds up the rows written
 * by every import made in this dialog.
 */
#include "ui/batch/ImportMatchCDHP.h"
#include "ui/common/OpenOrShow.h"

#include "app/AppServices.h"
#include "base/Desktop.h"
#include "ui/app/FormConfig.h"
#include "ui/app/NamedWidgets.h"
#include "batch/ContactImport.h"
#include "batch/DraftBatch.h"
#include "db/Database.h"
#include "base/Prompt.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Title of every alert this dialog raises.
const QString kPrompt = QStringLiteral("提示");

} // namespace

TfrmImportMatchCDHP::TfrmImportMatchCDHP(QWidget *parent, AppServices &services)
    : QDialog(parent), m_services(services)
{
    setObjectName(QStringLiteral("frmImportMatchCDHP"));
    setWindowTitle(QStringLiteral("Veltra软件-承兑汇票数据导入"));
    auto *root = new QVBoxLayout(this);

    auto *source = new QGroupBox(QStringLiteral("数据来源"), this);
    auto *sourceRow = new QHBoxLayout(source);
    auto *btBrowse = namedButton(source, QStringLiteral("btBrowse"), QStringLiteral("第1步: 选Excel/CSV文件.."));
    ed_file = new QLineEdit(source);
    ed_file->setObjectName(QStringLiteral("ed_file"));
    ed_file->setReadOnly(true);
    auto *format = new QLabel(QStringLiteral("<a href=\"format\"> CSV、Excel 格式要求?  </a>"), source);
    format->setObjectName(QStringLiteral("lblFormat"));
    sourceRow->addWidget(btBrowse);
    sourceRow->addWidget(ed_file, 1);
    sourceRow->addWidget(format);
    root->addWidget(source);

    auto *match = new QGroupBox(QStringLiteral("第2步: Excel列与系统列匹配"), this);
    auto *grid = new QGridLayout(match);
    grid->addWidget(new QLabel(QStringLiteral("系统列名<--对应-->Excel列标题"), match), 0, 0, 1, 4);
    int i = 0;
    // One label and one combo box per DraftBatch item; m_boxes keys each box by item.box, the name
    // that box() and btStartClick look it up by.
    for (const DraftBatch::Item &item : DraftBatch::items()) {
        auto *label = new QLabel(item.label, match);
        auto *c = new QComboBox(match);
        c->setObjectName(item.box);
        c->setMinimumWidth(170);
        label->setBuddy(c);
        m_boxes.insert(item.box, c);
        // Two pairs per grid row below the caption row: item 0 goes to row 1 column 0, item 1 to
        // row 1 column 2, item 2 to row 2 column 0, with each combo box one column right of its
        // label.
        const int row = 1 + i / 2, col = (i % 2) * 2;
        grid->addWidget(label, row, col, Qt::AlignRight);
        grid->addWidget(c, row, col + 1);
        ++i;
    }
    root->addWidget(match);

    auto *buttons = new QHBoxLayout;
    btStart = namedButton(this, QStringLiteral("btStart"), QStringLiteral("第3步: 开始导入(&S)   "));
    btStart->setEnabled(false);
    btLog = namedButton(this, QStringLiteral("btLog"), QStringLiteral("查看导入日志(&V)"));
    btLog->setEnabled(false);
    auto *btClose = namedButton(this, QStringLiteral("btClose"), QStringLiteral("关  闭(&X)"));
    buttons->addWidget(btStart);
    buttons->addWidget(btLog);
    buttons->addStretch(1);
    buttons->addWidget(btClose);
    root->addLayout(buttons);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    root->addWidget(ProgressBar1);
    lblStatus = new QLabel(QStringLiteral("请选择要导入的Excel文件~~~"), this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setWordWrap(true);
    root->addWidget(lblStatus);

    connect(btBrowse, &QPushButton::clicked, this, &TfrmImportMatchCDHP::btBrowseClick);
    connect(btStart, &QPushButton::clicked, this, &TfrmImportMatchCDHP::btStartClick);
    connect(btLog, &QPushButton::clicked, this, &TfrmImportMatchCDHP::btLogClick);
    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(format, &QLabel::linkActivated, this, [] {
        // The titles the matching recognises, from the same list it uses.
        QStringList titles;
        // The alert's list of system column names is built from item.column, so it cannot drift
        // from the items the boxes were made from.
        for (const DraftBatch::Item &item : DraftBatch::items())
            titles << item.column;
        alert(QStringLiteral("表格文件的要求：\r"
                             "  1、第一行是列标题，从第二行起每行一张承兑汇票；\r"
                             "  2、列标题最好用系统列名（%1），其他标题在第2步里对应；\r"
                             "  3、日期写成 2026-12-15、2026/12/15、2026.12.15 或 20261215，"
                             "到期日也可写成出票后的天数，如 +180；\r"
                             "  4、金额只写数字，如 123456.78；\r"
                             "  5、支持 .xlsx、.xls、.ods、.et 和 .csv（UTF-8 或 GBK 编码）文件。")
                  .arg(titles.join(QStringLiteral("、"))),
              kPrompt);
    });
    resize(760, 520);
    FormFaceLoad(m_services.config(), this);
}

QString TfrmImportMatchCDHP::logPath() const
{
    // The same file name in the same run path as the contact import window, so both windows open
    // one log file.
    return QDir(m_services.runPath()).filePath(QStringLiteral("ImportLog.txt"));
}

void TfrmImportMatchCDHP::btBrowseClick()
{
    const QString path = prompter().chooseOpenFile(
        QStringLiteral("选择Excel文件"), QDir::homePath(),
        QStringLiteral("Excel(*.xls,*.xlsx,*.et,*.csv) (*.xls *.xlsx *.et *.csv *.ods);;Excel97-2003(*.xls) (*.xls);;"
                       "Excel2007+(*.xlsx) (*.xlsx)"));
    // An empty path leaves the current file, sheet and boxes as they were.
    if (!path.isEmpty())
        openFile(path);
}

void TfrmImportMatchCDHP::openFile(const QString &path)
{
    m_file = path;
    ed_file->setText(QDir::toNativeSeparators(path));
    // Start is switched off before reading, so a failed read leaves it off until a later file
    // reads.
    btStart->setEnabled(false);
    // The first sheet, header and rows alike.
    const SheetReader::Result r = SheetReader::read(path, ContactImport::kMaxRow + 1, 0);
    if (!r.ok) {
        alert(QStringLiteral("EXCEL导入错误,") + r.error, kPrompt, false, PromptIcon::Error);
        return;
    }
    m_sheet = r.sheet;
    const QList<ContactImport::Column> header = ContactImport::headerColumns(m_sheet.rows.value(0));
    // The empty first entry is the "no column" choice; btStartClick leaves out any item whose box
    // stays on it.
    QStringList entries{QString()};
    for (const ContactImport::Column &c : header)
        entries << c.entry();
    for (QComboBox *c : std::as_const(m_boxes)) {
        c->clear();
        c->addItems(entries);
    }
    // For each proposed item, the entry whose column number equals the proposal is selected; a key
    // with no box is skipped because box() gives null, and if several entries map to that column
    // the last one wins.
    const QHash<QString, int> matched = DraftBatch::autoMatch(header);
    for (auto it = matched.cbegin(); it != matched.cend(); ++it)
        if (QComboBox *c = box(it.key()))
            for (int i = 0; i < c->count(); ++i)
                if (ContactImport::columnOfEntry(c->itemText(i)) == it.value())
                    c->setCurrentIndex(i);
    btStart->setEnabled(true);
    lblStatus->setText(QStringLiteral("请检查匹配数据列,全称和联系人为必选项！")
                       + (r.warnings.isEmpty() ? QString() : QStringLiteral("；") + r.warnings.join(QStringLiteral("；"))));
}

void TfrmImportMatchCDHP::btStartClick()
{
    if (m_file.isEmpty())
        return;
    DraftBatch::ImportOptions o;
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it)
        if (const int c = ContactImport::columnOfEntry(it.value()->currentText()); c > 0)
            o.columns.insert(it.key(), c);
    o.filePath = m_file;
    o.logPath = logPath();
    lblStatus->setText(QStringLiteral("数据文件有效！"));
    // One more than the used rows, and never below 1, so an empty sheet still gives the bar a
    // non-empty range.
    ProgressBar1->setRange(0, std::max(1, m_sheet.usedRows() + 1));
    DraftBatch::ImportCallbacks cb;
    // Asked when a row has no currency; the user's yes or no is what the importer receives.
    cb.defaultToRmb = [] {
        return alert(QStringLiteral("币种不能为空，是否默认置为人民币"), QStringLiteral("币种"), true, PromptIcon::Question);
    };
    // Called per row with its number: it moves the bar and lets the window repaint every 50 rows;
    // it always returns false, so this dialog never stops an import once started.
    cb.stop = [this](int row, int) {
        ProgressBar1->setValue(row);
        if (row % 50 == 0)
            QApplication::processEvents();
        return false;
    };
    btStart->setEnabled(false);
    // Start is disabled for the run and re-enabled on both the DbError path and normal return.
    DraftBatch::ImportReport report;
    try {
        report = DraftBatch::importRows(m_services.db(), m_sheet.rows, o, cb);
    } catch (const DbError &e) {
        btStart->setEnabled(true);
        alert(QStringLiteral("意外导入错误,E=") + e.message(), kPrompt, false, PromptIcon::Error);
        return;
    }
    btStart->setEnabled(true);
    // Accumulates across imports made in this dialog; written() reports the total.
    m_written += report.written;
    // The abort message, when any, is shown before the summary.
    if (!report.abortMessage.isEmpty())
        alert(report.abortMessage, kPrompt, false, PromptIcon::Warning);
    alert(report.summary, QStringLiteral("导入结束"));
    // The status line gets the summary on one line, with newlines turned into spaces.
    lblStatus->setText(QString(report.summary).replace(u'\n', u' '));
    btLog->setEnabled(true);
}

void TfrmImportMatchCDHP::btLogClick()
{
    openOrShow(this, logPath());
}
