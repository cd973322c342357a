#pragma once

// The batch acceptance-draft window: the list MultiPrintCDHP with its filter,
// order, numbering, column rewrite and deletes, fed from the draft history,
// a spreadsheet or typed rows, and printed as one document through the open
// acceptance-draft window, each row a page as that window prints it.

#include "bills/PrintRun.h"

#include <QDialog>
#include <functional>

class AppServices;
class DbGrid;
class DbGridModel;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QWidget;
class TfmCheckForm;

struct DraftBatchHooks {
    std::function<TfmCheckForm *()> draftForm;               // the open acceptance-draft window, or null
    std::function<void(const QString &group)> pickFromHistory; // "来自保存票据..": the history in batch pick
    std::function<void(DbGrid *grid, const QString &title)> exportGrid;
    std::function<void(DbGrid *grid, const QString &formName)> loadGridLayout;
    std::function<void(DbGrid *grid, const QString &formName)> saveGridLayout;
    std::function<void(DbGrid *grid, const QString &formName)> configureColumns;
};

class TfrmMutiPrintCDHP : public QDialog {
    Q_OBJECT
public:
    TfrmMutiPrintCDHP(QWidget *parent, AppServices &services, DraftBatchHooks hooks);

    // Commands, public so that the tests can drive them.
    void loadList();      // "查询(&Q)"
    void listAll();       // "全部(&A)"
    void printAll();      // "批量打印所有记录"
    void printSelected(); // "批量打印选中"
    void btPrintSelectedClick(); // "打印打选中记录"
    void fillNumbers();   // "登记票据编号"
    void addOne();        // "输入一条.."
    void importSheet();   // "导入Excel.."
    void fromHistory();   // "来自保存票据.."
    void clearAll();      // "清空系统所有"
    void deleteSelected();
    void deleteListed();
    void toggleRewrite(); // "批填列"
    void applyRewrite();  // "应用修改"
    void stopPrinting();

    DbGrid *grid() const { return m_grid; }
    DbGridModel *model() const { return m_model; }
    const PrintReport &lastReport() const { return m_report; }
    QMenu *gridMenu() const { return m_menu; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Prints the rows (list positions) in the order given.
    void printRows(const QList<int> &rows);
    void updateCounts();
    void fillOrderList();

    AppServices &m_services;
    DraftBatchHooks m_hooks;
    DbGridModel *m_model = nullptr;
    DbGrid *m_grid = nullptr;
    QMenu *m_menu = nullptr;
    PrintReport m_report;
    bool m_printing = false;
    bool m_stop = false;
    bool m_orderFilled = false;

    QPushButton *btPrintAll = nullptr;
    QPushButton *btPrintSelected = nullptr;
    QComboBox *cbFilterFields = nullptr;
    QComboBox *cbEqualType = nullptr;
    QLineEdit *keyEdit = nullptr;
    QComboBox *edtOrderBy = nullptr;
    QCheckBox *ckDESC = nullptr;
    QLineEdit *edtSelectCount = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *btStopPrint = nullptr;
    QWidget *pnlFill = nullptr;
    QComboBox *cbField = nullptr;
    QComboBox *cbField1 = nullptr;
    QComboBox *cbField2 = nullptr;
    QComboBox *cbField3 = nullptr;
    QLabel *lblFillResult = nullptr;
};
