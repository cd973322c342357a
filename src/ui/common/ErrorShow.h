#pragma once

// Where an error that no handler caught is shown to the clerk: the
// application object, the frame's command dispatcher and the windows that
// carry on after a failure end up here.

#include "db/ErrorDisplay.h"

#include <QString>

namespace ErrorDisplay {

// Shows message with caption "错误" and the error icon.
void show(const QString &message);

// Call inside a catch block: shows the exception being handled.
void showCurrent();

} // namespace ErrorDisplay
