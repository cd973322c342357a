#pragma once

// The currency window: names and short codes of the currencies the bill
// forms offer. It works on a connection of its own, closed with the window.

#include "db/Database.h"
#include "refdata/DMServices.h"

#include <QDialog>
#include <QStringList>

class AppServices;
class QLineEdit;
class QListWidget;
class QPushButton;

class TfrmCom : public QDialog {
    Q_OBJECT
public:
    TfrmCom(QWidget *parent, AppServices &services, int templateId = 0);

    // Handlers, public so that the tests can drive them.
    void lstCoinClick();   // a name was chosen
    void btAddClick();     // "增加"
    void btDeleteClick();  // "删除"
    void btModifyClick();  // "修改"

    // Fills the name list and the codes beside it.
    void loadCoins();
    // Codes in the order of the names (the hidden list).
    const QStringList &codes() const { return m_codes; }

    void done(int result) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QString selectedName() const;

    AppServices &m_services;
    DbConnection m_conn;
    CoinManage m_coins;
    QStringList m_codes;

    QListWidget *lstCoin = nullptr;
    QLineEdit *edtCoinName = nullptr;
    QLineEdit *edtCoinCode = nullptr;
    QPushButton *btAdd = nullptr;
    QPushButton *btDelete = nullptr;
    QPushButton *btModify = nullptr;
    QPushButton *btClose = nullptr;
};
