#pragma once

// The command-line printer: prints a stored bill, or a template filled with
// its items' sample values, through the print engine without a window, to a
// named printer or a PDF file. Lists printers and templates. The program
// `slipdeck-print` is a thin main() around run().

#include <QString>
#include <QStringList>

class PrinterSystem;
class QTextStream;

namespace PrintCommand {

// Exit codes.
inline constexpr int kOk = 0;
inline constexpr int kBadRequest = 1;  // usage, unknown template, kind, bill or printer
inline constexpr int kPrintFailed = 2; // the printer or an item failed

// The usage text.
QString usage();

// Runs one command. args: the arguments without the program name.
// defaultRunPath: the run path when no --run-path is given. printers: the
// system's printers (may be null: then only PDF output works and the printer
// list is empty). Normal output goes to out, messages to err.
int run(const QStringList &args, const QString &defaultRunPath, PrinterSystem *printers, QTextStream &out,
        QTextStream &err);

} // namespace PrintCommand
