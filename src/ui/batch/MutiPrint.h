#pragma once

// The batch waybill window ("Veltra软件-批量打印快递单-收件人"): the receivers
// of ReceiverList in an editable grid with keyword filter and sort, rows
// from a spreadsheet, pasted addresses, the address book or stored waybills,
// the column rewrite, deletes and export, and printing the listed, the
// picked or one group's rows as one print document on the open waybill
// window, with a progress bar and a stop button.

#include "db/Database.h"

#include <QDialog>
#include <QSet>
#include <QUrl>
#include <functional>

class AppServices;
class DbGrid;
class DbGridModel;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTabBar;
class TfmCheckForm;

// What the window needs from the program around it.
struct MutiPrintHooks {
    // The open waybill window; null when none is open (nothing prints then).
    std::function<TfmCheckForm *()> waybillForm;
    // "导入Excel ": the spreadsheet import in the batch scene.
    std::function<void(QWidget *owner)> importSheet;
    // "来自保存票据..": stored waybills picked into the list.
    std::function<void(QWidget *owner)> pickFromHistory;
    // Runs a frame command (address parsing); false when none is registered.
    std::function<bool(const QString &command)> runCommand;
    std::function<bool(const QString &command)> hasCommand;
    // Opens a web address.
    std::function<bool(const QUrl &)> browse;
};

class TfrmMutiPrint : public QDialog {
    Q_OBJECT
public:
    // The frame command of address parsing in list mode.
    static const QString AddressListCommand;

    TfrmMutiPrint(AppServices &services, MutiPrintHooks hooks, QWidget *parent = nullptr);
    ~TfrmMutiPrint() override;

    // ---- listing
    void ALoadGridData(); // "查 询"
    void showAll();       // "全 部"
    // ---- printing; each returns the pages that went out
    int printListed();
    int printSelected();
    int printGroup(const QString &group);
    void requestStop() { m_stopRequested = true; }
    bool printing() const { return m_printing; }
    // Shows the current row on the waybill window ("【预览】第1个").
    void previewCurrent();
    // ---- rows
    void addFromAddressBook();
    // A new empty row typed into the grid (Insert, or Down on the last row).
    void appendRow();
    void clearAll();        // "清空系统所有条目"
    void deleteSelected();  // "删除选中条目"
    void deleteListed();    // "删除当前列出条目"
    void selectFirstN();    // "选中前 N 条"
    void pasteAddresses();  // "识别复制串或输入"
    // ---- column rewrite
    void toggleRewritePanel(); // "批量填充列"
    void targetChosen();
    void applyRewrite();       // "应用修改"

    DbGrid *grid() const { return m_grid; }
    DbGridModel *model() const { return m_model; }
    // Groups of the list with rows (for "按分组打印").
    QStringList groups();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi();
    QWidget *buildLeftPanel();
    QWidget *buildFilterFrame();
    QWidget *buildActionBar();
    QFrame *buildRewritePanel();
    void buildPopup();
    void updateCounts();
    void updatePrintButtons();
    void fillFilterFields();
    int printIds(const QList<qint64> &ids);
    QSet<QString> shownColumns() const;
    bool busy() const;
    void help(const QString &text);

    AppServices &m_services;
    MutiPrintHooks m_hooks;
    DbGridModel *m_model = nullptr;
    DbGrid *m_grid = nullptr;
    bool m_printing = false;
    bool m_stopRequested = false;
    bool m_listedOnce = false;

    QComboBox *cbFilterFields = nullptr, *cbEqualType = nullptr;
    QLineEdit *keyEdit = nullptr, *edtOrder = nullptr;
    QCheckBox *ckOrderTypeDesc = nullptr, *ckNoDate = nullptr;
    QDateEdit *Date1 = nullptr, *Date2 = nullptr;
    QLineEdit *edtListCount = nullptr, *edtSelectedCount = nullptr;
    QPushButton *btPrint = nullptr, *btStop = nullptr, *btPaste = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QLabel *lbPrinted = nullptr;
    QTabBar *tabList = nullptr;
    QMenu *m_popup = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QFrame *pnlRewrite = nullptr;
    QComboBox *cbField = nullptr, *cbField1 = nullptr, *cbField2 = nullptr, *cbField3 = nullptr;
};
