#pragma once

// The template catalogue: look-ups over CKTypeTable (templates), NameDict
// (items of a bill kind) and ckControl (item layouts per template). One
// instance lives with the frame window's services and runs on the shared
// connection. Nothing is cached: every call reads the database afresh, so a
// change made by one window is seen by the next look-up of any other.
//
// Every value is bound; the only names spliced into statement text are the
// history tables and columns of loadCheckNOList, taken from fixed lists.
// Names compare without regard to letter case ("zdQY" finds "ZDQY").

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <optional>

class DbConnection;

// Captions and values stored in CKTypeTable.
namespace CatalogValue {
inline const QString Enabled = QStringLiteral("启用");      // Visiable
inline const QString Hidden = QStringLiteral("停用隐藏");   // Visiable
inline const QString Default = QStringLiteral("默认");      // IsDefault
inline const QString NotDefault = QStringLiteral("0");      // IsDefault
inline const QString Common = QStringLiteral("是");         // IsCommon
inline const QString NotCommon = QStringLiteral("否");      // IsCommon
inline const QString DefaultPicture = QStringLiteral("dhd_default.jpg");
} // namespace CatalogValue

// One CKTypeTable row. Print geometry in 0.1 mm, screen geometry in pixels.
struct CheckTypeRecord {
    int checkTypeId = 0;
    QString typeName;      // full name: first + "（" + last + "）"
    QString typeFirstName; // bill kind (may be empty in older rows)
    QString typeDescribe;  // last name
    int xMoveTenthMm = 0;  // overall print offset, right positive
    int yMoveTenthMm = 0;  // overall print offset, down positive
    int tWidthPx = 780;    // entry-form picture size
    int tHeightPx = 420;
    int pWidthTenthMm = 2300; // bill face size (preview and designer only)
    int pHeightTenthMm = 1270;
    QString hvPrint;       // "1" landscape, anything else portrait
    QString imgFile;
    QString visiable;
    QString isDefault;
    QString isCommon;
    QString checkBoxs;     // comma-separated captions of DEFCHECK0, DEFCHECK1, ...
    int showOrd = 0;
    QString iniFile;
    QString inputBgColor;
    QString inputFtColor;
    QString preImgUrl;

    bool landscape() const { return hvPrint == QLatin1String("1"); }
    bool enabled() const { return visiable == CatalogValue::Enabled; }
    bool defaultTemplate() const { return isDefault == CatalogValue::Default; }
    bool common() const { return isCommon == CatalogValue::Common; }
    // File name inside "Image/" to show for this template.
    QString pictureFile() const { return imgFile.isEmpty() ? CatalogValue::DefaultPicture : imgFile; }
};

// One ckControl row: where one item of one template is shown and printed.
struct ItemLayout {
    int id = 0;
    int checkTypeId = 0;
    QString ctlName;  // upper case in the table
    QString ctlCName;
    QString ctlType;
    int ctlXTenthMm = 0; // print position before the overall offset
    int ctlYTenthMm = 0;
    int ctlWTenthMm = 0; // print box; 0 = not yet set
    int ctlHTenthMm = 0;
    int ctlLHTenthMm = 0; // wrapped line height; see lineHeightTenthMm()
    int srcXPx = 0;       // input control on the entry-form picture
    int srcYPx = 0;
    int srcWPx = 0;
    int srcHPx = 0;
    bool needPrint = false;
    bool needShow = false;
    QString ctlFontName;  // empty = "宋体"
    int ctlFontSizePt = 0;
    QString ctlFontColor; // decimal colour number; empty = window text colour
    int breakFontSizePt = 0;
    bool bold = false;
    bool italic = false;
    bool underLine = false;
    QString fitParam;     // cell width of equal-width printing, 0.1 mm; empty = off
    QString breakNum;     // wrap after this many Chinese characters; empty = off
    QString initValue;
    int showOrd = 0;
    // Barcode items (CtlType "BARCODE", "QRCODE", "PDF417"): the symbol
    // fills the print box CtlW × CtlH.
    QString barSource;         // item whose value it carries; empty: zdPJBH
    QString barText;           // fixed text carried instead, when not empty
    int barQuietTenthMm = -1;  // quiet zone each side; -1: the symbol's standard
    bool barHrt = false;       // the data as a line of text under the bars

    int lineHeightTenthMm() const { return ctlLHTenthMm > 0 ? ctlLHTenthMm : 50; }
    QString fontName() const { return ctlFontName.isEmpty() ? QStringLiteral("宋体") : ctlFontName; }
};

class CheckTypeCatalog {
public:
    explicit CheckTypeCatalog(DbConnection &db);

