/*
 * Recognises a database file of the earlier format by the 15-byte signature after its first four
 * bytes, and builds the message telling the clerk how to carry the data over.
 */
#include "db/PreviousFormat.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

namespace Up2NewVersion {

bool isPreviousFormat(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file counts as not of the earlier format.
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // The read asks for 19 bytes. A shorter file fails the size test before the signature is
    // compared.
    const QByteArray head = f.read(4 + 15);
    return head.size() == 19
           && (head.mid(4) == QByteArrayLiteral("Standard Jet DB") || head.mid(4) == QByteArrayLiteral("Standard ACE DB"));
}

QString previousFormatMessage(const QString &path)
{
    return QStringLiteral("数据文件“") + QDir::toNativeSeparators(path)
           + QStringLiteral("”是早期版本（Access数据库格式）的数据文件，本软件无法打开，也不能直接升级。\n"
                            "处理办法：\n"
                            "  1、如果这是本软件的数据文件：把它改名或移到别处，重新启动软件，软件会建立新的数据文件；\n"
                            "  2、早期版本中的单位资料、票据记录请先在早期版本的软件中导出为Excel表格，"
                            "再用本软件的导入功能导入；模板可在早期版本中导出模板包后重新制作。");
}

} // namespace Up2NewVersion
