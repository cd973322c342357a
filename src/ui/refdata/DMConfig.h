#pragma once

// The dictionary window: the drop-down values of the bill forms per
// dictionary name, per template or shared by all templates (id 0).

#include "refdata/DMServices.h"

#include <QDialog>

class AppServices;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

class Tfm_DMConfig : public QDialog {
    Q_OBJECT
public:
    // Grid columns; ID and DMName are hidden.
    enum Column { ColId = 0, ColName = 1, ColValue = 2, ColTemplate = 3 };

    // Opens on the template (0 = shared by all). Closing the window destroys it.
    Tfm_DMConfig(QWidget *parent, AppServices &services, int templateId);

    // The dictionary name to select when the window is shown, when present.
    void setPreselectedName(const QString &name) { m_preselectedName = name; }
    int templateId() const { return m_templateId; }

    // Handlers, public so that the menu and the tests can drive them.
    void cbCheckTypeChange();
    void btAddDMNameClick();   // "2.1增加"
    void btAddClick();         // "+添加"
    void btEditClick();        // "E 修改"
    void btSaveClick();        // "保存并刷新"
    void btDeleteClick();      // "- 删除"

    // Reloads the name list (first name selected) and the values grid.
    void reloadNames();
    void reloadValues();

    // Remembers the window's size on every way out.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString selectedName() const;
    void gridItemChanged(QTableWidgetItem *item);
    // Stores the row of the grid (insert when it has no key yet).
    void postRow(int row);
    void setValueLabel();

    AppServices &m_services;
    DictManage m_dict;
    int m_templateId = 0;
    QString m_preselectedName;
    bool m_loading = false;

    QComboBox *cbCheckType = nullptr;
    QListWidget *lstDMName = nullptr;
    QComboBox *cbNewDMName = nullptr;
    QPushButton *btAddDMName = nullptr;
    QLabel *lbDMValue = nullptr;
    QCheckBox *ckShowPublic = nullptr;
    QTableWidget *gridDM = nullptr;
    QPushButton *btAdd = nullptr;
    QPushButton *btEdit = nullptr;
    QPushButton *btDelete = nullptr;
    QPushButton *btSave = nullptr;
    QPushButton *btClose = nullptr;
};

// Opens the dictionary window modally for a template ("all" or "" = shared)
// with the named dictionary preselected.
void gotoDictManage(AppServices &services, QWidget *parent, const QString &templateIdText,
                    const QString &dictName);
