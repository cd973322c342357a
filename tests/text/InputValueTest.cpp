#include "base/Prompt.h"
#include "ui/common/InputValue.h"
#include "ui/common/WidgetPrompter.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

class InputValue : public ::testing::Test {
protected:
    QLineEdit *edit() { return dlg.edtValue()->lineEdit(); }
    QPushButton *button(const char *name) { return dlg.findChild<QPushButton *>(name); }
    ScriptedPrompter prompts;
    PrompterGuard guard{&prompts};
    TfrmInputValue dlg;
};

TEST_F(InputValue, KeysFilteredByValueType)
{
    const QString digitsOnly = QStringLiteral("提示：只能输入数字,谢谢！");
    const QString digitsAndPoint = QStringLiteral("提示:只能输入数字及点(如: 12.5 )！");
    struct Case {
        QString type;
        QString keys;
        QString text;
        QString message; // "" when nothing may be shown
    };
    const std::vector<Case> cases = {
        {"int", "a", "", digitsOnly},
        {"INTEGER ", "1.", "1", digitsOnly},
        {"int", "123456789", "1234567", ""}, // at most seven characters
        {"double", "12.5", "12.5", ""},
        {" real", "x", "", digitsAndPoint},
        {"Float", "3,", "3", digitsAndPoint},
        {"text", "a1. ", "a1. ", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type.toStdString() + " / " + c.keys.toStdString());
        prompts.shown.clear();
        dlg.setup("t", "", c.type);
        QTest::keyClicks(edit(), c.keys);
        EXPECT_EQ(edit()->text(), c.text);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(prompts.shown.isEmpty());
        } else {
            ASSERT_EQ(prompts.shown.size(), 1);
            EXPECT_EQ(prompts.lastMessage(), c.message);
        }
    }
}

TEST_F(InputValue, ShowsTitleDefaultAndChoices)
{
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("用户输入"));
    EXPECT_EQ(button("btOK")->text(), QStringLiteral("确 定(&Y)"));
    EXPECT_EQ(button("btCancel")->text(), QStringLiteral("取 消(&C)"));
    EXPECT_EQ(dlg.findChild<QComboBox *>("edtValue"), dlg.edtValue());

    dlg.setup(QStringLiteral("输入重复打印的张数"), "1", "integer");
    EXPECT_EQ(dlg.findChild<QLabel *>("lbPrompt")->text(), QStringLiteral("输入重复打印的张数"));
    EXPECT_EQ(dlg.edtValue()->currentText(), "1");
    EXPECT_EQ(dlg.edtValue()->count(), 11);
    EXPECT_EQ(dlg.edtValue()->itemText(10), "1000");

    dlg.setup("", "abc", "string");
    EXPECT_EQ(dlg.findChild<QLabel *>("lbPrompt")->text(), QStringLiteral("请输入:"));
    EXPECT_EQ(dlg.edtValue()->count(), 0);

    dlg.show();
    QTest::mouseDClick(edit(), Qt::LeftButton);
    EXPECT_EQ(edit()->selectedText(), "abc");
}

TEST_F(InputValue, EnterAcceptsTrimmedValueAndEmptyIsRefused)
{
    dlg.setup("t", "", "int");
    dlg.show();
    button("btOK")->click();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(prompts.lastMessage(), QStringLiteral("请输入正确的值，不能为空"));

    dlg.edtValue()->setEditText("  42 ");
    QTest::keyClick(edit(), Qt::Key_Return);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.value(), "42");
}

TEST_F(InputValue, CancelAndCloseGiveEmptyText)
{
    const std::vector<std::function<void(TfrmInputValue &)>> ways = {
        [](TfrmInputValue &d) { d.findChild<QPushButton *>("btCancel")->click(); },
        [](TfrmInputValue &d) { QTest::keyClick(d.edtValue()->lineEdit(), Qt::Key_Escape); },
        [](TfrmInputValue &d) { d.close(); },
    };
    for (const auto &way : ways) {
        dlg.setup("t", "5", "int");
        dlg.show();
        way(dlg);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        EXPECT_EQ(dlg.value(), "");
    }
}

