#pragma once

// The overall print offset of one template and the template sizes edited
// with it: what the offset window reads and writes, without widgets.
//
// Units: offsets and paper size in 0.1 mm (…TenthMm), screen size in pixels.

#include "print/PaperRange.h"

#include <QList>
#include <QString>
#include <optional>

class DbConnection;

namespace OffsetRange {
inline constexpr int kMoveMinTenthMm = -3000;
inline constexpr int kMoveMaxTenthMm = 3000;
inline constexpr int kScreenMinWidthPx = 300;
inline constexpr int kScreenMaxWidthPx = 1200;
inline constexpr int kScreenMinHeightPx = 200;
inline constexpr int kScreenMaxHeightPx = 900;
inline constexpr int kDefaultScreenWidthPx = 780;
inline constexpr int kDefaultScreenHeightPx = 420;
// One press of an arrow moves the print by 1 mm.
inline constexpr int kArrowStepTenthMm = 10;
} // namespace OffsetRange

// A field's integer: a text that is no number (an empty one included) counts
// as min; a number outside the range is brought within it.
int offsetFieldValue(const QString &text, int min, int max);

// "=" + |v| / 100 in shortest decimal form + "厘米" (-160 gives "=1.6厘米").
QString centimetreLabel(int tenthMm);

// The six numbers and the feed direction as the offset window stores them.
struct OffsetValues {
    int xMoveTenthMm = 0;
    int yMoveTenthMm = 0;
    int pWidthTenthMm = PaperRange::kDefaultWidthTenthMm;
    int pHeightTenthMm = PaperRange::kDefaultHeightTenthMm;
    int tWidthPx = OffsetRange::kDefaultScreenWidthPx;
    int tHeightPx = OffsetRange::kDefaultScreenHeightPx;
    bool landscape = false;
};

// A template row as the window shows it: field texts as stored (a column
// without a value shows an empty field).
struct OffsetTemplate {
    int checkTypeId = 0;
    QString typeName;
    QString xMove, yMove, tHeight, tWidth, pHeight, pWidth;
    bool landscape = false;
};

struct OffsetListEntry {
    QString typeName;
    int checkTypeId = 0;
};

class TemplateOffset {
public:
    explicit TemplateOffset(DbConnection &db);

    // Full names of the enabled templates in name order, blank names left
    // out. Empty on a database failure.
    QList<OffsetListEntry> enabledTemplates();

    // The template of that full name (trimmed). nullopt when there is none
    // or the read fails. An older database without the paper columns shows
    // the default paper size.
    std::optional<OffsetTemplate> loadByTypeName(const QString &typeName);

    enum class SaveResult { Changed, Unchanged, Failed };
    // Stores all six numbers and the feed direction of the template together
    // (values brought within their ranges). An older database without the
    // paper columns still gets the offset and the rest.
    SaveResult save(int checkTypeId, const OffsetValues &values);

    // One arrow press: moves the value by step, within the offset range.
    static int stepped(int valueTenthMm, int stepTenthMm);

private:
    bool hasPaperColumns();
    DbConnection &m_db;
};