    // ---- Name rules (no database) ----
    // first + "（" + last + "）".
    static QString fullTypeName(const QString &first, const QString &last);
    // The bill kind read off a full name: up to the first "（", else up to the
    // first "(", else the whole name.
    static QString firstNameFromTypeName(const QString &typeName);
    // Short latin code of a bill kind ("支票" -> "zp"); "" for an unknown kind.
    static QString getTypeCodeByTypeName(const QString &firstName);

    // ---- Bill kinds (NameDict) ----
    QStringList loadCheckTypeFirstNameList();
    QString loadDefaultTypeFirstName();

    // ---- One template by id. Ids given as text that are not numbers find nothing. ----
    QString loadCheckTypeFirstNameByID(const QString &id);
    QString loadCheckTypeFirstNameByID(int id) { return loadCheckTypeFirstNameByID(QString::number(id)); }
    QString loadCheckTypeLastNameByID(const QString &id);
    QString loadCheckTypeLastNameByID(int id) { return loadCheckTypeLastNameByID(QString::number(id)); }
    QString loadCheckTypeFullNameByID(const QString &id);
    QString loadCheckTypeFullNameByID(int id) { return loadCheckTypeFullNameByID(QString::number(id)); }
    // HVPrint as text; "" when the template does not exist or the read fails.
    QString getHXPaperIn(int id);

    // ---- Ids by name ----
    // Id as text, "0" when no template has that full name.
    QString loadCheckTypeIDByTypeFullName(const QString &fullName);
    // By first and last name, then by the full name built from them; 0 if none.
    int loadCheckTypeIDByFirstAndLastName(const QString &first, const QString &last);
    // The kind's default template; without one (after a note) the lowest
    // enabled id; without that (after a second note) -1.
    int loadDefaultCheckTypeId(const QString &first);

    // ---- Lists of enabled templates ----
    // An empty kind leaves a note and answers an empty list.
    QStringList loadCheckTypeLastNameList(const QString &first);
    // All enabled templates when first is empty.
    QStringList loadCheckTypeFullNameList(const QString &first = QString());
    // Last names of enabled common templates, the default first.
    QStringList loadCommonTypeLastNameList(const QString &first);

    // ---- Services for clone, rename and import: failures raise DbError ----
    // Any template (hidden ones included) with this first and last name.
    // Raises DbError "CheckTypeExists:" + engine message.
    bool CheckTypeExists(const QString &first, const QString &last);
    // Largest id + 1 as text ("1" for an empty catalogue).
    // Raises DbError "NewMaxCheckTypeId:" + engine message.
    QString loadMaxNewCheckTypeId();
    // Offsets of a template of the kind, to seed an imported one; false when
    // the kind has none. Raises DbError "用户常用单据偏移参数获取失败!:" + message.
    bool loadUserXYMoveByFirstName(const QString &first, int &xMoveTenthMm, int &yMoveTenthMm);

    // ---- Print ----
    // Distance in 0.1 mm between the ctlx of two items of a template; the
    // default when fewer than two of them exist; 0 when the read fails.
    int getCellsWidth(int id, const QString &nameA, int defaultWidth, const QString &nameB);

    // ---- Bill numbers ----
    // Distinct values of a column of a history table, only of rows in the
    // given status when status is not empty. table is one of the history
    // tables (DataZPTable, ..., MultiPrintCDHP) and column one of its
    // columns; anything else gives an empty list, as does a failed read.
    QStringList loadCheckNOList(const QString &table, const QString &status, const QString &column);

    // ---- Rows ----
    std::optional<CheckTypeRecord> loadCheckTypeRecord(int id);
    // The template's item layouts in ShowOrd order (then row order).
    QList<ItemLayout> loadItemLayouts(int id);

    // Older databases lack CKTypeTable.TypeFirstName: adds the column and
    // fills it for rows with an empty one from TypeName (rows without a
    // bracket stay empty). Returns false when it fails; raises nothing.
    static bool repairTypeFirstName(DbConnection &db);

    // Runs when a look-up finds CKTypeTable.IsCommon missing. The windows
    // layer sets it to open the upgrade window; until then the catalogue
    // adds the column itself and marks the default templates common.
    void setSchemaUpgrade(std::function<void()> upgrade) { m_schemaUpgrade = std::move(upgrade); }

    // What the look-ups had to tell the clerk since the last call (a kind
    // without a default template, a repaired catalogue); the window that
    // asked shows them, the command line writes them out.
    QStringList takeNotes() { return std::exchange(m_notes, {}); }

private:
    void repairIsCommon();

    DbConnection &m_db;
    std::function<void()> m_schemaUpgrade;
    QStringList m_notes;
};
