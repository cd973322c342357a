// The acceptance draft in the frame, driven from the keyboard only.

#include "WindowWalk.h"
#include "ui/bills/CheckCDHP.h"
#include "mainwindow/FrameFixture.h"
#include "refdata/DAOPerson.h"

#include <QTest>

namespace {

// A message box takes the focus while it is shown, and gives it back when
// it closes, as a real one does.
class FocusTakingPrompter : public ScriptedPrompter {
public:
    bool alert(const QString &message, const QString &caption, bool ask, PromptIcon icon) override
    {
        QWidget *before = QApplication::activeWindow();
        {
            QWidget box;
            box.setWindowTitle(caption);
            box.show();
            QApplication::setActiveWindow(&box);
            QCoreApplication::processEvents();
        }
        if (before)
            QApplication::setActiveWindow(before);
        QCoreApplication::processEvents();
        return ScriptedPrompter::alert(message, caption, ask, icon);
    }
};

class DraftKeyboard : public FrameFixture {
protected:
    TfmCheckCDHP &draftInFrame()
    {
        registerProgramWindows();
        Tfm_Main &f = makeFrame();
        f.show();
        QApplication::setActiveWindow(&f);
        f.openBillForm(WindowRegistry::kCDHP);
        auto *draft = qobject_cast<TfmCheckCDHP *>(f.billForm(WindowRegistry::kCDHP));
        EXPECT_NE(draft, nullptr);
        QCoreApplication::processEvents();
        return *draft;
    }
    template <class W = QWidget>
    static W *ctl(TfmCheckCDHP &d, const char *name)
    {
        return qobject_cast<W *>(d.control(QLatin1String(name)));
    }
    static void typeInto(QWidget *w, const QString &latin)
    {
        w->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(QApplication::focusWidget(), latin);
    }
};

TEST_F(DraftKeyboard, PayeeQuickCodeFillsThePayeeOnEnter)
{
    TfmCheckCDHP &d = draftInFrame();
    TPerson p;
    p.fullName = QStringLiteral("深圳鹏程公司");
    p.bank = QStringLiteral("招商银行");
    p.account = QStringLiteral("755123");
    p.quickCode = QStringLiteral("szpc");
    p.companyType = QStringLiteral("往来单位");
    frame->services().persons().storePerson(p);

    for (const QString &typed : {QStringLiteral("szpc"), QStringLiteral("szp%")}) {
        auto *payee = ctl<QComboBox>(d, "zdInComp");
        payee->setEditText(QString());
        d.setInBank(QString());
        d.setInBankAcct(QString());
        typeInto(payee, typed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(d.controlText(QStringLiteral("zdInComp")), p.fullName) << typed;
        EXPECT_EQ(d.controlText(QStringLiteral("zdInBankAcct")), p.account) << typed;
        EXPECT_EQ(d.controlText(QStringLiteral("zdInBank")), p.bank) << typed;
    }
}

TEST_F(DraftKeyboard, AltLettersPressTheBillWindowsButtonsNotTheFramesMenus)
{
    TfmCheckCDHP &d = draftInFrame();
    d.setInComp(QStringLiteral("收款公司"));
    d.enterAmount(QStringLiteral("100"));
    ctl(d, "zdCDXYBH")->setFocus();
    QCoreApplication::processEvents();

    // Alt+S: 保存(S).
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a menu of the frame opened";
    EXPECT_TRUE(d.saveState().saved());
    EXPECT_TRUE(prompts.messages().join(u' ').contains(QStringLiteral("新承兑汇票保存成功")))
        << prompts.messages().join(u' ');

    // Alt+P: 单张打印(P); with no printer installed it says so.
    const int before = int(prompts.shown.size());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a menu of the frame opened";
    EXPECT_GT(prompts.shown.size(), before) << "单张打印 did not run";

    // With the bill window in front and the focus on the frame itself too.
    frame->setFocus();
    const int saves = int(prompts.shown.size());
    d.setInComp(QStringLiteral("另一公司"));
    QTest::keyClick(frame.get(), Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a menu of the frame opened";
    EXPECT_GT(prompts.shown.size(), saves);
    frame->closeAllBillForms();
}

TEST_F(DraftKeyboard, AmountKeepsTheFocusAfterARefusedKey)
{
    FocusTakingPrompter boxes;
    PrompterGuard withBoxes(&boxes);
    TfmCheckCDHP &d = draftInFrame();
    QWidget *capitals = ctl(d, "zdJEDX");
    capitals->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    auto *entry = ctl<QLineEdit>(d, "inputJEXX");
    ASSERT_EQ(QApplication::focusWidget(), entry);
    const QString year = d.controlText(QStringLiteral("zdNian"));

    QTest::keyClick(entry, Qt::Key_Minus, Qt::NoModifier);
    EXPECT_FALSE(boxes.shown.isEmpty()) << "the key was not refused";
    EXPECT_EQ(QApplication::focusWidget(), entry);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("5"));
    EXPECT_EQ(entry->text(), QStringLiteral("5"));
    EXPECT_EQ(d.controlText(QStringLiteral("zdNian")), year);
    QTest::keyClick(entry, Qt::Key_Return);
    EXPECT_EQ(d.controlText(QStringLiteral("zdJEXX")), QStringLiteral("5.00"));
}

// A currency code in the one-digit cell left of the amount shows whole.
TEST_F(DraftKeyboard, CurrencyCodeInADigitCellShowsWhole)
{
    TfmCheckCDHP &d = draftInFrame();
    d.setMoneyName(QStringLiteral("美元"));
    d.enterAmount(QStringLiteral("12345.67"));
    QLineEdit *withCode = nullptr;
    for (QLineEdit *e : d.findChildren<QLineEdit *>())
        if (e->objectName().startsWith(QLatin1String("zd")) && e->text() == QStringLiteral("USD"))
            withCode = e;
    ASSERT_NE(withCode, nullptr) << "no cell holds the currency code";
    EXPECT_LE(QFontMetrics(withCode->font()).horizontalAdvance(QStringLiteral("USD")), withCode->width() - 2);
    EXPECT_EQ(withCode->cursorPosition(), 0);
}

} // namespace
