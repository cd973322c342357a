// The bill window's printing (through a print run) and saving and reopening (through its bill document).

#include "ui/bills/CheckForm.h"

#include "ui/bills/CheckFormParts.h"

#include "app/AppServices.h"
#include "db/ErrorDisplay.h"
#include "base/IniFile.h"
#include "ui/app/FormConfig.h"
#include "ui/bills/BillFormHost.h"
#include "ui/app/WindowRegistry.h"
#include "print/CurrentPrinter.h"
#include "bills/PrintRun.h"
#include "bills/NumberPool.h"
#include "ui/bills/BillBinder.h"
#include "templates/TemplateRepository.h"
#include "db/Database.h"
#include "refdata/DAOPerson.h"
#include "refdata/DMServices.h"
#include "ui/refdata/PersonInfo.h"
#include "ui/refdata/PersonManage.h"
#include "templates/CheckTypeCatalog.h"
#include "base/Functions.h"
#include "base/Prompt.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QDateTime>
#include <QToolButton>
#include <QVBoxLayout>

using namespace CheckFormParts;

// ================================================================ printing

PrinterDevice *TfmCheckForm::printerDevice()
{
    // A hook device wins over the current printer. A PrinterError from either gives null, which
    // every caller treats as "no printer".
    try {
        return m_hooks.printerDevice ? &m_hooks.printerDevice() : &CurrentPrinter::device();
    } catch (const PrinterError &) {
        return nullptr;
    }
}

PrintPrepareRequest TfmCheckForm::printRequest(PrinterDevice **device)
{
    PrintPrepareRequest request;
    request.templateId = m_formTemplateId;
    // Has a side effect: with no template chosen, the template list is shown so the clerk can pick
    // one.
    request.templateChosen = !m_typeList->currentText().isEmpty();
    if (!request.templateChosen)
        m_typeList->show();
    request.noTemplateMessage = m_kind.noTemplateMessage;
    // Printer names come from the hook first, then the host window, then the system list.
    QStringList printers;
    if (m_hooks.printerNames)
        printers = m_hooks.printerNames();
    else if (BillFormHost *host = billFormHost())
        printers = host->printerNames();
    else
        printers = CurrentPrinter::listPrinters();
    *device = printers.isEmpty() ? nullptr : printerDevice();
    // Derived from the device, not from the list: a listed printer whose device cannot be had also
    // counts as none.
    request.printersInstalled = *device != nullptr;
    request.popPrinterSetup = m_services.popPrinterSetup;
    // Without a hook, the printer setup runs CurrentPrinter's own dialog.
    request.printerSetup = m_hooks.printerSetup ? m_hooks.printerSetup
                                                : std::function<PrinterSetupResult()>(&CurrentPrinter::runSetupDialog);
    return request;
}

void TfmCheckForm::showPrintMessages(const QList<PrintMessage> &messages)
{
    // Each message gets an error or information icon, as the engine marked it.
    for (const PrintMessage &m : messages)
        alert(m.text, m.caption, false, m.error ? PromptIcon::Error : PromptIcon::Information);
}

bool TfmCheckForm::PrintPrepare()
{
    PrinterDevice *device = nullptr;
    const PrintPrepareRequest request = printRequest(&device);
    // Without a printer the engine refuses before it touches the device.
    RecordingDevice none;
    const bool confirmed = m_engine->PrintPrepare(device ? *device : none, request);
    // The engine's messages are taken after every call, so each one is shown once.
    showPrintMessages(m_engine->takeMessages());
    return confirmed;
}

void TfmCheckForm::PrinterTransBegin(int copies)
{
    // The transaction steps run only after a confirmed PrintPrepare. Otherwise only the pending
    // messages are shown. The copies are handed over together with the kind's maximum.
    if (PrinterDevice *d = m_engine->context().confirmed ? printerDevice() : nullptr)
        m_engine->PrinterTransBegin(*d, copies, m_kind.maxCopies);
    showPrintMessages(m_engine->takeMessages());
}

