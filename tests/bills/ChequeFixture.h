/*
 * Builds a run folder holding two cheque templates, their item layouts, a name dictionary and a
 * drawn form picture, and drives TfmCheckZP with it. AppServices supplies the database and config.
 * BillFormHooks, set in SetUp, supply a fixed today, the printer list, a recording print device, a
 * queued person picker and a command recorder. openCheque destroys any earlier window before
 * creating the next, which shares the same services, database and prompter. The remaining helpers
 * reach controls by name, type and click as a clerk would, and read back texts and stored rows.
 */
#pragma once

// A run folder with two small cheque templates, an address book and a cheque
// window driven as a clerk would, printing on a recording device.

#include "app/AppServices.h"
#include "base/PrinterDevice.h"
#include "ui/bills/CheckZP.h"
#include "db/Database.h"
#include "refdata/DAOPerson.h"
#include "support/TestRunDir.h"
#include "base/Prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <deque>
#include <memory>

// One item of the cheque: where it shows on the picture (pixels) and where
// it prints (0.1 mm).
struct ChequeItem {
    // Control name, stored in the layout and dictionary tables in upper case.
    const char *name;
    // Screen place in pixels; a width of 0 means the item is not shown.
    int srcX, srcY, srcW, srcH;
    // Written as NameDict's PrintItem flag.
    bool printable = true;
    // NameDict control type: TEXT, CHECKBOX or IMAGE.
    const char *type = "TEXT";
};

// The items of the cheque with a layout that resembles the paper form
// (780 x 420 pixels): the stub on the left, the face on the right.
inline const std::vector<ChequeItem> &chequeItems()
{
    // Built once, on first call, and shared by the picture, the dictionary and both layouts.
    static const std::vector<ChequeItem> items = {
        {"zdNian", 330, 58, 60, 18}, {"zdYue", 410, 58, 40, 18}, {"zdRi", 470, 58, 40, 18},
        {"SelDate", 560, 30, 110, 20, false}, {"zdNianYueRi", 0, 0, 0, 0, false},
        {"cgNian", 20, 330, 40, 18}, {"cgYue", 70, 330, 24, 18}, {"cgRi", 100, 330, 24, 18},
        {"zdOutComp", 600, 58, 170, 18}, {"zdOutBankAcct", 600, 82, 170, 18}, {"zdOutBank", 330, 82, 200, 18},
        {"zdInComp", 330, 104, 260, 18}, {"cgInComp", 20, 250, 150, 18},
        {"zdJEDX", 360, 132, 220, 22}, {"zdJEXX", 600, 300, 150, 18}, {"cgJEXX", 20, 280, 150, 18},
        {"zdYY", 590, 132, 16, 22}, {"zdQW", 606, 132, 16, 22}, {"zdBW", 622, 132, 16, 22},
        {"zdSW", 638, 132, 16, 22}, {"zdWY", 654, 132, 16, 22}, {"zdQY", 670, 132, 16, 22},
        {"zdBY", 686, 132, 16, 22}, {"zdSY", 702, 132, 16, 22}, {"zdY", 718, 132, 16, 22},
        {"zdJ", 734, 132, 16, 22}, {"zdF", 750, 132, 16, 22},
        {"inputJEXX", 0, 0, 0, 0, false},
        {"zdYT", 360, 170, 160, 18}, {"cgYT", 20, 300, 150, 18}, {"zdZFMM", 600, 170, 170, 18},
        {"zdPJBH", 600, 8, 150, 18}, {"zdRemark", 360, 196, 200, 40},
        {"zdDef1", 600, 196, 170, 18}, {"zdDef2", 600, 218, 170, 18},
        {"zdDef3", 360, 250, 120, 18}, {"zdDef4", 0, 0, 0, 0}, {"zdDef5", 0, 0, 0, 0},
        {"DEFCHECK0", 360, 380, 80, 18, true, "CHECKBOX"}, {"DEFCHECK1", 450, 380, 80, 18, true, "CHECKBOX"},
        {"shpHKR", 590, 52, 186, 54, false, "IMAGE"}, {"shpskr", 326, 100, 268, 26, false, "IMAGE"},
    };
    return items;
}

