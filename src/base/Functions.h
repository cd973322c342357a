#pragma once

// Capital numerals for bank bills and the small text, number and file helpers
// that every window shares. Pure functions: no state, no database, no widgets.
//
// Rounding. Every helper here that rounds works on the shortest decimal text
// that reads back as the same double (what the clerk typed or the database
// held), not on the binary expansion. So 2.675 rounds to 2.68 and 1.005 to
// 1.01 at two decimals, although the nearest doubles lie just below those
// halves. Later code rounds through these helpers only.

#include <QString>
#include <QStringList>
#include <stdexcept>

// Raised by getChineseAmount for amounts that capital numerals on a bill cannot
// express: 10,000,000,000,000 yuan or more (sixteen or more digits in fen), or
// not a finite number. message() is a Chinese text fit for a message box; a
// bill window shows it with alert() and leaves the capital amount empty.
class AmountRangeError : public std::runtime_error {
public:
    explicit AmountRangeError(const QString &message);
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// Raised by copyFileTo when the copy fails; message() names the file and why.
class FileCopyError : public std::runtime_error {
public:
    explicit FileCopyError(const QString &message);
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// ---- Capital numerals -----------------------------------------------------

// The amount in capitals, e.g. 1234.56 -> "壹仟贰佰叁拾肆元伍角陆分",
// -36.4 -> "负叁拾陆元肆角整". Rounds to fen (halves away from zero); an amount
// that rounds to zero gives "零元整". Raises AmountRangeError at 1e13 or more.
QString getChineseAmount(double amount);

// The amount as one capital digit per box: boxes integer boxes plus the
// decimals of decimalFormat ("0": none, ".0"/"0.0": one, anything else: two),
// leftmost box for the highest position, e.g. (123.45, 5, ".00") ->
// "零零壹贰叁肆伍". An amount of exactly 0 gives "零"; more integer digits than
// boxes give "超出位数限制". The sign is ignored (callers pass positive amounts).
QString getChineseAmountDigits(double amount, int boxes, const QString &decimalFormat);

// A date part in capitals. Texts shorter than three characters are a month or
// a day (1..31, "05" -> "零伍", "10" -> "零壹拾"); anything else outside that
// range gives "". Longer texts are a year, digit by digit ("2026" -> "贰零贰陆").
QString getChineseDatePart(const QString &part);
QString getChineseDatePart(int part);

// The reverse: a year of four or more capitals gives its figures
// ("贰零贰陆" -> "2026"); a shorter text is a month or day and gives two
// figures ("零壹拾" -> "10"), or "" when it is not one.
QString getDatePartFromChinese(const QString &text);

// ---- Amounts and numbers ---------------------------------------------------

// A typed amount reduced to "-", "." and ASCII digits: full-width digits and
// points ("．", "。") become ASCII, everything else (",", letters, spaces,
// currency signs, other characters) is dropped. "１２，３４５．６元" -> "12345.6".
QString normalizeDigits(const QString &text);

// Two decimals, halves away from zero: "1234.50"; with separators "1,234.50".
// Always "," and "." whatever the system locale: these texts go onto bills and
// into the database, which must read the same on every machine.
QString formatAmount(bool withSeparators, double number);

// Trimmed text not empty and every character of the untrimmed text an ASCII
// digit or "." (so surrounding spaces make it false).
bool isNumberText(const QString &text);
// Same with ASCII digits only.
bool isDigitsText(const QString &text);

// Pieces between separators, empty ones included: ("a,b,", ",") -> a, b, "".
// An empty separator gives the whole text as one piece.
QStringList splitText(const QString &text, const QString &separator);

// Halves away from zero at the given number of decimals (0 or more).
double roundHalfAwayFromZero(double value, int decimals = 0);
// Halves to even (banker's rounding), to a whole number or to decimals.
double roundHalfToEven(double value);
double roundHalfToEven(double value, int decimals);

// Width of a text in half-width cells: ASCII characters count 1, every other
// character (a whole code point, also outside the basic plane) counts 2.
int doubleByteWidth(const QString &text);

// A length in tenths of a millimetre shown at pixelsPerInch, in whole pixels
// (halves to even).
int tenthMmToScreen(double tenthMm, double pixelsPerInch);
// The reverse: a length in screen pixels at pixelsPerInch, in whole tenths of
// a millimetre (halves to even). At 96 dpi 113 px give 299.
int screenToTenthMm(double pixels, double pixelsPerInch);

// ---- Files -----------------------------------------------------------------

// Copies the whole file, creating or replacing target. The target is replaced
// only once the copy is complete, so a failed copy leaves it as it was.
// Copying a file onto itself leaves it alone. Raises FileCopyError.
void copyFileTo(const QString &sourcePath, const QString &targetPath);

// Names (without folder) of the regular files in folder whose names match mask
// ("*.jpg"; wildcards * and ?, without regard to letter case), sorted by name.
// Sub-folders, "." and ".." and hidden dot-files are never listed: the file
// system here has no archive attribute, so "plain file" stands for it.
// Empty when folder is "" or missing or nothing matches.
QStringList listFiles(const QString &folder, const QString &mask);

// ---- Lists -----------------------------------------------------------------

// Chinese names (provinces, cities) in the order a Chinese reader looks them
// up: by pinyin, as the dictionary sorts them (北京, 内蒙古, 上海, 云南省).
QStringList inPinyinOrder(QStringList names);
