#pragma once

// The template package window (import and export of ".vpk" files) and the
// template manager. Both work on the program's database through the core
// (TemplatePackage, TemplateCatalogWriter) and ask the clerk through the
// prompt interface only.

#include "templates/TemplateCatalogWriter.h"
#include "templates/TemplatePackage.h"

#include <QDialog>
#include <functional>

class AppServices;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QTabBar;
class QTabWidget;
class QTableWidget;

class TfrmBillImportExport : public QDialog {
    Q_OBJECT
public:
    enum class Page { Import = 0, Export = 1 };
    TfrmBillImportExport(QWidget *parent, AppServices &services, Page page = Page::Import);
    ~TfrmBillImportExport() override;

    // Handlers, public so that the tests can drive them.
    void btBrowseImportClick();
    void btImpSelClick();
    void btImpSelAllClick();
    void btImpClearClick();
    void btImportClick();
    void btESelectClick();
    void btESelAllClick();
    void btEClearClick();
    void btBrowseExportClick();
    void btExportClick();
    void showPage(Page page);

    // The last package read, for tests.
    const TemplatePackage::Reader &reader() const { return m_reader; }

    void done(int result) override;

private:
    void listPackage();
    void listCatalogue();
    void setImportButtons(bool packageRead);
    void logFailure(const QStringList &log);
    void showPicture(QListWidgetItem *item, bool fromPackage);

    AppServices &m_services;
    TemplatePackage::Reader m_reader;

    QTabWidget *pages = nullptr;
    QLineEdit *edtImportBillsFile = nullptr;
    QPushButton *btBrowseImport = nullptr;
    QLabel *Label8 = nullptr;
    QListWidget *lstImpFrom = nullptr;
    QPushButton *btImpSel = nullptr;
    QPushButton *btImpSelAll = nullptr;
    QPushButton *btImpClear = nullptr;
    QListWidget *lstImpSel = nullptr;
    QCheckBox *ckUpdateBill = nullptr;
    QPushButton *btImport = nullptr;
    QLabel *lbProcessIn = nullptr;
    QPushButton *Button1 = nullptr;

    QListWidget *listExpExists = nullptr;
    QPushButton *btESelect = nullptr;
    QPushButton *btESelAll = nullptr;
    QPushButton *btEClear = nullptr;
    QListWidget *ListExpSel = nullptr;
    QLineEdit *edtExportFolder = nullptr;
    QPushButton *btBrowseExport = nullptr;
    QPushButton *btExport = nullptr;
    QLabel *lbProcessOut = nullptr;
    QPushButton *btExit = nullptr;
};

// What the manager needs of the frame.
struct TemplateManagerHooks {
    std::function<void(int templateId)> openOffsetWindow; // "模板设计"
    std::function<void()> openImport;                     // "外部【导入】模板"
    std::function<void()> onlineUpdate;                   // "更多模板…"; empty: the link is disabled
    std::function<QList<int>()> openTemplates;            // templates shown in open bill windows
};

class TfrmCheckTypeMng : public QDialog {
    Q_OBJECT
public:
    TfrmCheckTypeMng(QWidget *parent, AppServices &services, TemplateManagerHooks hooks, int openingTemplateId = 0);

    void setOpeningTemplateId(int id) { m_openingId = id; }
    // Handlers, public so that the tests can drive them.
    void btRefreshClick();
    void btSearchClick();
    void btALLClick();
    void btSetToDefaultClick();
    void btSet2CommonClick();
    void btNoCommonClick();
    void btHideClick();
    void btShowClick();
    void btDeleteClick();
    void btImportTMPClick();
    void cloneClick();
    void renameClick();
    void designClick();
    void showPictureOfCurrentRow();
    void setTab(TemplateCatalogWriter::Tab tab);
    // Ids of the selected rows in the order they were selected.
    QList<int> selectedIds() const;
    int currentId() const;
    QTableWidget *grid() const { return DBGrid1; }
    QMenu *popupMenu() const { return m_popup; }

    void done(int result) override;

private:
    void kindChanged();
    void updateButtons();
    TemplateCatalogWriter::Tab tab() const;
    void show(const TemplateCatalogWriter::Result &r);

    AppServices &m_services;
    TemplateManagerHooks m_hooks;
    TemplateCatalogWriter m_writer;
    int m_openingId = 0;

    QTabBar *TabControl1 = nullptr;
    QComboBox *cbCheckTypeName = nullptr;
    QPushButton *btRefresh = nullptr;
    QLineEdit *edtKey = nullptr;
    QPushButton *btSearch = nullptr;
    QPushButton *btALL = nullptr;
    QTableWidget *DBGrid1 = nullptr;
    QPushButton *btSetToDefault = nullptr;
    QPushButton *btSet2Common = nullptr;
    QPushButton *btNoCommon = nullptr;
    QPushButton *btHide = nullptr;
    QPushButton *btShow = nullptr;
    QPushButton *btDelete = nullptr;
    QPushButton *btImportTMP = nullptr;
    QPushButton *btClose = nullptr;
    QLabel *Label4 = nullptr;
    QMenu *m_popup = nullptr;
    QHash<QString, QAction *> m_actions;
};

// Registers "nImpExp" and "nTempManage" with the frame.
void registerTemplateWindows();
