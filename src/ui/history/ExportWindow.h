#pragma once

// The export window ("Veltra软件-导出-" + title): writes the rows a grid lists
// (all of them, not only the ones read so far) with its visible columns to
// a CSV file in GB18030 or to an .xlsx workbook, shows the progress with a
// stop button, and opens the file with the desktop's program for it.

#include <QDialog>

class DbGrid;
class QLabel;
class QPushButton;
class QRadioButton;

class TfrmExportExcel : public QDialog {
    Q_OBJECT
public:
    TfrmExportExcel(DbGrid *grid, const QString &title, const QString &runPath, QWidget *parent = nullptr);

    // "开始导出".
    void start();
    // "中止导出".
    void requestStop();
    void setXlsx(bool xlsx);
    // The file of the last export ("" when none was written).
    const QString &lastFile() const { return m_lastFile; }

private:
    bool tick(qint64 done);

    DbGrid *m_grid;
    QString m_title;
    QString m_runPath;
    QString m_lastFile;
    bool m_stop = false;
    bool m_running = false;
    QLabel *lbN = nullptr, *lbALL = nullptr;
    QRadioButton *m_csv = nullptr, *m_xlsx = nullptr;
    QPushButton *btStart = nullptr, *btStop = nullptr, *btClose = nullptr;
};

// Opens the export window modally for the grid.
void ExportGrid2Excel(QWidget *parent, DbGrid *grid, const QString &title, const QString &runPath);
