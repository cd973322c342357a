/*
 * Checks how a template's check INI is applied to a window's controls and how a window's size is
 * kept in Config.ini. The fixture builds a QWidget named fmCheckTest holding one control of each
 * handled kind, zdA to zdE in mixed case, plus a control that is not an item. Every call therefore
 * matches control names against upper-case item names without regard to case. Layouts come from
 * OpenCheckInif, and setFormControlsPosition then applies them to every item of the named kind.
 */
#include "ConfigRun.h"

#include "base/IniFile.h"
#include "ui/app/FormConfig.h"
#include "base/Prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>

namespace {

class FormConfigTest : public ConfigRun {
protected:
    void SetUp() override
    {
        ConfigRun::SetUp();
        form.setObjectName("fmCheckTest");
        // Controls are named in mixed case, the items in upper case.
        edit = new QLineEdit(&form);
        edit->setObjectName("zdA");
        box = new QCheckBox(&form);
        box->setObjectName("zdB");
        label = new QLabel(&form);
        label->setObjectName("zdC");
        combo = new QComboBox(&form);
        combo->setObjectName("zdD");
        combo->setEditable(true);
        memo = new QPlainTextEdit(&form);
        memo->setObjectName("zdE");
        other = new QLineEdit(&form);
        other->setObjectName("edtNotAnItem");
        // A known geometry lets the placement test confirm that a control outside the kind's items
        // is left untouched.
        other->setGeometry(1, 2, 3, 4);
    }

    QWidget form;
    QLineEdit *edit = nullptr;
    QCheckBox *box = nullptr;
    QLabel *label = nullptr;
    QComboBox *combo = nullptr;
    QPlainTextEdit *memo = nullptr;
    QLineEdit *other = nullptr;
};

// ZDD and ZDE are added to the kind so all five controls are items. Each control type takes the
// initial value its own way: text for the line edit and the label, the checked state from "1" for
// the check box, the current text of the editable combo, and the plain text of the memo.
TEST_F(FormConfigTest, ItemsArePlacedFromTheCheckIni)
{
    for (const char *n : {"ZDD", "ZDE"})
        db().exec("insert into NameDict (CheckTypeName,CtlName) values('测试单',:n)", {{"n", QString(n)}});
    addLayout("ZDA", 100, 50, 220, 24, 1, "O'Neil");
    addLayout("ZDB", QVariant(), QVariant(), QVariant(), QVariant(), 1, "1"); // no screen geometry
    addLayout("ZDC", 300, 90, 80, 16, 0, "不显示"); // hidden, still gets its text
    addLayout("ZDD", 5, 6, 70, 22, 1, "美元");
    addLayout("ZDE", 7, 8, 90, 40, 1, "第一行");

    auto ini = store().OpenCheckInif(kTemplate);
    ASSERT_TRUE(ini);
    setFormControlsPosition(store(), ini.get(), &form, "测试单");

    EXPECT_EQ(edit->geometry(), QRect(100, 50, 220, 24));
    EXPECT_FALSE(edit->isHidden());
    EXPECT_EQ(edit->text(), "O'Neil");
    EXPECT_EQ(box->geometry(), QRect(30, 25, 45, 18)); // defaults for missing values
    EXPECT_TRUE(box->isChecked());
    // NeedShow 0 hides the label, yet its initial text is still set.
    EXPECT_TRUE(label->isHidden());
    EXPECT_EQ(label->text(), "不显示");
    EXPECT_EQ(combo->currentText(), "美元");
    EXPECT_EQ(memo->toPlainText(), "第一行");
    EXPECT_EQ(other->geometry(), QRect(1, 2, 3, 4)); // not an item of the kind
}

// An item with no entries in the IniFile is hidden rather than left where it was. A name with no
// control, a null IniFile and a null form are each passed in to show that the calls return without
// crashing.
TEST_F(FormConfigTest, ItemsWithoutAnyLayoutAreHidden)
{
    // The file does not exist, and IniFile reads it as an empty file.
    IniFile empty(runPath() + "Temp/CheckIni/empty.ini");
    edit->show();
    setFormCtlPositionFromIni("ZDA", &empty, &form);
    EXPECT_TRUE(edit->isHidden());
    EXPECT_EQ(findControlByName(&form, "ZDNONE"), nullptr);
    setFormCtlPositionFromIni("ZDNONE", &empty, &form); // no such control: nothing happens
    setFormControlsPosition(store(), nullptr, &form, "测试单");
    setFormControlsPosition(store(), &empty, nullptr, "测试单");
}

// When NameDict cannot be read, exactly one prompt is shown. Its message starts with a fixed
// prefix and includes the database error that names the table.
TEST_F(FormConfigTest, FailedItemListIsShown)
{
    ScriptedPrompter prompts;
    PrompterGuard guard(&prompts);
    IniFile empty(runPath() + "Temp/CheckIni/empty.ini");
    db().exec("drop table NameDict");
    setFormControlsPosition(store(), &empty, &form, "测试单");
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_TRUE(prompts.lastMessage().startsWith("调入项目参数失败!")) << prompts.lastMessage().toStdString();
    EXPECT_TRUE(prompts.lastMessage().contains("NameDict"));
}

// FormFaceSave stores the width and height under a section named after the window, matched without
// letter case. FormFaceLoad restores them for a window whose name differs only in case, and leaves
// the size alone when nothing is stored. An oversized record is limited to the primary screen's
// available area less 8 by 32, then to the widget's maximum size.
TEST_F(FormConfigTest, WindowSizeIsRememberedWithinTheScreen)
{
    form.resize(321, 234);
    FormFaceSave(store(), &form);
    IniFile onDisk(runPath() + "Config.ini");
    EXPECT_EQ(onDisk.readInteger("FMCHECKTEST", "FormWidth", 0), 321);
    EXPECT_EQ(onDisk.readInteger("fmchecktest", "FormHeight", 0), 234);

    QWidget again;
    again.setObjectName("FmCheckTest");
    again.resize(100, 100);
    FormFaceLoad(store(), &again);
    EXPECT_EQ(again.size(), QSize(321, 234));

    // Nothing remembered: the size stays.
    QWidget fresh;
    fresh.setObjectName("fmFresh");
    fresh.resize(150, 120);
    FormFaceLoad(store(), &fresh);
    EXPECT_EQ(fresh.size(), QSize(150, 120));

    // Larger than the screen: limited to its work area with room for the
    // window's frame and title bar.
    store().userIni().writeInteger("FMCHECKTEST", "FormWidth", 50000);
    store().userIni().writeInteger("FMCHECKTEST", "FormHeight", 40000);
    FormFaceLoad(store(), &again);
    // With a 1920x1040 work area, for example, the expected size is 1912x1008.
    const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size() - QSize(8, 32);
    EXPECT_EQ(again.size(), room.boundedTo(again.maximumSize()));

    // A maximised window keeps the last normal size on record.
    form.resize(500, 400);
    form.setWindowState(Qt::WindowMaximized);
    // Saving while maximised leaves the record alone, so the 50000 width written above stays.
    FormFaceSave(store(), &form);
    EXPECT_EQ(store().userIni().readInteger("FMCHECKTEST", "FormWidth", 0), 50000);
}

} // namespace
