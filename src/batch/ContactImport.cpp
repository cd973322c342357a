/*
 * Imports spreadsheet rows into either the address book table or the batch list table, depending
 * on the scene. A fixed list of items ties each mapping box to a matching rule and to the column
 * it fills in each scene. The rules live in the MatchColumn table, seeded from defaultRules(), and
 * autoMatch() uses them to pick a sheet column for each box. run() then takes that box-to-column
 * choice, reads the rows from row 2 on and skips empty and duplicate rows. It inserts the rest
 * with one prepared statement inside a single transaction and records the outcome in an INI log
 * file.
 */
#include "batch/ContactImport.h"

#include "base/IniFile.h"
#include "db/Database.h"

#include <memory>

namespace ContactImport {

namespace {

// These two boxes fill no column of their own; run() reads their cells only to extend the remark.
const QString kOrderBox = QStringLiteral("orderNo");
const QString kMemberBox = QStringLiteral("memberId");

// The two remark boxes belong to both scenes. Any other item belongs to a scene only when it has a
// column there, so the bank items belong to the address book only.
bool inScene(const Item &item, Scene scene)
{
    if (item.box == kOrderBox || item.box == kMemberBox)
        return true;
    return scene == Scene::AddressBook ? !item.bookColumn.isEmpty() : !item.listColumn.isEmpty();
}

QString tableOf(Scene scene)
{
    return scene == Scene::AddressBook ? QStringLiteral("CKPersonalInfoTable") : QStringLiteral("ReceiverList");
}

// The duplicate check looks a row up by company, contact and phone once per
// imported row: without indexes every look-up reads the whole table.
void ensureDuplicateIndexes(DbConnection &db, const QString &table)
{
    // Each index is named table_column and is made only for a column the table really has. A
    // failure is swallowed because the look-up still works without the index.
    for (const char *column : {"全称", "联系人", "电话"}) {
        const QString c = QString::fromUtf8(column);
        try {
            if (db.columnExists(table, c))
                db.exec(QStringLiteral("create index if not exists ") + table + u'_' + c + QStringLiteral(" on ") + table
                        + QStringLiteral(" (") + c + u')');
        } catch (const DbError &) {
            // The check then works without them, only slower.
        }
    }
}

} // namespace

const QList<Item> &items()
{
    // The last two texts of an entry are the address book column and the batch list column; an
    // empty one keeps the item out of that scene. Order matters: autoMatch gives a header to the
    // first matching item, and run writes the columns in this order.
    static const QList<Item> list = {
        // Both scenes, in matching order.
        {"cbName", "*单位全称->", "单位全称", "全称", "全称"},
        {"cbContactor", "*联系人->", "联系人", "联系人", "联系人"},
        {"cbPhone", "*联系电话->", "电话", "电话", "电话"},
        {"cbHandset", "手机->", "手机", "手机", "手机"},
        {"cbProvince", "省->", "省", "省", "省"},
        {"cbBank", "开户银行->", "开户银行", "开户银行", ""},
        {"cbBankAccount", "银行账号->", "银行账号", "开户行账号", ""},
        {"cbBankAddr", "银行地址->", "银行地址", "开户行地址", ""},
        {"cbBankNO", "银行行号->", "银行行号", "开户行行号", ""},
        {"cbCity", "市/县->", "市", "市", "市"},
        {"cbTown", "镇/区->", "镇区", "镇区", "镇区"},
        {"cbAddress", "*详细地址->", "地址", "地址", "地址"},
        {"cbZipCode", "邮政编码->", "邮政编码", "邮编", "邮编"},
        {"cbCountry", "国家->", "国家", "国家", "国家"},
        {"cbRemark", "备注->", "备注", "扩展信息", "备注"},
        // Address book only.
        {"cbGroup", "地址薄分组->", "批打分组", "分组", ""},
        {"cbACCType", "单位类型->", "单位类型", "单位类型", ""},
        {"cbInputCode", "输入助记码->", "助记码", "助记码", ""},
        // Batch list only.
        {"cbListName", "批打分组->", "批打分组", "", "批打分组"},
        {"cbWPNR", "物品内容->", "物品内容", "", "内件说明"},
        {"cbDestSite", "目的站->", "目的站", "", "目的站"},
        {"cbAmount", "件数->", "件数", "", "件数"},
        {"cbWeight", "重量->", "重量", "", "重量"},
        {"cbMoney", "总费用->", "费用", "", "费用"},
        {"cbBaoJiaFee", "保价费->", "保价费", "", "保价费"},
        {"cbBaoJiaJE", "保价金额->", "保价金额", "", "保价金额"},
        {"cbJiaJiFee", "加急费->", "加急费", "", "加急费"},
        {"cbYunFee", "运费->", "运费", "", "运费"},
        {"cbSongHFee", "送货费->", "送货费", "", "送货费"},
        {"cbTiJi", "体积->", "体积", "", "体积"},
        {"cbBaoZFee", "包装费->", "包装费", "", "包装费"},
        {"cbDaisJE", "代收金额->", "代收金额", "", "代收金额"},
        {"cbShouxFee", "手续费->", "手续费", "", "手续费"},
        {"cbQiTaFee", "其他费->", "其他费", "", "其他费"},
        {"cbDef3", "自定义3->", "自定义3", "", "自定义3"},
        {"cbDef4", "自定义4->", "自定义4", "", "自定义4"},
        {"cbDef5", "自定义5->", "自定义5", "", "自定义5"},
        {"cbJEDX1", "金额大写1->", "金额大写1", "", "金额大写1"},
        {"cbWaybillNo", "快递单号->", "快递单号", "", "快递单号"},
        // Without a box: they go into the remark.
        {kOrderBox, "", "订单号", "", ""},
        {kMemberBox, "", "会员Id", "", ""},
    };
    return list;
}

const Item *itemByBox(const QString &box)
{
    // A linear search that returns nullptr when no item has this box.
    for (const Item &i : items())
        if (i.box == box)
            return &i;
    return nullptr;
}

// ---- Rules -----------------------------------------------------------------------------

const QList<QPair<QString, QString>> &defaultRules()
{
    // Each value is a comma list of header names for the item. Plain entries match a whole header,
    // and starred entries match anywhere inside it (see headerMatches).
    static const QList<QPair<QString, QString>> rules = {
        {"联系人", "联系人,收件人,收件人姓名,收货人,收件联系人,*姓名*,name,fullname"},
        {"单位全称", "会员ID,买家会员名,全称,单位全称,收件单位,收件公司,*公司*,企业名称"},
        {"电话", "收件电话,固定电话,联系方式,联系电话,*电话*"},
        {"手机", "收件手机,Mobile,移动电话,*手机*"},
        {"地址", "收件地址,*地址*,address"},
        {"省", "*省*,州,Province"},
        {"市", "市,县市,城市,二级区划,city"},
        {"镇区", "镇区,区县,三级区划,区镇"},
        {"邮政编码", "邮政编码,邮编,PostCode"},
        {"银行账号", "账号,银行账号,开户行账号,帐号"},
        {"银行行号", "银行行号,开户行行号,*行号"},
        {"银行地址", "银行地址,*行地址"},
        {"开户银行", "开户行,开户银行,银行名称,银行"},
        {"物品内容", "物品内容,内件说明,商品名称,宝贝名称,宝贝标题"},
        {"重量", "重量,计费重量,weight"},
        {"国家", "国家,country"},
        {"备注", "备注,买家留言,扩展信息"},
        {"目的站", "目的地,目的站,城市"},
        {"件数", "件数,数量"},
        {"费用", "费用,总费用,费用合计"},
        {"订单号", "订单编号,订单ID,订单号"},
        {"会员ID", "QQ,旺旺,会员ID,客户编号"},
        {"保价金额", "保价金额,声明价值,保险金额"},
        {"保价费", "保价费,保险费"},
        {"运费", "运费,运输费"},
        {"加急费", "加急费"},
        {"包装费", "包装费"},
        {"体积", "体积"},
        {"代收金额", "代收金额,代收金额小写,代收款"},
        {"手续费", "手续费,代收费"},
        {"金额大写1", "金额大写1,金额"},
        {"快递单号", "快递单号,运单号,运单编号,面单号"},
        {"自定义3", "自定义3"},
        {"自定义4", "自定义4"},
        {"自定义5", "自定义5"},
        {"助记码", "助记码"},
        {"批打分组", "分组,批打分组,导入分组"},
    };
    return rules;
}

void resetRules(DbConnection &db)
{
    // The text columns are NOCASE, so looking a rule up by item name ignores case: the member
    // item's 会员Id finds the 会员ID rule.
    if (!db.tableExists(QStringLiteral("MatchColumn")))
        db.exec(QStringLiteral("create table MatchColumn (Id INTEGER PRIMARY KEY AUTOINCREMENT, MatchType TEXT COLLATE "
                               "NOCASE, ItemName TEXT COLLATE NOCASE, SourceName TEXT COLLATE NOCASE, ShowOrd INTEGER "
                               "DEFAULT 0)"));
    // The delete and all the inserts share one transaction, which is committed only after the last
    // insert.
    DbTransaction tx(db);
    db.exec(QStringLiteral("delete from MatchColumn"));
    for (const auto &r : defaultRules())
        db.exec(QStringLiteral("insert into MatchColumn (MatchType, ItemName, SourceName, ShowOrd) values (:t,:i,:s,0)"),
                {{QStringLiteral("t"), kMatchType}, {QStringLiteral("i"), r.first}, {QStringLiteral("s"), r.second}});
    tx.commit();
}

void ensureRules(DbConnection &db)
{
    // The defaults are seeded only when the table is missing or empty, so rules that were changed
    // later are kept.
    try {
        if (!db.tableExists(QStringLiteral("MatchColumn"))
            || db.scalarText(QStringLiteral("select count(*) from MatchColumn")).toInt() == 0)
            resetRules(db);
    } catch (const DbError &) {
        // The rules then fall back to the items' own names.
    }
}

QString ruleOf(DbConnection &db, const QString &item)
{
    try {
        // When an item has several rules, the first one by Id wins. A blank rule or any database
        // error falls back to the item's own name, which then matches only a header of exactly
        // that name.
        const QString rule = db.scalarText(QStringLiteral("select SourceName from MatchColumn where ItemName=:i and "
                                                          "MatchType=:t order by Id limit 1"),
                                           {{QStringLiteral("i"), item}, {QStringLiteral("t"), kMatchType}});
        if (!rule.trimmed().isEmpty())
            return rule;
    } catch (const DbError &) {
    }
    return item;
}

bool headerMatches(const QString &rule, const QString &header)
{
    const QString h = header.trimmed();
    if (h.isEmpty())
        return false;
    // Entries are tried in order and the first hit wins; a blank header never matches.
    for (const QString &raw : rule.split(u',')) {
        const QString entry = raw.trimmed();
        if (entry.isEmpty())
            continue;
        if (!entry.contains(u'*')) {
            if (entry.compare(h, Qt::CaseInsensitive) == 0)
                return true;
        } else {
            // A star anywhere turns the entry into a substring test: *行号 also matches a header
            // that has 行号 in the middle.
            QString core = entry;
            core.remove(u'*');
            // Both sides in upper case: "*name*" finds "Name".
            if (!core.isEmpty() && h.toUpper().contains(core.toUpper()))
                return true;
        }
    }
    return false;
}

QString cleanRuleText(const QString &text)
{
    // Removes apostrophes and question marks and turns full-width commas into commas. The two
    // passes shrink runs of up to four commas to one, for example ",,,," becomes ",," and then
    // ",".
    QString s = text.trimmed();
    s.remove(u'\'');
    s.remove(u'?');
    s.replace(QStringLiteral("，"), QStringLiteral(","));
    for (int i = 0; i < 2; ++i)
        s.replace(QStringLiteral(",,"), QStringLiteral(","));
    return s.trimmed();
}

// ---- Header and matching ---------------------------------------------------------------

QList<Column> headerColumns(const QStringList &headerRow)
{
    QList<Column> out;
    // Numbers are 1-based sheet positions and stay put even when blank headers between them are
    // dropped; columns past kMaxHeaderColumns are ignored.
    for (int c = 0; c < headerRow.size() && c < kMaxHeaderColumns; ++c) {
        const QString text = headerRow.at(c).trimmed();
        if (!text.isEmpty())
            out << Column{c + 1, text};
    }
    return out;
}

int columnOfEntry(const QString &entry)
{
    // Reads the number from an entry such as 列3:..., which gives 3. An entry that does not start
    // with 列, has no colon or has no positive number there gives 0.
    if (!entry.startsWith(QStringLiteral("列")))
        return 0;
    const qsizetype colon = entry.indexOf(u':');
    if (colon < 0)
        return 0;
    bool ok = false;
    const int n = entry.mid(1, colon - 1).toInt(&ok);
    return ok && n > 0 ? n : 0;
}

QHash<QString, int> autoMatch(const QList<Column> &header, const std::function<QString(const QString &)> &rule,
                              Scene scene)
{
    // Each item's rule is resolved once through the callback, before any header is compared.
    QHash<QString, QString> rules;
    for (const Item &i : items())
        if (inScene(i, scene))
            rules.insert(i.box, rule(i.rule));
    QHash<QString, int> matched;
    // Headers are taken in sheet order, and each goes to the first unmatched item, in item order,
    // whose rule fits. So a header is used once and an item keeps its leftmost matching column:
    // with the default rules 公司电话 goes to cbName through *公司* before cbPhone is tried.
    for (const Column &c : header) {
        for (const Item &i : items()) {
            if (!inScene(i, scene) || matched.value(i.box) > 0)
                continue;
            if (headerMatches(rules.value(i.box), c.text)) {
                matched.insert(i.box, c.number);
                break;
            }
        }
    }
    return matched;
}

// ---- The run ---------------------------------------------------------------------------

QString duplicateQuestion(const QString &name, const QString &contact, bool withContact)
{
    // With withContact the contact is added in brackets, so the question names both keys the
    // look-up used.
    return QStringLiteral("单位\"") + name + u'"' + (withContact ? QStringLiteral("(联系人:") + contact + u')' : QString())
           + QStringLiteral("\"已经存在,是否跳过？点击\"是\"跳过,点击\"否\"继续添加！");
}

Report run(DbConnection &db, const QList<QStringList> &rows, const Options &o, const Callbacks &cb)
{
    Report report;
    auto col = [&o](const QString &box) { return o.columns.value(box); };
    // At least one of name, contact or address must be mapped; otherwise nothing is imported and
    // ran stays false.
    if (col(QStringLiteral("cbName")) <= 0 && col(QStringLiteral("cbContactor")) <= 0
        && col(QStringLiteral("cbAddress")) <= 0) {
        report.error = QStringLiteral("收、发件单位名称、联系人、地址不能同时为空，请选择有效的Excel数据文件并匹配项目！");
        return report;
    }
    report.ran = true;
    IniFile log(o.logPath);
    // The log keeps only this run: its three sections are cleared before anything is written.
    for (const char *section : {"LOG", "ERR", "INFO"})
        log.eraseSection(QLatin1String(section));
    log.writeString(QStringLiteral("INFO"), QStringLiteral("File"), QStringLiteral("数据文件来源:") + o.filePath);
    // The whole sheet's rows, also when it holds more than one run imports.
    const int dataRows = std::max<int>(0, std::max(o.usedRows, int(rows.size())) - 1);
    log.writeString(QStringLiteral("INFO"), QStringLiteral("Total"),
                    QStringLiteral("本次任务数据共有：") + QString::number(dataRows) + QStringLiteral("行"));

    const Scene scene = o.scene;
    const QString table = tableOf(scene);
    // The columns this scene writes, in item order.
    QList<const Item *> written;
    // written leaves out the two remark boxes and any item without a column in this scene. Its
    // order fixes the order of the column names, the :vN marks, the parameter names and the row
    // values, and all four must line up.
    for (const Item &i : items())
        if (inScene(i, scene) && !(scene == Scene::AddressBook ? i.bookColumn : i.listColumn).isEmpty())
            written << &i;

    if (o.judgeRepeated)
        ensureDuplicateIndexes(db, table);
    // The duplicate look-up and the insert, each prepared once for all rows.
    std::unique_ptr<DbPrepared> duplicate;
    // The look-up exists only when at least one key is chosen; "where 1=1" lets each key add its
    // own "and" condition.
    if (o.judgeRepeated && (o.byName || o.byContact || o.byPhone)) {
        QString sql = QStringLiteral("select 全称 from ") + table + QStringLiteral(" where 1=1");
        if (o.byName)
            sql += QStringLiteral(" and 全称=:n");
        if (o.byContact)
            sql += QStringLiteral(" and 联系人=:c");
        if (o.byPhone)
            sql += QStringLiteral(" and 电话=:p");
        duplicate = std::make_unique<DbPrepared>(db, sql + QStringLiteral(" limit 1"));
    }
    QStringList names, marks;
    for (int i = 0; i < written.size(); ++i) {
        names << (scene == Scene::AddressBook ? written.at(i)->bookColumn : written.at(i)->listColumn);
        marks << QStringLiteral(":v") + QString::number(i);
    }
    // The address book insert also sets its sort column to the constant 0, which needs no
    // parameter.
    if (scene == Scene::AddressBook) {
        names << QStringLiteral("排序");
        marks << QStringLiteral("0");
    }
    DbPrepared insert(db, QStringLiteral("insert into ") + table + QStringLiteral(" (") + names.join(u',')
                              + QStringLiteral(") values (") + marks.join(u',') + u')');
    // Where each value comes from and where the special ones sit among the written values.
    QList<int> writtenColumns;
    QStringList paramNames;
    for (int i = 0; i < written.size(); ++i) {
        writtenColumns << col(written.at(i)->box);
        paramNames << QStringLiteral("v") + QString::number(i);
    }
    // A slot is the index of a box among the written values, or -1 when the box is not written in
    // this scene. value() and setValue() ignore -1, so in the batch list the type is never set.
    auto slotOf = [&written](const char *box) {
        for (int i = 0; i < written.size(); ++i)
            if (written.at(i)->box == QLatin1String(box))
                return i;
        return -1;
    };
    const int slotName = slotOf("cbName"), slotContact = slotOf("cbContactor"), slotPhone = slotOf("cbPhone"),
              slotHandset = slotOf("cbHandset"), slotRemark = slotOf("cbRemark"), slotType = slotOf("cbACCType"),
              slotAddress = slotOf("cbAddress");
    const int nameColumn = col(QStringLiteral("cbName")), memberColumn = col(kMemberBox),
              orderColumn = col(kOrderBox), typeColumn = col(QStringLiteral("cbACCType"));
    DbTransaction tx(db);
    const int lastRow = int(rows.size());
    // Row 1 is the header, so data starts at sheet row 2. r is the sheet row, used for the N<r>
    // log key and for the stop callback; rows past kMaxRow end the loop.
    for (int r = 2; r <= lastRow; ++r) {
        if (r > kMaxRow) {
            report.cappedAtMaxRow = true;
            break;
        }
        const QStringList &cells = rows.at(r - 1);
        // Sheet columns are 1-based; 0, an unmapped box or a row too short yields empty text.
        auto cellAt = [&cells](int c) { return c > 0 && c <= cells.size() ? cells.at(c - 1).trimmed() : QString(); };
        // The values of the written columns, in item order.
        QStringList v;
        v.reserve(written.size());
        for (const int c : writtenColumns)
            v << cellAt(c);
        auto value = [&v](int slot) { return slot >= 0 ? v.at(slot) : QString(); };
        auto setValue = [&v](int slot, const QString &text) {
            if (slot >= 0)
                v[slot] = text;
        };
        // Only the first apostrophe in each phone value is removed.
        for (const int slot : {slotPhone, slotHandset}) {
            QString p = value(slot);
            const qsizetype q = p.indexOf(u'\'');
            if (q >= 0)
                p.remove(q, 1);
            setValue(slot, p);
        }
        QString name = value(slotName);
        // When the name column is also the member ID column, the name gets a 会员ID: prefix, and
        // trimming drops the leading space.
        if (nameColumn > 0 && nameColumn == memberColumn && !name.isEmpty())
            name = (QStringLiteral(" 会员ID:") + name).trimmed();
        setValue(slotName, name);
        QString remark = value(slotRemark);
        const QString orderNo = cellAt(orderColumn);
        const QString memberId = cellAt(memberColumn);
        // Order number and member ID are appended only when their option is on and the cell is not
        // empty. Remark 加急 with order 123 becomes "加急 订单号:123;", and an empty remark becomes
        // "订单号:123;".
        if (o.orderIdOn && !orderNo.isEmpty())
            remark = (remark + QStringLiteral(" 订单号:") + orderNo + u';').trimmed();
        if (o.memberIdOn && !memberId.isEmpty())
            remark = (remark + QStringLiteral("会员ID:") + memberId).trimmed();
        setValue(slotRemark, remark);
        // Without a fixed text or a type column the default type is used. A type cell counts as
        // 我方单位 only when its trimmed text is exactly that.
        if (scene == Scene::AddressBook) {
            QString type;
            if (o.fixedType)
                type = o.typeText.trimmed().isEmpty() ? QStringLiteral("往来单位") : o.typeText.trimmed();
            else if (typeColumn <= 0)
                type = QStringLiteral("往来单位");
            else
                type = cellAt(typeColumn) == QLatin1String("我方单位") ? QStringLiteral("我方单位")
                                                                       : QStringLiteral("往来单位");
            setValue(slotType, type);
        }
        const QString contact = value(slotContact);
        const QString phone = value(slotPhone);
        const QString rowKey = QStringLiteral("N") + QString::number(r);

        bool skip = false;
        // A row with no name, contact or phone is logged and counted as skipped without any
        // look-up.
        if (name.isEmpty() && contact.isEmpty() && phone.isEmpty()) {
            log.appendString(QStringLiteral("LOG"), rowKey, QStringLiteral("无效行，联系人、电话、全称均为空！"));
            skip = true;
        }
        try {
            if (!skip && duplicate) {
                SqlParams p;
                if (o.byName)
                    p << qMakePair(QStringLiteral("n"), QVariant(name));
                if (o.byContact)
                    p << qMakePair(QStringLiteral("c"), QVariant(contact));
                if (o.byPhone)
                    p << qMakePair(QStringLiteral("p"), QVariant(phone));
                if (duplicate->run(p)) {
                    // A duplicate is inserted only when asking is on, a callback exists and it
                    // answers false; without asking, every duplicate is skipped.
                    const bool skipIt = !o.askOnDuplicate || !cb.skipDuplicate
                                        || cb.skipDuplicate(duplicateQuestion(name, contact, o.byContact));
                    if (skipIt) {
                        skip = true;
                        // The log entry names the duplicate when it has a contact, and otherwise
                        // gives the address.
                        log.appendString(QStringLiteral("LOG"), rowKey,
                                         !contact.isEmpty()
                                             ? QStringLiteral("重复，单位：") + name + QStringLiteral(",联系人：") + contact
                                                   + QStringLiteral(",电话：") + phone
                                             : QStringLiteral("无效行，地址：") + value(slotAddress));
                    }
                }
            }
            // Values are bound by the names v0, v1, and so on, in written order.
            if (!skip) {
                SqlParams p;
                p.reserve(written.size());
                for (int i = 0; i < written.size(); ++i)
                    p << qMakePair(paramNames.at(i), QVariant(v.at(i)));
                insert.run(p);
            }
        } catch (const DbError &) {
            // A database error in the look-up or the insert is logged under ERR, and the row
            // counts as skipped; the run goes on with the next row.
            log.appendString(QStringLiteral("ERR"), rowKey,
                            QStringLiteral("错误，单位：") + name + QStringLiteral(",联系人：") + contact
                                + QStringLiteral(",电话：") + phone);
            skip = true;
        }
        skip ? ++report.skipped : ++report.written;
        // The stop callback sees each finished row with the last row number and can end the run
        // early.
        if (cb.stop && cb.stop(r, lastRow)) {
            report.stopped = true;
            break;
        }
    }
    // The transaction is committed also after a stop or the row cap, so every row inserted so far
    // is kept.
    tx.commit();

    // With no data rows at all the summary says so instead of giving counts.
    if (dataRows == 0)
        report.summary = QStringLiteral("导入完成，所选数据文件不存在有效数据！");
    else {
        report.summary = QStringLiteral("导入结束，共有 ") + QString::number(report.written)
                         + QStringLiteral(" 条导入成功！") + u'\n';
        if (report.skipped > 0)
            report.summary += QStringLiteral(" 其中跳过了") + QString::number(report.skipped)
                              + QStringLiteral(" 条重复的或无效(单位、联系人、电话都为空)的记录！");
    }
    log.writeString(QStringLiteral("INFO"), QStringLiteral("Finish"), report.summary);
    log.updateFile();
    return report;
}

} // namespace ContactImport
