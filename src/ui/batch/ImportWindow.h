#pragma once

// The spreadsheet import window: choose a file and a sheet, check how its
// header columns match the program's items, and import the rows into the
// address book or the batch waybill list (ContactImport does the work).

#include "batch/ContactImport.h"
#include "batch/SheetReader.h"

#include <QDialog>
#include <QHash>

class AppServices;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

class TfrmImport : public QDialog {
    Q_OBJECT
public:
    TfrmImport(QWidget *parent, AppServices &services, ContactImport::Scene scene);

    // Handlers, public so that the tests can drive them.
    void btBrowseClick();
    void openFile(const QString &path);
    void sheetChosen(int index);
    void btStartClick();
    void btStopItClick();
    void btColumnCfgClick();
    void btLogClick();
    void ckJudgeRepeatedClick();
    void ckTypeClick();

    QComboBox *box(const QString &name) const { return m_boxes.value(name); }
    const ContactImport::Report &lastReport() const { return m_report; }
    QString logPath() const;

    void done(int result) override;

private:
    void readHeader();
    QHash<QString, int> columnsFromBoxes() const;
    void setRunning(bool running);

    AppServices &m_services;
    ContactImport::Scene m_scene;
    QString m_file;
    SheetReader::Sheet m_sheet;
    QStringList m_warnings; // what reading the file found (formulas it could not compute)
    ContactImport::Report m_report;
    bool m_stopRequested = false;
    bool m_running = false;

    QRadioButton *rdSJR = nullptr;
    QRadioButton *rdMutiPrint = nullptr;
    QLineEdit *ed_file = nullptr;
    QPushButton *btBrowse = nullptr;
    QComboBox *cboWorkSheets = nullptr;
    QCheckBox *cfgWPSFirst = nullptr;
    QGroupBox *grpBook = nullptr;
    QGroupBox *grpList = nullptr;
    QHash<QString, QComboBox *> m_boxes;
    QCheckBox *ckType = nullptr;
    QCheckBox *ckMemeberIDOn = nullptr;
    QCheckBox *ckOrderIDOn = nullptr;
    QCheckBox *ckJudgeRepeated = nullptr;
    QCheckBox *ckContactor = nullptr;
    QCheckBox *ckName = nullptr;
    QCheckBox *ckPhone = nullptr;
    QCheckBox *ckAlert = nullptr;
    QCheckBox *ckReadLog = nullptr;
    QPushButton *btColumnCfg = nullptr;
    QPushButton *btStart = nullptr;
    QPushButton *btStopIt = nullptr;
    QPushButton *btLog = nullptr;
    QPushButton *btHidden = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QLabel *lblResult = nullptr;
};
