/*
 * Reads printer-model presets and the user's remembered printer model from INI files, and writes
 * the user's choice back. The constructor picks the preset source once. It uses the user file when
 * that file already has the known-printers section, and otherwise the shipped resource copy if one
 * exists. presetSource falls back to the user file whenever no shipped copy was loaded. Free
 * functions map a direction text to the HVPrint flag, check an apply request in a fixed order, and
 * push one offset and direction to every template through TemplateRepository.
 */
#include "print/PrinterPresets.h"

#include "base/IniFile.h"
#include "db/Database.h"
#include "templates/TemplateRepository.h"

#include <QFile>

namespace {

const QString kKnownSection = QStringLiteral("PrinterWeKnow");
const QString kUseSection = QStringLiteral("printeruse");
const QString kListKey = QStringLiteral("printers");

// The "Config.ini" the program ships (its presets).
const QString kShippedConfig = QStringLiteral(":/data/Config.ini");

} // namespace

// m_shipped stays null unless the user file lacks the section and the resource exists; the
// destructor deletes it.
PrinterPresets::PrinterPresets(IniFile &userIni) : m_user(userIni)
{
    if (m_user.sectionExists(kKnownSection))
        return;
    if (QFile::exists(kShippedConfig))
        m_shipped = new IniFile(kShippedConfig); // read only, never written
}

PrinterPresets::~PrinterPresets() { delete m_shipped; }

// When neither file has the section, reads go to the user file, so knownModels yields only the
// NoPresets entry.
const IniFile &PrinterPresets::presetSource() const { return m_shipped ? *m_shipped : m_user; }

QStringList PrinterPresets::knownModels() const
{
    const QString list = presetSource().readString(kKnownSection, kListKey, PresetText::NoPresets);
    QStringList models;
    // Each entry is trimmed and blanks are dropped, so "A, ,B," gives A and B.
    for (const QString &part : list.split(u','))
        if (!part.trimmed().isEmpty())
            models.append(part.trimmed());
    return models;
}

PrinterPreset PrinterPresets::preset(const QString &model) const
{
    const IniFile &ini = presetSource();
    // Keys look like "default.<model>.x"; a model absent from the file gives a preset whose fields
    // are all empty except model.
    const QString prefix = QStringLiteral("default.") + model;
    PrinterPreset p;
    p.model = model;
    p.x = ini.readString(kKnownSection, prefix + QStringLiteral(".x"));
    p.y = ini.readString(kKnownSection, prefix + QStringLiteral(".y"));
    p.board = ini.readString(kKnownSection, prefix + QStringLiteral(".board"));
    p.direction = ini.readString(kKnownSection, prefix + QStringLiteral(".d"));
    p.img = ini.readString(kKnownSection, prefix + QStringLiteral(".img"));
    return p;
}

PrinterUse PrinterPresets::userModel() const
{
    PrinterUse u;
    u.model = m_user.readString(kUseSection, kListKey);
    // Without a remembered model no per-model keys are read, since they would be built on an empty
    // prefix.
    if (u.model.isEmpty())
        return u;
    u.printerName = m_user.readString(kUseSection, u.model + QStringLiteral(".PrinterName"));
    u.x = m_user.readString(kUseSection, u.model + QStringLiteral(".x"));
    u.y = m_user.readString(kUseSection, u.model + QStringLiteral(".y"));
    u.direction = m_user.readString(kUseSection, u.model + QStringLiteral(".d"));
    u.board = m_user.readString(kUseSection, u.model + QStringLiteral(".board"));
    return u;
}

bool PrinterPresets::rememberUse(const PrinterUse &use)
{
    // Only the current model's keys are written; keys from earlier models stay in the file but
    // userModel reads just the one named here.
    m_user.writeString(kUseSection, kListKey, use.model);
    m_user.writeString(kUseSection, use.model + QStringLiteral(".PrinterName"), use.printerName);
    m_user.writeString(kUseSection, use.model + QStringLiteral(".x"), use.x);
    m_user.writeString(kUseSection, use.model + QStringLiteral(".y"), use.y);
    m_user.writeString(kUseSection, use.model + QStringLiteral(".d"), use.direction);
    m_user.writeString(kUseSection, use.model + QStringLiteral(".board"), use.board);
    // The writes above only change the in-memory file; this call stores it, and its result is the
    // return value.
    return m_user.updateFile();
}

QString hvPrintForDirection(const QString &direction)
{
    // The comparison is exact, so any other spelling, including extra spaces, gives an empty
    // result.
    if (direction == PresetText::Landscape)
        return QStringLiteral("1");
    if (direction == PresetText::Portrait)
        return QStringLiteral("0");
    return QString();
}

ApplyCheck checkApply(const QString &model, const QString &printer, const QString &direction)
{
    // Only the first failing check is reported, in the order shown, together with the object name
    // of the control to focus; passing all of them returns an empty message, so ok() is true.
    if (direction.isEmpty())
        return {QStringLiteral("请选择打印方向！"), QStringLiteral("cbUDirection")};
    if (hvPrintForDirection(direction).isEmpty())
        return {QStringLiteral("非法的打印方向参数！"), QStringLiteral("cbUDirection")};
    if (model.trimmed().isEmpty())
        return {QStringLiteral("请输入适配打印机类型名！"), QStringLiteral("edtUPrinter")};
    if (printer.trimmed().isEmpty())
        return {QStringLiteral("请选择你的票据打印机！"), QStringLiteral("cb_PrintersClient")};
    return {};
}

// QString::toInt turns an empty or non-numeric hvPrint into 0.
int applyToAllTemplates(DbConnection &db, int xMoveTenthMm, int yMoveTenthMm, const QString &hvPrint)
{
    // Every template on purpose, hidden ones included: the printer is the
    // same for all of them.
    return TemplateRepository(db).setOffsetOfAll(xMoveTenthMm, yMoveTenthMm, hvPrint.toInt());
}
