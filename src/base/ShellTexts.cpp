/*
 * Builds the frame window's fixed Chinese texts from their variable parts: version, name, date and
 * data folder. Each function only joins strings and keeps no state, so they can be called in any
 * order.
 */
#include "base/ShellTexts.h"

namespace ShellTexts {

QString windowCaption(const QString &version)
{
    return kAppTitle + QStringLiteral("V") + version + QStringLiteral("  —— 专业票据套打，欢迎使用！");
}

QString archiveWarning(const QString &version)
{
    // Line breaks of this platform's message boxes.
    const QString cr = QStringLiteral("\n");
    return QStringLiteral("请不要从压缩包中直接运行软件，这样会使你的软件设置失效，建议：") + cr
         + QStringLiteral("  1、鼠标右击压缩包解压到非系统盘（例如： D:\\Veltra软件SlipdeckV") + version
         + QStringLiteral("\\，再运行）;") + cr
         + QStringLiteral("  2、使用软件前，请查看一下软件目录的：使用说明.txt; ") + cr
         + QStringLiteral("  3、不明之处，请及时咨询Veltra或访问正版软件官方网站寻求帮助！") + cr + cr
         + QStringLiteral("解压后再次启动即可正常使用。");
}

QString clockText(const QDateTime &now)
{
    return QStringLiteral(" 当前时间：") + now.toString(QStringLiteral("yyyy年M月d日 HH:mm:ss"));
}

QString exitQuestion(const QString &name)
{
    return QStringLiteral("真的要退出【") + name + QStringLiteral("票据打印】系统吗？");
}

QString adPanelDayKey(const QDate &day)
{
    // The parts are added, not joined: 13 December 2026 gives 2026 + 12 + 13 = 2051, so the key is
    // "2051".
    return QString::number(day.year() + day.month() + day.day());
}

QString aboutText(const QString &fullVersion, const QString &dataFolder)
{
    // The build tag "S1" is written in parentheses right after the full version.
    return kAppTitle + QStringLiteral("\n\n支持的操作系统：Debian 12 及其他 Linux 桌面系统\n\n")
         + QStringLiteral("当前版本：") + fullVersion + QStringLiteral("(") + QStringLiteral("S1")
         + QStringLiteral(")") + QStringLiteral("\n\n数据文件夹：") + dataFolder;
}

QString dataFolderStatus(const QString &dataFolder)
{
    return QStringLiteral("数据：") + dataFolder;
}

} // namespace ShellTexts
