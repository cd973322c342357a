#pragma once

// The shared bill-entry window: a child window of the frame that shows the
// template picture of a paper bill with borderless input controls laid over
// its boxes. It holds everything the bank bill kinds have in common — the
// template strip, the picture and item layouts, option boxes, remembered
// options, hiding boxes, drawer and payee from the address book,
// dictionaries, amount and date rendering, the toolbar, printing and the
// save / reopen state — and reads what differs from a BillKind. A kind's
// window adds its controls and option bar (buildBillControls, buildOptionBar).

#include "kinds/AmountRender.h"
#include "bills/BillDocument.h"
#include "bills/PrintRun.h"
#include "kinds/BillKind.h"
#include "bills/BillStore.h"
#include "print/PrintEngine.h"

#include <QColor>
#include <QDate>
#include <QMap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class AppServices;
class BillBinder;
class IniFile;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabBar;
class QToolButton;
class TPerson;

// What the window takes from the program around it. Every member may be left
// empty; the defaults reach the frame, the address book and the current printer.
struct BillFormHooks {
    // The address-book picker (company type, title); null when nothing was picked.
    std::function<std::unique_ptr<TPerson>(const QString &companyType, const QString &title)> pickPerson;
    // Offers a typed company for storing in the address book ("存收款人").
    std::function<void(const TPerson &typed)> offerPerson;
    // Installed printers; empty means none.
    std::function<QStringList()> printerNames;
    // The device to print on.
    std::function<PrinterDevice &()> printerDevice;
    // The system printer set-up dialog.
    std::function<PrinterSetupResult()> printerSetup;
    // Runs a command of the frame by its registered name ("nDesign", ...).
    std::function<void(const QString &command)> runCommand;
    // Today, for the date defaults.
    std::function<QDate()> today;
};

// Colours of the controls on the picture.
namespace BillColors {
inline const QColor Face = QColor(196, 219, 244);
inline const QColor Stub = QColor(238, 241, 253);
inline const QColor Cell = QColor(177, 205, 250);
inline const QColor Overlay = QColor(185, 247, 203);
inline const QColor OptionBox = QColor(255, 185, 185);
inline const QColor Window = QColor(205, 217, 245);
} // namespace BillColors

// The dotted or dash-dot red frame that opens the address book on a click.
class BillPickFrame : public QWidget {
    Q_OBJECT
public:
    BillPickFrame(const QString &name, Qt::PenStyle style, const QString &hint, QWidget *parent);
    bool hot() const { return m_hot; }
signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Qt::PenStyle m_style;
    bool m_hot = false;
};

class QScrollArea;

class TfmCheckForm : public QWidget, public BillValueSource {
    Q_OBJECT
public:
    TfmCheckForm(AppServices &services, const BillKind &kind, BillFormHooks hooks = {}, QWidget *parent = nullptr);
    ~TfmCheckForm() override;

    // FormCreate: loads the default template and everything it brings. False
    // when the kind has no usable template; the window is then of no use and
    // the caller drops it.
    bool openForm();

    const BillKind &kind() const { return m_kind; }

    // ---- Operations other windows call
    void BrowseOldCheck(const QString &lastName, const QString &billIdText);
    void initFormType();
    void reloadTypeNameList();
    bool setCurrentCheckType(const QString &lastName);
    // Clears the loaded template id first, so that everything reloads (after design mode).
    void reloadTemplate();
    virtual void setSender(const TPerson *person);
    virtual void setReceiver(const TPerson *person);
    void setInComp(const QString &text);
    void setOutComp(const QString &text);
    void setOutBank(const QString &text);
    void setOutBankAcct(const QString &text);
    void setInBank(const QString &text);
    void setInBankAcct(const QString &text);
    void setYongTu(const QString &text);
    void setMoneyName(const QString &name);
    QString getMoneyCode();
    QString moneyName() const { return m_doc->moneyName(); }
    // Commits an amount text into the bill and shows a refusal.
    void setJEXX(const QString &amountText);
    void WriteToJEGrid(const QString &moneyCode, double value);
    // Renders the date of issue from the date picker.
    void SelDateCloseUp();

    // ---- Print sequence (the print engine on the current printer)
    bool PrintPrepare();
    void PrinterTransBegin(int copies);
    void SendCheckToPrinter();
    void NewCheckPage();
    void PrinterTransEnd();
    void AbortPrint();