// The picture of a cheque form: boxes where the items go.
inline void writeChequePicture(const QString &path)
{
    // The same size as the templates' TWidth and THeight.
    QImage img(780, 420, QImage::Format_RGB32);
    img.fill(QColor(250, 246, 230));
    QPainter p(&img);
    p.setPen(QColor(150, 90, 60));
    // Outer border, then the stub/face divider at x 190.
    p.drawRect(4, 4, 771, 411);
    p.drawLine(190, 4, 190, 415);
    // A box is drawn for each shown non-image item, 2 px outside its place: zdInComp at 330,104
    // size 260x18 gets a rect at 328,102 size 263x21.
    for (const ChequeItem &item : chequeItems())
        if (item.srcW > 0 && QString::fromLatin1(item.type) != QLatin1String("IMAGE"))
            p.drawRect(item.srcX - 2, item.srcY - 2, item.srcW + 3, item.srcH + 3);
    p.end();
    img.save(path);
}

// Two templates of the cheque (ids 901 and 902): the default one with two
// option boxes and every item shown, a spare one without option boxes and
// without the free fields. Cheque rows the fresh database may already hold
// go first.
inline void addChequeTemplate(DbConnection &db, int id, const QString &last, const QString &isDefault,
                              const QString &boxes)
{
    // ShowOrd equals the id, so 901 sorts before 902. CheckBoxs is the comma list of option-box
    // captions, and the full name wraps the short name in full-width brackets.
    db.exec("insert into CKTypeTable (CheckTypeID, TypeName, TypeFirstName, TypeDescribe, ImgFile, XMove, "
            "YMove, THeight, TWidth, HVPrint, Visiable, IsDefault, CheckBoxs, ShowOrd, IsCommon) "
            "values (:id, :full, '支票', :last, 'zp_test.jpg', 0, 0, 420, 780, 0, '启用', :def, :boxes, "
            ":id, '是')",
            {{"id", id}, {"full", QStringLiteral("支票（") + last + QStringLiteral("）")}, {"last", last},
             {"def", isDefault}, {"boxes", boxes}});
}

inline void addChequeLayout(DbConnection &db, int templateId, const ChequeItem &item, bool shown, int ord)
{
    // Print position: the screen position in 0.1 mm, roughly.
    db.exec("insert into ckControl (CheckTypeID, CtlName, CtlX, CtlY, CtlFontName, CtlFontSize, Bold, "
            "Italic, UnderLine, ShowOrd, SrcX, SrcY, SrcW, SrcH, NeedShow, NeedPrint) "
            "values (:id, :n, :x, :y, '宋体', 12, 0, 0, 0, :o, :sx, :sy, :sw, :sh, :show, 1)",
            {{"id", templateId}, {"n", QString::fromLatin1(item.name).toUpper()},
             {"x", item.srcX * 3}, {"y", item.srcY * 3}, {"o", ord},
             {"sx", item.srcX}, {"sy", item.srcY}, {"sw", item.srcW}, {"sh", item.srcH},
             {"show", shown ? 1 : 0}});
}

inline void installChequeTemplates(DbConnection &db, const QString &runPath)
{
    // Earlier cheque templates and dictionary entries are removed, so these two are the only ones
    // and 901 is the only default.
    db.exec("delete from CKTypeTable where TypeFirstName='支票'");
    db.exec("delete from NameDict where CheckTypeName='支票'");
    addChequeTemplate(db, 901, QStringLiteral("测试行"), QStringLiteral("默认"), QStringLiteral("加急,背书"));
    addChequeTemplate(db, 902, QStringLiteral("备用行"), QStringLiteral("0"), QString());
    // One running order, starting at 1, is shared by the dictionary entry and both layouts of each
    // item.
    int ord = 0;
    for (const ChequeItem &item : chequeItems()) {
        db.exec("insert into NameDict (CheckTypeName, CtlName, CtlType, PrintItem, ShowOrd) "
                "values ('支票', :n, :t, :p, :o)",
                {{"n", QString::fromLatin1(item.name).toUpper()},
                 {"t", QString::fromLatin1(item.type)},
                 {"p", item.printable ? 1 : 0},
                 {"o", ++ord}});
        // Zero-width items are laid out but hidden.
        const bool shown = item.srcW > 0;
        addChequeLayout(db, 901, item, shown, ord);
        const bool freeField = QString::fromLatin1(item.name).startsWith(QLatin1String("zdDef"));
        // The spare template also hides every zdDef free field.
        addChequeLayout(db, 902, item, shown && !freeField, ord);
    }
    // Named as in the templates' ImgFile.
    writeChequePicture(runPath + QStringLiteral("Image/zp_test.jpg"));
}

class ChequeFixture : public ::testing::Test {
protected:
    // Ids of the default and spare templates installed above.
    static constexpr int MainTemplate = 901;
    static constexpr int SpareTemplate = 902;

