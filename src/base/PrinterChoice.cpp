/*
 * Picks an installed printer by a requested or configured name, ignoring case, and keeps the
 * program's current printer choice in one function-local string.
 */
#include "base/PrinterChoice.h"

namespace PrinterChoice {

namespace {
QString &current()
{
    static QString name;
    return name;
}
} // namespace

int pickPrinter(const QString &name, const QString &configured, const QStringList &installed)
{
    QString wanted = name.trimmed();
    if (wanted.isEmpty())
        wanted = configured.trimmed();
    // With one printer or none, a blank name still reaches the loop, which matches only an
    // installed name that is itself empty; e.g. " " with configured "hp" and {"HP","Canon"} gives
    // 0.
    if (wanted.isEmpty() && installed.size() > 1)
        return -1;
    for (int i = 0; i < installed.size(); ++i)
        if (installed.at(i).compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString currentPrinter() { return current(); }
void setCurrentPrinter(const QString &name) { current() = name; }

} // namespace PrinterChoice
