// The delivered templates, walked as the program finds them in a fresh
// database: every template whatever its kind, so that new content is held to
// the same rules without touching this file.

#include "support/TestRunDir.h"

#include "templates/DataBuilder.h"
#include "db/Database.h"
#include "templates/CheckTypeCatalog.h"
#include "templates/ContentBuilder.h"
#include "base/Prompt.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Turns a QString into a std::string so it can be streamed into gtest failure messages and
// SCOPED_TRACE.
std::string s(const QString &t) { return t.toStdString(); }

// Each test gets its own run directory and a database connection opened on it before the test body
// runs.
class DeliveredContent : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body, so an invalid run directory stops the test
        // before a connection string is taken from it.
        ASSERT_TRUE(run.isValid());
        db.setConnectionString(run.connectionString());
        db.open();
    }
    TestRunDir run;
    DbConnection db;
};

TEST_F(DeliveredContent, EveryItemOfEveryTemplateSitsOnThePaperAndOnThePicture)
{
    // Ordering by CheckTypeID keeps the order of reported failures the same from run to run.
    const DbQuery templates = db.query("select * from CKTypeTable order by CheckTypeID");
    ASSERT_FALSE(templates.isEmpty());
    for (int t = 0; t < templates.recordCount(); ++t) {
        const QString id = templates.text(t, "CheckTypeID");
        const QString kind = templates.text(t, "TypeFirstName");
        SCOPED_TRACE(s(QStringLiteral("template %1 %2").arg(id, templates.text(t, "TypeName"))));
        EXPECT_EQ(templates.text(t, "TypeName"),
                  CheckTypeCatalog::fullTypeName(kind, templates.text(t, "TypeDescribe")));
        EXPECT_FALSE(templates.text(t, "ImgFile").isEmpty());
        // The sizes are stored as text, and toInt gives 0 for text that is not a number, so a
        // broken width is caught by the check below rather than by a division.
        const int pw = templates.text(t, "PWidth").toInt(), ph = templates.text(t, "PHeight").toInt();
        const int tw = templates.text(t, "TWidth").toInt(), th = templates.text(t, "THeight").toInt();
        // The offset window's limits for the picture size.
        EXPECT_TRUE(tw >= 300 && tw <= 1200 && th >= 200 && th <= 900) << tw << "x" << th;
        // This guards the division on the next line: a width of 0 ends the test here.
        ASSERT_GT(pw, 0);
        // Scale from paper units to picture pixels; for example, tw 800 and pw 2000 give 0.4
        // pixels per unit.
        const double pxPerTenthMm = double(tw) / pw;

        // Every item that NameDict lists for the kind must have its layout row in this template.
        const DbQuery items = db.query("select CtlName from NameDict where CheckTypeName=:k", {{"k", kind}});
        ASSERT_FALSE(items.isEmpty()) << "no items for " << s(kind);
        for (const QString &name : items.columnTexts()) {
            const DbQuery l = db.query("select * from ckControl where CheckTypeID=:id and CtlName=:n",
                                       {{"id", id}, {"n", name}});
            // An ASSERT inside the loop returns from the whole test, so the first item with no
            // row, or with two rows, stops the checks of every later template.
            ASSERT_EQ(l.recordCount(), 1) << s(name);
            SCOPED_TRACE(s(name));
            const int x = l.integer("CtlX"), y = l.integer("CtlY"), w = l.integer("CtlW"), h = l.integer("CtlH");
            // The print box must lie wholly on the paper, with a positive width and height.
            EXPECT_TRUE(x >= 0 && y >= 0 && w > 0 && h > 0 && x + w <= pw && y + h <= ph)
                << "print box " << x << "," << y << " " << w << "x" << h << " on " << pw << "x" << ph;
            const int sx = l.integer("SrcX"), sy = l.integer("SrcY"), sw = l.integer("SrcW"), sh = l.integer("SrcH");
            // The screen box must lie wholly on the picture.
            EXPECT_TRUE(sx >= 0 && sy >= 0 && sw > 0 && sh > 0 && sx + sw <= tw && sy + sh <= th)
                << "screen box " << sx << "," << sy << " " << sw << "x" << sh << " on " << tw << "x" << th;
            // The print box stays within the box the clerk typed into. Its left
            // edge stands left of the screen box by the engine's shift of two
            // letters, so where the text really lands is checked on the printed
            // output (PrintedPositions_test.cpp).
            EXPECT_LE((x + w) * pxPerTenthMm, sx + sw + 1);
            // The left edge is not compared, because of the shift described above; the top and
            // bottom edges are compared with one pixel of slack for rounding.
            EXPECT_GE(y * pxPerTenthMm, sy - 1);
            EXPECT_LE((y + h) * pxPerTenthMm, sy + sh + 1);
            EXPECT_GT(l.integer("CtlFontSize"), 0);
        }
        // No layout row of an item the kind does not have.
        EXPECT_EQ(db.scalarText("select count(*) from ckControl c where CheckTypeID=:id and not exists "
                                "(select 1 from NameDict n where n.CheckTypeName=:k and n.CtlName=c.CtlName)",
                                {{"id", id}, {"k", kind}}),
                  "0");
    }
}