    void SetUp() override
    {
        // Stops the test before any setup if the run folder is unusable.
        ASSERT_TRUE(run.isValid());
        installTemplates();
        // Date of every "today" in these tests.
        hooks.today = [] { return QDate(2026, 5, 10); };
        // Reads the member on each call, so a test can clear or replace the printer list at any
        // time.
        hooks.printerNames = [this] { return printers; };
        hooks.printerDevice = [this]() -> PrinterDevice & { return device; };
        // Records each requested party type. It returns null when the queue is empty, otherwise a
        // copy of the front person, which it pops.
        hooks.pickPerson = [this](const QString &type, const QString &) -> std::unique_ptr<TPerson> {
            pickedTypes << type;
            if (picks.empty())
                return nullptr;
            auto p = std::make_unique<TPerson>(picks.front());
            picks.pop_front();
            return p;
        };
        // Commands are only recorded, never run.
        hooks.runCommand = [this](const QString &c) { commands << c; };
    }

    void installTemplates() { installChequeTemplates(db(), run.runPath()); }

    // Stores the person in the address book and returns it, so a test can also queue it for the
    // picker.
    TPerson person(const QString &name, const QString &bank, const QString &account, const QString &type,
                   const QString &quickCode = QString())
    {
        TPerson p;
        p.fullName = name;
        p.bank = bank;
        p.account = account;
        p.companyType = type;
        p.quickCode = quickCode;
        services.persons().storePerson(p);
        return p;
    }

    TfmCheckZP &openCheque()
    {
        // Destroys the old window before the new one is built, so two windows never exist at once.
        form.reset();
        form = std::make_unique<TfmCheckZP>(services, hooks);
        EXPECT_TRUE(form->openForm());
        return *form;
    }

    // ---- the clerk's hands
    template <class W = QWidget>
    W *ctl(const QString &name) const
    {
        // Looks the control up by name and casts it; a failed look-up or cast is reported with the
        // name.
        auto *w = qobject_cast<W *>(form->control(name));
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    QString text(const QString &name) const { return form->controlText(name); }
    QLineEdit *overlay() const { return ctl<QLineEdit>(QStringLiteral("inputJEXX")); }

    // Clicks into the capitals, types the figures, optionally presses Enter.
    void typeAmount(const QString &typed, bool enter = true)
    {
        form->zdJEDXEnter(ctl(QStringLiteral("zdJEDX")));
        overlay()->clear();
        for (const QChar c : typed)
            QTest::sendKeyEvent(QTest::Click, overlay(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        if (enter)
            QTest::keyClick(overlay(), Qt::Key_Return);
    }
    void click(const QString &button) { ctl<QAbstractButton>(button)->click(); }
    // Clicks only when the state differs, so the change arrives as a user click and an already
    // matching box is left alone.
    void tick(const QString &box, bool on)
    {
        auto *b = ctl<QCheckBox>(box);
        if (b->isChecked() != on)
            b->click();
    }
    // Chooses the setter by widget kind; any other widget is left unchanged.
    void typeInto(const QString &name, const QString &value)
    {
        QWidget *w = form->control(name);
        if (auto *c = qobject_cast<QComboBox *>(w))
            c->setEditText(value);
        else if (auto *e = qobject_cast<QLineEdit *>(w))
            e->setText(value);
        else if (auto *m = qobject_cast<QPlainTextEdit *>(w))
            m->setPlainText(value);
    }
    // Texts of the amount cells in amountCellNames order, which tests join with '|'.
    QStringList cells() const
    {
        QStringList out;
        for (const QString &c : amountCellNames())
            out << text(c);
        return out;
    }

    // Ordered by 流水号, so index 0 is the oldest row; the where text is inserted as given.
    DbQuery rows(const QString &where = QStringLiteral("1=1"))
    {
        return db().query(QStringLiteral("select * from DataZPTable where ") + where + QStringLiteral(" order by 流水号"));
    }
    DbConnection &db() { return services.db(); }

    // Declaration order matters: run precedes the services built on its path, and prompts precedes
    // its guard. form comes last so it is destroyed first, while the services and hooks it was
    // built with still exist.
    TestRunDir run;
    AppServices services{run.runPath()};
    ScriptedPrompter prompts;
    // Given the scripted prompter's address; declared after prompts, so prompts outlives it.
    PrompterGuard guard{&prompts};
    RecordingDevice device;
    QStringList printers{QStringLiteral("Recorder")};
    // People handed out by the picker hook, front first.
    std::deque<TPerson> picks;
    QStringList pickedTypes;
    QStringList commands;
    BillFormHooks hooks;
    std::unique_ptr<TfmCheckZP> form;
};
