#pragma once

// The region-code window: provinces and their cities (DMTable2, type "省市")
// as the waybill and address-book lists offer them.

#include "refdata/DMServices.h"

#include <QDialog>

class AppServices;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class TfrmSsSet : public QDialog {
    Q_OBJECT
public:
    TfrmSsSet(QWidget *parent, AppServices &services, int templateId = 0);

    // Handlers, public so that the tests can drive them.
    void loadProvinces();    // fills the provinces, first selected, and its cities
    void loadCities();       // cities of the selected province
    void btAddClick();       // "添 加"
    void btModifyClick();    // "修 改"
    void btCancelClick();    // "取 消"
    void btOkClick();        // "确 定"
    void btDeleteClick();    // "删 除"

    bool editing() const { return m_editing; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString selectedProvince() const;
    QString selectedCity() const; // as listed, with its leading space
    void openPanel(const QString &city);
    void closePanel();
    void selectProvince(const QString &province);

    AppServices &m_services;
    RegionManage m_regions;
    bool m_editing = false;
    bool m_modifying = false;
    QString m_oldCity;

    QListWidget *lstProvince = nullptr;
    QListWidget *lstCity = nullptr;
    QLabel *lbCurrent = nullptr;
    QPushButton *btAdd = nullptr;
    QPushButton *btModify = nullptr;
    QPushButton *btDelete = nullptr;
    QPushButton *btClose = nullptr;
    QGroupBox *pnlEdit = nullptr;
    QLineEdit *edtProvince = nullptr;
    QLineEdit *edtCity = nullptr;
    QPushButton *btOk = nullptr;
    QPushButton *btCancel = nullptr;
};