// Runs action on the next modal window of type W once the event loop shows it.
template <class W>
void onModal(std::function<void(W *)> action)
{
    auto *timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, action] {
        if (auto *w = qobject_cast<W *>(QApplication::activeModalWidget())) {
            timer->deleteLater();
            timer->stop();
            action(w);
        } else if (++*tries > 2000) {
            timer->deleteLater();
            timer->stop();
            ADD_FAILURE() << "no modal window appeared";
            if (QWidget *other = QApplication::activeModalWidget())
                other->close();
        }
    });
    timer->start(5);
}

int liveInputDialogs()
{
    int n = 0;
    for (QWidget *w : QApplication::allWidgets())
        n += qobject_cast<TfrmInputValue *>(w) != nullptr;
    return n;
}

TEST(WidgetPrompterTest, GiveMeAnValueUsesAFreshDialogEachTime)
{
    ScriptedPrompter messages; // the dialog's own messages
    PrompterGuard guard(&messages);
    WidgetPrompter widgets;

    onModal<TfrmInputValue>([](TfrmInputValue *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("用户输入"));
        EXPECT_EQ(d->edtValue()->currentText(), "1");
        QTest::keyClick(d->edtValue()->lineEdit(), Qt::Key_A);
        d->edtValue()->setEditText("7");
        QTest::keyClick(d->edtValue()->lineEdit(), Qt::Key_Return);
    });
    EXPECT_EQ(widgets.giveMeAnValue(QStringLiteral("输入重复打印的张数"), "1", "int"), "7");
    EXPECT_EQ(messages.lastMessage(), QStringLiteral("提示：只能输入数字,谢谢！"));
    EXPECT_EQ(liveInputDialogs(), 0);

    onModal<TfrmInputValue>([](TfrmInputValue *d) {
        EXPECT_EQ(d->edtValue()->currentText(), "abc"); // nothing left from the last question
        d->findChild<QPushButton *>("btCancel")->click();
    });
    EXPECT_EQ(widgets.giveMeAnValue("t", "abc", "string"), "");
    EXPECT_EQ(liveInputDialogs(), 0);
}

TEST(WidgetPrompterTest, AlertButtons)
{
    struct Case {
        bool ask;
        QMessageBox::StandardButton press;
        bool result;
    };
    const std::vector<Case> cases = {
        {false, QMessageBox::Ok, false},
        {true, QMessageBox::Yes, true},
        {true, QMessageBox::No, false},
    };
    WidgetPrompter widgets;
    for (const Case &c : cases) {
        onModal<QMessageBox>([c](QMessageBox *box) {
            EXPECT_EQ(box->windowTitle(), QStringLiteral("提示"));
            EXPECT_EQ(box->text(), QStringLiteral("保存成功！"));
            EXPECT_EQ(box->icon(), QMessageBox::Information);
            EXPECT_EQ(box->button(c.ask ? QMessageBox::Ok : QMessageBox::Yes), nullptr);
            ASSERT_NE(box->button(c.press), nullptr);
            box->button(c.press)->click();
        });
        EXPECT_EQ(widgets.alert(QStringLiteral("保存成功！"), QStringLiteral("提示"), c.ask,
                                PromptIcon::Information),
                  c.result);
    }
}

TEST(ComboBoxDeleteByTextTest, RemovesEveryExactMatch)
{
    QComboBox combo;
    combo.addItems({"0012", "0013", "0012", " 0012", "A0012"});
    ComboBoxDeleteByText(&combo, "0012");
    QStringList left;
    for (int i = 0; i < combo.count(); ++i)
        left << combo.itemText(i);
    EXPECT_EQ(left, (QStringList{"0013", " 0012", "A0012"}));
    ComboBoxDeleteByText(nullptr, "0012");
}

} // namespace
