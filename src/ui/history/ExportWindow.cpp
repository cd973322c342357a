/*
 * Runs the export of a grid's list to a CSV or XLSX file in a modal dialog. The constructor counts
 * the whole query's rows, running count(*) over the model's last SQL when rows remain unfetched.
 * start() asks for the file and exports the visible columns through a separate DbCursor over the
 * same SQL and parameters, showing progress through tick(). While it runs, the start button and
 * the grid are disabled, and a scope guard re-enables them on every exit. requestStop only sets a
 * flag, which tick reads each time the export reports progress; the export functions stop when
 * tick returns false.
 */
#include "ui/history/ExportWindow.h"
#include "ui/common/OpenOrShow.h"

#include "base/Desktop.h"
#include "history/GridExport.h"
#include "ui/history/DbGrid.h"
#include "base/Prompt.h"

#include <QApplication>
#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QVBoxLayout>

TfrmExportExcel::TfrmExportExcel(DbGrid *grid, const QString &title, const QString &runPath, QWidget *parent)
    : QDialog(parent), m_grid(grid), m_title(title), m_runPath(runPath)
{
    setObjectName(QStringLiteral("frmExportExcel"));
    setWindowTitle(QStringLiteral("Veltra软件-导出-") + title);
    auto *root = new QVBoxLayout(this);
    auto *count = new QHBoxLayout;
    lbN = new QLabel(QStringLiteral("0"), this);
    lbN->setObjectName(QStringLiteral("lbN"));
    lbALL = new QLabel(QStringLiteral("0"), this);
    lbALL->setObjectName(QStringLiteral("lbALL"));
    count->addWidget(new QLabel(QStringLiteral("准备要导出:"), this));
    count->addWidget(lbN);
    count->addWidget(new QLabel(QStringLiteral("/"), this));
    count->addWidget(lbALL);
    count->addStretch();
    root->addLayout(count);
    auto *format = new QGroupBox(QStringLiteral("表格格式"), this);
    format->setObjectName(QStringLiteral("rgFormat"));
    auto *fl = new QVBoxLayout(format);
    m_csv = new QRadioButton(QStringLiteral("CSV表格（快速,默认推荐；导出后可另存为其他表格格式）"), format);
    m_xlsx = new QRadioButton(QStringLiteral("Excel表格（.xlsx，不需要安装表格软件）"), format);
    m_csv->setChecked(true);
    fl->addWidget(m_csv);
    fl->addWidget(m_xlsx);
    root->addWidget(format);
    auto *buttons = new QHBoxLayout;
    btStart = new QPushButton(QStringLiteral("开始导出"), this);
    btStart->setObjectName(QStringLiteral("btStart"));
    btStop = new QPushButton(QStringLiteral("中止导出"), this);
    btStop->setObjectName(QStringLiteral("btStop"));
    btStop->setEnabled(false);
    btClose = new QPushButton(QStringLiteral("关  闭"), this);
    btClose->setObjectName(QStringLiteral("btClose"));
    buttons->addWidget(btStart);
    buttons->addWidget(btStop);
    buttons->addWidget(btClose);
    root->addLayout(buttons);
    connect(btStart, &QPushButton::clicked, this, &TfrmExportExcel::start);
    connect(btStop, &QPushButton::clicked, this, &TfrmExportExcel::requestStop);
    connect(btClose, &QPushButton::clicked, this, &QDialog::close);

    // The whole list counts, also the rows the grid has not read yet.
    DbGridModel *model = grid ? grid->gridModel() : nullptr;
    qint64 total = 0;
    if (model && model->isOpen()) {
        total = model->rowCount();
        if (model->hasMoreRows()) {
            try {
                DbConnection &db = model->connection();
                // The last SQL becomes a subquery, so count(*) covers every row under the same
                // parameters; on a database error the number of fetched rows is kept.
                total = db.scalarText(QStringLiteral("select count(*) from (") + model->lastSql() + u')', model->lastParams())
                            .toLongLong();
            } catch (const DbError &) {
            }
        }
    }
    lbALL->setText(QString::number(total));
}

void TfrmExportExcel::setXlsx(bool xlsx)
{
    (xlsx ? m_xlsx : m_csv)->setChecked(true);
}

void TfrmExportExcel::requestStop()
{
    m_stop = true;
    // While the count still shows 0, stopping closes the dialog outright; otherwise the flag waits
    // for tick.
    if (lbN->text() == QStringLiteral("0"))
        close();
}

bool TfrmExportExcel::tick(qint64 done)
{
    lbN->setText(QString::number(done));
    // Processing events keeps the dialog responsive and lets a click on the stop button reach
    // requestStop during the export; a second start is refused by m_running.
    QCoreApplication::processEvents();
    if (!m_stop)
        return true;
    // An XLSX export stops at once; a CSV export asks first, and answering No clears the flag and
    // carries on.
    if (m_xlsx->isChecked())
        return false;
    if (alert(QStringLiteral("确认要中止导出吗？"), QStringLiteral("确认"), true, PromptIcon::Question))
        return false;
    m_stop = false;
    return true;
}

