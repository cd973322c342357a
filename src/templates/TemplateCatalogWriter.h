#pragma once

// The template manager's writes to the catalogue: default and common
// standing, hiding and enabling, delete, clone and rename. It keeps the
// catalogue's rules (one default per kind, a default template is enabled and
// common) and announces every change through TemplateChanges, so caches and
// open bill windows reload. The window asks the clerk; this class only
// answers with results.
//
// Every value is bound. Picture files named by the database are used only as
// bare names inside Image/.

#include <QList>
#include <QString>
#include <QStringList>

class DbConnection;
class DbQuery;

class TemplateCatalogWriter {
public:
    TemplateCatalogWriter(DbConnection &db, const QString &runPath) : m_db(db), m_runPath(runPath) {}

    enum class Tab { All = 0, Common = 1, Defaults = 2, Hidden = 3 };
    static QStringList tabCaptions();
    // "所有模板种类", the first entry of the kind filter.
    static QString allKinds();

    // The grid's rows: 编号, 模板种类, 默认, 常用, 是否启用, TypeFirstName, 底图.
    // kind: a bill kind or allKinds(); keyword: matched anywhere in the full
    // name, letter case ignored. Raises DbError.
    DbQuery list(Tab tab, const QString &kind, const QString &keyword);

    // Which buttons a tab offers.
    struct Buttons {
        bool setDefault = false, setCommon = false, noCommon = false, hide = false, show = false, remove = false;
    };
    static Buttons buttonsFor(Tab tab);

    struct Result {
        bool ok = false;
        int count = 0;
        QString message;     // the closing message (or the failure)
        QStringList notices; // messages shown before it (refusals of single rows)
    };

    Result makeDefault(int id);
    Result makeCommon(const QList<int> &ids);
    Result removeFromCommon(const QList<int> &ids);
    Result hide(const QList<int> &ids);
    Result enable(const QList<int> &ids);
    // Deletes one template with its layouts and settings, and its picture
    // when no other template uses it (never the program's own pictures).
    // A full name without a bracket is refused ("获取单据类型失败：" + name).
    Result remove(int id);

    // The name the clerk typed, cleaned: trimmed, without ( ) （ ） ' % * ? and blanks.
    static QString cleanName(const QString &answer);
    // Proposals for the two input prompts.
    QString cloneProposal(int id);
    QString renameProposal(int id);
    // Both answer ok=false with an empty message when nothing is to be done
    // (empty answer, or the proposal unchanged).
    Result cloneTemplate(int id, const QString &answer);
    Result renameTemplate(int id, const QString &answer);

    // True for a picture that belongs to the program (fallback form, sys_*).
    static bool isProgramPicture(const QString &fileName);

private:
    QString imageDir() const;
    DbConnection &m_db;
    QString m_runPath;
};
