// A value typed into a cheque that its print box cannot hold even in the
// smallest print size is flagged as it is typed: the box turns red, its hint
// and the window's warning line say which item and how many characters the
// print can hold; shortening the value clears the flag.

#include "ChequeFixture.h"

#include <QLabel>

namespace {

class FitWarning : public ChequeFixture {};

TEST_F(FitWarning, ATooLongValueIsFlaggedWhileTyped)
{
    // 用途: a print box of 30 × 4 mm, one line of 14 characters at 6 pt.
    db().exec("update ckControl set CtlW=300, CtlH=40, CtlCName='用途' where CheckTypeID=:id and CtlName='ZDYT'",
              {{"id", MainTemplate}});
    openCheque();
    QWidget *box = form->control(QStringLiteral("zdYT"));
    ASSERT_NE(box, nullptr);
    QWidget *typeInto = box;
    if (auto *combo = qobject_cast<QComboBox *>(box))
        typeInto = combo->lineEdit();
    ASSERT_NE(typeInto, nullptr);
    const QString hint = box->toolTip();

    const QString longText = QStringLiteral("支付三月份货款及运输费用仓储费用保险费用和其他杂费共计");
    for (const QChar c : longText)
        QTest::sendKeyEvent(QTest::Click, typeInto, Qt::Key_unknown, QString(c), Qt::NoModifier);
    ASSERT_EQ(text(QStringLiteral("zdYT")), longText);

    const QStringList warnings = form->fitWarnings();
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.first().startsWith(QStringLiteral("用途放不下：打印框内最多能打印")))
        << warnings.first().toStdString();
    EXPECT_EQ(box->toolTip(), warnings.first());
    auto *line = form->findChild<QLabel *>(QStringLiteral("lblFitWarning"));
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->isHidden());
    EXPECT_EQ(line->text(), warnings.first());
    // What the print holds is less than what was typed, and not nothing.
    const int fit = warnings.first().section(QStringLiteral("打印"), -1).remove(QStringLiteral("个字")).toInt();
    EXPECT_GT(fit, 0);
    EXPECT_LT(fit, longText.size());

    // Down to what fits: the flag goes, the box's own hint comes back.
    for (int i = longText.size(); i > fit; --i)
        QTest::keyClick(typeInto, Qt::Key_Backspace);
    EXPECT_TRUE(form->fitWarnings().isEmpty()) << form->fitWarnings().join(u' ').toStdString();
    EXPECT_EQ(box->toolTip(), hint);
    EXPECT_TRUE(line->isHidden());
}

} // namespace
