/*
 * Carries out the template manager's changes to the CKTypeTable catalogue and its companion
 * tables, ckControl for item layouts and DMTable for settings, and reports each outcome as a
 * Result that the window turns into messages. Actions on several rows run inside one
 * DbTransaction. Each id is announced through TemplateChanges only after the commit, so listeners
 * never reload a state that was not committed. Picture files are touched only by remove and
 * cloneTemplate, and only as bare names under the Image folder of m_runPath: remove deletes the
 * file after its commit, while clone writes a hidden temporary file before the insert and renames
 * it after the commit. Clone and rename both start from a proposal shown to the clerk, clean the
 * answer and refuse a name that already exists for the template's kind.
 */
#include "templates/TemplateCatalogWriter.h"

#include "db/Database.h"
#include "templates/ServerData.h"
#include "templates/CheckTypeCatalog.h"
#include "templates/TemplateRepository.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace {

// Accepts a name with no path separator of either kind that is neither "." nor "..", so joining it
// to the Image folder cannot reach another folder; the empty name is refused as well.
bool isBareFileName(const QString &name)
{
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\') && name != QLatin1String(".")
           && name != QLatin1String("..");
}

// Escapes a value for a "like … escape '\'" pattern. The backslash is replaced first; otherwise
// the backslashes added for % and _ would be doubled again. Example: "a_b%" becomes "a\_b\%", and
// each wildcard then matches only itself.
QString escapeLike(QString s)
{
    s.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    s.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    s.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return s;
}

// The single :id binding used by the per-template selects and deletes below.
SqlParams idParam(int id)
{
    return {{QStringLiteral("id"), id}};
}

// Runs one update per template id in one transaction and announces each id;
// count is the number of templates changed.
TemplateCatalogWriter::Result updateEach(DbConnection &db, const QList<int> &ids, const QString &sql,
                                         const SqlParams &values)
{
    TemplateCatalogWriter::Result r;
    try {
        DbTransaction tx(db);
        // values is copied for each id, so every statement gets the shared bindings plus exactly
        // one :id.
        for (int id : ids) {
            SqlParams p = values;
            p << qMakePair(QStringLiteral("id"), QVariant(id));
            // A row counts once when the update touched it. For example, ids {3, 7, 9}, where 7 no
            // longer exists, give a count of 2.
            r.count += db.exec(sql, p) > 0;
        }
        tx.commit();
    } catch (const DbError &) {
        // Any database error zeroes the count, because the updates before it were never committed.
        // It also skips the announcements below, so nothing reloads.
        r.count = 0;
        r.message = QStringLiteral("模板设置失败,中止！~");
        return r;
    }
    // Announced only after the commit, so windows that reload on the signal read the new values.
    // Ids whose row was missing are announced too.
    for (int id : ids)
        TemplateChanges::instance().announce(id);
    r.ok = true;
    return r;
}

} // namespace

// The captions follow the Tab values 0 to 3, so a tab's index serves both as the caption's
// position and as the enum value.
QStringList TemplateCatalogWriter::tabCaptions()
{
    return {QStringLiteral("所有可用模板"), QStringLiteral("常用的模板"), QStringLiteral("默认的模板"),
            QStringLiteral("隐藏的模板")};
}

QString TemplateCatalogWriter::allKinds()
{
    return QStringLiteral("所有模板种类");
}

QString TemplateCatalogWriter::imageDir() const
{
    // Pictures are resolved against the run path given at construction, not against the process's
    // current folder.
    return QDir(m_runPath).filePath(QStringLiteral("Image"));
}

bool TemplateCatalogWriter::isProgramPicture(const QString &fileName)
{
    // Program pictures are the fallback form picture and any name starting with sys_, matched
    // ignoring letter case. remove leaves these files in place even when no template uses them any
    // more.
    return fileName.compare(CatalogValue::DefaultPicture, Qt::CaseInsensitive) == 0
           || fileName.startsWith(QLatin1String("sys_"), Qt::CaseInsensitive);
}