void TfmCheckForm::SendCheckToPrinter()
{
    // The placeholder prompt is emptied before anything else, even when printing then stops for
    // lack of confirmation, so it never reaches paper.
    if (controlText(QStringLiteral("zdInComp")) == m_kind.payeePrompt)
        setInComp(QString());
    PrinterDevice *d = m_engine->context().confirmed ? printerDevice() : nullptr;
    if (!d)
        return;
    BillPrintJob job = printJobFor(*m_doc);
    // The job is built from the document, but the window's current template id replaces the one in
    // it.
    job.templateId = m_formTemplateId;
    m_engine->SendCheckToPrinter(*d, job, *m_doc);
    showPrintMessages(m_engine->takeMessages());
}

void TfmCheckForm::NewCheckPage()
{
    if (PrinterDevice *d = m_engine->context().confirmed ? printerDevice() : nullptr)
        m_engine->NewCheckPage(*d);
    showPrintMessages(m_engine->takeMessages());
}

void TfmCheckForm::PrinterTransEnd()
{
    if (PrinterDevice *d = m_engine->context().confirmed ? printerDevice() : nullptr)
        m_engine->PrinterTransEnd(*d);
    showPrintMessages(m_engine->takeMessages());
}

void TfmCheckForm::AbortPrint()
{
    // Unlike the other steps, aborting does not wait for a confirmed prepare; any available device
    // is told.
    if (PrinterDevice *d = printerDevice())
        m_engine->AbortPrint(*d);
    showPrintMessages(m_engine->takeMessages());
}

bool TfmCheckForm::commitTypedValues(bool) { return true; }

bool TfmCheckForm::printOnce(int copies)
{
    // Printing stops before anything else when the typed values cannot be committed.
    if (!commitTypedValues(false))
        return false;
    // A voided bill is printed again only when the clerk means to.
    if (m_state.voided()
        && !alert(QStringLiteral("该") + m_kind.kindName + QStringLiteral("已作废，确定还要打印吗？"), QStringLiteral("打印"),
                  true, PromptIcon::Question))
        return false;
    if (controlText(QStringLiteral("zdInComp")) == m_kind.payeePrompt)
        setInComp(QString());
    // A label template with a number pool: a waybill without a number takes
    // the pool's next one before it prints (and keeps it when saved).
    const int templateId = m_doc->templateSettings().templateId;
    // Runs only when the form has a number box and it is empty. If NumberPool::load finds no pool,
    // the bill prints without a number.
    if (control(QStringLiteral("zdPJBH")) && controlText(QStringLiteral("zdPJBH")).trimmed().isEmpty()) {
        try {
            if (NumberPool::load(services().db(), templateId)) {
                const NumberPool::Taken taken = NumberPool::take(services().db(), templateId, 1);
                // A pool error stops the print, so nothing is printed with a missing number. A
                // warning is shown, but printing goes on.
                if (!taken.error.isEmpty()) {
                    alert(taken.error, QStringLiteral("错误"));
                    return false;
                }
                setControlText(QStringLiteral("zdPJBH"), taken.numbers.first());
                if (!taken.warning.isEmpty())
                    alert(taken.warning, kPromptCaption);
            }
        } catch (const DbError &e) {
            // A failure reading the pool also stops the print.
            alert(QStringLiteral("读取单号池失败：") + e.message(), QStringLiteral("错误"));
            return false;
        }
    }
    PrinterDevice *device = nullptr;
    const PrintPrepareRequest request = printRequest(&device);
    RecordingDevice none;
    // The run gets the bill's id, which is -1 for a bill never saved (the value btSaveAsClick
    // treats as unsaved).
    m_doc->setBillId(m_state.billId());
    PrintRun run(*m_engine, device ? *device : none);
    // The run prints this one document; the copies go in together with the kind's maximum.
    const PrintReport report = run.print({m_doc.get()}, request, copies, m_kind.maxCopies);
    showPrintMessages(report.messages);
    return report.printed;
}

