#pragma once

// The print preview fm_PrintPreview: where every printable item of a template
// lands on the paper, with sample texts, rulers in centimetres and the
// template's overall offset (shown, not stored: the offset window stores it).

#include "base/PrinterDevice.h"

#include <QDialog>

class AppServices;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QWidget;

class Tfm_PrintPreview : public QDialog {
    Q_OBJECT
public:
    Tfm_PrintPreview(QWidget *parent, AppServices &services, int templateId);

    // Screen resolution for the conversion (default: the widget's logical dpi).
    void setScreenDpi(double dpi) { m_dpi = dpi; }
    double pixelsPerInch() const;

    void FormShow();     // title, items, sample grid
    void drawItems();
    void setOffsets(int xMoveTenthMm, int yMoveTenthMm);
    QWidget *paperArea() const { return panelCheck; }
    // Offset of the paper area inside the right panel, in pixels.
    QPoint paperOffset() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildWindow();
    void fillGrid();
    void applyOffsets();
    void drawText(const QString &objectName, const QString &item, const RecordingDevice::TextOut &text, double ppi);
    void drawBars(const QString &objectName, const QList<QRect> &dots, double ppi);

    AppServices &m_services;
    int m_templateId;
    QString m_kind;
    double m_dpi = 0;
    bool m_filling = false;

    QLabel *LbTitle = nullptr;
    QSpinBox *XMove = nullptr;
    QSpinBox *YMove = nullptr;
    QLineEdit *edtMoveX = nullptr;
    QLineEdit *edtMoveY = nullptr;
    QCheckBox *ckNoMoveXY = nullptr;
    QPushButton *btEditPreviewData = nullptr;
    QPushButton *btClose = nullptr;
    QWidget *panelLeft = nullptr;
    QTableWidget *DBGrid1 = nullptr;
    QWidget *PanelRight = nullptr;
    QWidget *panelCheck = nullptr;
};