DbQuery TemplateCatalogWriter::list(Tab tab, const QString &kind, const QString &keyword)
{
    // The aliases become the grid's column captions. Every filter below is appended to this WHERE
    // clause, and every value is bound.
    QString sql = QStringLiteral("SELECT CheckTypeID as 编号,TypeName as 模板种类,isdefault as 默认,IsCommon as 常用, "
                                 "Visiable as 是否启用,TypeFirstName,ImgFile as 底图 From CKTypeTable Where ");
    SqlParams p{{QStringLiteral("on"), CatalogValue::Enabled}};
    switch (tab) {
    case Tab::All:
        sql += QStringLiteral("Visiable=:on");
        break;
    case Tab::Common:
        sql += QStringLiteral("Visiable=:on and IsCommon=:common");
        p << qMakePair(QStringLiteral("common"), QVariant(CatalogValue::Common));
        break;
    case Tab::Defaults:
        sql += QStringLiteral("Visiable=:on and IsDefault=:def");
        p << qMakePair(QStringLiteral("def"), QVariant(CatalogValue::Default));
        break;
    case Tab::Hidden:
        // Hidden means any value other than Enabled, NULL included, so a row whose Visiable was
        // never set appears here instead of vanishing from all four tabs.
        sql += QStringLiteral("(Visiable is null or Visiable<>:on)");
        break;
    }
    // The kind filter is a prefix match: kind "AB" also lists "ABC（x）". An empty kind or the
    // allKinds() entry means no filter.
    if (!kind.isEmpty() && kind != allKinds()) {
        sql += QStringLiteral(" and TypeName like :kind escape '\\'");
        p << qMakePair(QStringLiteral("kind"), QVariant(escapeLike(kind) + u'%'));
    }
    const QString key = keyword.trimmed();
    if (!key.isEmpty()) {
        // like ignores the letter case of latin letters, as the upper-cased key did
        sql += QStringLiteral(" and TypeName like :key escape '\\'");
        // Worked example: keyword " ab_ " is trimmed, upper-cased and escaped to "%AB\_%", so the
        // underscore matches only an underscore and the key may stand anywhere in the full name.
        p << qMakePair(QStringLiteral("key"), QVariant(u'%' + escapeLike(key.toUpper()) + u'%'));
    }
    sql += QStringLiteral(" order by TypeName");
    return m_db.query(sql, p);
}

TemplateCatalogWriter::Buttons TemplateCatalogWriter::buttonsFor(Tab tab)
{
    Buttons b;
    // Delete is offered on every tab except Defaults. noCommon appears only on the Common tab,
    // where every listed row is already common.
    b.remove = tab != Tab::Defaults;
    b.noCommon = tab == Tab::Common;
    switch (tab) {
    case Tab::All:
        b.setDefault = b.setCommon = b.hide = true;
        break;
    case Tab::Common:
        b.setDefault = b.hide = true;
        break;
    case Tab::Defaults:
        break;
    case Tab::Hidden:
        b.setDefault = b.setCommon = b.show = true;
        break;
    }
    return b;
}

TemplateCatalogWriter::Result TemplateCatalogWriter::makeDefault(int id)
{
    Result r;
    try {
        CheckTypeCatalog catalog(m_db);
        // An id that yields no first name, whether from a missing row or an empty kind, is refused
        // with a message before anything is written.
        const QString first = catalog.loadCheckTypeFirstNameByID(id);
        if (first.isEmpty()) {
            r.message = QStringLiteral("没有选中要设置的票据模板！");
            return r;
        }
        DbTransaction tx(m_db);
        // The whole kind is cleared first and then this row is set, which leaves exactly one
        // default per kind. The kind match ignores letter case, so "ab" and "AB" count as one
        // kind. Both updates are committed together.
        m_db.exec(QStringLiteral("update CKTypeTable set IsDefault=:no where TypeFirstName=:first collate nocase"),
                  {{QStringLiteral("no"), CatalogValue::NotDefault}, {QStringLiteral("first"), first}});
        // A default is also made enabled and common, so it lists in the All, Common and Defaults
        // tabs.
        m_db.exec(QStringLiteral("update CKTypeTable set IsDefault=:def, Visiable=:on, IsCommon=:common "
                                 "where CheckTypeID=:id"),
                  {{QStringLiteral("def"), CatalogValue::Default},
                   {QStringLiteral("on"), CatalogValue::Enabled},
                   {QStringLiteral("common"), CatalogValue::Common},
                   {QStringLiteral("id"), id}});
        tx.commit();
        TemplateChanges::instance().announce(0);
        r.ok = true;
        r.count = 1;
        r.message = QStringLiteral("默认【") + first + QStringLiteral("票据】模板设置成功！");
    } catch (const DbError &) {
        // silent, as the window has always been
    }
    // On a database error, r still has ok=false, count 0 and an empty message.
    return r;
}