// Prints count pages supplied by pageAt. It has no voided-bill question and takes no pool number,
// unlike printOnce. A failed commit returns an empty report.
PrintReport TfmCheckForm::printBatch(int count, const PrintRun::PageSource &pageAt, const PrintRun::Progress &progress,
                                     const QString &title)
{
    commitAmount();
    if (!commitTypedValues(false))
        return {};
    if (controlText(QStringLiteral("zdInComp")) == m_kind.payeePrompt)
        setInComp(QString());
    PrinterDevice *device = nullptr;
    const PrintPrepareRequest request = printRequest(&device);
    RecordingDevice none;
    PrintRun run(*m_engine, device ? *device : none);
    const PrintReport report = run.printPages(count, pageAt, request, progress, title);
    showPrintMessages(report.messages);
    return report;
}

bool TfmCheckForm::btPrint1Click()
{
    commitAmount();
    QWidget *button = control(QStringLiteral("btPrint1"));
    // The button stays disabled while printing, so a second click cannot start a second run. An
    // exception re-enables it and is thrown on.
    if (button)
        button->setEnabled(false);
    bool printed = false;
    try {
        printed = printOnce(1);
    } catch (...) {
        if (button)
            button->setEnabled(true);
        throw;
    }
    if (button)
        button->setEnabled(true);
    return printed;
}

void TfmCheckForm::btMultiPrintFClick()
{
    commitAmount();
    const QString answer = giveMeAnValue(QStringLiteral("输入重复打印的张数"), QStringLiteral("1"),
                                         QStringLiteral("integer"));
    // An empty answer counts as cancelling. Text that is no integer is refused with a message.
    if (answer.isEmpty())
        return;
    bool ok = false;
    const int n = answer.toInt(&ok);
    if (!ok) {
        alert(QStringLiteral("输入错误的数字！"), kPromptCaption);
        return;
    }
    QList<QWidget *> buttons;
    // Only the buttons this kind has are disabled during the run.
    for (const char *name : {"btPrint1", "btPrintAndSave", "btMultiPrintF"})
        if (QWidget *b = control(QLatin1String(name)))
            buttons << b;
    for (QWidget *b : buttons)
        b->setEnabled(false);
    try {
        // The count is passed as typed and the print result is not used. All three buttons come
        // back either way.
        printOnce(n);
    } catch (...) {
        for (QWidget *b : buttons)
            b->setEnabled(true);
        throw;
    }
    for (QWidget *b : buttons)
        b->setEnabled(true);
}

void TfmCheckForm::btPrintAndSaveClick()
{
    QWidget *button = control(QStringLiteral("btPrintAndSave"));
    // The button and the message flag come back whatever happens below.
    struct Restore {
        TfmCheckForm *form;
        QWidget *button;
        ~Restore()
        {
            if (button)
                button->setEnabled(true);
            form->m_saveMessages = true;
        }
    } restore{this, button};
    // Keeps save() from showing its own "saved" message during the combined action.
    m_saveMessages = false;
    if (button)
        button->setEnabled(false);

    commitAmount();
    if (!printOnce(1))
        return; // refused or cancelled: nothing is stored as used
    // As the save button does, refusals included; the printed bill then
    // becomes a new one either way.
    btSaveCheckClick();
    // btSaveCheckClick turns the messages on again at its end, so they are turned off once more
    // for the copy step.
    m_saveMessages = false;
    // The printed number is taken out of the dropdown quietly, so the copy that follows cannot
    // pick it again.
    if (auto *numbers = qobject_cast<QComboBox *>(control(QStringLiteral("zdPJBH")))) {
        Quiet q(m_quiet);
        numbers->clear();
        numbers->setCurrentText(QString());
    }
    // Turns the bill into an unsaved copy. It does nothing if the bill still has id -1, e.g. when
    // saving was refused.
    btSaveAsClick();
    if (QWidget *saveAs = control(QStringLiteral("btSaveAs")))
        saveAs->setEnabled(false);
}

// ================================================================ saving

QString TfmCheckForm::payeeText() const
{
    // The placeholder prompt counts as no payee.
    const QString text = controlText(QStringLiteral("zdInComp"));
    return text == m_kind.payeePrompt ? QString() : text;
}

