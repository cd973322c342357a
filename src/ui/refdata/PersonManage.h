#pragma once

// The address-book window (caption "单位及客户资料管理"): a tree of groups, a
// searchable grid of the entries, and the commands to add, change, delete
// and pick entries and to choose the default drawer.

#include "history/DbGridModel.h"
#include "refdata/DAOPerson.h"

#include <QDialog>
#include <functional>
#include <memory>

class ConfigStore;
class DbGrid;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabBar;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class Tfrm_PersonInfo;

// What the window needs of the rest of the program. Every hook may be left
// empty; the command then does only its own part.
struct PersonWindowHooks {
    std::function<void()> reloadDefaultDrawer; // the main window's default drawer
    std::function<bool()> billFormOpen;        // is any bill form open?
    std::function<void()> closeBillForms;
    std::function<void(QWidget *owner)> importFromSpreadsheet;                     // "Excel导入"
    std::function<void(DbGrid *grid, const QString &title)> exportGrid;            // "Excel导出"
    std::function<void(DbGrid *grid, const QString &formName)> loadGridLayout;     // column widths
    std::function<void(DbGrid *grid, const QString &formName)> saveGridLayout;     // "【记住列宽】当前数据"
    std::function<void(DbGrid *grid, const QString &formName)> configureColumns;   // "【显示/隐藏】数据列"
    bool overseasKindVisible = false; // shows the custom-field hint in the editor
};

class Tfm_PersonManage : public QDialog {
    Q_OBJECT
public:
    // typeFilter: "我方单位", "往来单位" or empty for all; tabText: the tab's
    // caption (default from the filter). config (may be null) remembers the
    // window size.
    Tfm_PersonManage(DbConnection &db, ConfigStore *config, const PersonWindowHooks &hooks = {},
                     const QString &typeFilter = QString(), const QString &tabText = QString(),
                     QWidget *parent = nullptr);
    ~Tfm_PersonManage() override;

    // Selection mode of fetchOnePerson: title (when not empty) becomes the
    // caption and the title label; companyType picks the filter.
    void prepareForPick(const QString &companyType, const QString &title);
    bool isPickMode() const { return m_pickMode; }
    // The record picked by a double click in selection mode, or null.
    std::unique_ptr<TPerson> takePicked();

    void setTypeFilter(const QString &type, const QString &tabText);
    // A kept window opened again from a menu: forgets the key and the group,
    // sets the filter and searches.
    void showFiltered(const QString &type, const QString &tabText = QString());
    const PersonSearch &searchState() const { return m_search; }

    // "查询(&C)" and its kin; false when nothing was searched.
    bool search();
    void showAllEntries(); // "全部(&A)"
    void sortByField(const QString &field);
    void rebuildTree();    // "【刷新】" of the tree

    // Commands, also reached through buttons and menus.
    void addEntry();
    void modifyEntry();
    void deleteSelected();
    void deleteListed();
    void deleteAllEntries();
    void setDefaultDrawer();
    void rowDoubleClicked(int row);
    void treeNodeClicked(QTreeWidgetItem *item);

    DbGrid *grid() const { return m_grid; }
    DbGridModel *model() const { return m_model; }
    Tfrm_PersonInfo *personEditor(); // created on first use, kept
    DAOPerson &dao() { return m_dao; }

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void buildUi();
    void updateStatus();
    void updateCaptionForRow(int row);
    qint64 currentId() const;
    void fillExactColumns();
    void toggleExactPanel();
    void showGridMenu(const QPoint &pos);
    void showTreeMenu(const QPoint &pos);

    DbConnection &m_db;
    ConfigStore *m_config;
    PersonWindowHooks m_hooks;
    DAOPerson m_dao;
    DbGridModel *m_model;
    PersonSearch m_search;
    bool m_pickMode = false;
    QString m_caption = QStringLiteral("单位及客户资料管理"); // the caption without a selected entry
    QString m_captionName; // the entry the caption names as selected
    std::unique_ptr<TPerson> m_picked;
    Tfrm_PersonInfo *m_editor = nullptr;

    QLabel *lbTitle = nullptr;
    QTreeWidget *tvGroups = nullptr;
    QTabBar *tabSel = nullptr;
    DbGrid *m_grid = nullptr;
    QLineEdit *KeyEdit = nullptr;
    QWidget *pnlExact = nullptr;
    QComboBox *cbExactColumn = nullptr;
    QComboBox *cbExactMatch = nullptr;
    QPushButton *btAdvanced = nullptr;
    QLabel *sbSelected = nullptr;
    QLabel *sbTotal = nullptr;
};

// Lets the clerk pick one entry of the given company type ("往来单位",
// "我方单位", anything else for all); title (when not empty) is the caption.
// Null when the window was closed without a pick.
std::unique_ptr<TPerson> fetchOnePerson(DbConnection &db, ConfigStore *config, const PersonWindowHooks &hooks,
                                        const QString &companyType, const QString &title,
                                        QWidget *parent = nullptr);
