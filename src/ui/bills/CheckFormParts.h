#pragma once

// What the parts of the bill window (CheckForm*.cpp) share: captions,
// sizes and small helpers. Private to those files.

#include <QColor>
#include <QString>

class QLineEdit;

namespace CheckFormParts {

// A shown-only box too narrow for its text takes a smaller font (a currency
// code in a one-digit cell shows whole).
void fitShownText(QLineEdit *e);

inline const QString kConfigTab = QStringLiteral("配置常用模板");
inline const QString kPromptCaption = QStringLiteral("提示");
inline const QString kSaveCaption = QStringLiteral("单据保存");
inline const QString kDefaultMoney = QStringLiteral("cfgDefaultMoney");
inline constexpr int kTabHeight = 22;
inline constexpr int kToolbarHeight = 51;
inline constexpr int kOptionBarHeight = 48;
inline const QString kDateStored = QStringLiteral("yyyy-MM-dd hh:mm:ss");

inline QString fillStyle(const char *cls, const QColor &c)
{
    return QStringLiteral("%1{border:none;background:rgb(%2,%3,%4);}")
        .arg(QLatin1String(cls))
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue());
}

// Restores the counter on every way out of a scope.
struct Quiet {
    explicit Quiet(int &n) : m(n) { ++m; }
    ~Quiet() { --m; }
    int &m;
};

} // namespace CheckFormParts
