#pragma once

// Printer-model presets and the user's printer model, kept in "Config.ini":
//   [PrinterWeKnow] printers=<model>,<model>,...        (shipped)
//                   default.<model>.x / .y / .board / .d / .img
//   [printeruse]    printers=<the user's model>
//                   <model>.PrinterName / .x / .y / .d / .board
// and applying a model's offset and feed direction to every template.

#include <QString>
#include <QStringList>

class DbConnection;
class IniFile;

namespace PresetText {
inline const QString Portrait = QStringLiteral("纵向");
inline const QString Landscape = QStringLiteral("横向");
inline const QString NoPresets = QStringLiteral("没有预选打印机配置");
} // namespace PresetText

// One shipped preset; numbers as stored (texts, possibly empty).
struct PrinterPreset {
    QString model;
    QString x;
    QString y;
    QString board;     // where to set the paper guide
    QString direction; // "纵向" or "横向"
    QString img;       // picture file relative to the program folder
};

// The user's printer model as last applied.
struct PrinterUse {
    QString model;
    QString printerName;
    QString x;
    QString y;
    QString direction;
    QString board;
};

class PrinterPresets {
public:
    // userIni: the program folder's "Config.ini". When it carries no preset
    // section the presets are read from the shipped copy of that file, if
    // the program has one.
    explicit PrinterPresets(IniFile &userIni);
    ~PrinterPresets();

    // The preset model names in their order. A file without the list gives
    // the single entry "没有预选打印机配置", as the window shows it.
    QStringList knownModels() const;
    PrinterPreset preset(const QString &model) const;

    // The user's model; empty model when none is remembered.
    PrinterUse userModel() const;
    // Remembers the model, its printer, offsets, direction and paper-guide
    // text and writes the file; false when it cannot be written.
    bool rememberUse(const PrinterUse &use);

private:
    const IniFile &presetSource() const;

    IniFile &m_user;
    IniFile *m_shipped = nullptr; // owned; null when the user file has presets
};

// HVPrint of a feed direction text: "1" for "横向", "0" for "纵向", "" for
// anything else.
QString hvPrintForDirection(const QString &direction);

// What stops an apply before any template is touched: the first message of
// direction, model name and printer, and the control to focus (its object
// name), or an empty message when the apply may go ahead.
struct ApplyCheck {
    QString message;
    QString focus;
    bool ok() const { return message.isEmpty(); }
};
ApplyCheck checkApply(const QString &model, const QString &printer, const QString &direction);

// Sets the offset and feed direction of every template (enabled or hidden) in
// one transaction. Returns the number of templates changed; raises DbError.
int applyToAllTemplates(DbConnection &db, int xMoveTenthMm, int yMoveTenthMm, const QString &hvPrint);