TEST_F(DeliveredContent, EachKindOpensOnOneEnabledCommonDefault)
{
    // Any prompt raised while the catalog loads is captured instead of shown; the guard installs
    // the prompter for this scope, and the last check of the test requires that nothing was shown.
    ScriptedPrompter prompter;
    PrompterGuard guard(&prompter);
    CheckTypeCatalog catalog(db);
    const QStringList kinds = catalog.loadCheckTypeFirstNameList();
    ASSERT_FALSE(kinds.isEmpty());
    for (const QString &kind : kinds) {
        SCOPED_TRACE(s(kind));
        // The literal IsDefault value marks a kind's default template, and each kind must have
        // exactly one such row.
        const DbQuery defaults = db.query("select * from CKTypeTable where TypeFirstName=:k and IsDefault='默认'",
                                          {{"k", kind}});
        ASSERT_EQ(defaults.recordCount(), 1);
        EXPECT_EQ(defaults.text(0, "Visiable"), CatalogValue::Enabled);
        EXPECT_EQ(defaults.text(0, "IsCommon"), CatalogValue::Common);
        EXPECT_EQ(catalog.loadDefaultCheckTypeId(kind), defaults.text(0, "CheckTypeID").toInt());
        // value(0) gives an empty string when the list is empty, so an empty list fails this
        // comparison instead of reading past the end.
        EXPECT_EQ(catalog.loadCommonTypeLastNameList(kind).value(0), defaults.text(0, "TypeDescribe"));
        // Other templates say "0", never an empty default flag.
        EXPECT_EQ(db.scalarText("select count(*) from CKTypeTable where TypeFirstName=:k and IsDefault<>'默认' "
                                "and IsDefault<>'0'", {{"k", kind}}), "0");
    }
    EXPECT_TRUE(prompter.shown.isEmpty()) << s(prompter.lastMessage());
    // First and last name pairs are unique, as clone and rename keep them.
    EXPECT_TRUE(db.query("select TypeFirstName, TypeDescribe from CKTypeTable "
                         "group by TypeFirstName, TypeDescribe having count(*) > 1").isEmpty());
    // CheckTypeID must also be unique across all kinds.
    EXPECT_TRUE(db.query("select CheckTypeID from CKTypeTable group by CheckTypeID having count(*) > 1").isEmpty());
}

