#pragma once

// The printer lock window fmLockPrinter ("固定票据打印机") and the
// printer-model window frmPrinterParam ("打印机整体偏移参数适配").

#include <QDialog>
#include <QStringList>
#include <functional>

class AppServices;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class PrinterPresets;

// What the two windows need of the frame.
struct PrinterWindowHooks {
    QStringList printers;                                 // the frame's printer list, in system order
    std::function<void(const QString &)> setDefaultPrinter; // Tfm_Main::setDefaultPrinter
    std::function<void()> raiseFrame;                     // brings the frame to the front
};

class TfmLockPrinter : public QDialog {
    Q_OBJECT
public:
    TfmLockPrinter(QWidget *parent, AppServices &services, PrinterWindowHooks hooks);

    void btLockClick();    // "锁定该打印机为票据打印机"
    void btShiPeiClick();  // "适配打印机整体偏移参数"

    // Builds the printer-model window btShiPei opens (tests answer it).
    std::function<void(QDialog &)> runModelWindow;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    AppServices &m_services;
    PrinterWindowHooks m_hooks;
    QComboBox *cbPrinters = nullptr;
    QPushButton *btLock = nullptr;
    QPushButton *btShiPei = nullptr;
    QCheckBox *ckUsePrinterPaper = nullptr; // keeps the printer's own paper ("UsePrinterPaper")
};

class TfrmPrinterParam : public QDialog {
    Q_OBJECT
public:
    // fixedPrinter: the bill printer chosen in the lock window; when given,
    // "您的票据打印机" shows it and cannot be changed.
    TfrmPrinterParam(QWidget *parent, AppServices &services, PrinterWindowHooks hooks,
                     const QString &fixedPrinter = QString());
    ~TfrmPrinterParam() override;

    // A preset model was chosen: shows it and copies it into the lower box.
    void cb_PrintersWeKnowChange();
    void BitBtn1Click(); // "3.【应用】到所有单据"
    void Label25Click();

private:
    void loadPreset(const QString &model);

    AppServices &m_services;
    PrinterWindowHooks m_hooks;
    std::unique_ptr<PrinterPresets> m_presets;

    QComboBox *cb_PrintersWeKnow = nullptr;
    QLineEdit *edtOX = nullptr;
    QLineEdit *edtOY = nullptr;
    QLineEdit *edtOBoardPosition = nullptr;
    QComboBox *cbODirection = nullptr;
    QLabel *Image1 = nullptr;
    QComboBox *cb_PrintersClient = nullptr;
    QLineEdit *edtUPrinter = nullptr;
    QSpinBox *edtUX = nullptr;
    QSpinBox *edtUY = nullptr;
    QComboBox *cbUDirection = nullptr;
    QLineEdit *edtUBoardPosition = nullptr;
    QLabel *Label25 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *Button1 = nullptr;
};
