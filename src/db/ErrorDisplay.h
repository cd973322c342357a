#pragma once

// The one place where an error that no handler caught is shown to the clerk
// (through the prompter). The event loop does not carry exceptions, so the
// application object and the frame's command dispatcher both end up here.

#include <QString>
#include <exception>

namespace ErrorDisplay {

// The text for an exception: the engine's or helper's own message when it
// carries one, else what(); "未知错误" for anything that is not an exception.
QString describe(const std::exception_ptr &error);

// Shows message with caption "错误" and the error icon.
void show(const QString &message);

// Call inside a catch block: shows the exception being handled.
void showCurrent();

} // namespace ErrorDisplay