bool TfmCheckForm::save()
{
    commitAmount();
    if (!commitTypedValues(true))
        return false;
    // A bill reopened from history is never changed in place. Once confirmed, it becomes a new
    // bill, and the clerk may move its date to today.
    if (m_state.history()) {
        if (!alert(QStringLiteral("该单据来自历史单据，历史单据不能修改！\r另存为新单据吗？"), kSaveCaption, true,
                   PromptIcon::Question))
            return false;
        m_state.saveHistoryAsNew();
        auto *date = qobject_cast<QDateEdit *>(control(QStringLiteral("SelDate")));
        const QDate now = today();
        if (date && date->date() != now
            && alert(QStringLiteral("票据的日期与当前日期不符！\r修正为当前日期吗？(修正后日期：")
                         + now.toString(QStringLiteral("yyyy-MM-dd")) + u')',
                     kSaveCaption, true, PromptIcon::Question))
            date->setDate(now);
        // Marked edited, so the saved check below does not refuse the new bill.
        m_state.edited();
    }
    // A bill already saved and unchanged since is refused.
    if (m_state.saved()) {
        alert(QStringLiteral("已经保存过了！"), kPromptCaption);
        return false;
    }

    QStringList problems;
    const QList<QPair<QString, QVariant>> row = m_doc->toRow(&problems);
    // Each problem found while building the row is shown, but saving goes on.
    for (const QString &p : problems)
        alert(p, kPromptCaption);
    const BillStore::SaveResult result = m_store->write(m_state.billId(), row);
    // A voided bill is not written over. The state stays as it was and false is returned.
    if (result.outcome == BillStore::Outcome::Voided) {
        alert(m_kind.voidedMessage, kPromptCaption);
        return false;
    }
    // Records the id the store gave (new or the same) and marks the window clean.
    m_state.savedAs(result.billId);
    markClean();
    if (m_saveMessages)
        alert(result.outcome == BillStore::Outcome::Updated ? m_kind.savedUpdateMessage : m_kind.savedNewMessage,
              kPromptCaption);

    const QString number = controlText(QStringLiteral("zdPJBH"));
    if (!number.isEmpty())
        if (auto *numbers = qobject_cast<QComboBox *>(control(QStringLiteral("zdPJBH")))) {
            Quiet q(m_quiet);
            // Walks backwards so removing an item does not shift the ones still to check. Every
            // copy of the used number goes, and then the text is shown again.
            for (int i = numbers->count() - 1; i >= 0; --i)
                if (numbers->itemText(i) == number)
                    numbers->removeItem(i);
            numbers->setCurrentText(number);
        }
    updateTitle();
    return true;
}

void TfmCheckForm::btSaveCheckClick()
{
    commitAmount();
    // The bill state decides: a history bill is refused, an unchanged one is told so, and only the
    // Save case goes on.
    switch (m_state.saveButton()) {
    case BillSaveState::SaveButton::RefuseHistory:
        alert(QStringLiteral("历史单据不能保存，请点击[复制]后,再保存为新单据！"), kPromptCaption);
        return;
    case BillSaveState::SaveButton::NothingChanged:
        alert(QStringLiteral("没有改动,无需保存~"), kPromptCaption);
        return;
    case BillSaveState::SaveButton::Save:
        break;
    }
    // The result is not checked: Save As is enabled and messages are turned on even if save()
    // refused.
    save();
    if (QWidget *saveAs = control(QStringLiteral("btSaveAs")))
        saveAs->setEnabled(true);
    m_saveMessages = true;
}

void TfmCheckForm::btNewCheckClick()
{
    m_state.newBill();
    // Only the payee is cleared; the drawer stays for the next bill.
    setReceiver(nullptr);
    setText(QStringLiteral("zdRemark"), QString());
    m_overlay->clear();
    setJEXX(QString());
    setYongTu(QString());
    // The date becomes today and the issue time now; SelDateCloseUp then runs as if the clerk had
    // picked the date.
    if (auto *date = qobject_cast<QDateEdit *>(control(QStringLiteral("SelDate"))))
        date->setDate(today());
    m_doc->setIssueTime(QTime::currentTime());
    SelDateCloseUp();
    m_state.newBill();
    updateTitle(QStringLiteral("新建"));
    if (QWidget *saveAs = control(QStringLiteral("btSaveAs")))
        saveAs->setEnabled(false);
}

