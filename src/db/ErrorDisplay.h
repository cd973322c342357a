#pragma once

// The clerk's text for an error that no handler caught: the windows show it
// (ui/common/ErrorShow.h), the command-line tools write it out.

#include <QString>
#include <exception>

namespace ErrorDisplay {

// The text for an exception: the engine's or helper's own message when it
// carries one, else what(); "未知错误" for anything that is not an exception.
QString describe(const std::exception_ptr &error);

} // namespace ErrorDisplay
