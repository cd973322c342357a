#pragma once

// One print document of one or more bills: prepare (offset, orientation,
// set-up dialog), begin, one page per bill, end — or abort when something
// fails on the way. Returns a report instead of prompting, so the bill
// window, the command line and batch runs print through the same steps and
// each shows (or writes out) the messages in its own way.

#include "bills/PrintEngine.h"

#include <QList>
#include <QStringList>

class BillDocument;

struct PrintReport {
    bool printed = false; // the whole document reached the printer
    int pages = 0;        // bills sent (each once, whatever the copy count)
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

class PrintRun {
public:
    PrintRun(PrintEngine &engine, PrinterDevice &device) : m_engine(engine), m_device(device) {}

    // The bills as one document with a page each; copies (at most maxCopies
    // when above 0) apply to a single bill. The request's template is the
    // first bill's when the request names none.
    PrintReport print(const QList<const BillDocument *> &bills, PrintPrepareRequest request, int copies = 1,
                      int maxCopies = 0);

private:
    PrintEngine &m_engine;
    PrinterDevice &m_device;
};