TemplateCatalogWriter::Result TemplateCatalogWriter::makeCommon(const QList<int> &ids)
{
    Result r = updateEach(m_db, ids,
                          QStringLiteral("update CKTypeTable set Visiable=:on, IsCommon=:common where CheckTypeID=:id"),
                          {{QStringLiteral("on"), CatalogValue::Enabled}, {QStringLiteral("common"), CatalogValue::Common}});
    // The count in the message is the number of rows the update changed, so ids whose template has
    // gone are not counted.
    if (r.ok)
        r.message = QStringLiteral("共添加 ") + QString::number(r.count) + QStringLiteral(" 个模板为常用模板！")
                    + QStringLiteral("\n\r\n\r") + QStringLiteral("新设置常用快递后，请重开快递单填开界面生效~");
    return r;
}

TemplateCatalogWriter::Result TemplateCatalogWriter::removeFromCommon(const QList<int> &ids)
{
    Result r;
    try {
        DbTransaction tx(m_db);
        for (int id : ids) {
            // Each row's standing is read inside the same transaction that changes it.
            const DbQuery q = m_db.query(QStringLiteral("select IsDefault from CKTypeTable where CheckTypeID=:id"),
                                         idParam(id));
            // An id whose row is gone is skipped without a notice.
            if (q.isEmpty())
                continue;
            // A default template stays common. It is skipped with one notice per refused row and
            // is left out of the count.
            if (q.text(0, 0) == CatalogValue::Default) {
                r.notices << QStringLiteral("默认模板不能从常用模板移出！");
                continue;
            }
            r.count += m_db.exec(QStringLiteral("update CKTypeTable set Visiable=:on, IsCommon=:no where CheckTypeID=:id"),
                                 {{QStringLiteral("on"), CatalogValue::Enabled},
                                  {QStringLiteral("no"), CatalogValue::NotCommon},
                                  {QStringLiteral("id"), id}}) > 0;
        }
        tx.commit();
    } catch (const DbError &) {
        r.count = 0;
        r.message = QStringLiteral("模板设置失败,中止！~");
        return r;
    }
    // Every id is announced, refused and missing ones included.
    for (int id : ids)
        TemplateChanges::instance().announce(id);
    r.ok = true;
    r.message = QStringLiteral("共从常用模板移出 ") + QString::number(r.count) + QStringLiteral(" 个模板为普通模板！");
    return r;
}

TemplateCatalogWriter::Result TemplateCatalogWriter::hide(const QList<int> &ids)
{
    // Only Visiable changes; IsCommon and IsDefault stay as they were, so enable later brings back
    // the same standing.
    Result r = updateEach(m_db, ids, QStringLiteral("update CKTypeTable set Visiable=:off where CheckTypeID=:id"),
                          {{QStringLiteral("off"), CatalogValue::Hidden}});
    if (r.ok)
        r.message = QStringLiteral("隐藏的模板，可在【隐藏的模板】中重新启用。");
    return r;
}

TemplateCatalogWriter::Result TemplateCatalogWriter::enable(const QList<int> &ids)
{
    // updateEach's Result is returned unchanged: ok with an empty message on success.
    return updateEach(m_db, ids, QStringLiteral("update CKTypeTable set Visiable=:on where CheckTypeID=:id"),
                      {{QStringLiteral("on"), CatalogValue::Enabled}});
}

