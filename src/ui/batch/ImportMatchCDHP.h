#pragma once

// The acceptance-draft import window: a spreadsheet's header matched to the
// batch list's columns, then its rows imported into MultiPrintCDHP with the
// currency checked (DraftBatch does the work).

#include "batch/SheetReader.h"

#include <QDialog>
#include <QHash>

class AppServices;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class TfrmImportMatchCDHP : public QDialog {
    Q_OBJECT
public:
    TfrmImportMatchCDHP(QWidget *parent, AppServices &services);

    // Handlers, public so that the tests can drive them.
    void btBrowseClick();
    void openFile(const QString &path);
    void btStartClick();
    void btLogClick();

    QComboBox *box(const QString &name) const { return m_boxes.value(name); }
    QString logPath() const;
    int written() const { return m_written; }

private:
    AppServices &m_services;
    QString m_file;
    SheetReader::Sheet m_sheet;
    QHash<QString, QComboBox *> m_boxes;
    int m_written = 0;

    QLineEdit *ed_file = nullptr;
    QPushButton *btStart = nullptr;
    QPushButton *btLog = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QLabel *lblStatus = nullptr;
};
