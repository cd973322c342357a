#pragma once

// The entry editor of the address book (caption "单位详细资料"): one company
// or person with one bank account. Opened cleared, with a stored entry, or
// prefilled with a company typed on a bill form (saveOnePerson).

#include "refdata/DAOPerson.h"

#include <QDialog>

class ConfigStore;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class Tfrm_PersonInfo : public QDialog {
    Q_OBJECT
public:
    // config (may be null) remembers the window size.
    explicit Tfrm_PersonInfo(DbConnection &db, ConfigStore *config = nullptr, QWidget *parent = nullptr);

    DAOPerson &dao() { return m_dao; }

    // The hint about the custom fields of overseas remittances.
    void setOverseasHintVisible(bool visible);

    // "重 填 (&N)": every field empty, country "中国", no id.
    void clearFields();
    // Loads the stored entry; false when there is none with that id.
    bool loadPerson(qint64 id);
    void showPerson(const TPerson &person);
    // The record the fields describe (id from the id label, 0 when none).
    TPerson personFromFields() const;
    qint64 shownId() const;

    void presetCompanyType(const QString &type);
    void presetGroup(const QString &group);

    // saveOnePerson, before the editor is shown: finds the stored entry the
    // typed record most likely is, loads it (or clears the editor) and copies
    // the typed fields over it.
    void offerTyped(const TPerson &typed);

    // "保  存(&S)": stores the entry and tells the clerk; true on success.
    bool save();
    // "多头单位(&C)": the next save stores a copy (another account).
    void startCopy();

    // Leaving the district: the placeholder counts as empty; a district the
    // address lacks is put in front of it.
    static QString addressWithDistrict(const QString &address, const QString &district);

signals:
    // A save went through; the address book searches again.
    void saved(qint64 id);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    QLineEdit *addEdit(const QString &name, int maxLength);
    QComboBox *addCombo(const QString &name, int maxLength, bool editable);
    void reloadCities();
    void leaveDistrict();
    void explainQuickCode();

    DAOPerson m_dao;
    ConfigStore *m_config;
    bool m_provincesLoaded = false;
    bool m_countriesLoaded = false;

    QLineEdit *edtName, *edtInputCode, *edtIdentity, *edtBank, *edtBankAcct, *edtBankAddr, *edtBankNo;
    QComboBox *cbAcountType, *edtGroup;
    QLineEdit *edtContactor, *edtPhone, *edtHandset;
    QComboBox *edtCountry, *edtProvince, *edtCity, *edtTown;
    QLineEdit *edtAddress, *edtZipcode, *edtRemark, *edtDef1, *edtDef2, *edtDef3;
    QLabel *edtID, *lbInputCode, *lbDefHint;
    QCheckBox *ckAddNext;
    QPushButton *btSave, *btSaveClose, *btClear, *btClose, *btCopy;
    QList<QWidget *> m_enterChain;
};

// Offers a company typed on a bill form for storing in the address book: a
// record with an id is stored at once; otherwise the editor opens with the
// matching entry (or empty) and the typed fields, for the clerk to save.
void saveOnePerson(Tfrm_PersonInfo &editor, const TPerson *typed);
