/*
 * Tests a grid model that runs searches on one table, a helper that keeps picked rows in click
 * order, and the grid view built on both. The fixture makes a three-row Goods table in a temporary
 * database file and points the model at it with ID as the key column. The model tests cover bound
 * searches, column layout that persists across searches, order-by checking, edits and inserts
 * written at once by key, and deletes that trigger a new search. The last tests drive
 * GridSelection by calls and the view by wheel and mouse events.
 */
#include "history/DbGridModel.h"
#include "ui/history/DbGrid.h"

#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

// The members are declared in this order so that db exists before model takes a reference to it in
// its initializer, and so that the database is closed before the temporary folder is removed.
class GridFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db.setConnectionString(fileConnectionString(dir.path() + "/g.db"));
        db.open(true);
        db.exec("create table Goods (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT, Qty TEXT, Note TEXT)");
        // The name containing an apostrophe and an ampersand is passed as a bound parameter; later
        // tests search for it and edit around it.
        for (const char *name : {"apple", "O'Neil & Co", "pear"})
            db.exec("insert into Goods (Name, Qty) values (:n, '1')", {{"n", QString::fromUtf8(name)}});
        // ID becomes the key column, which in-place edits, appended rows and deletes use to find
        // their record.
        model.setTable("Goods", "ID");
    }
    // The count is read straight from the table, bypassing the model, so it shows what was
    // actually stored.
    int storedRows() { return int(db.scalarText("select count(*) from Goods").toInt()); }

    QTemporaryDir dir;
    DbConnection db;
    DbGridModel model{db};
};

TEST_F(GridFixture, SelectBindsValuesAndLayoutSurvivesANewSearch)
{
    ASSERT_TRUE(model.select("Name=:n", {{"n", "O'Neil & Co"}}));
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.text(0, "Name"), "O'Neil & Co");
    EXPECT_EQ(model.fieldNames(), QStringList({"ID", "Name", "Qty", "Note"}));

    model.setColumnHidden("qty", true);
    model.setColumnWidth(model.fieldIndex("Name"), 120);
    model.setCaption("Name", "品名");
    ASSERT_TRUE(model.select(QString(), {}, "Name DESC"));
    EXPECT_EQ(model.text(0, "Name"), "pear");
    EXPECT_TRUE(model.isColumnHidden(model.fieldIndex("Qty")));
    EXPECT_EQ(model.columnWidth(model.fieldIndex("Name")), 120);
    EXPECT_EQ(model.headerData(model.fieldIndex("Name"), Qt::Horizontal).toString(), "品名");
}

TEST_F(GridFixture, OrderByTakesOnlyPlainColumnNames)
{
    // Valid input is normalised: the direction is uppercased and the space after the comma is
    // removed, and non-Latin column names are accepted.
    EXPECT_EQ(DbGridModel::checkedOrderBy("排序 desc, 全称"), "排序 DESC,全称");
    for (const char *bad : {"Name; drop table Goods", "Name DESC --", "(select 1)", "Name asc desc"}) {
        EXPECT_THROW(DbGridModel::checkedOrderBy(bad), DbError) << bad;
        EXPECT_FALSE(model.select(QString(), {}, bad));
        EXPECT_FALSE(model.lastError().isEmpty());
    }
    EXPECT_EQ(storedRows(), 3);
}

TEST_F(GridFixture, FailedSearchKeepsTheRowsShown)
{
    ASSERT_TRUE(model.select());
    // After a good search, a failed one returns false but keeps the three rows shown and records
    // an error naming the bad column.
    EXPECT_FALSE(model.select("NoSuchColumn=:x", {{"x", 1}}));
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_TRUE(model.lastError().contains("NoSuchColumn"));
}

