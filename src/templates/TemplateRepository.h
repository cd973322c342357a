#pragma once

// The one writer of templates: CKTypeTable rows, their item layouts
// (ckControl) and their settings (the "cfg…" rows of DMTable). Every change
// is announced through TemplateChanges, so the layout caches, the print
// engine and open bill windows reload whatever process-wide connection made
// it. Reads of one template's settings for a bill live here as well.
//
// Every value is bound; no name from outside reaches statement text.

#include <QHash>
#include <QStringList>
#include <QVariant>
#include <QObject>
#include <QSet>
#include <QString>

class DbConnection;
class ServerNotices;

// What a bill takes from its template besides the item layouts: the option
// boxes, the remembered settings and which items the layout shows.
struct TemplateSettings {
    int templateId = 0;
    QString lastName;  // TypeDescribe, stored with a bill as 模板种类
    QString checkBoxs; // captions of the option boxes, comma-separated
    QHash<QString, QString> config; // "cfg…" settings by upper-case name
    QSet<QString> shownItems;       // upper-case names the layout shows
    bool layoutKnown = false;       // false: no layout was read (everything shows)

    QString configValue(const QString &name) const { return config.value(name.toUpper()); }
};

// Announces template changes to whoever listens (one object per process).
class TemplateChanges : public QObject {
    Q_OBJECT
public:
    static TemplateChanges &instance();
    // templateId 0: every template may have changed. On an office's server
    // the other desks hear it too.
    void announce(int templateId);
    // On an office's server: changes other desks announce arrive here too
    // (while the event loop runs), as changed(templateId).
    void listenTo(const QString &connectionString);
    // Takes in what other desks announced without waiting for the event loop.
    void pollServer();

signals:
    void changed(int templateId);

private:
    QString m_listeningTo;
    ServerNotices *m_notices = nullptr;
};

class TemplateRepository {
public:
    explicit TemplateRepository(DbConnection &db) : m_db(db) {}

    // The settings of one template; an unknown id gives an empty record with
    // templateId 0. Raises DbError.
    TemplateSettings settings(int templateId);

    // Writes one "cfg…" setting of a template (the first row of that name in
    // any letter case, or a new one). Raises DbError.
    void setConfig(int templateId, const QString &name, const QString &value);

    // The overall offset, screen size, feed direction and (when the table has
    // the columns) paper size of one template; rows changed. Raises DbError.
    struct Placement {
        int xMoveTenthMm = 0, yMoveTenthMm = 0;
        int tWidthPx = 0, tHeightPx = 0;
        bool landscape = false;
        bool withPaper = false;
        int pWidthTenthMm = 0, pHeightTenthMm = 0;
    };
    int setPlacement(int templateId, const Placement &p);
    // The offset and feed direction of every template (hidden ones too);
    // rows changed. Raises DbError.
    int setOffsetOfAll(int xMoveTenthMm, int yMoveTenthMm, int hvPrint);
    // Records the layout cache file of a template. Raises DbError.
    void setIniFile(int templateId, const QString &fileName);

    // ---- Item layouts (ckControl), as design mode and the designer edit them.
    // Columns are named from itemColumns() only; anything else raises DbError.
    static const QStringList &itemColumns();
    // The editable columns of one item's first layout row, by their names in
    // itemColumns(); empty when the template has no row for the item.
    // Raises DbError.
    QVariantHash itemRow(int templateId, const QString &ctlName);
    // Number of layout rows of one item (more than one is a damaged template).
    int itemRowCount(int templateId, const QString &ctlName);
    // Writes the given columns of the item's rows; rows changed (0: no row).
    // Raises DbError.
    int setItemColumns(int templateId, const QString &ctlName, const QVariantHash &columns);
    // A new layout row for the item with the given columns. Raises DbError.
    void insertItem(int templateId, const QString &ctlName, const QVariantHash &columns);
    // Adds delta to a numeric column of the item's rows; rows changed.
    int addToItemColumn(int templateId, const QString &ctlName, const QString &column, int delta);

    // The bill face's real size; rows changed. Raises DbError.
    int setPaperSize(int templateId, int pWidthTenthMm, int pHeightTenthMm);
    // The captions of the option boxes, comma-separated; rows changed.
    int setCheckBoxs(int templateId, const QString &captions);
    // The sample text of an item of a bill kind (NameDict.CtlData); rows
    // changed. Announced for every template (items are shared by a kind).
    int setSampleText(const QString &kindName, const QString &ctlName, const QString &text);

private:
    DbConnection &m_db;
};
