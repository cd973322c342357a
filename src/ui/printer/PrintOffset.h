#pragma once

// The overall print offset window frmPrintOffset: one template's offset,
// feed direction, real paper size and entry-form picture size. The arrows
// move the print by 1 mm and store at once, for the calibration loop
// "print, look, press an arrow, print again".

#include "print/TemplateOffset.h"

#include <QDialog>
#include <functional>

class AppServices;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;

class TfrmPrintOffset : public QDialog {
    Q_OBJECT
public:
    // templateId: the template to open on (0: the first one listed).
    TfrmPrintOffset(QWidget *parent, AppServices &services, int templateId);
    ~TfrmPrintOffset() override;

    // Opens the print preview of a template (installed by the preview window;
    // without one the preview button stays disabled).
    using PreviewOpener = std::function<void(QWidget *parent, AppServices &services, int templateId)>;
    static void setPreviewOpener(PreviewOpener opener);

    int templateId() const { return m_templateId; }
    // The user asked for the design mode ("整体上差不多，..."): the opener
    // runs it once this window has closed.
    bool designRequested() const { return m_designRequested; }
    // Whether design mode exists to adjust a single item (the button is disabled otherwise).
    void setItemDesignAvailable(bool available);

    // ---- handlers, public so that tests drive them
    void FormShow();                  // fills the list and loads the template
    void listCheckTypeNameClick();    // loads the selected template
    void reloadTemplate() { listCheckTypeNameClick(); }
    void btSaveMoveClick();           // "保存整体设置": save with messages
    void saveQuietly();               // after an arrow, on leaving a field
    // One arrow press: dx / dy in arrow steps (+1 right / down, -1 left / up).
    void UpDown1Click(int direction);
    void UpDown2Click(int direction);
    void lbHaveALookClick(bool landscape);
    void Label25Click();
    void btPrintItemSetClick();
    void btPreviewItClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void done(int result) override;

private:
    void buildWindow();
    void save(bool withMessages);
    OffsetValues fieldValues() const;
    void refreshMoveLabel(QSpinBox *field, QLabel *label);
    void refreshPaperLabel(QSpinBox *field, QLabel *label);
    void storeFormSize();

    AppServices &m_services;
    TemplateOffset m_offset;
    int m_templateId = 0;
    bool m_designRequested = false;
    bool m_sizeStored = false;

    QListWidget *listCheckTypeName = nullptr;
    QLabel *Label25 = nullptr;
    QGroupBox *GroupBox3 = nullptr;
    QSpinBox *XMove = nullptr;
    QSpinBox *YMove = nullptr;
    QLabel *lbMoveX = nullptr;
    QLabel *lbMoveY = nullptr;
    QLabel *lbTypeName = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QRadioButton *rdZX = nullptr;
    QRadioButton *rdHX = nullptr;
    QLabel *lbHaveALook1 = nullptr;
    QLabel *lbHaveALook2 = nullptr;
    QGroupBox *GroupBox4 = nullptr;
    QSpinBox *edtPWidth = nullptr;
    QSpinBox *edtPHeight = nullptr;
    QLabel *lbWidth = nullptr;
    QLabel *lbHeight = nullptr;
    QGroupBox *GroupBox2 = nullptr;
    QSpinBox *edtTWidth = nullptr;
    QSpinBox *edtTHeight = nullptr;
    QPushButton *btPrintItemSet = nullptr;
    QPushButton *btPreviewIt = nullptr;
    QPushButton *btSaveMove = nullptr;
    QPushButton *Button1 = nullptr;
};

// The picture viewer for a fixed help picture (sized width x height); a
// missing or unreadable picture shows nothing.
void showHelpPicture(QWidget *parent, const QString &file, int width, int height);

// The maker's web address for recommendations (offsets, printer parameters).
QString makerPageUrl(const QString &page, const QList<QPair<QString, QString>> &query);