TemplateCatalogWriter::Result TemplateCatalogWriter::remove(int id)
{
    Result r;
    QString picture;
    try {
        const DbQuery q =
            m_db.query(QStringLiteral("select TypeName, ImgFile from CKTypeTable where CheckTypeID=:id"), idParam(id));
        // A missing row counts as done: ok with count 0, so deleting a template that was already
        // deleted is not an error.
        if (q.isEmpty()) {
            r.ok = true;
            return r;
        }
        const QString typeName = q.text(0, 0);
        // A full name with either a full-width or an ASCII opening bracket passes. One with
        // neither is refused before anything is deleted.
        if (!typeName.contains(QStringLiteral("（")) && !typeName.contains(u'(')) {
            r.message = QStringLiteral("获取单据类型失败：") + typeName;
            return r;
        }
        picture = q.text(0, 1);
        DbTransaction tx(m_db);
        // Layouts, the catalogue row and the settings are deleted within one transaction.
        m_db.exec(QStringLiteral("delete from ckControl where CheckTypeID=:id"), idParam(id));
        m_db.exec(QStringLiteral("delete from CKTypeTable where CheckTypeID=:id"), idParam(id));
        m_db.exec(QStringLiteral("delete from DMTable where CheckTypeID=:id"), idParam(id));
        // The check runs after this template's own row is deleted, so any row still naming the
        // picture belongs to another template. In that case the file is kept.
        const bool shared = !picture.isEmpty()
                            && !m_db.query(QStringLiteral("select 1 from CKTypeTable where ImgFile=:f limit 1"),
                                           {{QStringLiteral("f"), picture}})
                                    .isEmpty();
        tx.commit();
        if (shared)
            picture.clear();
    } catch (const DbError &) {
        r.message = QStringLiteral("模板删除失败,中止！~");
        return r;
    }
    TemplateChanges::instance().announce(id);
    // The file is removed only after the commit, so a failed delete never costs a remaining
    // template its picture. A name with a path part, or a program picture, is never removed.
    if (isBareFileName(picture) && !isProgramPicture(picture))
        QFile::remove(QDir(imageDir()).filePath(picture));
    r.ok = true;
    r.count = 1;
    return r;
}

QString TemplateCatalogWriter::cleanName(const QString &answer)
{
    QString s = answer.trimmed();
    // Worked example: " a（b）c d " becomes "abcd". Brackets of both widths, the quote, %, * and ?
    // are dropped, and so is every blank, including those inside the name.
    static const QString drop = QStringLiteral("()（）'%*?");
    QString out;
    for (const QChar c : s)
        if (!drop.contains(c) && !c.isSpace())
            out += c;
    return out;
}

QString TemplateCatalogWriter::cloneProposal(int id)
{
    CheckTypeCatalog catalog(m_db);
    // The clone prompt's proposal comes straight from loadCheckTypeLastNameByID; cloneTemplate
    // compares the clerk's answer with this value.
    return catalog.loadCheckTypeLastNameByID(id);
}

QString TemplateCatalogWriter::renameProposal(int id)
{
    CheckTypeCatalog catalog(m_db);
    // Worked example: full name "AB（xy）" with first name "AB" first loses the first occurrence of
    // "AB", then one of each full-width bracket, leaving "xy".
    QString full = catalog.loadCheckTypeFullNameByID(id);
    const QString first = catalog.loadCheckTypeFirstNameByID(id);
    if (!first.isEmpty()) {
        const qsizetype at = full.indexOf(first);
        if (at >= 0)
            full.remove(at, first.size());
    }
    for (const QString &b : {QStringLiteral("（"), QStringLiteral("）")}) {
        const qsizetype at = full.indexOf(b);
        if (at >= 0)
            full.remove(at, 1);
    }
    return full;
}