    // ---- Saving
    // Writes the bill; true when a row was written.
    bool save();
    const BillSaveState &saveState() const { return m_state; }
    bool isLoading() const { return m_loading; }
    bool saveMessages() const { return m_saveMessages; }

    // ---- Buttons and events
    void btSaveCheckClick();
    virtual void btNewCheckClick();
    void btSaveAsClick();
    // Returns true when the print went ahead.
    bool btPrint1Click();
    void btPrintAndSaveClick();
    void btMultiPrintFClick();
    void btRmemberClick();
    void btUpOrDownClick();
    virtual void btSaveSKRenClick();
    virtual void pickDrawer();  // shpHKR
    virtual void pickPayee();   // shpskr
    void zdPJBHSelect(const QString &number);
    void cbFirstTypeNameChange();
    void tbcCheckTypeNameChange(int index);
    void pictureClick();
    // zdJEDXEnter: lays the amount entry over the control and focuses it.
    void zdJEDXEnter(QWidget *target);
    // inputJEXXExit: normalises the pending amount and renders it.
    virtual void commitAmount();
    // Puts an amount text into the entry and commits it, as if typed (other
    // windows filling this one: the entry is what a later save reads).
    void enterAmount(const QString &text);

    // ---- Option boxes of the template
    void loadCheckBox(const QString &checkBoxs);
    QString getItemCheckTitle() const;
    void setItemCheckTitle(const QString &titles);
    QList<QCheckBox *> optionBoxes() const { return m_optionBoxes; }

    // ---- State
    int formTemplateId() const { return m_formTemplateId; }
    int loadedTemplateId() const { return m_loadedTemplateId; }
    bool toolbarAtBottom() const { return m_toolbarBottom; }
    const TPerson *drawer() const { return m_drawer.get(); }
    const TPerson *payee() const { return m_payee.get(); }
    QString titleNote() const { return m_titleNote; }
    PrintEngine &printEngine() { return *m_engine; }
    // The bill this window shows.
    BillDocument &document() { return *m_doc; }
    const BillDocument &document() const { return *m_doc; }
    // Prints a batch as one document on this window's template and printer,
    // through the same preparation as 单张打印: pageAt makes each page's bill
    // (usually a copy of document() with a list row set on it). The window's
    // own bill is committed first and left unchanged; printing messages are
    // shown. Nothing is stored.
    PrintReport printBatch(int count, const PrintRun::PageSource &pageAt, const PrintRun::Progress &progress = {},
                           const QString &title = QString());

    // A control of the window by name, letter case ignored; null when none.
    QWidget *control(const QString &name) const;
    QString controlText(const QString &name) const;
    // Sets the text of an edit, combo box, memo or label by name.
    void setControlText(const QString &name, const QString &text) { setText(name, text); }
    bool isChecked(const QString &name) const;
    BillControl findControl(const QString &itemName) const override;

protected:
    // Groups of boxes the clerk fills one after the other (a waybill's sender
    // side, then its receiver side), chosen from the boxes of the picture
    // that Tab reaches. Default: the drawer's boxes (zdOut…), then the payee's (zdIn…).
    virtual QList<QList<QWidget *>> tabBlocks(const QList<QWidget *> &boxes) const;

    // The kind's controls on the picture, and its option bar.
    virtual void buildBillControls(QWidget *picture) = 0;
    virtual void buildOptionBar(QWidget *bar) = 0;

    // Builders for the kinds' controls (object name, hint, fill colour).
    QLineEdit *addEdit(const QString &name, const QString &hint, const QColor &fill, int maxLength = 0,
                       bool readOnly = false);
    QComboBox *addCombo(const QString &name, const QString &hint, const QColor &fill, int maxLength = 0,
                        bool sorted = false);
    QPlainTextEdit *addMemo(const QString &name, const QString &hint, const QColor &fill);
    QCheckBox *addOptionCheck(QWidget *bar, const QString &name, const QString &caption, bool ticked,
                              const QString &hint = QString());
    QToolButton *addToolButton(const QString &name, const QString &caption, const QString &hint, bool bold = false);
    // The buttons every bill toolbar has, in their order: 打开, 新建, 复制 (off
    // until a save), 保存, 单张打印, 打印并保存.
    void addRecordButtons(const QString &openHint = QStringLiteral("打开历史保存的单据"),
                          const QString &saveHint = QStringLiteral("保存填写的快递数据"));
    // The issue date in capitals (`zdNian`, `zdYue`, `zdRi`) and its hidden
    // date picker `SelDate`, which every bank bill carries.
    void addIssueDateControls();
    // The option bar's two rows, laid out at their natural widths.
    std::pair<QHBoxLayout *, QHBoxLayout *> addOptionRows(QWidget *bar);
    // "币种:" with the currency box `cfgMoneyType`, then "【记住选项】", closing the row.
    void addMoneyAndRemember(QWidget *bar, QHBoxLayout *row);
    // The controls every bill window carries hidden (`cbPrinters`, `ckListOff`).
    void addHiddenCommonControls();