void TfmCheckForm::btSaveAsClick()
{
    // -1 is the id of a bill never saved, and there is nothing stored to copy.
    if (m_state.billId() == -1)
        return;
    m_state.copy();
    {
        // The number is emptied quietly, so no number look-up runs.
        Quiet q(m_quiet);
        setText(QStringLiteral("zdPJBH"), QString());
    }
    updateTitle(QStringLiteral("已复制保存过的单据为一张新单"));
    // The copy holds what is stored already; only what is typed into it next is new.
    markClean();
}

void TfmCheckForm::fillFromPreEntered(const BillRow &row)
{
    // From a pre-entered row only the drawer's bank and account are taken, by their column names.
    setOutBank(row.value(QStringLiteral("付款行名称")));
    setOutBankAcct(row.value(QStringLiteral("出票人账号")));
}

void TfmCheckForm::zdPJBHSelect(const QString &number)
{
    // A number set while a bill is loading is no choice by the clerk.
    if (m_loading)
        return;
    m_state.edited();
    try {
        const auto row = m_store->findByNumber(number);
        if (!row)
            return;
        fillFromPreEntered(*row);
        m_state.preEnteredChosen(row->value(BillStore::IdColumn).toLongLong());
        const QString templateName = row->value(QStringLiteral("模板种类"));
        // A named template other than the current one is switched to when it exists, which
        // reapplies the whole template. Otherwise only the title is refreshed.
        if (!templateName.isEmpty() && templateName != m_typeList->currentText()
            && setCurrentCheckType(templateName))
            cbFirstTypeNameChange();
        else
            updateTitle();
    } catch (const DbError &) {
    }
}

void TfmCheckForm::loadRow(const BillRow &row)
{
    const bool hasMoney = control(QStringLiteral("cfgMoneyType")) != nullptr;
    // Money names become codes only on kinds with a money box; others get an empty code.
    const QStringList messages = m_doc->fromRow(row, [this, hasMoney](const QString &name) {
        return hasMoney ? m_services.dict().getMoneyCodeByName(name) : QString();
    });
    for (const QString &m : messages)
        alert(m, AmountText::Caption);
}

void TfmCheckForm::BrowseOldCheck(const QString &lastName, const QString &billIdText)
{
    bool ok = false;
    const qint64 id = billIdText.trimmed().toLongLong(&ok);
    // A non-numeric id becomes -1, which loads nothing and leaves a new bill.
    const qint64 billId = ok ? id : -1;

    if (lastName != m_typeList->currentText()) {
        const QString name = lastName.isEmpty() ? m_typeList->currentText() : lastName;
        if (m_services.catalog().loadCheckTypeIDByFirstAndLastName(m_kind.kindName, name) > 0
            && setCurrentCheckType(name)) {
            // Forces initFormType to rebuild even when the template id happens to match the one
            // already loaded.
            m_loadedTemplateId = 0;
            cbFirstTypeNameChange();
        }
    }

    QString status;
    if (billId > 0) {
        // m_loading keeps the box handlers from taking loaded values as edits or look-ups. It is
        // reset on both the normal and the failing path.
        m_loading = true;
        try {
            const auto row = m_store->load(billId);
            if (row) {
                status = row->value(BillStore::StatusColumn);
                loadRow(*row);
            }
            m_loading = false;
        } catch (...) {
            m_loading = false;
            alert(QStringLiteral("调出历史数据失败！"), kPromptCaption);
        }
    }
    // Runs even when loading failed or nothing was found; the status is then empty.
    m_state.reopened(billId, status);
    markClean();
    updateTitle(m_state.history() ? QStringLiteral("历史") : QStringLiteral("新"));
    if (QWidget *saveAs = control(QStringLiteral("btSaveAs")))
        saveAs->setEnabled(m_state.saved());
    // Inside an MDI area the sub-window frame is what is shown and raised, not the form itself.
    QWidget *outer = qobject_cast<QMdiSubWindow *>(parentWidget()) ? parentWidget() : this;
    if (outer->isHidden())
        outer->show();
    outer->raise();
}
