#pragma once

// One print document of one or more bills: prepare (offset, orientation,
// set-up dialog), begin, one page per bill, end — or abort when something
// fails on the way. Returns a report instead of prompting, so the bill
// window, the command line and batch runs print through the same steps and
// each shows (or writes out) the messages in its own way.

#include "print/PrintEngine.h"

#include <QList>
#include <QStringList>
#include <functional>
#include <memory>

class BillDocument;
class DbConnection;
class PdfLayoutRecorder;

struct PrintReport {
    bool printed = false; // the whole document reached the printer
    int pages = 0;        // bills sent (each once, whatever the copy count)
    bool stopped = false; // the caller stopped a batch; the pages before it went out
    QList<PrintMessage> messages;

    // An item or the printer reported a problem.
    bool clean() const { return printed && messages.isEmpty(); }
    QStringList texts() const;
};

// The engine's job for a bill: its template, kind, money code and the kind's
// cell width and options.
BillPrintJob printJobFor(const BillDocument &bill);

// The print queue's name for a document of these bills: the kind and the
// 流水号 ("支票 17", "支票 新单"; "支票 3-20" for several).
QString printJobTitle(const QList<const BillDocument *> &bills);

// What printing a bill would report, found before anything is printed: the
// engine lays each bill's page out as the 180 dpi PDF print does and keeps
// what it says (a value too long for its print box, an item it cannot
// print). A caller that cannot ask the clerk refuses such a bill rather than
// print part of it.
class PrintCheck {
public:
    explicit PrintCheck(DbConnection &db);
    ~PrintCheck();

    // Empty when the bill prints whole; templateId stands in for a bill
    // without one. Raises DbError.
    QList<PrintMessage> problems(const BillDocument &bill, int templateId = 0);

private:
    PrintEngine m_engine;
    std::unique_ptr<PdfLayoutRecorder> m_device;
};

class PrintRun {
public:
    PrintRun(PrintEngine &engine, PrinterDevice &device) : m_engine(engine), m_device(device) {}

    // The bills as one document with a page each; copies (at most maxCopies
    // when above 0) apply to a single bill. The request's template is the
    // first bill's when the request names none.
    PrintReport print(const QList<const BillDocument *> &bills, PrintPrepareRequest request, int copies = 1,
                      int maxCopies = 0);

    // A batch as one document of count pages, each bill made when its page is
    // due (pageAt may fill and return the same document every time, so a
    // long batch holds one bill). After each page progress(pages so far) is
    // asked whether to go on; false ends the document there (stopped).
    // An empty title names the job after the first and last bill.
    using PageSource = std::function<const BillDocument &(int index)>;
    using Progress = std::function<bool(int pagesDone)>;
    PrintReport printPages(int count, const PageSource &pageAt, PrintPrepareRequest request,
                           const Progress &progress = {}, const QString &title = QString());

private:
    PrintReport run(int count, const PageSource &pageAt, PrintPrepareRequest request, int copies, int maxCopies,
                    const Progress &progress, QString title);

    PrintEngine &m_engine;
    PrinterDevice &m_device;
};
