/*
 * Checks amount and date rendering for bill faces, amount reading and typing rules, and the
 * BillSaveState machine, all through table-driven cases. Each case row goes either to a free
 * function or to a fresh state, and every output field is compared.
 */
#include "kinds/AmountRender.h"
#include "bills/BillStore.h"

#include <gtest/gtest.h>

namespace {

// Converts to std::string so that gtest prints the Chinese text readably on failure.
std::string s(const QString &q) { return q.toStdString(); }

// There are eleven cells, from 亿 down to 分. 1234.5 fills the last six as 1 2 3 4 5 0, with the
// currency code in the cell just before them. 999999999.99 fills all eleven and leaves no room for
// the code. Zero leaves every cell empty, along with both texts.
TEST(AmountRender, CellsCapitalsAndOptions)
{
    struct Case {
        double value;
        QString name, code;
        AmountOptions options;
        QString figures, capitals, cells; // cells joined with "|", 亿 .. 分
    };
    AmountOptions plain;
    AmountOptions noRmb;
    noRmb.rmbInCapitals = false;
    AmountOptions bare;
    bare.figuresWithCode = false;
    bare.capitalsWithName = false;
    // noCodeInCells leaves the cell before the first digit empty.
    bare.noCodeInCells = true;
    const std::vector<Case> cases = {
        {1234.5, "人民币", "￥", plain, "￥1,234.50", "人民币壹仟贰佰叁拾肆元伍角整", "||||￥|1|2|3|4|5|0"},
        {0.5, "人民币", "￥", plain, "￥0.50", "人民币伍角整", "||||||||￥|5|0"},
        {999999999.99, "人民币", "￥", plain, "￥999,999,999.99", "人民币玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分", "9|9|9|9|9|9|9|9|9|9|9"},
        {1234.5, "人民币", "￥", noRmb, "￥1,234.50", "壹仟贰佰叁拾肆元伍角整", "||||￥|1|2|3|4|5|0"},
        {1234.5, "美元", "USD", noRmb, "USD1,234.50", "美元壹仟贰佰叁拾肆元伍角整", "||||USD|1|2|3|4|5|0"},
        {1234.5, "人民币", "￥", bare, "1,234.50", "壹仟贰佰叁拾肆元伍角整", "|||||1|2|3|4|5|0"},
        {0, "人民币", "￥", plain, "", "", "||||||||||"},
    };
    for (const Case &c : cases) {
        const AmountRendering r = renderAmount(c.value, c.name, c.code, c.options);
        EXPECT_EQ(s(r.figures), s(c.figures)) << c.value;
        EXPECT_EQ(s(r.capitals), s(c.capitals)) << c.value;
        EXPECT_EQ(s(r.cells.join(u'|')), s(c.cells)) << c.value;
        // Every case fits the eleven cells, so no digit overflows.
        EXPECT_EQ(r.overflowDigits, 0);
    }
}

TEST(AmountRender, ReadingRoundsOnceAndChecksTheRoundedValue)
{
    struct Case {
        QString text;
        AmountError error;
        double value;
        bool rounded;
    };
    // "2.675" rounds to 2.68. " 12 " is trimmed and needs no rounding. An empty text reads as zero
    // without an error, and negative values are out of range.
    const std::vector<Case> cases = {
        {"1234.567", AmountError::None, 1234.57, true},
        {"2.675", AmountError::None, 2.68, true},
        {" 12 ", AmountError::None, 12, false},
        {"", AmountError::None, 0, false},
        {"1.2.3", AmountError::NotNumber, 0, false},
        {"abc", AmountError::NotNumber, 0, false},
        {"-1", AmountError::OutOfRange, 0, false},
        {"1000000000", AmountError::OutOfRange, 0, false},
        // Would round up to ten integer digits: no cell for it.
        {"999999999.995", AmountError::OutOfRange, 0, false},
    };
    for (const Case &c : cases) {
        const AmountValue v = readAmount(c.text);
        EXPECT_EQ(v.error, c.error) << s(c.text);
        if (c.error == AmountError::None) {
            EXPECT_DOUBLE_EQ(v.value, c.value) << s(c.text);
            EXPECT_EQ(v.rounded, c.rounded) << s(c.text);
        }
    }
    // shortAmountText drops trailing zeros, so 1234.5 keeps one decimal and 100 has none.
    EXPECT_EQ(s(shortAmountText(1234.5)), "1234.5");
    EXPECT_EQ(s(shortAmountText(100)), "100");
}

TEST(AmountRender, KeysRefusedWhileTyping)
{
    // Full-width digits and points, letters, spaces and the minus sign are all refused. Digits,
    // the point, the comma and plus are allowed.
    for (const QChar c : QStringLiteral(" -aZz[~５．中"))
        EXPECT_TRUE(amountKeyRefused(c)) << s(QString(c));
    for (const QChar c : QStringLiteral("0123456789.,+"))
        EXPECT_FALSE(amountKeyRefused(c)) << s(QString(c));
}

TEST(AmountRender, DateInCapitalsOnTheFaceFiguresOnTheStub)
{
    struct Case {
        QDate date;
        bool capitals;
        QString year, month, day, stubMonth, full;
    };
    // In capitals, month and day get a 零 prefix, so 5 becomes 零伍 and 10 becomes 零壹拾. The stub
    // month stays in figures.
    const std::vector<Case> cases = {
        {QDate(2026, 5, 10), true, "贰零贰陆", "零伍", "零壹拾", "05", "2026-05-10"},
        {QDate(2026, 10, 3), true, "贰零贰陆", "零壹拾", "零叁", "10", "2026-10-03"},
        {QDate(2026, 10, 3), false, "2026", "10", "03", "10", "2026-10-03"},
    };
    for (const Case &c : cases) {
        const DateRendering d = renderDate(c.date, c.capitals);
        EXPECT_EQ(s(d.year), s(c.year));
        EXPECT_EQ(s(d.month), s(c.month));
        EXPECT_EQ(s(d.day), s(c.day));
        EXPECT_EQ(s(d.stubMonth), s(c.stubMonth));
        EXPECT_EQ(s(d.full), s(c.full));
    }
}

// The states of a bill and the moves between them.
TEST(BillSaveState, StateTable)
{
    using P = BillSaveState::Phase;
    using B = BillSaveState::SaveButton;
    struct Case {
        const char *what;
        std::function<void(BillSaveState &)> steps;
        P phase;
        qint64 billId;
        B button;
    };
    // A "已用" or "作废" status locks a reopened bill as History, while "未用" or a blank status leaves
    // it editable. copy() succeeds only from a saved bill or a history bill, and it returns to New
    // with ID -1.
    const std::vector<Case> cases = {
        {"opened", [](BillSaveState &) {}, P::New, -1, B::Save},
        {"saved", [](BillSaveState &s) { s.savedAs(7); }, P::Saved, 7, B::NothingChanged},
        {"edited after a save", [](BillSaveState &s) { s.savedAs(7); s.edited(); }, P::Edited, 7, B::Save},
        {"reopened used", [](BillSaveState &s) { s.reopened(7, "已用"); }, P::History, 7, B::RefuseHistory},
        {"reopened voided", [](BillSaveState &s) { s.reopened(7, "作废"); }, P::History, 7, B::RefuseHistory},
        {"reopened unused", [](BillSaveState &s) { s.reopened(7, "未用"); }, P::Edited, 7, B::Save},
        {"reopened without status", [](BillSaveState &s) { s.reopened(7, ""); }, P::Edited, 7, B::Save},
        {"pre-entered number", [](BillSaveState &s) { s.preEnteredChosen(9); }, P::Edited, 9, B::Save},
        {"copy of history", [](BillSaveState &s) { s.reopened(7, "已用"); EXPECT_TRUE(s.copy()); }, P::New, -1, B::Save},
        {"copy of saved", [](BillSaveState &s) { s.savedAs(7); EXPECT_TRUE(s.copy()); }, P::New, -1, B::Save},
        {"copy of new", [](BillSaveState &s) { EXPECT_FALSE(s.copy()); }, P::New, -1, B::Save},
        {"new after history", [](BillSaveState &s) { s.reopened(7, "已用"); s.newBill(); }, P::New, -1, B::Save},
        {"history stored as new", [](BillSaveState &s) { s.reopened(7, "已用"); s.saveHistoryAsNew(); s.savedAs(8); },
         P::Saved, 8, B::NothingChanged},
    };
    for (const Case &c : cases) {
        // A fresh state for each case keeps one case's steps from reaching the next.
        BillSaveState state;
        c.steps(state);
        EXPECT_EQ(state.phase(), c.phase) << c.what;
        EXPECT_EQ(state.billId(), c.billId) << c.what;
        EXPECT_EQ(state.saveButton(), c.button) << c.what;
    }
}

} // namespace
