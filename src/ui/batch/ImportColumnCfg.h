#pragma once

// The editor of the column matching rules (table MatchColumn): a grid of the
// rules of one scene and an edit area for the current rule. Adding and
// deleting rules, and renaming their item, is unlocked by typing the
// maintenance code into the order number box; the code is the setting
// [Config] ImportRuleCode of Config.ini (2718281 when unset).

#include <QDialog>

class AppServices;
class DbGrid;
class DbGridModel;
class QComboBox;
class QLineEdit;
class QPushButton;

class TfrmImportColumnCfg : public QDialog {
    Q_OBJECT
public:
    TfrmImportColumnCfg(QWidget *parent, AppServices &services);
    ~TfrmImportColumnCfg() override;

    // The code that unlocks the item name, "添加" and "删除".
    static QString unlockCode(AppServices &services);

    // Handlers, public so that the tests can drive them.
    void btPostClick();   // "提交修改"
    void btResetClick();  // "恢复原始设置"
    void btAddClick();    // "添加"
    void btDeleteClick(); // "删除"
    void showOrdChanged(const QString &text);

    // Reads the rules of the scene again.
    void reload();
    // Makes row the current one and shows it in the edit area.
    void setCurrentRow(int row);
    int currentRow() const;
    DbGridModel *model() const { return m_model; }

    void done(int result) override;

private:
    void showRow(int row);
    void setItemNameLocked(bool locked);

    AppServices &m_services;
    DbGridModel *m_model = nullptr;
    DbGrid *DBGrid1 = nullptr;
    QComboBox *cbMatchType = nullptr;
    QLineEdit *edtShowOrd = nullptr;
    QLineEdit *edtItemName = nullptr;
    QLineEdit *edtSourceName = nullptr;
    QPushButton *btPost = nullptr;
    QPushButton *btReset = nullptr;
    QPushButton *btAdd = nullptr;
    QPushButton *btDelete = nullptr;
};