TEST_F(GridFixture, InPlaceEditWritesOnlyItsRowAndNeverTheKey)
{
    model.setEditable(true);
    ASSERT_TRUE(model.select(QString(), {}, "ID"));
    const QModelIndex qty = model.index(1, model.fieldIndex("Qty"));
    EXPECT_TRUE(model.setData(qty, "it's 5"));
    EXPECT_EQ(model.text(1, "Qty"), "it's 5");
    // Column 0 is the ID key: it is not flagged editable and setData on it is refused.
    EXPECT_FALSE(model.flags(model.index(1, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(model.index(1, 0), 99));

    const DbQuery q = db.query("select Qty from Goods order by ID");
    EXPECT_EQ(q.text(0, 0), "1");
    EXPECT_EQ(q.text(1, 0), "it's 5");
    EXPECT_EQ(q.text(2, 0), "1");
}

TEST_F(GridFixture, AppendedRowCarriesItsNewKeySoLaterEditsChangeIt)
{
    model.setEditable(true);
    // The condition 1>2 matches no rows, so the appended row becomes row 0 of an empty model.
    ASSERT_TRUE(model.select("1>2"));
    const int row = model.appendRow({{"Name", "plum"}, {"Qty", "7"}});
    ASSERT_EQ(row, 0);
    const qint64 id = sqlValueToInt(model.keyValue(row));
    // The new key is above 3 because IDs 1 to 3 already exist, and the later edit to Note finds
    // the record by this key.
    EXPECT_GT(id, 3);
    EXPECT_TRUE(model.setData(model.index(row, model.fieldIndex("Note")), "ripe"));
    EXPECT_EQ(storedRows(), 4);
    EXPECT_EQ(db.scalarText("select Note from Goods where ID=:id", {{"id", id}}), "ripe");

    // A blank row appended from the view is stored at once too.
    EXPECT_TRUE(model.insertRows(model.rowCount(), 1));
    // Inserting at row 0 is refused because rows can only be added at the end; only the blank row
    // added at the end is stored, giving 5 rows in the table and 2 in the model.
    EXPECT_FALSE(model.insertRows(0, 1)); // only at the end
    EXPECT_EQ(storedRows(), 5);
    EXPECT_EQ(model.rowCount(), 2);
}

TEST_F(GridFixture, DeleteKeysRemovesThoseRowsAndSearchesAgain)
{
    ASSERT_TRUE(model.select(QString(), {}, "ID"));
    // Rows 2 and 0 (IDs 3 and 1) are given out of order, and both are deleted; the model then
    // searches again, leaving only the middle record.
    EXPECT_EQ(model.deleteRows({2, 0}), 2);
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.text(0, "Name"), "O'Neil & Co");
    EXPECT_EQ(model.deleteKeys({}), 0);
}

TEST(GridSelection, KeepsRowsInClickOrder)
{
    struct Click {
        int row;
        bool ctrl, shift;
    };
    struct Case {
        const char *what;
        std::vector<Click> clicks;
        QList<int> expected;
    };
    // The last click without Shift sets the anchor, and Shift builds a range from it in walking
    // order. In the last case, Ctrl-clicking row 1 moves the anchor to 1, so Ctrl+Shift on 3
    // appends 1 to 3 after the kept 9, giving 9,1,2,3.
    const std::vector<Case> cases = {
        {"plain click replaces", {{3, false, false}, {5, false, false}}, {5}},
        {"ctrl adds in click order", {{7, false, false}, {2, true, false}, {4, true, false}}, {7, 2, 4}},
        {"ctrl on a picked row drops it", {{7, false, false}, {2, true, false}, {7, true, false}}, {2}},
        {"shift picks from the anchor", {{2, false, false}, {4, false, true}}, {2, 3, 4}},
        {"shift upwards walks upwards", {{4, false, false}, {1, false, true}}, {4, 3, 2, 1}},
        {"shift without anchor starts at the first row", {{2, false, true}}, {0, 1, 2}},
        {"shift keeps the anchor", {{2, false, false}, {4, false, true}, {3, false, true}}, {2, 3}},
        {"ctrl+shift keeps the others", {{9, false, false}, {1, true, false}, {3, true, true}}, {9, 1, 2, 3}},
    };
    for (const Case &c : cases) {
        GridSelection sel;
        for (const Click &k : c.clicks)
            sel.click(k.row, k.ctrl, k.shift);
        EXPECT_EQ(sel.rows(), c.expected) << c.what;
    }
}

TEST_F(GridFixture, SelectionValuesFollowClickOrder)
{
    ASSERT_TRUE(model.select(QString(), {}, "ID"));
    GridSelection sel;
    sel.click(2, false, false);
    sel.click(0, true, false);
    // With rows ordered by ID, row 2 is pear with key 3 and row 0 is apple with key 1, so both
    // lists follow click order, not row order.
    EXPECT_EQ(sel.values(model, "Name"), QVariantList({"pear", "apple"}));
    EXPECT_EQ(sel.keys(model), QVariantList({qint64(3), qint64(1)}));
}

TEST_F(GridFixture, ViewShowsPicksHidesColumnsAndWalksWithTheWheel)
{
    DbGrid grid;
    grid.setGridModel(&model);
    ASSERT_TRUE(model.select(QString(), {}, "ID"));
    model.setColumnHidden("Note", true);
    EXPECT_TRUE(grid.isColumnHidden(model.fieldIndex("Note")));
    EXPECT_EQ(grid.currentRow(), 0);

    grid.clickRow(2);
    grid.clickRow(0, Qt::ControlModifier);
    EXPECT_EQ(grid.selectedRowsInOrder(), QList<int>({2, 0}));
    EXPECT_TRUE(grid.selectionModel()->isRowSelected(2, QModelIndex()));
    EXPECT_FALSE(grid.selectionModel()->isRowSelected(1, QModelIndex()));

    // An angle delta of -120 is one wheel notch toward the user, which moves the current row from
    // 0 to 1.
    QWheelEvent down(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(grid.viewport(), &down);
    EXPECT_EQ(grid.currentRow(), 1);

    // Real mouse events: Ctrl-click adds, a double click reports its row.
    grid.resize(400, 200);
    grid.show();
    int doubleClicked = -1;
    QObject::connect(&grid, &DbGrid::rowDoubleClicked, [&](int row) { doubleClicked = row; });
    // The click point is the centre of the cell in column 1 of row 1, taken from the view's layout
    // after it is resized and shown.
    const QPoint row1 = grid.visualRect(model.index(1, 1)).center();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ControlModifier, row1);
    EXPECT_EQ(grid.selectedRowsInOrder(), QList<int>({2, 0, 1}));
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, row1);
    EXPECT_EQ(doubleClicked, 1);

    // A new search forgets the picks: the rows are other records now.
    ASSERT_TRUE(model.refresh());
    EXPECT_TRUE(grid.selectedRowsInOrder().isEmpty());
    EXPECT_FALSE(grid.selectionModel()->hasSelection());
}

} // namespace
