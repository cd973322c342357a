/*
 * Turns a caught exception into the clerk's text. DbError messages without Chinese characters get
 * a Chinese prefix. The helpers' range and copy errors show their own message. Other exceptions
 * give their what() text read as UTF-8.
 */
#include "db/ErrorDisplay.h"

#include "db/Database.h"
#include "base/Functions.h"

namespace ErrorDisplay {

namespace {

// Any character from U+3400 to U+9FFF, the CJK ideograph blocks, counts as Chinese.
bool hasChinese(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x3400 && c.unicode() <= 0x9fff)
            return true;
    return false;
}

} // namespace

QString describe(const std::exception_ptr &error)
{
    try {
        // A null exception_ptr rethrows nothing and falls through to the unknown-error text.
        if (error)
            std::rethrow_exception(error);
    } catch (const DbError &e) {
        // The clerk never gets the engine's English words alone.
        return hasChinese(e.message()) ? e.message() : QStringLiteral("数据库错误：") + e.message();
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

} // namespace ErrorDisplay
