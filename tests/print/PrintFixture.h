/*
 * Builds a test run folder holding one cheque template (id 7) and lets each test add printable
 * items and their layouts to the database before driving the PrintEngine. FakeBill stands in for a
 * bill window: a test sets text or check-box controls by item name, and the engine reads them back
 * through findControl. printOne calls the engine's four steps in the order a print needs. said()
 * drains the engine's messages and checks that nothing was shown through the scripted prompter.
 */
#pragma once

// A run folder with one small cheque template, and a bill whose controls a
// test fills in by item name.

#include "print/PrintEngine.h"
#include "db/Database.h"
#include "support/TestRunDir.h"
#include "base/Prompt.h"

#include <QHash>
#include <gtest/gtest.h>

// Both setters and findControl upper-case the name, so lookups ignore case. An unknown name
// returns the default-constructed BillControl that QHash::value gives.
class FakeBill : public BillValueSource {
public:
    BillControl findControl(const QString &itemName) const override
    {
        return controls.value(itemName.toUpper());
    }
    // A second call with the same name in any case replaces the first control.
    void text(const QString &name, const QString &value, bool visible = true)
    {
        BillControl c;
        c.kind = BillControl::Kind::Text;
        c.text = value;
        c.visible = visible;
        controls.insert(name.toUpper(), c);
    }
    void box(const QString &name, bool checked, bool visible = true)
    {
        BillControl c;
        c.kind = BillControl::Kind::CheckBox;
        c.checked = checked;
        c.visible = visible;
        controls.insert(name.toUpper(), c);
    }
    QHash<QString, BillControl> controls;
};

// Each field is bound to a ckControl column in addLayout. The empty fit, break and colour strings
// are written as they are.
struct Layout {
    QString name;
    int ctlX = 0;
    int ctlY = 0;
    int fontSize = 12;
    QString fitParam = QString();
    QString breakNum = QString();
    int breakFontSize = 0;
    int lineHeight = 0;
    QString fontName = QStringLiteral("宋体");
    QString fontColor = QString();
};

class PrintFixture : public ::testing::Test {
protected:
    // The template that SetUp creates and that request(), job() and the addItem defaults all refer
    // to.
    static constexpr int TemplateId = 7;

    // Clears the templates first, then adds template 7 with no X or Y move and HVPrint "0".
    void SetUp() override
    {
        ASSERT_TRUE(run.isValid());
        run.clearTemplates();
        addTemplate(TemplateId, 0, 0, QStringLiteral("0"));
    }

    void addTemplate(int id, int xMove, int yMove, const QVariant &hvPrint)
    {
        db.exec("insert into CKTypeTable (CheckTypeID, TypeName, TypeFirstName, TypeDescribe, XMove, YMove, HVPrint) "
                "values (:id, '支票（测试行）', '支票', '测试行', :x, :y, :hv)",
                {{"id", id}, {"x", xMove}, {"y", yMove}, {"hv", hvPrint}});
    }

    // A printable item of the cheque and its layout in the template.
    void addItem(const Layout &l, const QString &type = QStringLiteral("TEXT"), int templateId = TemplateId)
    {
        // Counts per fixture instance, so the first item gets ShowOrd 1, the next 2, and so on in
        // the order of addItem calls.
        const int ord = ++m_ord;
        db.exec("insert into NameDict (CheckTypeName, CtlName, CtlType, PrintItem, ShowOrd) "
                "values ('支票', :n, :t, 1, :o)",
                {{"n", l.name.toUpper()}, {"t", type}, {"o", ord}});
        // addItem writes the dictionary row and the layout. addLayout alone places an
        // already-known item, for example on a second template.
        addLayout(l, templateId);
    }

    void addLayout(const Layout &l, int templateId = TemplateId)
    {
        // Bold, italic and underline are always 0. The name is upper-cased to match the dictionary
        // row and FakeBill's keys.
        db.exec("insert into ckControl (CheckTypeID, CtlName, CtlX, CtlY, CtlFontName, CtlFontSize, "
                "CtlFontColor, BreakFontSize, Bold, Italic, UnderLine, FitParam, BreakNum, CtlLH) "
                "values (:id, :n, :x, :y, :fn, :fs, :fc, :bfs, 0, 0, 0, :fit, :bn, :lh)",
                {{"id", templateId}, {"n", l.name.toUpper()}, {"x", l.ctlX}, {"y", l.ctlY},
                 {"fn", l.fontName}, {"fs", l.fontSize}, {"fc", l.fontColor},
                 {"bfs", l.breakFontSize}, {"fit", l.fitParam}, {"bn", l.breakNum}, {"lh", l.lineHeight}});
    }

    PrintPrepareRequest request() const
    {
        PrintPrepareRequest r;
        r.templateId = TemplateId;
        return r;
    }

    BillPrintJob job(const QString &moneyCode = QStringLiteral("￥")) const
    {
        BillPrintJob j;
        j.templateId = TemplateId;
        j.moneyCode = moneyCode;
        return j;
    }

    // PrintPrepare, PrinterTransBegin, SendCheckToPrinter, PrinterTransEnd.
    void printOne(PrinterDevice &device, const BillValueSource &bill, int copies = 1)
    {
        // Prepare, begin the transaction with the copy count, send one cheque, end. The same
        // request() and job() template id runs through all four steps.
        engine.PrintPrepare(device, request());
        engine.PrinterTransBegin(device, copies);
        engine.SendCheckToPrinter(device, job(), bill);
        engine.PrinterTransEnd(device);
    }

    // The engine's messages since the last call; the engine itself never prompts.
    QStringList said()
    {
        QStringList texts;
        // takeMessages empties the engine's list, so each call returns only the messages since the
        // one before.
        for (const PrintMessage &m : engine.takeMessages())
            texts << m.text;
        EXPECT_TRUE(prompts.shown.isEmpty());
        return texts;
    }

    // Members are initialised in declaration order: run must come before db reads its connection
    // string, and db before engine. The guard installs prompts for the fixture's lifetime.
    TestRunDir run;
    DbConnection db{run.connectionString()};
    PrintEngine engine{db};
    ScriptedPrompter prompts;
    PrompterGuard guard{&prompts};

private:
    int m_ord = 0;
};
