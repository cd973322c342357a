#pragma once

// Design mode fmCheckDesign: one template item by item on its picture. The
// picture shows a mock control per item of the bill kind, which the user
// drags into place (screen position only); the fields below set where and how
// the item prints (0.1 mm, font, styles, wrapping, cells), whether it is used,
// its default value, and the captions of the template's option boxes. Every
// change is stored at once through the template repository, so open bill
// windows and the print follow; Ctrl+Z / Ctrl+Y undo and redo.

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <functional>

class AppServices;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTabWidget;
class QTimer;
class QUndoStack;
class TemplateEditCommand;

class TfmCheckDesign : public QDialog {
    Q_OBJECT
public:
    TfmCheckDesign(QWidget *parent, AppServices &services);
    ~TfmCheckDesign() override;

    // Opens the overall offset window on a template (installed by the frame).
    std::function<void(int templateId)> openOffsetWindow;
    // Opens the template designer on a template (default: the designer, modally).
    std::function<void(int templateId)> openDesigner;

    void setTemplateId(int id) { m_templateId = id; }
    int templateId() const { return m_templateId; }
    // While the window is open: show another template (the offset window's
    // "整体上差不多…" when design mode is already open).
    void switchTemplate(int id);
    // False when there is no template to edit (a kind without templates).
    bool editingEnabled() const { return m_editable; }

    // ---- handlers, public so that tests drive them
    void FormShow();
    void loadTemplate(bool force = false);
    void selectItem(const QString &ctlName);            // list click or press on a mock control
    void selectListEntry(const QString &label);         // a click in the item list
    QString selectedName() const;                        // upper-case item name, "" when none
    void saveItem(bool withMessages);                   // "保存  设置" with messages
    void printArrow(int dx, int dy);                     // "↑" (0,-1), "↓", "←", "→"
    void keyMove(int key, Qt::KeyboardModifiers mods);   // Ctrl/Shift + arrow
    void defineCheckBoxes();                              // "勾选项目定义"
    void btPreviewClick();
    void statusBarClick();
    void runMaintenanceCommand(const QString &sql);
    QString statusText(int panel) const;
    QString feedback() const;
    QUndoStack *undoStack() const { return m_undo; }
    QWidget *mockControl(const QString &ctlName) const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    QWidget *buildFieldsPage();
    QWidget *buildMaintenancePage();
    void fillKinds();
    void kindChanged(const QString &kind);
    void lastNameChanged(const QString &last);
    void fillItemList();
    void buildMockControls();
    void paintSelection(QWidget *selected, QWidget *previous);
    void loadFields();
    void setFeedback(const QString &text);
    void refreshFontLabel();
    void refreshWrapLooks();
    void push(TemplateEditCommand *command);
    QString itemCaption() const;
    void noSelection(const QString &message);
    void setEditable(bool on);

    AppServices &m_services;
    int m_templateId = 0;
    QString m_kind;
    QString m_listedKind;
    int m_shownTemplateId = 0;
    QPointer<QWidget> m_selected;
    QPointer<QWidget> m_previous;
    bool m_loading = false;
    bool m_filling = false;
    bool m_editable = true;
    int m_statusClicks = 0;
    int m_pictureW = 780, m_pictureH = 420;
    bool m_blinkRed = false;
    QHash<QString, QString> m_labels; // upper-case name -> CtlLabel
    QPoint m_dragOffset;
    bool m_dragging = false;
    QUndoStack *m_undo = nullptr;
    QTimer *m_blink = nullptr;

    QComboBox *cbCheckTypeNameList = nullptr;
    QComboBox *cbTypeLastName = nullptr;
    QPushButton *btRefreshCheck = nullptr;
    QListWidget *listCtlLabel = nullptr;
    QComboBox *cbGroup = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QLabel *lbFont = nullptr;
    QComboBox *CtlFontName = nullptr;
    QSpinBox *CtlFontSize = nullptr;
    QCheckBox *ckBold = nullptr, *ckItalic = nullptr, *ckUnderLine = nullptr;
    QSpinBox *ctlX = nullptr, *ctlY = nullptr;
    QPushButton *btPrtTop = nullptr, *btPrtBottom = nullptr, *btPrtLeft = nullptr, *btPrtRight = nullptr;
    QLabel *lbMessage = nullptr;
    QCheckBox *ckWordBreak = nullptr;
    QSpinBox *WrapNum = nullptr, *ctlLH = nullptr, *CtlBreakFontSize = nullptr;
    QCheckBox *ckFitPrint = nullptr;
    QSpinBox *FitParam = nullptr;
    QSpinBox *SrcX = nullptr, *SrcY = nullptr, *SrcH = nullptr, *SrcW = nullptr;
    QPushButton *btShowExpirence = nullptr, *btSaveCheck = nullptr, *btPreview = nullptr;
    QCheckBox *ckHidden = nullptr;
    QLineEdit *edtDefaultVal = nullptr;
    QScrollArea *m_pictureScroll = nullptr;
    QWidget *panelImgBg = nullptr;
    QLabel *bgImage = nullptr;
    QWidget *m_fieldsPage = nullptr;
    QWidget *m_maintenancePanel = nullptr;
    QLineEdit *m_command = nullptr;
    QList<QLabel *> m_status;
};
