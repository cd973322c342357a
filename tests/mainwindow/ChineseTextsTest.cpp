/*
 * These tests check that Chinese texts show regardless of the system locale. In the first, the Qt
 * translation installed by installQtChineseTexts must turn standard message-box buttons Chinese.
 * In the second, ShellTexts::clockText must build its Chinese clock line under any default
 * QLocale. Both tests undo what they change, so later tests see the normal translator set and
 * locale.
 */
#include "base/ShellTexts.h"
#include "ui/app/QtChineseTexts.h"

#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

std::string s(const QString &q) { return q.toStdString(); }

// The set-up script installs Qt's Chinese texts; with them message-box
// buttons read Chinese whatever the system's language.
TEST(QtChineseTexts, MessageBoxButtonsReadChinese)
{
    // The caller owns the returned translator, as the delete at the end shows; null means the
    // translation file could not be found.
    QTranslator *texts = installQtChineseTexts(*QCoreApplication::instance());
    ASSERT_NE(texts, nullptr) << "qtbase_zh_CN.qm is missing: run scripts/install-deps.sh";
    const struct {
        QMessageBox::StandardButton button;
        const char *text;
    } cases[] = {
        {QMessageBox::Ok, "确定"}, {QMessageBox::Yes, "是"}, {QMessageBox::No, "否"}, {QMessageBox::Cancel, "取消"}};
    {
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        for (const auto &c : cases) {
            QString shown = box.button(c.button)->text();
            // Strips the mnemonic marker in either form, so "确定(&O)" and "&Yes" become "确定" and
            // "Yes" before comparing.
            shown.remove(QRegularExpression(QStringLiteral("\\(&.\\)|&")));
            EXPECT_EQ(s(shown), c.text);
        }
    }
    // The box lives in the inner block, so it is destroyed before the translator is removed and
    // freed.
    QCoreApplication::removeTranslator(texts);
    delete texts;
}

TEST(ShellTexts, ClockReadsChineseWhateverTheLocale)
{
    // The previous default locale is saved and restored at the end.
    const QLocale before;
    QLocale::setDefault(QLocale::c());
    // In the expected output, a single-digit month and day stay unpadded, while hour, minute and
    // second always take two digits.
    EXPECT_EQ(s(ShellTexts::clockText(QDateTime(QDate(2026, 12, 13), QTime(7, 5, 9)))),
              " 当前时间：2026年12月13日 07:05:09");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(s(ShellTexts::clockText(QDateTime(QDate(2027, 1, 5), QTime(23, 59, 0)))),
              " 当前时间：2027年1月5日 23:59:00");
    QLocale::setDefault(before);
}

} // namespace
