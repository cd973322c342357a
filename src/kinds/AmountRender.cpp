/*
 * Turns typed text into the one rounded value a bill shows, derives its figures, capitals and
 * eleven cells from it, and lays out the date of issue. readAmount comes first: renderAmount takes
 * its rounded value, and the cells are read back from formatAmount's text, not from the double.
 */
#include "kinds/AmountRender.h"

#include "kinds/BillKind.h"
#include "base/Functions.h"

#include <QLocale>

AmountValue readAmount(const QString &text)
{
    AmountValue result;
    const QString t = text.trimmed();
    double v = 0;
    if (!t.isEmpty()) {
        bool ok = false;
        // Parsed in the C locale, so the decimal point is always '.' whatever the system locale.
        // Text that fails to parse, and infinities or NaN, are not numbers.
        v = QLocale::c().toDouble(t, &ok);
        if (!ok || !qIsFinite(v)) {
            result.error = AmountError::NotNumber;
            return result;
        }
    }
    // Rounded before the range test: 999,999,999.995 would need a tenth cell.
    const double r = roundHalfAwayFromZero(v, 2);
    // The range is [0, 1,000,000,000), which allows nine integer digits at most, so every digit
    // fits the cells from 亿 to 元.
    if (r >= 1000000000.0 || r < 0) {
        result.error = AmountError::OutOfRange;
        return result;
    }
    result.value = r;
    result.rounded = r != v;
    return result;
}

QString amountErrorMessage(AmountError error)
{
    switch (error) {
    case AmountError::NotNumber:
        return AmountText::NotNumber;
    case AmountError::OutOfRange:
        return AmountText::OutOfRange;
    case AmountError::None:
        break;
    }
    return {};
}

QString shortAmountText(double value)
{
    QString s = formatAmount(false, value);
    // Strips trailing zeros, then a bare point: "1234.50" becomes "1234.5" and "100.00" becomes
    // "100".
    while (s.endsWith(u'0'))
        s.chop(1);
    if (s.endsWith(u'.'))
        s.chop(1);
    return s;
}

QStringList spreadOverCells(double value, const QString &moneyCode, bool noCodeInCells, int *overflow)
{
    const QStringList &names = amountCellNames();
    QStringList cells;
    for (int i = 0; i < names.size(); ++i)
        cells << QString();
    if (overflow)
        *overflow = 0;
    if (!(value > 0))
        return cells;

    // Two decimals, halves away from zero: the same value the figures and
    // the capitals show.
    const QString text = formatAmount(false, value);
    const int dot = text.indexOf(u'.');
    QString integer = text.left(dot);
    // Leading zeros go, but one digit always stays, so a value below 1 keeps "0" and fills no
    // integer cell.
    while (integer.size() > 1 && integer.startsWith(u'0'))
        integer.remove(0, 1);
    const QString fraction = text.mid(dot + 1, 2).leftJustified(2, u'0');

    const int yuan = 8; // index of 元
    if (integer != QLatin1String("0")) {
        for (int i = 0; i < integer.size(); ++i) {
            const int cell = yuan - i;
            const QChar digit = integer.at(integer.size() - 1 - i);
            if (cell < 0) {
                if (overflow)
                    ++*overflow;
                continue;
            }
            cells[cell] = digit;
        }
    }
    cells[9] = fraction.at(0);
    cells[10] = fraction.at(1);

    // Take 1234.5: digits 4, 3, 2, 1 go to cells 8 down to 5, and 角 and 分 get 5 and 0. The first
    // empty cell in the order 9..0 is then 4, so the code sits just left of the highest digit. For
    // 0.05 it lands in 元; 分 never receives it.
    if (!noCodeInCells) {
        static const int order[] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
        for (int cell : order)
            if (cells[cell].trimmed().isEmpty()) {
                cells[cell] = moneyCode;
                break;
            }
    }
    return cells;
}

AmountRendering renderAmount(double value, const QString &moneyName, const QString &moneyCode,
                             const AmountOptions &options)
{
    AmountRendering r;
    r.cells = spreadOverCells(value, moneyCode, options.noCodeInCells, &r.overflowDigits);
    // Zero leaves figures and capitals empty; its cells are empty too, since nothing is spread for
    // values not above 0.
    if (value == 0)
        return r;
    r.figures = formatAmount(true, value);
    if (options.figuresWithCode)
        r.figures.prepend(moneyCode);
    r.capitals = getChineseAmount(value);
    if (options.capitalsWithName)
        r.capitals.prepend(moneyName);
    // Removes the first 人民币 anywhere in the capitals, whether it came from the prefix above or
    // from getChineseAmount's own text.
    if (moneyName == AmountText::Rmb && !options.rmbInCapitals) {
        const int at = r.capitals.indexOf(AmountText::Rmb);
        if (at >= 0)
            r.capitals.remove(at, AmountText::Rmb.size());
    }
    return r;
}

bool amountKeyRefused(QChar c)
{
    const ushort u = c.unicode();
    // Digits, '.', ',' and control codes such as backspace all lie below 0x5A and pass.
    return u == ' ' || u == '-' || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u >= 0x5A;
}

DateRendering renderDate(const QDate &date, bool capitals)
{
    DateRendering d;
    d.stubYear = date.toString(QStringLiteral("yyyy"));
    d.stubMonth = date.toString(QStringLiteral("MM"));
    d.stubDay = date.toString(QStringLiteral("dd"));
    d.full = date.toString(QStringLiteral("yyyy-MM-dd"));
    if (capitals) {
        d.year = getChineseDatePart(d.stubYear);
        d.month = getChineseDatePart(d.stubMonth);
        d.day = getChineseDatePart(d.stubDay);
    } else {
        d.year = d.stubYear;
        d.month = d.stubMonth;
        d.day = d.stubDay;
    }
    return d;
}