void TfrmExportExcel::start()
{
    // Refuses a start that arrives through the events tick processes while an export is running.
    if (m_running)
        return;
    DbGridModel *model = m_grid ? m_grid->gridModel() : nullptr;
    const bool xlsx = m_xlsx->isChecked();
    if (!model || !model->isOpen()) {
        alert(xlsx ? QStringLiteral("导出失败，没有可用的导出数据表！") : QStringLiteral("导出中止，没有可用条目供导出！"),
              QStringLiteral("提示"));
        return;
    }
    // With no rows, both formats ask whether to write an empty sample; when the clerk declines,
    // XLSX just returns and CSV also says the export was stopped.
    const bool empty = model->rowCount() == 0;
    if (empty) {
        if (xlsx) {
            alert(QStringLiteral("没有可导出的数据~"), QStringLiteral("提示"));
            if (!alert(QStringLiteral("需要仅仅导出一个空的格式样本吗？"), QStringLiteral("询问"), true, PromptIcon::Question))
                return;
        } else if (!alert(QStringLiteral("没有可用条目供导出，是否要导出一个空的样本格式?"), QStringLiteral("导出样本"), true,
                          PromptIcon::Question)) {
            alert(QStringLiteral("导出中止，没有可用条目供导出！"), QStringLiteral("提示"));
            return;
        }
    }
    const QString suffix = xlsx ? QStringLiteral(".xlsx") : QStringLiteral(".csv");
    // The proposed path is the run path followed by a name made from the current time and the
    // suffix.
    const QString chosen = prompter().chooseSaveFile(
        QStringLiteral("导出"), m_runPath + defaultExportName(QDateTime::currentDateTime(), suffix),
        xlsx ? QStringLiteral("Excel表格 (*.xlsx)") : QStringLiteral("表格文本 (*.csv)"));
    if (chosen.isEmpty()) {
        alert(QStringLiteral("无效的指定导出文件，导出操作被放弃！"), QStringLiteral("提示"));
        return;
    }
    const QString path = exportFileName(chosen, suffix);

    QList<ExportColumn> columns;
    // Only visible columns are exported, in model order, each with its column index and field
    // name.
    for (int c = 0; c < model->columnCount(); ++c)
        if (!model->isColumnHidden(c))
            columns.append({c, model->fieldNames().at(c)});

    m_running = true;
    m_stop = false;
    btStart->setEnabled(false);
    btStop->setEnabled(true);
    m_grid->setEnabled(false);
    // Runs on every return below, including the failure return, so the buttons and the grid come
    // back and m_running is cleared.
    const auto restore = qScopeGuard([this] {
        m_running = false;
        btStart->setEnabled(true);
        btStop->setEnabled(false);
        m_grid->setEnabled(true);
    });
    ExportResult r;
    try {
        // A cursor of its own: the rows are read as they are written.
        DbCursor rows(model->connection(), model->lastSql(), model->lastParams());
        const auto onTick = [this](qint64 done) { return tick(done); };
        r = xlsx ? exportXlsx(rows, columns, path, m_title, onTick) : exportCsv(rows, columns, path, onTick);
    } catch (const DbError &e) {
        // The database's message becomes the result's error text.
        r.error = e.message();
    }
    // Shows the number of rows written, also after a failure or a stop.
    lbN->setText(QString::number(r.rows));
    if (!r.ok) {
        alert((xlsx ? QStringLiteral("数据导出Excel出错,错误提示:") : QStringLiteral("导出失败，错误=")) + r.error,
              QStringLiteral("错误"), false, PromptIcon::Error);
        return;
    }
    // Remembered only after a successful export.
    m_lastFile = path;
    if (xlsx) {
        // Only XLSX tells a stop apart from a full export.
        if (r.stopped)
            alert(QStringLiteral("导出已被中止，已经导出了") + QString::number(r.rows) + QStringLiteral("个."), QStringLiteral("提示"));
        else
            alert(QString::number(r.rows) + QStringLiteral("条记录导出完成！"), QStringLiteral("提示"));
    } else if (r.rows > 0) {
        // For CSV, any rows give this message, even after a stop.
        alert(QStringLiteral("导出成功!本次共导出 %1 条记录！\r文件路径:").arg(r.rows) + path, QStringLiteral("提示"));
    } else {
        // Zero rows means only the empty sample was written.
        alert(QStringLiteral("导出表格模板结束！\r") + path, QStringLiteral("提示"));
    }
    // The new file is opened for the clerk and the dialog closes; after a failure the dialog stays
    // open for another try.
    openOrShow(parentWidget(), path);
    close();
}

void ExportGrid2Excel(QWidget *parent, DbGrid *grid, const QString &title, const QString &runPath)
{
    // Modal and on the stack, so the call returns once the dialog is closed.
    TfrmExportExcel window(grid, title, runPath, parent);
    window.exec();
}