    QWidget *picture() const { return m_picture; }
    AppServices &services() { return m_services; }
    const BillFormHooks &hooks() const { return m_hooks; }
    // The amount entry laid over a field, and the field it serves now.
    QLineEdit *amountEntry() const { return m_overlay; }
    QWidget *amountEntryTarget() const { return m_overlayTarget; }
    // Called once a template's picture, options and layouts are applied.
    virtual void templateApplied() {}

    // Takes the drawer of a row whose bill number was entered in advance.
    virtual void fillFromPreEntered(const BillRow &row);
    // Turns what the clerk typed but did not confirm into the bill's values
    // before a print (forSave false) or a save. False refuses the print or
    // save; the clerk was told why.
    virtual bool commitTypedValues(bool forSave);

    void updateTitle(const QString &note = QString());

public:
    // Whether the bill holds something the clerk typed that is not stored:
    // what it would store differs from what it held when it was last opened,
    // saved, printed and saved, copied or started afresh. Closing asks then.
    bool hasUnsavedChanges() const;
    // The kind's stored rows were changed elsewhere (voided, renumbered,
    // deleted): the window follows what became of the bill it shows.
    // numberColumn: the kind's number column in the history.
    void storedRowsChanged(const QString &numberColumn);

protected:
    // The bill as it stands now is the one nothing is lost of.
    void markClean();

    // ---- Address-book look-ups of a party: side "Out" (the drawer) or "In"
    // (the payee), on its controls zd<side>Comp, zd<side>BankAcct, zd<side>Bank.
    // How a company found by its typed full name fills the party.
    enum class PartyFill {
        Whole,          // name, bank and account (and the party's entry)
        AccountAndBank, // only its bank and account; the typed name stays
    };
    // The typed name looked up by full name (the payee's prompt text is no
    // name); true when found.
    bool lookUpPartyName(const QString &side, PartyFill fill);
    // The typed name by full name, else by quick code; the found company
    // fills the whole party. True when found.
    bool lookUpPartyNameOrCode(const QString &side);
    // The typed account, trimmed into its field; the address book names its
    // bank, an unknown account empties the bank, and an account that two
    // banks claim leaves the bank alone with a message. keepBankWhenEmpty:
    // an emptied account looks nothing up.
    void lookUpPartyAccount(const QString &side, bool keepBankWhenEmpty);
    // The accounts of the named company as the choices of the account list.
    void fillPartyAccounts(const QString &side);
    // True while a look-up fills the party (its own changes are not typing).
    bool lookingUp() const { return m_looking > 0; }
    // True while Tab passes an amount box: its entry must not open again.
    bool passingAmount() const { return m_passingAmount > 0; }
    // Tab (or Shift+Tab) from an entry laid over a box: the focus goes to the
    // box after (before) the one it covers, in the window's tab order.
    void tabPast(QWidget *covered, bool forward);
    // A drop-down laid over an edit while the edit is filled (the edit's text
    // copied in, shown on top, focused); writeBack copies its choice back.
    void layOver(QComboBox *overlay, QWidget *served);
    void writeBack(QComboBox *overlay);
    QWidget *servedBox() const { return m_served; }
    // Tab in the drop-down laid over an edit goes on from that edit; true
    // when the event was such a key.
    bool tabFromOverlay(QWidget *w, QEvent *event);
    // The named control an event reached (the combo box for its line edit).
    static QWidget *ownerOf(QObject *watched);

public:
    // The message for an account that two banks claim.
    static QString twoBanksMessage(const QString &account);
    // What the window says about values too long for their print boxes
    // ("备注放不下：…", one per item), as the print finds them laying out
    // the whole page; empty when all fit.
    QStringList fitWarnings();

protected:

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildFrame();
    // Toolbar and tabs stay in view; the picture with its option bar scrolls
    // when the window is smaller than the form.
    void placeParts();
    // The party's province and city into the place boxes of kinds that have them.
    void setPartyPlace(const QString &side, const TPerson *person);
    // The window as large as its form, but no larger than the frame's
    // client area it stands in.
    void fitIntoFrame();
    QString titleWithWord(const QString &note) const;
    void wireControls();
    void loadParam(int templateId);
    void loadCheckBoxsConfig();
    void applyLayouts();
    // Tab follows the boxes as they lie on the picture: row by row from the
    // top, left to right within a row; a block of tabBlocks() is read whole,
    // the same way, where its first box comes.
    void orderTabsByPlace();
    // Tab or Shift+Tab in the amount entry: the amount is committed and the
    // focus moves on from the box the entry lies over.
    void tabFromAmount(bool forward);
    void applyHiding(const HidingBox &box);
    void buildCommonBlocks();
    void selectTab(const QString &lastName);
    // Measures the item's value against its print box and flags its control
    // (and the window's warning line) when it does not fit.
    void checkFit();
    void scheduleFitCheck();
    void showFitWarnings();
    QMap<QString, QString> m_fitWarnings; // by upper-case item
    std::unique_ptr<PrintCheck> m_printCheck;
    bool m_fitPending = false;
    QLabel *m_fitWarning = nullptr;
    void loadDefaultInOrOutInfo();
    void placeToolbar();
    void layoutWindow();
    void billEdited();
    void fillListOnEnter(QComboBox *combo);
    void zdOutCompExit();
    void zdInCompEnter();
    void zdInCompChosen(const QString &text);
    void saveFormPosition();
    QString payeeText() const;
    QDate today() const;
    PrinterDevice *printerDevice();
    bool printOnce(int copies);
    PrintPrepareRequest printRequest(PrinterDevice **device);
    void showPrintMessages(const QList<PrintMessage> &messages);
    void setText(const QString &name, const QString &text);
    void runCommand(const QString &command);
    // Whether a command's window exists (a button for one that does not is disabled).
    bool commandAvailable(const QString &command) const;
    // Enables the toolbar buttons and the tab that open other windows as far as those exist.
    void updateCommandControls();
    void loadRow(const BillRow &row);
    // What the bill would store, without what is chosen rather than typed.
    QList<QPair<QString, QVariant>> contentRow() const;
    // The template's settings into the bill (option boxes, remembered
    // options, currency, layout).
    void applyTemplateSettings();

