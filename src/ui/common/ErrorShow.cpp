/*
 * Shows an error message, or the exception being handled, in an error message box.
 */
#include "ui/common/ErrorShow.h"

#include "base/Prompt.h"

#include <exception>

namespace ErrorDisplay {

void show(const QString &message)
{
    alert(message, QStringLiteral("错误"), false, PromptIcon::Error);
}

void showCurrent() { show(describe(std::current_exception())); }

} // namespace ErrorDisplay
