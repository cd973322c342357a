#pragma once

// The template designer fmTemplateDesigner: one template as it prints. Every
// printable item is drawn at its print position on a page of the template's
// real paper size (scene units: 0.1 mm), with the lines and character cells
// of the print and its font; the user moves, aligns, sizes and spaces items,
// sets their print box, fonts, wrapping, cells and sample text, and the
// paper size. Every change is stored at once through the template repository;
// Ctrl+Z / Ctrl+Y undo and redo.

#include "templates/CheckTypeCatalog.h"

#include <QDialog>
#include <QHash>
#include <QPoint>
#include <QStringList>

class AppServices;
class QCheckBox;
class QComboBox;
class QGraphicsScene;
class QGraphicsView;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QUndoStack;
class QWidget;
class TemplateEditCommand;

class TfmTemplateDesigner : public QDialog {
    Q_OBJECT
public:
    TfmTemplateDesigner(QWidget *parent, AppServices &services);
    ~TfmTemplateDesigner() override;

    // Sets the template (and its kind).
    void setCheckTypeID(int id);
    int checkTypeId() const { return m_templateId; }
    // Screen resolution the page is drawn at (default: the widget's logical dpi).
    void setScreenDpi(double dpi);
    // Pixels per inch at the current zoom.
    double pixelsPerInch() const;

    // ---- what tests and the clerk's hands drive
    void loadTemplate();                      // title, paper, painting, list
    void paintAll();
    // Selection by item name (upper case or as stored).
    void selectItem(const QString &ctlName, bool add = false);
    QStringList selectedNames() const;        // CtlName of every selected item
    void setMultiMode(bool multi);
    // Left edge of an item's first label from the page's left edge, in pixels.
    QPoint itemPagePx(const QString &ctlName) const;
    // Drops the selected item with its first label at a page pixel position.
    void dropItemAt(const QString &ctlName, QPoint pagePx);
    void moveSelected(int dxSteps, int dySteps); // "上移", "下移", "左移", "右移"
    void setStep(int tenthMm);
    void setZoom(int percent);
    // Batch operations by button caption ("最左对齐", "+宽", ...).
    void batchAlign(const QString &caption);
    void batchSpread(bool horizontal, int increment); // "批量应用-横向" / "-纵向"
    void batchFontSize(int size);
    void batchFontName(const QString &face);
    void savePaper(const QString &widthCm, const QString &heightCm); // "【保存票据设置】"
    void saveXYWH();                                                 // "【保存项目设置】"
    void updateTestData(const QString &text);                        // "更新测试"
    QString statusText(int panel) const;
    QUndoStack *undoStack() const { return m_undo; }
    // The labels drawn for an item: text and scene rectangle (0.1 mm).
    struct DrawnLabel {
        QString name;
        QString text;
        QPointF posTenthMm;
        QFont font;
    };
    QList<DrawnLabel> drawnLabels(const QString &ctlName) const;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Item {
        ItemLayout layout;
        QString label;   // CtlLabel
        QString ctlData; // sample text
    };
    void buildWindow();
    QWidget *buildPropertyPanel();
    QWidget *buildBatchTabs();
    void loadPaper();
    void loadList();
    void readItems();
    void paintItem(const QString &name);
    void repaintSelection();
    void loadProperties();
    void refreshPanels();
    void saveColumn(const QString &column, const QVariant &value);
    void push(TemplateEditCommand *command);
    void edit(const QStringList &names, const QString &text, int mergeId, const std::function<void()> &write);
    void status(const QString &text);
    QString entryFor(const QString &name) const;
    static QString nameOfEntry(const QString &entry);
    void updateStepLabel();
    void showStatusSizes();

    AppServices &m_services;
    int m_templateId = 0;
    QString m_kind;
    double m_dpi = 0;
    int m_zoom = 100;
    bool m_loading = false;
    bool m_multi = false;
    int m_pWidth = 2300, m_pHeight = 1270;
    QHash<QString, Item> m_items; // by upper-case name
    QStringList m_order;          // upper-case names in list order
    QStringList m_selected;       // upper-case names in selection order
    QHash<QString, QList<DrawnLabel>> m_drawn;
    QString m_dragName;
    QPointF m_dragStartScene;
    QPointF m_dragItemStart;
    QUndoStack *m_undo = nullptr;

    QLabel *LbTitle = nullptr;
    QComboBox *edtPWidth = nullptr;
    QComboBox *edtPHeight = nullptr;
    QPushButton *btSaveXY = nullptr;
    QLineEdit *edtPreImage = nullptr;
    QPushButton *btPicBrowse = nullptr;
    QGraphicsView *QuickRep1 = nullptr;
    QGraphicsScene *m_scene = nullptr;
    QListWidget *lstAllCtlNames = nullptr;
    QListWidget *lstSelectedNames = nullptr;
    QRadioButton *rdSingle = nullptr;
    QRadioButton *rdMulti = nullptr;
    QComboBox *cbSelGroup = nullptr;
    QSlider *StepLenth = nullptr;
    QLabel *lbStepWidth = nullptr;
    QComboBox *cbZoom = nullptr;
    QCheckBox *ckTransportColor = nullptr;
    QPushButton *btMaxVeiw = nullptr;
    QStackedWidget *m_sidePanel = nullptr;
    QWidget *m_properties = nullptr;
    QTabWidget *PageControlUpdate = nullptr;
    QSpinBox *edtCtlX = nullptr, *edtCtlY = nullptr, *edtCtlW = nullptr, *edtCtlH = nullptr;
    QComboBox *cbFontName = nullptr;
    QSpinBox *edtFontSize = nullptr;
    QCheckBox *ckBold = nullptr, *ckItalic = nullptr, *ckUnderLine = nullptr;
    QCheckBox *ckMutiLineOn = nullptr;
    QSpinBox *edtBreakNum = nullptr, *edtLineH = nullptr, *edtFontSizeBreak = nullptr;
    QCheckBox *ckWidthAveOn = nullptr;
    QSpinBox *edtAveWidth = nullptr;
    QComboBox *cbTestData = nullptr;
    QLineEdit *edtDefaultValue = nullptr;
    QComboBox *m_batchSize = nullptr;
    QComboBox *m_batchFont = nullptr;
    QSpinBox *m_spreadX = nullptr, *m_spreadY = nullptr;
    QList<QLabel *> m_panels;
};
