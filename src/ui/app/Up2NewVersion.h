#pragma once

// The upgrade window: brings the program's database and blank package up to
// this build's structure, and takes the data over from an older installation
// folder of the program when one is chosen (with a backup that "撤销接管"
// puts back).

#include "templates/Up2NewVersion.h"

#include <QDialog>
#include <functional>

class DbConnection;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

class TfrmUp2NewVersion : public QDialog {
    Q_OBJECT
public:
    struct Hooks {
        // Closes what holds the database open (the bill forms) before the
        // file is replaced.
        std::function<void()> beforeTakeover;
        // The run path recorded at start, for "升级环境检测" without a chosen file.
        std::function<QString()> recordedRunPath;
    };

    // programFile: the running program file, preset in the box.
    TfrmUp2NewVersion(QWidget *parent, DbConnection &db, const QString &runPath, const QString &programFile,
                      Hooks hooks = {});

    void setProgramFile(const QString &file);
    QString programFile() const;

    void btBrowseClick();  // "浏览"
    void btCheckClick();   // "  升级环境检测"
    void btUpgradeClick(); // "3、开始升级"
    void btUndoClick();    // "撤销接管"

    QProgressBar *progressBar() const { return m_progress; }
    QString progressText() const;
    const Up2NewVersion::Report &lastReport() const { return m_report; }

private:
    void advance(int n, const QString &text);
    void refreshUndo();

    DbConnection &m_db;
    QString m_runPath;
    Hooks m_hooks;
    Up2NewVersion::Report m_report;
    QString m_stepText;

    QLineEdit *edtOldFile = nullptr;
    QPushButton *btBrowse = nullptr;
    QPushButton *btCheck = nullptr;
    QPushButton *btUpgrade = nullptr;
    QPushButton *btUndo = nullptr;
    QPushButton *btClose = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *lbProgress = nullptr;
    QPlainTextEdit *memoInfo = nullptr;
    QTimer *m_focusTimer = nullptr;
};
