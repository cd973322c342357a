#pragma once

// The printer the whole program prints on. The list of installed printers
// comes from the system (filled by the frame at start); this unit only holds
// the choice and the rule that picks a printer by name.

#include <QString>
#include <QStringList>

namespace PrinterChoice {

// setDefaultPrinter's rule. name: the requested printer; configured: the
// configuration entry "DefaultPrinter"; installed: the system's printers in
// the system's order. Returns the index of the printer to select, or -1 when
// nothing changes:
//  - a blank name falls back to configured;
//  - still blank with more than one printer installed: -1 (system default stays);
//  - otherwise the first installed name equal to it without regard to case.
int pickPrinter(const QString &name, const QString &configured, const QStringList &installed);

// The program-wide current printer; empty means the system's default printer.
QString currentPrinter();
void setCurrentPrinter(const QString &name);

} // namespace PrinterChoice