TEST_F(DeliveredContent, ItemsAreNamedAsTheControlsAndTypedForTheirKind)
{
    // Every NameDict row of every kind is read, not only the rows of the kinds that have
    // templates.
    const DbQuery items = db.query("select CheckTypeName, CtlName, CtlType, PrintItem from NameDict");
    ASSERT_FALSE(items.isEmpty());
    QSet<QString> seen;
    for (int r = 0; r < items.recordCount(); ++r) {
        const QString name = items.text(r, "CtlName");
        SCOPED_TRACE(s(items.text(r, "CheckTypeName") + " " + name));
        // Item names are stored in upper case.
        EXPECT_EQ(name, name.toUpper());
        // The key joins kind and name, so the same name under two kinds is allowed while a repeat
        // within one kind is reported.
        const QString key = items.text(r, "CheckTypeName") + u'|' + name;
        EXPECT_FALSE(seen.contains(key)) << "listed twice";
        seen.insert(key);
        // An item whose name begins with DEFCHECK must be a tick box.
        if (name.startsWith("DEFCHECK")) {
            EXPECT_EQ(items.text(r, "CtlType"), "CHECKBOX");
        }
        // The date picker, frames and overlays never print.
        static const QSet<QString> neverPrinted = {"SELDATE", "INPUTJEXX", "SHPHKR", "SHPSKR", "CBOUTERCOMP",
                                                   "CBINNERCOMP", "CBWAIHUIACCT", "SELOUTCOMP", "SELINCOMP"};
        if (neverPrinted.contains(name)) {
            EXPECT_EQ(items.text(r, "PrintItem"), "0");
        }
    }
}

TEST_F(DeliveredContent, SettingsThatNewBillsRelyOn)
{
    // Reads one DMTable setting as text for a template id and a setting name.
    auto dm = [&](int id, const QString &name) {
        return db.scalarText("select DMValue from DMTable where CheckTypeID=:id and DMName=:n",
                             {{"id", id}, {"n", name}});
    };
    // These two settings are read with CheckTypeID 0.
    EXPECT_EQ(dm(0, "承兑是否提醒到期"), "否");
    EXPECT_EQ(dm(0, "承兑到期提醒天数"), "7");
    // A new cheque prints the drawer's account and bank.
    ScriptedPrompter prompter;
    PrompterGuard guard(&prompter);
    // The cheque default is looked up through the catalog, as the program does, under the prompter
    // guard set up above.
    const int cheque = CheckTypeCatalog(db).loadDefaultCheckTypeId("支票");
    EXPECT_EQ(dm(cheque, "cfgPrintOutBankAcct"), "1");
    EXPECT_EQ(dm(cheque, "cfgPrintOutBank"), "1");
    // Template settings all begin with "cfg" and belong to a template.
    EXPECT_TRUE(db.query("select * from DMTable where DMName like 'cfg%' and CheckTypeID not in "
                         "(select CheckTypeID from CKTypeTable)").isEmpty());
}

// Concatenates every row of the four content tables, one line per row with a tab after each value,
// in id order, so that two builds can be compared as plain text.
QString dumpContent(DbConnection &conn)
{
    QString out;
    for (const char *sql : {"select * from NameDict order by Id", "select * from CKTypeTable order by CheckTypeID",
                            "select * from ckControl order by ID", "select * from DMTable order by ID"}) {
        const DbQuery q = conn.query(sql);
        for (const auto &row : q.rows()) {
            for (const QVariant &v : row)
                out += sqlValueToText(v) + u'\t';
            out += u'\n';
        }
    }
    return out;
}

// Builds the data files twice from the same sources in separate directories; the rows and the
// picture files must come out identical.
TEST(DeliveredContentBuild, SameSourcesGiveTheSameRowsAndPictureBytes)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    QString dumps[2];
    for (int i = 0; i < 2; ++i) {
        // The trailing slash is needed because run paths are joined to "Image/" directly.
        const QString runPath = tmp.filePath(QString::number(i)) + u'/';
        QDir().mkpath(runPath);
        DataBuilder::ensureDataFiles(runPath);
        DbConnection conn(mainConnectionString(runPath));
        conn.open();
        dumps[i] = dumpContent(conn);
    }
    EXPECT_EQ(dumps[0], dumps[1]);

    // Called without a path, loadContent reads the delivered sources; each template's picture must
    // exist in both runs, match byte for byte, and decode as a JPG of the size the source
    // declares.
    const ContentBuilder::ContentSet content = ContentBuilder::loadContent();
    ASSERT_FALSE(content.templates.isEmpty());
    for (const ContentBuilder::TemplateSource &t : content.templates) {
        SCOPED_TRACE(s(t.image));
        QFile a(tmp.filePath("0/Image/" + t.image)), b(tmp.filePath("1/Image/" + t.image));
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        const QByteArray bytes = a.readAll();
        EXPECT_TRUE(bytes == b.readAll());
        const QImage img = QImage::fromData(bytes, "JPG");
        EXPECT_EQ(img.size(), QSize(t.tWidthPx, t.tHeightPx));
    }
}

