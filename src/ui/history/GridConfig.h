#pragma once

// The column set-up window ("表格栏目配置"): which columns of a grid are
// shown; applying saves the layout under the owning window's name.

#include <QDialog>

class DbGrid;
class IniFile;
class QListWidget;

class TfrmGridConfig : public QDialog {
    Q_OBJECT
public:
    TfrmGridConfig(DbGrid *grid, IniFile &ini, const QString &windowName, QWidget *parent = nullptr);

    void hideSelected(); // "隐藏"
    void showSelected(); // "显示"
    void apply();        // "应用修改"
    QListWidget *shown() const { return lstShow; }
    QListWidget *hidden() const { return lstHide; }

private:
    DbGrid *m_grid;
    IniFile &m_ini;
    QString m_windowName;
    QListWidget *lstShow = nullptr, *lstHide = nullptr;
};

// Opens the column set-up window modally for the grid.
void GridColsConfigration(QWidget *parent, DbGrid *grid, IniFile &ini, const QString &windowName);