    AppServices &m_services;
    const BillKind &m_kind;
    BillFormHooks m_hooks;
    std::unique_ptr<BillDocument> m_doc;
    BillBinder *m_binder = nullptr;
    std::unique_ptr<PrintEngine> m_engine;
    std::unique_ptr<BillStore> m_store;
    std::unique_ptr<IniFile> m_ini;
    std::unique_ptr<TPerson> m_drawer;
    std::unique_ptr<TPerson> m_payee;

    BillSaveState m_state;
    QList<QPair<QString, QVariant>> m_cleanRow; // contentRow() at the last clean point
    bool m_loading = false;
    bool m_saveMessages = true;
    int m_quiet = 0; // > 0 while the window itself changes values
    int m_looking = 0; // > 0 while an address-book look-up fills a party
    int m_formTemplateId = 0;
    int m_loadedTemplateId = 0;
    int m_pictureWidth = 780;
    int m_pictureHeight = 420;
    bool m_toolbarBottom = false;
    bool m_shownOnce = false;
    bool m_committing = false;
    bool m_reloadPending = false;
    QString m_titleNote;
    QList<QCheckBox *> m_optionBoxes;

    QWidget *m_toolbar = nullptr;
    QWidget *m_tabPanel = nullptr;
    QTabBar *m_tabs = nullptr;
    QComboBox *m_typeList = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_picturePanel = nullptr;
    QWidget *m_picture = nullptr;
    QLabel *m_image = nullptr;
    QWidget *m_optionBar = nullptr;
    QLineEdit *m_overlay = nullptr;
    QPointer<QWidget> m_overlayTarget;
    int m_passingAmount = 0; // > 0 while Tab passes the amount box without opening the entry
    QPointer<QWidget> m_served;       // the edit a laid-over drop-down serves now
    QPointer<QComboBox> m_layOverBox; // that drop-down
    bool m_refusingKey = false; // a refused amount key is being explained
    QList<QToolButton *> m_buttons;
};
