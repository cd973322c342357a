#pragma once

// The one writer of templates: CKTypeTable rows, their item layouts
// (ckControl) and their settings (the "cfg…" rows of DMTable). Every change
// is announced through TemplateChanges, so the layout caches, the print
// engine and open bill windows reload whatever process-wide connection made
// it. Reads of one template's settings for a bill live here as well.
//
// Every value is bound; no name from outside reaches statement text.

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

class DbConnection;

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
    // templateId 0: every template may have changed.
    void announce(int templateId) { emit changed(templateId); }

signals:
    void changed(int templateId);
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

private:
    DbConnection &m_db;
};