// A source with a mistake is refused with its file named, before any row is
// written: a typo must not ship as a silently hidden item.
TEST(DeliveredContentBuild, FaultySourcesAreRefusedNamingTheFile)
{
    struct Case {
        const char *what;
        QByteArray templateJson;
    };
    // Every case shares this items file, which defines the single item zdNian for the cheque kind;
    // each template differs from a valid one by one fault.
    const QByteArray items = R"({"kind": "支票", "items": [{"name": "zdNian", "label": "年"}]})";
    const std::vector<Case> cases = {
        {"unknown item", R"({"id": 1, "kind": "支票", "name": "甲", "paper": [100, 50], "items": {"zdNain": [1, 1, 5, 5]}})"},
        {"unknown kind", R"({"id": 1, "kind": "无此单", "name": "甲", "paper": [100, 50]})"},
        {"no paper", R"({"id": 1, "kind": "支票", "name": "甲"})"},
        {"bad box", R"({"id": 1, "kind": "支票", "name": "甲", "paper": [100, 50], "items": {"zdNian": [1, 1, 5]}})"},
        {"bad drawing", R"({"id": 1, "kind": "支票", "name": "甲", "paper": [100, 50], "drawing": [["R", 1, 2]]})"},
        {"not JSON", R"({"id": 1, "kind": )"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh root for each case keeps an earlier faulty file from affecting the next case.
        QTemporaryDir root;
        QDir(root.path()).mkpath("items");
        QDir(root.path()).mkpath("templates");
        // The template file is named faulty.json so that the error message can be checked for that
        // name.
        QFile fi(root.filePath("items/支票.json")), ft(root.filePath("templates/faulty.json"));
        ASSERT_TRUE(fi.open(QIODevice::WriteOnly) && ft.open(QIODevice::WriteOnly));
        fi.write(items);
        ft.write(c.templateJson);
        // Closing flushes the writes before loadContent reads the files.
        fi.close();
        ft.close();
        // A normal return counts as a failure; a DbError must name the faulty file, and any other
        // exception escapes to gtest and fails the test.
        try {
            ContentBuilder::loadContent(root.path());
            ADD_FAILURE() << "accepted";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().contains("faulty.json")) << s(e.message());
        }
    }
}

// A lost picture is drawn again at start, but not the picture of a template
// the clerk has deleted.
TEST(DeliveredContentBuild, StartRedrawsLostPicturesOfTemplatesStillThere)
{
    QTemporaryDir tmp;
    const QString runPath = tmp.path() + u'/';
    DataBuilder::ensureDataFiles(runPath);
    QString kept, dropped;
    {
        DbConnection conn(mainConnectionString(runPath));
        const DbQuery q = conn.query("select CheckTypeID, ImgFile from CKTypeTable order by CheckTypeID");
        // At least two templates are needed: the first keeps its row, and the second is deleted.
        ASSERT_GE(q.recordCount(), 2);
        kept = q.text(0, "ImgFile");
        dropped = q.text(1, "ImgFile");
        // Only the database row is deleted; the second template's picture stays on disk until it
        // is removed below.
        conn.exec("delete from CKTypeTable where CheckTypeID=:id", {{"id", q.text(1, "CheckTypeID")}});
    }
    QFile::remove(runPath + "Image/" + kept);
    QFile::remove(runPath + "Image/" + dropped);
    // The rebuild runs on a directory that already holds data, as it does at start, so only the
    // picture of the template that still has a row may be drawn again.
    DataBuilder::ensureDataFiles(runPath);
    EXPECT_TRUE(QFile::exists(runPath + "Image/" + kept));
    EXPECT_FALSE(QFile::exists(runPath + "Image/" + dropped));
}

} // namespace
