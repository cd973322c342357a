#pragma once

// How a bank bill shows its amount and its date: the amount in figures with
// thousands separators, in Chinese capitals and digit by digit over the
// eleven amount cells, and the date of issue in figures or capitals. The
// committed amount is rounded once to two decimals (halves away from zero)
// and every form is derived from that one value, so the figures, the
// capitals and the cells of a bill always agree.

#include <QDate>
#include <QString>
#include <QStringList>

namespace AmountText {
inline const QString NotNumber = QStringLiteral("金额只能为数值，例如：123.50");
inline const QString OutOfRange = QStringLiteral("金额值必须介于0~1,000,000,000之间！");
inline const QString Caption = QStringLiteral("金额输入");
inline const QString Overflow = QStringLiteral("    溢出   ");
inline const QString OverflowCaption = QStringLiteral("出错");
inline const QString KeyRefused = QStringLiteral(
    "请输入合法的数值，全角的数字、字母、标点符号可不行哦\r如果打开了全角，请shift+空格键切换或者试试小键盘吧~");
inline const QString Rmb = QStringLiteral("人民币");
} // namespace AmountText

// The amount options of a bill window.
struct AmountOptions {
    bool figuresWithCode = true;  // cfgJEXXWithMoneyCode
    bool capitalsWithName = true; // cfgJEDXWithMoneyName
    bool rmbInCapitals = true;    // cfgJEDXRMBChecked
    bool noCodeInCells = false;   // cfgNoPrtSheep
};

enum class AmountError { None, NotNumber, OutOfRange };

// An amount text read for rendering: trimmed, empty counts as 0, rounded to
// two decimals. Values from 1,000,000,000 up (after rounding) and below 0
// are out of range.
struct AmountValue {
    AmountError error = AmountError::None;
    double value = 0; // rounded to two decimals
    bool rounded = false; // the text held more than two decimals
};
AmountValue readAmount(const QString &text);
// The message and caption for an error (empty for None).
QString amountErrorMessage(AmountError error);

// The shortest decimal text of an amount ("1234.5", "100", "0.05").
QString shortAmountText(double value);

struct AmountRendering {
    QString figures;   // zdJEXX and cgJEXX; empty for 0
    QString capitals;  // zdJEDX; empty for 0
    QStringList cells; // eleven cells, 亿 down to 分
    int overflowDigits = 0; // integer digits that found no cell
};

// Everything the amount shows, from a value already rounded by readAmount.
AmountRendering renderAmount(double value, const QString &moneyName, const QString &moneyCode,
                             const AmountOptions &options);

// The value spread over the eleven cells (亿 .. 分): integer digits from 元
// leftwards, 角 and 分 from the two decimals, and, unless noCodeInCells, the
// money code in the first empty cell of 角, 元, 十, .. 亿. A value not above
// 0 leaves every cell empty. overflow (may be null) counts digits beyond 亿.
QStringList spreadOverCells(double value, const QString &moneyCode, bool noCodeInCells, int *overflow = nullptr);

// True when a character typed into the amount entry is refused: a space, a
// "-", a latin letter, or any code from "Z" (0x5A) up, which takes in every
// full-width and Chinese character.
bool amountKeyRefused(QChar c);

struct DateRendering {
    QString year, month, day;             // face: capitals or figures
    QString stubYear, stubMonth, stubDay; // stub: always figures
    QString full;                         // "YYYY-MM-DD"
};
DateRendering renderDate(const QDate &date, bool capitals);
