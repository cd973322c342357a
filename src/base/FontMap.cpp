#include "base/FontMap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>

namespace FontMap {

namespace {
const QString kSerif = QStringLiteral("Noto Serif CJK SC");
const QString kSans = QStringLiteral("Noto Sans CJK SC");
const QString kKai = QStringLiteral("AR PL UKai CN");
} // namespace

const QList<Substitution> &substitutions()
{
    static const QList<Substitution> list{
        {QStringLiteral("宋体"), {kSerif, kKai}},
        {QStringLiteral("SimSun"), {kSerif, kKai}},
        {QStringLiteral("新宋体"), {kSerif, kKai}},
        {QStringLiteral("NSimSun"), {kSerif, kKai}},
        {QStringLiteral("仿宋"), {kSerif, kKai}},
        {QStringLiteral("仿宋_GB2312"), {kSerif, kKai}},
        {QStringLiteral("FangSong"), {kSerif, kKai}},
        {QStringLiteral("黑体"), {kSans, kSerif}},
        {QStringLiteral("SimHei"), {kSans, kSerif}},
        {QStringLiteral("微软雅黑"), {kSans, kSerif}},
        {QStringLiteral("Microsoft YaHei"), {kSans, kSerif}},
        {QStringLiteral("楷体"), {kKai, kSerif}},
        {QStringLiteral("楷体_GB2312"), {kKai, kSerif}},
        {QStringLiteral("KaiTi"), {kKai, kSerif}},
    };
    return list;
}

QString mappedFamily(const QString &family)
{
    for (const Substitution &s : substitutions())
        if (s.family.compare(family, Qt::CaseInsensitive) == 0)
            return s.installed.first();
    return family;
}

bool prepareFontconfig(const QString &confPath)
{
    if (!qEnvironmentVariableIsEmpty("FONTCONFIG_FILE"))
        return true; // the user's own choice wins
    QFile shipped(QStringLiteral(":/data/fonts/slipdeck-fonts.conf"));
    if (!shipped.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = shipped.readAll();
    QDir().mkpath(QFileInfo(confPath).absolutePath());
    QFile out(confPath);
    bool same = false;
    if (out.open(QIODevice::ReadOnly)) {
        same = out.readAll() == content;
        out.close();
    }
    if (!same) {
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(content) != content.size())
            return false;
        out.close();
    }
    qputenv("FONTCONFIG_FILE", QFile::encodeName(QFileInfo(confPath).absoluteFilePath()));
    return true;
}

void install()
{
    for (const Substitution &s : substitutions())
        QFont::insertSubstitutions(s.family, s.installed);
}

} // namespace FontMap
