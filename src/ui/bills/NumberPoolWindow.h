#pragma once

// "电子面单单号池": the range of waybill numbers a courier assigned to a
// label template (first and last number), how far it is used, and a new
// range when the courier assigns one. Opened from the waybill window's
// button "单号池" for the template it shows.

#include <QDialog>

class DbConnection;
class QLabel;
class QLineEdit;

class TfmNumberPool : public QDialog {
public:
    TfmNumberPool(DbConnection &db, int templateId, const QString &templateName, QWidget *parent = nullptr);

    // Checks and stores the range typed in; false (after saying why) when
    // it is no range or cannot be stored.
    bool saveRange();

private:
    void refresh();

    DbConnection &m_db;
    int m_templateId;
    QLineEdit *m_first = nullptr;
    QLineEdit *m_last = nullptr;
    QLabel *m_state = nullptr;
};