TemplateCatalogWriter::Result TemplateCatalogWriter::cloneTemplate(int id, const QString &answer)
{
    Result r;
    const QString proposal = cloneProposal(id);
    // An empty answer or the unchanged proposal is a cancel, answered with ok=false and no
    // message.
    if (answer.isEmpty() || answer == proposal)
        return r;
    const QString name = cleanName(answer);
    if (name.isEmpty()) {
        r.message = QStringLiteral("输入了无效的字符(引号\\?\\*\\(\\)\\%)!");
        return r;
    }
    QString tmpPicture, newPicture;
    try {
        CheckTypeCatalog catalog(m_db);
        const QString first = catalog.loadCheckTypeFirstNameByID(id);
        // The new name is checked within the source's kind, because the clone keeps that kind.
        if (catalog.CheckTypeExists(first, name)) {
            r.message = QStringLiteral("模板名字已经存在,请确认是否输入了重复的名字或该模版正被隐藏。");
            return r;
        }
        const QString code = CheckTypeCatalog::getTypeCodeByTypeName(first);
        // Without a type code for the kind the picture cannot be named, so this is raised as a
        // DbError and ends in the catch's message.
        if (code.isEmpty())
            throw DbError(QStringLiteral("没有找到模板的主类型编码:") + first);
        DbTransaction tx(m_db);
        // The new id is taken inside the same transaction that inserts the row.
        const int newId = catalog.loadMaxNewCheckTypeId().toInt();
        const DbQuery src = m_db.query(QStringLiteral("select * from CKTypeTable where CheckTypeID=:id"), idParam(id));
        if (src.isEmpty())
            throw DbError(QStringLiteral("找不到源模板，ID=") + QString::number(id));
        const QString srcPicture = src.text(QStringLiteral("ImgFile"));
        // The picture first: a clone whose picture cannot be copied is not made.
        if (!srcPicture.isEmpty()) {
            if (!isBareFileName(srcPicture))
                throw DbError(QStringLiteral("底图文件名无效：") + srcPicture);
            // The clone gets a picture file of its own, named from the kind code, the new id and
            // .jpg. Deleting either template later therefore does not take the other's picture.
            newPicture = code + QString::number(newId) + QStringLiteral(".jpg");
            QFile from(QDir(imageDir()).filePath(srcPicture));
            if (!from.open(QIODevice::ReadOnly))
                throw DbError(from.fileName() + QStringLiteral("：") + from.errorString());
            const QByteArray bytes = from.readAll();
            // On an office's server the picture is the office's: the other
            // desks fetch it from there.
            if (m_db.isServer())
                ServerData::storePicture(m_db, newPicture, bytes);
            // The picture is written first as a hidden .part file. It takes its final name only
            // after the commit, and the catch removes it on any failure.
            tmpPicture = QDir(imageDir()).filePath(QStringLiteral(".") + newPicture + QStringLiteral(".part"));
            QFile to(tmpPicture);
            if (!to.open(QIODevice::WriteOnly | QIODevice::Truncate) || to.write(bytes) != bytes.size()) {
                const QString why = to.errorString();
                to.close();
                throw DbError(tmpPicture + QStringLiteral("：") + why);
            }
            to.close();
        }
        // These values are copied from the source when its row has the column. IsDefault is not
        // among them: p5 sets NotDefault, which keeps one default per kind.
        const QStringList copied{QStringLiteral("XMove"),     QStringLiteral("YMove"),       QStringLiteral("THeight"),
                                 QStringLiteral("TWidth"),    QStringLiteral("HVPrint"),     QStringLiteral("Visiable"),
                                 QStringLiteral("CheckBoxs"), QStringLiteral("ShowOrd"),     QStringLiteral("IsCommon"),
                                 QStringLiteral("PWidth"),    QStringLiteral("PHeight"),     QStringLiteral("InputBgColor"),
                                 QStringLiteral("InputFtColor")};
        QStringList cols{QStringLiteral("CheckTypeID"), QStringLiteral("ImgFile"), QStringLiteral("TypeFirstName"),
                         QStringLiteral("TypeName"), QStringLiteral("TypeDescribe"), QStringLiteral("IsDefault")};
        SqlParams p{{QStringLiteral("p0"), newId},
                    {QStringLiteral("p1"), newPicture.isEmpty() ? QVariant() : QVariant(newPicture)},
                    {QStringLiteral("p2"), first},
                    {QStringLiteral("p3"), CheckTypeCatalog::fullTypeName(first, name)},
                    {QStringLiteral("p4"), name},
                    {QStringLiteral("p5"), CatalogValue::NotDefault}};
        for (const QString &c : copied) {
            if (src.fieldIndex(c) < 0)
                continue;
            // Each copied column is numbered by the current length of cols, so names and :p marks
            // stay aligned. If only XMove and YMove exist, they become p6 and p7 and the insert
            // lists :p0 to :p7.
            p << qMakePair(QStringLiteral("p") + QString::number(cols.size()), src.value(c));
            cols << c;
        }
        QStringList marks;
        for (int i = 0; i < cols.size(); ++i)
            marks << QStringLiteral(":p") + QString::number(i);
        m_db.exec(QStringLiteral("insert into CKTypeTable (") + cols.join(u',') + QStringLiteral(") values (")
                      + marks.join(u',') + u')',
                  p);
        // Every layout column except ID and CheckTypeID is copied, so columns added to ckControl
        // later carry over. The names pass through checkedName before they enter the SQL text.
        const QStringList layoutCols = m_db.columnNames(QStringLiteral("ckControl"));
        QStringList carried;
        for (const QString &c : layoutCols)
            if (c.compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0
                && c.compare(QLatin1String("CheckTypeID"), Qt::CaseInsensitive) != 0)
                carried << DbConnection::checkedName(c);
        const int n = m_db.exec(QStringLiteral("insert into ckControl (CheckTypeID,") + carried.join(u',')
                                    + QStringLiteral(") select :newId,") + carried.join(u',')
                                    + QStringLiteral(" from ckControl where CheckTypeID=:id order by ID"),
                                {{QStringLiteral("newId"), newId}, {QStringLiteral("id"), id}});
        // A source with no layout rows fails the whole clone, so no catalogue row is committed
        // without items.
        if (n == 0)
            throw DbError(QStringLiteral("找不到源模板细节数据，ID=") + QString::number(id));
        tx.commit();
        if (!tmpPicture.isEmpty()) {
            std::error_code ec;
            std::filesystem::rename(std::filesystem::path(tmpPicture.toStdString()),
                                    std::filesystem::path(QDir(imageDir()).filePath(newPicture).toStdString()), ec);
            tmpPicture.clear();
        }
        TemplateChanges::instance().announce(newId);
        r.ok = true;
        r.count = 1;
        r.message = QStringLiteral("克隆模板成功，已新增一个同类模板~");
    } catch (const DbError &e) {
        if (!tmpPicture.isEmpty())
            QFile::remove(tmpPicture);
        r.message = QStringLiteral("修改失败，错误=") + e.message();
    }
    return r;
}

