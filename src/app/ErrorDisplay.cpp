#include "app/ErrorDisplay.h"

#include "db/Database.h"
#include "text/Functions.h"
#include "text/Prompt.h"

namespace ErrorDisplay {

QString describe(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const DbError &e) {
        return e.message();
    } catch (const AmountRangeError &e) {
        return e.message();
    } catch (const FileCopyError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("未知错误");
}

void show(const QString &message)
{
    alert(message, QStringLiteral("错误"), false, PromptIcon::Error);
}

void showCurrent() { show(describe(std::current_exception())); }

} // namespace ErrorDisplay
