/*
 * Drives a PrintEngine through one print document and gathers what it reports into a PrintReport.
 * print and printPages both funnel into run, which prepares the device, begins the document, sends
 * one page per bill, and ends or aborts it; every return goes through finish, so the engine's
 * messages always reach the report. PrintCheck lays a bill out on a PDF layout recorder instead,
 * only to collect the engine's messages.
 */
#include "bills/PrintRun.h"

#include "bills/BillDocument.h"
#include "base/PrinterDevice.h"
#include "db/Database.h"

QStringList PrintReport::texts() const
{
    QStringList out;
    for (const PrintMessage &m : messages)
        out << m.text;
    return out;
}

BillPrintJob printJobFor(const BillDocument &bill)
{
    return printJobFor(bill.kind(), bill.templateSettings().templateId, bill.moneyCode());
}

QString printJobTitle(const QList<const BillDocument *> &bills)
{
    if (bills.isEmpty())
        return {};
    auto idText = [](const BillDocument *b) {
        // A bill with id 0 or below is named as a new bill.
        return b->billId() > 0 ? QString::number(b->billId()) : QStringLiteral("新单");
    };
    QString ids = idText(bills.first());
    // Only the first and last bill count: ids 3, 8, 20 give "3-20", and 5, 5 give just "5".
    if (bills.size() > 1 && idText(bills.last()) != ids)
        ids += u'-' + idText(bills.last());
    return bills.first()->kind().kindName + u' ' + ids;
}

PrintCheck::PrintCheck(DbConnection &db) : m_engine(db), m_device(std::make_unique<PdfLayoutRecorder>(TemplateDpi)) {}

PrintCheck::~PrintCheck() = default;

QList<PrintMessage> PrintCheck::problems(const BillDocument &bill, int templateId)
{
    BillPrintJob job = printJobFor(bill);
    if (job.templateId <= 0)
        job.templateId = templateId;
    // Messages left from an earlier use of the engine are dropped, so the result holds this bill's
    // alone.
    m_engine.takeMessages();
    m_device->clear();
    // The flag is raised only for this layout and lowered afterwards, so the engine's context does
    // not keep it.
    m_engine.context().confirmed = true;
    m_device->beginDocument();
    m_engine.SendCheckToPrinter(*m_device, job, bill);
    m_device->endDocument();
    m_engine.context().confirmed = false;
    return m_engine.takeMessages();
}

PrintReport PrintRun::print(const QList<const BillDocument *> &bills, PrintPrepareRequest request, int copies,
                            int maxCopies)
{
    // Copies take effect only for a single bill; several bills print once each.
    return run(int(bills.size()), [&](int i) -> const BillDocument & { return *bills.at(i); }, request,
               bills.size() == 1 ? copies : 1, maxCopies, {}, printJobTitle(bills));
}

PrintReport PrintRun::printPages(int count, const PageSource &pageAt, PrintPrepareRequest request,
                                 const Progress &progress, const QString &title)
{
    return run(count, pageAt, request, 1, 0, progress, title);
}

PrintReport PrintRun::run(int count, const PageSource &pageAt, PrintPrepareRequest request, int copies, int maxCopies,
                          const Progress &progress, QString title)
{
    PrintReport report;
    const auto finish = [&] {
        report.messages += m_engine.takeMessages();
        return report;
    };
    if (count <= 0)
        return finish();
    // The first bill is fetched once and reused for page 0, since pageAt may refill the same
    // document on every call.
    const BillDocument &first = pageAt(0);
    if (request.templateId <= 0)
        request.templateId = first.templateSettings().templateId;
    if (title.isEmpty())
        title = printJobTitle({&first});
    if (!m_engine.PrintPrepare(m_device, request))
        return finish();
    m_device.setDocumentName(title);
    m_engine.PrinterTransBegin(m_device, copies, maxCopies);
    for (int i = 0; i < count; ++i) {
        // The flag is checked before each page and after each send; once it drops, no further page
        // is started.
        if (!m_engine.context().confirmed)
            return finish(); // the printer failed and was aborted
        // A page break goes only between bills, never before the first.
        if (report.pages > 0)
            m_engine.NewCheckPage(m_device);
        try {
            const BillDocument &bill = i == 0 ? first : pageAt(i);
            BillPrintJob job = printJobFor(bill);
            if (job.templateId <= 0)
                job.templateId = request.templateId;
            m_engine.SendCheckToPrinter(m_device, job, bill);
        } catch (const DbError &e) {
            m_engine.AbortPrint(m_device);
            report.messages.append({QStringLiteral("读取打印项目失败：") + e.message(), QStringLiteral("错误"), true});
            return finish();
        }
        if (!m_engine.context().confirmed)
            return finish();
        ++report.pages;
        // Progress is not asked after the last page; it gets one final call with the page count
        // once the document has ended, unless the caller stopped.
        if (progress && i + 1 < count && !progress(report.pages)) {
            report.stopped = true;
            break;
        }
    }
    m_engine.PrinterTransEnd(m_device);
    report.printed = !m_engine.printerFailedSincePrepare();
    // A failed printer reports no pages, even when some were sent.
    if (!report.printed)
        report.pages = 0;
    if (progress && !report.stopped)
        progress(report.pages);
    return finish();
}
