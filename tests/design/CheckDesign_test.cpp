// Design mode: print arrows, storing an item, option-box captions, undo,
// templates missing, and the maintenance console.

#include "DesignFixture.h"

#include "ui/templates/CheckDesign.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QUndoStack>

namespace {

// Opens the design window on one template and finds its child widgets by object name, so the tests
// can drive them as a user would.
class DesignMode : public DesignFixture {
protected:
    // Each call creates a new window; assigning to the unique_ptr destroys the previous one. The
    // template is set before show so the first paint already uses its items.
    TfmCheckDesign &open(int templateId = Cheque)
    {
        window = std::make_unique<TfmCheckDesign>(nullptr, services);
        window->setTemplateId(templateId);
        window->show();
        return *window;
    }
    // Records a failure that names the widget when no child of that type and name exists, then
    // returns whatever was found.
    template <class T>
    T *field(const char *name)
    {
        T *w = window->findChild<T *>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Owned by the fixture, so the reference returned by open stays valid for the whole test and
    // the window is destroyed before the fixture's database.
    std::unique_ptr<TfmCheckDesign> window;
};

// One arrow press moves the print position by 10 stored units: from 10 one step up gives exactly
// 0, while from 9 it would give -1, so the move is refused with a prompt and the value stays 9.
TEST_F(DesignMode, PrintArrowsMoveOneMillimetreAndNeverBelowZero)
{
    setColumn("ZDYT", "CtlY", 10);
    TfmCheckDesign &w = open();
    w.selectItem("ZDYT");
    ASSERT_EQ(w.selectedName(), "ZDYT");
    // The arguments are an x and y direction: (0, -1) moves up and (1, 0) moves right.
    w.printArrow(0, -1);
    EXPECT_EQ(column("ZDYT", "CtlY"), "0");
    EXPECT_TRUE(w.feedback().endsWith("项目打印位置上移了1毫米!")) << w.feedback();

    setColumn("ZDYT", "CtlY", 9);
    w.selectItem("ZDYT");
    w.printArrow(0, -1);
    EXPECT_EQ(prompts.lastMessage(), "测量数值不可能小于0，请查看打印参数示意图原理~");
    EXPECT_EQ(column("ZDYT", "CtlY"), "9");

    const int x = column("ZDYT", "CtlX").toInt();
    w.printArrow(1, 0);
    EXPECT_EQ(column("ZDYT", "CtlX").toInt(), x + 10);
    // Moving the entry box never moves the print.
    w.keyMove(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(column("ZDYT", "CtlX").toInt(), x + 10);
    EXPECT_EQ(column("ZDYT", "SrcX").toInt(), w.mockControl("ZDYT")->x());
}

// Full-width and Latin commas both split the input and brackets are stripped, so the three
// captions are stored joined by Latin commas. Input made only of brackets is refused with a prompt
// and the stored captions stay as they were.
TEST_F(DesignMode, OptionBoxCaptionsLoseBracketsAndTakeLatinCommas)
{
    TfmCheckDesign &w = open();
    // The queued value is the answer to the input prompt that defineCheckBoxes shows.
    prompts.values << "甲，乙,(丙)";
    w.defineCheckBoxes();
    EXPECT_EQ(db().scalarText("select CheckBoxs from CKTypeTable where CheckTypeID=1"), "甲,乙,丙");
    EXPECT_EQ(qobject_cast<QCheckBox *>(w.mockControl("DEFCHECK1"))->text(), "乙");
    prompts.values << "()（）";
    w.defineCheckBoxes();
    EXPECT_EQ(prompts.lastMessage(), "输入了无效的字符(引号\\?\\*\\(\\)\\%)!");
    EXPECT_EQ(db().scalarText("select CheckBoxs from CKTypeTable where CheckTypeID=1"), "甲,乙,丙");
}

TEST_F(DesignMode, SaveBindsTextsAndTreatsAZeroPitchAsNone)
{
    TfmCheckDesign &w = open();
    w.selectItem("ZDYT");
    field<QLineEdit>("edtDefaultVal")->setText("O'Brien");
    field<QCheckBox>("ckFitPrint")->setChecked(true);
    // With fit printing on, a pitch of 0 is stored as an empty FitParam, meaning no pitch. Turning
    // off word break empties BreakNum and sets BreakFontSize to 0.
    field<QSpinBox>("FitParam")->setValue(0);
    field<QCheckBox>("ckWordBreak")->setChecked(false);
    w.saveItem(true);
    EXPECT_EQ(column("ZDYT", "InitValue"), "O'Brien");
    EXPECT_EQ(column("ZDYT", "FitParam"), "");
    EXPECT_EQ(column("ZDYT", "BreakNum"), "");
    EXPECT_EQ(column("ZDYT", "BreakFontSize"), "0");
    EXPECT_EQ(prompts.lastMessage(), "' 用途' 打印细节修改成功！");

    // Hiding an item keeps it off the paper and off the form.
    field<QCheckBox>("ckHidden")->setChecked(true);
    // Ticking ckHidden alone, with no further saveItem call, writes 0 to both NeedPrint and
    // NeedShow.
    EXPECT_EQ(column("ZDYT", "NeedPrint"), "0");
    EXPECT_EQ(column("ZDYT", "NeedShow"), "0");
}

TEST_F(DesignMode, UndoAfterFiveNudgesAndAFontChangeRestoresTheStoredRow)
{
    TfmCheckDesign &w = open();
    w.selectItem("ZDINCOMP");
    // A snapshot of the whole row taken before any change; after two undos the row must match it
    // column for column.
    const QVariantHash stored = TemplateRepository(db()).itemRow(Cheque, "ZDINCOMP");
    for (int i = 0; i < 5; ++i)
        w.printArrow(1, 0);
    field<QSpinBox>("CtlFontSize")->setValue(19);
    w.saveItem(false);
    EXPECT_EQ(column("ZDINCOMP", "CtlFontSize"), "19");
    // The five arrow presses merge into one undo entry, and the saved font size is the second.
    EXPECT_EQ(w.undoStack()->count(), 2);
    w.undoStack()->undo();
    w.undoStack()->undo();
    EXPECT_EQ(TemplateRepository(db()).itemRow(Cheque, "ZDINCOMP"), stored);
    // The fields show the stored values again.
    EXPECT_EQ(field<QSpinBox>("ctlX")->value(), stored.value("CtlX").toInt());
    w.undoStack()->redo();
    // Redo replays the merged nudges: five presses of 10 each give +50.
    EXPECT_EQ(column("ZDINCOMP", "CtlX").toInt(), stored.value("CtlX").toInt() + 50);
    // The keys reach the stack whichever field has the focus.
    QTest::keyClick(field<QLineEdit>("edtDefaultVal"), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(column("ZDINCOMP", "CtlX"), stored.value("CtlX").toString());
    QTest::keyClick(field<QSpinBox>("ctlX"), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(column("ZDINCOMP", "CtlX").toInt(), stored.value("CtlX").toInt() + 50);
}

// Each Ctrl+Shift+Down press moves the box 10 pixels, so 100 presses would reach 1000, but the box
// stops at the picture's THeight minus 10, and SrcY is stored with it.
TEST_F(DesignMode, CtrlArrowsMoveTheEntryBoxWithinThePicture)
{
    TfmCheckDesign &w = open();
    w.selectItem("ZDYT");
    const int pictureH = db().scalarText("select THeight from CKTypeTable where CheckTypeID=1").toInt();
    for (int i = 0; i < 100; ++i)
        QTest::keyClick(w.mockControl("ZDYT"), Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w.mockControl("ZDYT")->y(), pictureH - 10);
    EXPECT_EQ(column("ZDYT", "SrcY").toInt(), pictureH - 10);
    EXPECT_TRUE(w.feedback().startsWith("下移了10像素")) << w.feedback();
    // A run of key moves is one undo step.
    const int steps = w.undoStack()->count();
    QTest::keyClick(w.mockControl("ZDYT"), Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(w.mockControl("ZDYT"), Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(w.undoStack()->count(), steps);
}

// With its layout row deleted, the item still has a hidden mock control. Selecting its list entry
// creates a row with a 100×20 box and the caption as CtlCName, and sizes the control to match.
TEST_F(DesignMode, AnItemWithoutALayoutGetsOneWhenSelected)
{
    db().exec("delete from ckControl where CheckTypeID=1 and CtlName='ZDYT'");
    TfmCheckDesign &w = open();
    ASSERT_NE(w.mockControl("ZDYT"), nullptr);
    EXPECT_FALSE(w.mockControl("ZDYT")->isVisible());
    w.selectListEntry("用途");
    EXPECT_EQ(column("ZDYT", "SrcH"), "20");
    EXPECT_EQ(column("ZDYT", "SrcW"), "100");
    EXPECT_EQ(column("ZDYT", "CtlCName"), "用途");
    EXPECT_EQ(w.mockControl("ZDYT")->size(), QSize(100, 20));
}

// With no template rows, the window opens on id 0, shows a prompt and disables editing. Saving and
// arrow presses then write no row with an id of 0 or less.
TEST_F(DesignMode, AKindWithoutTemplatesIsNotEdited)
{
    db().exec("delete from CKTypeTable");
    services.currentTemplateId = 0;
    TfmCheckDesign &w = open(0);
    EXPECT_EQ(prompts.lastMessage(), "系统没有任何可用的模板信息，请确保软件数据完整~");
    EXPECT_FALSE(w.editingEnabled());
    w.saveItem(false);
    w.printArrow(0, 1);
    EXPECT_EQ(db().scalarText("select count(*) from ckControl where CheckTypeID<=0"), "0");
}

// The panel opens only when login is required and the current role is administrator; ten clicks
// with login off leave it hidden. Each command asks for confirmation first, reports the affected
// row count, or an error for a bad table.
TEST_F(DesignMode, MaintenanceConsoleOnlyForALoggedInAdministrator)
{
    TfmCheckDesign &w = open();
    auto *panel = w.findChild<QWidget *>("panelMaintenance");
    ASSERT_NE(panel, nullptr);
    for (int i = 0; i < 10; ++i)
        w.statusBarClick();
    EXPECT_TRUE(panel->isHidden()); // login is off

    services.loginRequired = true;
    services.currentUser = "张三";
    services.currentRole = "操作员";
    w.statusBarClick();
    EXPECT_TRUE(panel->isHidden());
    services.currentRole = "管理员";
    w.statusBarClick();
    EXPECT_FALSE(panel->isHidden());

    // The queued true answers the confirmation that runMaintenanceCommand asks before running the
    // command.
    prompts.answers << true;
    w.runMaintenanceCommand("update CKTypeTable set ShowOrd=7 where CheckTypeID=1");
    EXPECT_EQ(prompts.lastMessage(), "命令执行成功，影响了1行。");
    EXPECT_EQ(db().scalarText("select ShowOrd from CKTypeTable where CheckTypeID=1"), "7");
    prompts.answers << true;
    w.runMaintenanceCommand("update NoSuchTable set x=1");
    EXPECT_TRUE(prompts.lastMessage().startsWith("命令不正确！")) << prompts.lastMessage();
    // A refused confirmation runs nothing.
    prompts.answers << false;
    w.runMaintenanceCommand("update CKTypeTable set ShowOrd=8 where CheckTypeID=1");
    EXPECT_EQ(db().scalarText("select ShowOrd from CKTypeTable where CheckTypeID=1"), "7");
}

} // namespace