TemplateCatalogWriter::Result TemplateCatalogWriter::renameTemplate(int id, const QString &answer)
{
    Result r;
    const QString proposal = renameProposal(id);
    if (answer.isEmpty() || answer == proposal)
        return r;
    const QString name = cleanName(answer);
    if (name.isEmpty()) {
        r.message = QStringLiteral("输入了无效的字符(引号\\?\\*\\(\\)\\%)!");
        return r;
    }
    try {
        CheckTypeCatalog catalog(m_db);
        const QString first = catalog.loadCheckTypeFirstNameByID(id);
        if (catalog.CheckTypeExists(first, name)) {
            r.message = QStringLiteral("模板名字已经存在,请确认是否输入了重复的名字或者改模版正被隐藏。");
            return r;
        }
        // Rename keeps the kind. TypeFirstName is written again from the current first name and
        // TypeName is rebuilt from it, so the three name columns agree.
        m_db.exec(QStringLiteral("update CKTypeTable set TypeDescribe=:last, TypeFirstName=:first, TypeName=:full "
                                 "where CheckTypeID=:id"),
                  {{QStringLiteral("last"), name},
                   {QStringLiteral("first"), first},
                   {QStringLiteral("full"), CheckTypeCatalog::fullTypeName(first, name)},
                   {QStringLiteral("id"), id}});
        TemplateChanges::instance().announce(id);
        r.ok = true;
        r.count = 1;
        r.message = QStringLiteral("重名名成功~");
    } catch (const DbError &e) {
        r.message = QStringLiteral("修改失败，错误=") + e.message();
    }
    return r;
}
