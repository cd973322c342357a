/*
 * Turns the text of the due-date box into dates and back into stored text. resolve reads "+N" as N
 * days after the issue date, and anything else through readTyped. capitals writes a date as year,
 * month and day parts in capitals. forStore takes the box text apart on 年, 月, 日 or '-', turns each
 * part into figures with the helper above, and reads the result again as a date. Each part may
 * therefore be capitals or typed figures.
 */
#include "kinds/DueDate.h"

#include "base/Functions.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// A stored date part: capitals, or figures the clerk typed.
QString datePartFigures(const QString &part)
{
    // Only ASCII digits pass through as figures; any other part, such as capitals, goes to
    // getDatePartFromChinese.
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    const QString t = part.trimmed();
    if (digits.match(t).hasMatch())
        return t;
    return getDatePartFromChinese(t);
}

} // namespace

namespace DueDate {

QDate readTyped(const QString &typed)
{
    QString t = typed.trimmed();
    // The separators become '-' so that one format reads "2026.3.5", "2026/3/5" and "2026-3-5";
    // "20260305" fails that format and is read by "yyyyMMdd".
    t.replace(u'.', u'-').replace(u'/', u'-');
    for (const char *f : {"yyyy-M-d", "yyyyMMdd"}) {
        const QDate d = QDate::fromString(t, QLatin1String(f));
        if (d.isValid())
            return d;
    }
    return {};
}

QDate resolve(const QString &typed, const QDate &issued)
{
    const QString t = typed.trimmed();
    if (!t.startsWith(u'+'))
        return readTyped(t);
    // N is one to five digits, and the text after '+' is trimmed, so "+ 30" also counts. For
    // example, "+30" from 2026-03-05 gives 2026-04-04.
    static const QRegularExpression days(QStringLiteral("^[0-9]{1,5}$"));
    const QString n = t.mid(1).trimmed();
    // Without a valid issue date, "+N" has no base, so the result is invalid.
    if (!issued.isValid() || !days.match(n).hasMatch())
        return {};
    return issued.addDays(n.toInt());
}

bool needsConversion(const QString &boxText)
{
    const QString t = boxText.trimmed();
    return !t.isEmpty() && !t.contains(u'年');
}

QString capitals(const QDate &date)
{
    return getChineseDatePart(date.toString(QStringLiteral("yyyy"))) + u'年'
           + getChineseDatePart(date.toString(QStringLiteral("MM"))) + u'月'
           + getChineseDatePart(date.toString(QStringLiteral("dd"))) + u'日';
}

QString forStore(const QString &boxText, QString *error)
{
    const QString text = boxText.trimmed();
    if (text.isEmpty())
        return {};
    QString t = text;
    // "2026年3月5日" becomes "2026-3-5". A text that splits into anything other than three parts,
    // such as "2026-3", leaves the date invalid.
    t.replace(u'年', u'-').replace(u'月', u'-').remove(u'日');
    const QStringList parts = t.split(u'-');
    QDate date;
    if (parts.size() == 3) {
        QStringList figures;
        for (const QString &p : parts)
            figures << datePartFigures(p);
        date = QDate::fromString(figures.join(u'-'), QStringLiteral("yyyy-M-d"));
    }
    if (!date.isValid()) {
        if (error)
            *error = QStringLiteral("“") + text + QStringLiteral("”不是有效的日期");
        return {};
    }
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}

} // namespace DueDate
