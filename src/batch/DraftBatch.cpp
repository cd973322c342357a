/*
 * Fills a draft bill from one row of the batch list MultiPrintCDHP, renumbers listed rows, and
 * imports spreadsheet rows into that list. applyRow copies the plain columns onto the bill first,
 * then the date of issue, then the due date, which is resolved against the issue date just set,
 * then currency and amount, gathering the window's messages. Import runs in two steps: autoMatch
 * maps header columns to the items' boxes, and importRows reads each later sheet row through that
 * box-to-column map. Each row is put into the item columns, its currency is checked and it is
 * inserted, all inside one transaction, with errors and the summary written to the INI-style log.
 */
#include "batch/DraftBatch.h"

#include "base/IniFile.h"
#include "kinds/AmountRender.h"
#include "bills/BillDocument.h"
#include "kinds/DueDate.h"
#include "db/Database.h"
#include "history/HistoryActions.h"
#include "bills/BillSources.h"

#include <QDateTime>
#include <QRegularExpression>

namespace DraftBatch {

// ================================================================ one row on a draft

QDateTime readIssueDate(const QString &text)
{
    // Year, month and day may be split by any mix of "-", "/" and "." and followed by an optional
    // time after blanks or "T"; for "2024/1/5 8:30" the captures are 2024, 1, 5, 8, 30 and an
    // empty seconds part.
    static const QRegularExpression parts(
        QStringLiteral("^\\s*(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})(?:[ T]+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?\\s*$"));
    const QRegularExpressionMatch m = parts.match(text);
    if (!m.hasMatch()) {
        // 20240105, as a sheet may hold it.
        const QDate compact = QDate::fromString(text.trimmed(), QStringLiteral("yyyyMMdd"));
        // Text that matches neither form, such as "5 Jan 2024", gives an invalid QDateTime.
        return compact.isValid() ? QDateTime(compact, QTime(0, 0)) : QDateTime();
    }
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // Without a time part, captures 4 to 6 are empty and toInt reads them as 0, so a bare date
    // becomes midnight.
    const QTime t(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // Out-of-range parts that the pattern lets through, such as "2024-02-30" or an hour of 25,
    // make the result invalid here.
    if (!d.isValid() || !t.isValid())
        return {};
    return QDateTime(d, t);
}

QStringList applyRow(BillDocument &bill, const Row &row, const std::function<QString(const QString &)> &moneyCodeOf)
{
    QStringList said;
    // A column missing from the row reads as an empty string.
    const auto text = [&row](const char *column) { return row.value(QString::fromUtf8(column)); };
    static const char *const plain[][2] = {
        {"zdInComp", "收款人全称"},   {"zdInBankAcct", "收款人账号"}, {"zdInBank", "收款人开户行"},
        {"zdOutComp", "出票人全称"},  {"zdOutBankAcct", "出票人账号"}, {"zdOutBank", "付款行名称"},
        {"zdOutBankAddr", "付款行地址"}, {"zdOutBankNO", "付款行行号"},
    };
    // Each plain field is set even when its text is empty, so a blank or absent column clears that
    // field on the bill.
    for (const auto &p : plain)
        bill.setValue(QLatin1String(p[0]), text(p[1]));

    const QString issued = text("出票日期");
    // A blank date of issue leaves the bill's date as it was; an unreadable one also leaves it and
    // adds a message for the clerk.
    if (!issued.trimmed().isEmpty()) {
        const QDateTime when = readIssueDate(issued);
        if (when.isValid())
            bill.setIssueDate(when.date());
        else
            said << QStringLiteral("出票日期(") + issued + QStringLiteral(")不是有效的日期");
    }
    bill.setValue(QStringLiteral("zdCDXYBH"), text("承兑协议号"));

    QString due = text("汇票到期日");
    // The due date is resolved against the issue date set above, so this step must come after it;
    // when resolving gives no valid date the typed text is stored unchanged.
    if (DueDate::needsConversion(due.trimmed())) {
        const QDate d = DueDate::resolve(due.trimmed(), bill.issueDate());
        if (d.isValid())
            due = DueDate::capitals(d);
    }
    bill.setValue(QStringLiteral("zdTimeOutDate"), due);

    // An empty currency becomes AmountText::Rmb; without a lookup function the bill keeps its
    // current currency code.
    const QString money = text("币种").trimmed().isEmpty() ? AmountText::Rmb : text("币种").trimmed();
    bill.setMoney(money, moneyCodeOf ? moneyCodeOf(money) : bill.moneyCode());
    const AmountCommit commit = bill.commitAmount(text("金额"));
    if (!commit.message.isEmpty())
        said << commit.message;
    // One Overflow message is added for each digit the commit reports as overflowing.
    for (int i = 0; i < commit.overflowDigits; ++i)
        said << AmountText::Overflow;
    bill.setValue(QStringLiteral("zdRemark"), text("备注"));
    return said;
}

// ================================================================ numbering

int setNumbers(DbConnection &db, const QList<qint64> &ids, const QString &number)
{
    // Nothing is written for an empty ID list or an empty number.
    if (ids.isEmpty() || number.isEmpty())
        return 0;
    const QStringList numbers = ids.size() == 1 ? QStringList{number} : fillNumberSequence(number, int(ids.size()));
    // A sequence whose length differs from the ID count writes nothing and returns 0.
    if (numbers.size() != ids.size())
        return 0;
    int changed = 0;
    // All updates share one transaction; an exception from exec leaves before the commit is
    // reached.
    DbTransaction tx(db);
    for (int i = 0; i < ids.size(); ++i)
        changed += db.exec(QStringLiteral("update MultiPrintCDHP set 票据编号=:n where ID=:id"),
                           {{QStringLiteral("n"), numbers.at(i)}, {QStringLiteral("id"), ids.at(i)}});
    tx.commit();
    return changed;
}

// ================================================================ import

const QList<Item> &items()
{
    // Each entry gives the box, its caption, the MultiPrintCDHP column it fills and its lower-case
    // header synonyms; this order is also the column order of the insert in importRows.
    static const QList<Item> list = {
        {QStringLiteral("cbCheckNO"), QStringLiteral("票据编号:"), QStringLiteral("票据编号"),
         {QStringLiteral("票据编号"), QStringLiteral("编号")}},
        {QStringLiteral("cbCheckDate"), QStringLiteral("出票日期:"), QStringLiteral("出票日期"),
         {QStringLiteral("出票日期"), QStringLiteral("开票日期")}},
        {QStringLiteral("cbTimeoutDate"), QStringLiteral("汇票到期日:"), QStringLiteral("汇票到期日"),
         {QStringLiteral("汇票到期日"), QStringLiteral("汇票到期日期"), QStringLiteral("到期日期")}},
        {QStringLiteral("cbMoneyType"), QStringLiteral("币种:"), QStringLiteral("币种"),
         {QStringLiteral("币种"), QStringLiteral("货币名称"), QStringLiteral("货币")}},
        {QStringLiteral("cbAmount"), QStringLiteral("金额:"), QStringLiteral("金额"),
         {QStringLiteral("金额"), QStringLiteral("总金额"), QStringLiteral("承兑金额")}},
        {QStringLiteral("cbInComp"), QStringLiteral("收款人全称:"), QStringLiteral("收款人全称"),
         {QStringLiteral("收款人全称"), QStringLiteral("收款单位"), QStringLiteral("收款公司"), QStringLiteral("收款单位全称")}},
        {QStringLiteral("cbInBankAcct"), QStringLiteral("收款人账号:"), QStringLiteral("收款人账号"),
         {QStringLiteral("收款人账号"), QStringLiteral("收款人帐号"), QStringLiteral("收款账号"), QStringLiteral("收款帐号")}},
        {QStringLiteral("cbInBankName"), QStringLiteral("收款人开户行:"), QStringLiteral("收款人开户行"),
         {QStringLiteral("收款人开户行"), QStringLiteral("收款银行"), QStringLiteral("收款人银行"),
          QStringLiteral("收款人开户银行")}},
        {QStringLiteral("cbOutComp"), QStringLiteral("出票人全称:"), QStringLiteral("出票人全称"),
         {QStringLiteral("出票人全称"), QStringLiteral("出票公司全称"), QStringLiteral("出票公司")}},
        {QStringLiteral("cbOutBankAcct"), QStringLiteral("出票人账号:"), QStringLiteral("出票人账号"),
         {QStringLiteral("出票人账号"), QStringLiteral("出票人帐号"), QStringLiteral("出票账号"), QStringLiteral("付款账号")}},
        {QStringLiteral("cbOutBankName"), QStringLiteral("付款行全称:"), QStringLiteral("付款行名称"),
         {QStringLiteral("付款行全称"), QStringLiteral("付款行名称"), QStringLiteral("付款银行"), QStringLiteral("出票人银行")}},
        {QStringLiteral("cbOutBankAddr"), QStringLiteral("付款行地址:"), QStringLiteral("付款行地址"),
         {QStringLiteral("付款行地址"), QStringLiteral("出票人银行地址"), QStringLiteral("outbankaddr")}},
        {QStringLiteral("cbOutBankNO"), QStringLiteral("付款行行号:"), QStringLiteral("付款行行号"),
         {QStringLiteral("出票银行行号"), QStringLiteral("付款行行号")}},
        {QStringLiteral("cbCDXYNO"), QStringLiteral("承兑协议号:"), QStringLiteral("承兑协议号"),
         {QStringLiteral("承兑协议编号"), QStringLiteral("承兑协议号")}},
        {QStringLiteral("cbDef1"), QStringLiteral("自定义1:"), QStringLiteral("自定义1"),
         {QStringLiteral("自定义1"), QStringLiteral("自定义一")}},
        {QStringLiteral("cbDef2"), QStringLiteral("自定义2:"), QStringLiteral("自定义2"),
         {QStringLiteral("自定义2"), QStringLiteral("自定义二")}},
        {QStringLiteral("cbDef3"), QStringLiteral("自定义3:"), QStringLiteral("自定义3"),
         {QStringLiteral("自定义3"), QStringLiteral("自定义三")}},
        {QStringLiteral("cbGroups"), QStringLiteral("分组:"), QStringLiteral("批打分组"),
         {QStringLiteral("分组"), QStringLiteral("批打分组")}},
    };
    return list;
}

QString normalHeader(const QString &text)
{
    QString t = text.toLower().trimmed();
    // Replacing works on non-overlapping pairs, so it repeats: four blanks become two, then one.
    while (t.contains(QStringLiteral("  ")))
        t.replace(QStringLiteral("  "), QStringLiteral(" "));
    return t;
}

QHash<QString, int> autoMatch(const QList<ContactImport::Column> &header)
{
    // The order in which the items claim a header.
    static const char *const order[] = {"cbCheckNO",   "cbCheckDate", "cbTimeoutDate", "cbMoneyType",  "cbAmount",
                                        "cbInComp",    "cbInBankAcct", "cbInBankName", "cbDef3",       "cbDef2",
                                        "cbDef1",      "cbOutComp",   "cbOutBankNO",   "cbOutBankName", "cbOutBankAddr",
                                        "cbOutBankAcct", "cbCDXYNO",  "cbGroups"};
    QHash<QString, int> out;
    // Each header column is offered to the boxes in the order above, and the first whose synonyms
    // hold the normalized text exactly takes it.
    for (const ContactImport::Column &c : header) {
        const QString h = normalHeader(c.text);
        for (const char *box : order) {
            // The item is looked up by box name on every try; a box name with no item is passed
            // over.
            const auto it = std::find_if(items().begin(), items().end(),
                                         [box](const Item &i) { return i.box == QLatin1String(box); });
            if (it != items().end() && it->synonyms.contains(h)) {
                // No check is made for a box that already has a column, so a later matching column
                // replaces the earlier one.
                out.insert(it->box, c.number);
                break;
            }
        }
    }
    return out;
}

ImportReport importRows(DbConnection &db, const QList<QStringList> &rows, const ImportOptions &o,
                        const ImportCallbacks &cb)
{
    ImportReport report;
    // The log's LOG, ERR and INFO sections are emptied first so that entries from an earlier run
    // do not remain.
    IniFile log(o.logPath);
    for (const char *section : {"LOG", "ERR", "INFO"})
        log.eraseSection(QLatin1String(section));
    log.writeString(QStringLiteral("INFO"), QStringLiteral("File"), QStringLiteral("数据文件来源:") + o.filePath);

    QString defaultMoney;
    // The one transaction is committed even after an abort or a stop, so rows written before it
    // stay.
    DbTransaction tx(db);
    const int lastRow = int(rows.size());
    // Sheet row r is rows[r - 1]; row 1 is the header and is never inserted.
    for (int r = 2; r <= lastRow; ++r) {
        // With 7000 rows, rows 2 to 6000 are imported and the run aborts on reaching row 6001.
        if (r > ContactImport::kMaxRow) {
            report.abortMessage = QStringLiteral("导入中止，一次最大行数为6000");
            break;
        }
        const QStringList &cells = rows.at(r - 1);
        QHash<QString, QString> v; // column -> text
        for (const Item &i : items()) {
            const int c = o.columns.value(i.box);
            // A box with no column, or with a column beyond this row's cells, gives an empty
            // value.
            v.insert(i.column, c > 0 && c <= cells.size() ? cells.at(c - 1).trimmed() : QString());
        }
        QString money = v.value(QStringLiteral("币种"));
        // Only the first "人民币元" is shortened to "人民币" before the lookup.
        const qsizetype yuan = money.indexOf(QStringLiteral("人民币元"));
        if (yuan >= 0)
            money.replace(yuan, 4, QStringLiteral("人民币"));
        if (!money.isEmpty()) {
            // An empty code from moneyCodeOf counts as an unknown currency and aborts the whole
            // run at this row.
            if (moneyCodeOf(db, money).isEmpty()) {
                report.abortMessage = QStringLiteral("导入中止，第 %1 行币种(%2)不能识别，请填写正确的币种(比如：人民币，欧元等).")
                                          .arg(r)
                                          .arg(money);
                break;
            }
        } else {
            // The clerk is asked only while no default is set: after a yes nobody is asked again,
            // while after a no this row keeps an empty currency and the next empty one asks again.
            if (defaultMoney.isEmpty() && cb.defaultToRmb && cb.defaultToRmb())
                defaultMoney = QStringLiteral("人民币");
            money = defaultMoney;
        }
        v.insert(QStringLiteral("币种"), money);
        // Apostrophes are removed from the two account columns and the bank number column.
        for (const char *column : {"收款人账号", "出票人账号", "付款行行号"})
            v[QString::fromUtf8(column)].remove(u'\'');

        QStringList names, marks;
        SqlParams p;
        for (const Item &i : items()) {
            names << i.column;
            // The marker is numbered from p.size() before the append, so the first item gets :v0
            // bound to v0, the next :v1, and so on in item order.
            marks << QStringLiteral(":v") + QString::number(p.size());
            p.append({QStringLiteral("v") + QString::number(p.size()), v.value(i.column)});
        }
        try {
            // Each row is inserted with 票据状态 set to '0'.
            db.exec(QStringLiteral("insert into MultiPrintCDHP (") + names.join(u',')
                        + QStringLiteral(",票据状态) values (") + marks.join(u',') + QStringLiteral(",'0')"),
                    p);
            ++report.written;
        } catch (const DbError &e) {
            ++report.failed;
            log.writeString(QStringLiteral("ERR"), QStringLiteral("N") + QString::number(r), e.message());
        }
        // The stop callback is asked after every row, failed ones included.
        if (cb.stop && cb.stop(r, lastRow)) {
            report.stopped = true;
            break;
        }
    }
    tx.commit();

    // A sheet with only a header row, or with no rows, gets the no-data summary.
    if (lastRow <= 1) {
        report.summary = QStringLiteral("导入完成，所选数据文件不存在有效数据！");
    } else {
        report.summary = QStringLiteral("导入完成，共有 ") + QString::number(report.written)
                         + QStringLiteral(" 条导入成功！") + u'\n';
        if (report.failed > 0)
            report.summary += QStringLiteral(" 其中跳过了") + QString::number(report.failed)
                              + QStringLiteral(" 条重复的或无效(单位、联系人、电话都为空)的记录！");
    }
    if (!report.abortMessage.isEmpty())
        log.writeString(QStringLiteral("LOG"), QStringLiteral("Abort"), report.abortMessage);
    log.writeString(QStringLiteral("INFO"), QStringLiteral("MessageInfo"), report.summary);
    log.updateFile();
    return report;
}

} // namespace DraftBatch
