#pragma once

// The history window of a bill kind ("支票查询", "承兑汇票查询", ...): one
// design over the kind's row of the history table (HistoryKind). A search
// form over the kind's history table, a grid that fetches rows as it
// scrolls, totals, export, deletes, voids and renumbering, runs of blank
// numbers, the acceptance draft's due lists and batch picking, and the
// waybill's after-entries. A stored bill is reopened in its bill window for
// reprinting through the hooks.

#include "db/Database.h"
#include "history/HistoryActions.h"
#include "history/HistoryKinds.h"
#include "history/HistorySearch.h"

#include <QDialog>
#include <QPointer>
#include <QUrl>
#include <functional>

class HistoryTotals;
class ConfigStore;
class DbGrid;
class DbGridModel;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStatusBar;
class QTreeWidget;
struct DueDraftStatement;

// What the window needs from the program around it.
struct HistoryWindowHooks {
    // Reopens the stored bill (kind, template name, 流水号) in its bill window;
    // false when it was not reopened (the clerk kept another bill open).
    std::function<bool(const HistoryKind &, const QString &templateName, qint64 billId)> reopen;
    // True when the kind's bill window exists in this program.
    std::function<bool(const HistoryKind &)> canReopen;
    // The address-book picker: group, title → the chosen entry's full name,
    // contact, bank and account (empty list when nothing was chosen).
    std::function<QStringList(const QString &group, const QString &title)> pickCompany;
    // A mnemonic code typed into a party filter → the company's full name ("" when none).
    std::function<QString(const QString &code)> quickCode;
    // The template variants of the kind (run panel).
    std::function<QStringList()> templateNames;
    // "到期设置": the dictionary window on the reminder days.
    std::function<void()> openDueSettings;
    // The due-soon statement (the reminder's); raises on a bad day count.
    std::function<DueDraftStatement()> dueSoon;
    // Opens a web address.
    std::function<bool(const QUrl &)> browse;
    // Stored rows of the kind were voided, renumbered or deleted here.
    std::function<void(const HistoryKind &)> storedChanged;
};

class TfmSearch : public QDialog {
    Q_OBJECT
public:
    TfmSearch(const HistoryKind &kind, DbConnection &db, ConfigStore &config, HistoryWindowHooks hooks,
              QWidget *parent = nullptr);
    ~TfmSearch() override;

    const HistoryKind &kind() const { return m_kind; }
    DbGrid *grid() const { return m_grid; }
    DbGridModel *model() const { return m_model; }
    HistorySearch &search() { return m_search; }

    // "查 询(&Q)".
    void btQurClick();
    // "全 部(&A)".
    void btAllClick();
    // "【刷新】": the search again, the last one forgotten.
    void refresh();
    // A quick date range of the tree by its text.
    void quickRange(const QString &item);
    // Reopens the current row's bill ("打开(&O)").
    void openCurrent();
    void deleteSelected();
    // The grid again, and the kind's open bill window told of the change.
    void refreshAfterChange();
    void deleteListed();
    void clearAll();
    void voidSelected();
    void changeNumber();
    void startNumberRun();
    // Acceptance drafts.
    void showDueSoon();
    void showOverdue();
    void fillNumbers();
    void setBatchPick(bool on, const QString &group = QString());
    bool batchPick() const { return m_batchPick; }
    void addSelectedToBatch();
    void addAllToBatch();
    // Waybills.
    void enterWaybillNumber();
    void enterRemark();
    // Asks for a new value of a column of the current row and stores it.
    void afterEntry(const QString &title, const QString &column,
                    const std::function<void(const QVariant &, const QString &)> &store);
    void trackOnline();
    // The grid's popup menu.
    QMenu *popupMenu() const { return m_popup; }
    // The number of rows the last search found.
    qint64 foundRows() const { return m_found; }
    // Colours of a row, as the grid draws it (tests).
    QColor rowBackground(int row) const;
    QColor dueCellBackground(int row) const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildForm();
    void buildRunPanel();
    HistoryCriteria criteria() const;
    // Runs a search statement into the grid; false on a database error.
    bool openSelect(const QString &sql, const SqlParams &params);
    void paintBox(QWidget *box, bool used);
    void afterRows();
    void totalsReady(qint64 count, const QString &totals);
    void showFound();
    void applyGridLayout();
    QVariantList pickedKeys() const;
    QVariant currentKey() const;
    void setStatusPanel(int panel, const QString &text);
    bool askConfirmCode(const QString &warn, const QString &promptTitle, const QString &wrongText);
    void resolveQuickCode(QLineEdit *edit);
    void pickInto(const HistoryTextFilter &filter, QLineEdit *edit);

    const HistoryKind &m_kind;
    DbConnection &m_db;
    ConfigStore &m_config;
    HistoryWindowHooks m_hooks;
    HistorySearch m_search;
    HistoryActions m_actions;
    DbGridModel *m_model = nullptr;
    DbGrid *m_grid = nullptr;
    QString m_listSql;      // the select the grid lists
    SqlParams m_listParams;
    qint64 m_found = 0; // -1 while the count is being worked out
    HistoryTotals *m_totals = nullptr;
    bool m_batchPick = false;
    QString m_batchGroup;
    int m_reminderDays = 7;

    QTreeWidget *ATreeView1 = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QComboBox *m_number = nullptr;
    QLineEdit *filterOutBankAcct = nullptr;
    QLineEdit *filterSKR = nullptr;
    QComboBox *filterTemplate = nullptr;
    QDateEdit *Date1 = nullptr, *Date2 = nullptr;
    QCheckBox *ckNomatterRQ = nullptr;
    QDateEdit *DateTimeOut1 = nullptr, *DateTimeOut2 = nullptr;
    QCheckBox *ckNomatterDQ = nullptr;
    QLineEdit *edtJEFrom = nullptr, *edtJETo = nullptr;
    QRadioButton *m_exact = nullptr, *m_like = nullptr;
    QRadioButton *m_ascending = nullptr, *m_descending = nullptr;
    QLabel *lbSumMoney = nullptr, *Pjcount = nullptr;
    QLineEdit *edtSQLQur = nullptr;
    QCheckBox *ckDBLClick = nullptr;
    QPushButton *btQur = nullptr, *btAll = nullptr, *btOpenView = nullptr, *pri = nullptr, *del = nullptr,
                *btDeleteList = nullptr, *DelAll = nullptr, *btFailedSelects = nullptr, *btRecordNOs = nullptr,
                *btAddSel2MultiPrint = nullptr, *btAddALL2MultiPrint = nullptr, *btExit = nullptr;
    QMenu *m_popup = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QList<QLabel *> m_panels;
    // Number-run panel.
    QFrame *m_runPanel = nullptr;
    QComboBox *m_runTemplate = nullptr;
    QLineEdit *m_runFrom = nullptr, *m_runTo = nullptr, *m_runPrefix = nullptr;
    QSpinBox *m_runWidth = nullptr;
    QLineEdit *m_runCompany = nullptr, *m_runBank = nullptr, *m_runAccount = nullptr;
    QLabel *m_runStatus = nullptr;
};
