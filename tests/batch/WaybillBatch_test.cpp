// Batch waybills: each listed receiver printed as one page of one document,
// made from the waybill window's bill as the window itself would print it.

#include "batch/WaybillBatch.h"

#include "app/AppServices.h"
#include "kinds/KindRules.h"
#include "base/PrinterDevice.h"
#include "ui/bills/CheckKDD.h"
#include "db/Database.h"
#include "history/HistoryActions.h"
#include "support/TestRunDir.h"
#include "base/Prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <gtest/gtest.h>

namespace {

using namespace WaybillBatch;

// weight and capitals default to an empty QVariant, and the tests use that to mean a NULL column.
// The first seven fields are given positionally.
struct Receiver {
    QString company, contact, phone, mobile, province, city, address;
    QVariant weight = QVariant(), capitals = QVariant(), group = QString();
};

class WaybillBatchTest : public ::testing::Test {
protected:
    // The hooks fix today's date, a single printer named Recorder, the recording device and a
    // runCommand that does nothing. The form is built after the hooks are set, and later tests
    // rebuild it after changing them.
    void SetUp() override
    {
        ASSERT_TRUE(run.isValid());
        hooks.today = [] { return QDate(2026, 5, 10); };
        hooks.printerNames = [] { return QStringList{QStringLiteral("Recorder")}; };
        hooks.printerDevice = [this]() -> PrinterDevice & { return device; };
        hooks.runCommand = [](const QString &) {};
        form = std::make_unique<TfmCheckKDD>(services, hooks);
        ASSERT_TRUE(form->openForm());
        // These sender and weight values on the window's bill are what pages keep when a row has
        // no matching shown column.
        form->setControlText("zdHKR", "发货仓库");
        form->setControlText("zdHKRLXR", "王发货");
        form->setControlText("edtWeight", "2.5");
    }

    qint64 add(const Receiver &r)
    {
        // Named parameters bind each field, and an empty QVariant binds as NULL.
        services.db().exec("insert into ReceiverList (全称,联系人,电话,手机,省,市,地址,重量,金额大写1,批打分组) "
                           "values (:co,:ct,:ph,:mo,:pr,:ci,:ad,:we,:ca,:gr)",
                           {{"co", r.company}, {"ct", r.contact}, {"ph", r.phone}, {"mo", r.mobile},
                            {"pr", r.province}, {"ci", r.city}, {"ad", r.address}, {"we", r.weight},
                            {"ca", r.capitals}, {"gr", r.group}});
        return services.db().lastInsertRowId();
    }

    // Every column of the list shown, as after a listing without hidden columns.
    QSet<QString> allShown()
    {
        return shownColumns(services.db().columnNames("ReceiverList"), {});
    }

    // Wraps the form's own printBatch as a PagePrinter. printRows then prints the rows through the
    // window's print path, with the window's document as the template.
    PrintReport print(const QList<qint64> &ids, const QSet<QString> &shown, const PrintRun::Progress &progress = {})
    {
        const PagePrinter window = [this](int count, const PrintRun::PageSource &pageAt,
                                          const PrintRun::Progress &p, const QString &title) {
            return form->printBatch(count, pageAt, p, title);
        };
        return printRows(window, services.db(), form->document(), ids, shown, progress);
    }

    // Flattens the recorded text calls to "page x,y text" lines, so two print runs can be compared
    // for equality.
    static QStringList placed(const RecordingDevice &d)
    {
        QStringList out;
        for (const RecordingDevice::TextOut &t : d.texts)
            out << QStringLiteral("%1 %2,%3 %4").arg(t.page).arg(t.x).arg(t.y).arg(t.text);
        return out;
    }

    TestRunDir run;
    // Members are built in declaration order, so run must exist before services takes its path.
    AppServices services{run.runPath()};
    ScriptedPrompter prompts;
    // The guard installs prompts, so prompts must be declared before it.
    PrompterGuard guard{&prompts};
    RecordingDevice device;
    BillFormHooks hooks;
    std::unique_ptr<TfmCheckKDD> form;
};

TEST_F(WaybillBatchTest, ARowPrintsTheSamePageAsTheWindowFilledByHand)
{
    // The capitals format and the city-as-station option are set before printing, so the batch
    // page must reflect both.
    form->findChild<QComboBox *>("cfgJEDXFormat")->setCurrentText("00000.00  限万位到分");
    form->findChild<QCheckBox *>("cfgDestSiteIsCity")->click();
    const qint64 id = add({"杭州某某贸易公司", "李收件", "0571-8888", "13900000000", "浙江省", "杭州市",
                           "西湖区文三路1号", "7", "1250"});
    print({id}, allShown());
    ASSERT_EQ(device.documentsEnded, 1);
    const QStringList batchPage = placed(device);
    ASSERT_FALSE(batchPage.isEmpty());
    // With cfgDestSiteIsCity checked, the city also shows as the destination station.
    EXPECT_TRUE(batchPage.join('\n').contains("杭州市")) << batchPage.join('\n').toStdString();
    // Nothing is recorded and the window's own bill is left as it was.
    EXPECT_EQ(services.db().scalarText("select count(*) from DataKDDTable"), "0");
    EXPECT_EQ(form->controlText("zdSKRLXR"), "");

    // The clerk types the same receiver into the window.
    const bool mobileHidden = form->document().isHidden("skrHandset");
    for (const auto &[item, value] : QList<QPair<QString, QString>>{{"zdSKR", "杭州某某贸易公司"},
                                                                    {"zdSKRLXR", "李收件"},
                                                                    {"zdskrDH", mobileHidden ? "0571-8888/13900000000"
                                                                                             : "0571-8888"},
                                                                    {"skrHandset", "13900000000"},
                                                                    {"zdSKRS", "浙江省"},
                                                                    {"zdSKRXS", "杭州市"},
                                                                    {"zdSkrDZ", "西湖区文三路1号"},
                                                                    {"edtWeight", "7"},
                                                                    {"zdJEDX1", "1250"}})
        form->setControlText(item, value);
    // Runs the capitals box's exit handler, as leaving the box would, so the typed 1250 is
    // formatted as it was in the batch.
    form->zdJEDX1Exit();
    // The device is emptied, so only the second print is compared with the batch page.
    device.clear();
    device.texts.clear();
    ASSERT_TRUE(form->btPrint1Click());
    EXPECT_EQ(placed(device), batchPage);
}

TEST_F(WaybillBatchTest, RowsFillOnlyWhatTheirColumnsMayChange)
{
    form->findChild<QComboBox *>("cfgJEDXFormat")->setCurrentText("00000.00  限万位到分");
    const QList<qint64> ids = {add({"甲", "张一", "111", "", "广东省", "广州市", "天河路", "9", "12.50"}),
                               add({"乙", "张二", "", "", "", "", "", QVariant(), "1250"}),
                               add({"丙", "张三", "333", "", "", "", "", "4", QVariant()})};
    const BillDocument &window = form->document();
    Pages pages(services.db(), window, ids, allShown());
    // 金额大写1 only as digits, shown in the window's capitals format.
    EXPECT_EQ(pages.page(0).value("zdJEDX1"), "");
    EXPECT_EQ(pages.page(1).value("zdJEDX1"), WaybillRules::capitalsFor("1250", "00000.00  限万位到分").text);
    EXPECT_FALSE(pages.page(1).value("zdJEDX1").isEmpty());
    // A NULL column prints empty, like an empty one.
    EXPECT_EQ(pages.page(1).value("edtWeight"), "");
    EXPECT_EQ(pages.page(2).value("zdSKRLXR"), "张三");
    EXPECT_EQ(pages.page(0).value("zdHKR"), "发货仓库");

    // A hidden weight column keeps the window's weight on every page.
    QStringList fields = services.db().columnNames("ReceiverList");
    // The lambda hides column index i when that column is 重量.
    const QSet<QString> noWeight = shownColumns(fields, [&](int i) { return fields.at(i) == "重量"; });
    Pages kept(services.db(), window, ids, noWeight);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(kept.page(i).value("edtWeight"), "2.5");
    // The grid's first column is never taken, whatever it is.
    EXPECT_FALSE(shownColumns({"重量", "全称"}, {}).contains("重量"));
    // A 目的地 column counts as the station column 目的站.
    EXPECT_TRUE(shownColumns({"ID", "目的地"}, {}).contains("目的站"));
}

TEST_F(WaybillBatchTest, AHiddenMobileBoxPutsTheMobileBehindTheTelephone)
{
    form->document().setHidden("skrHandset", true);
    const QList<qint64> ids = {add({"甲", "张一", "0571-1", "139", "", "", ""}),
                               add({"乙", "张二", "", "138", "", "", ""}),
                               add({"丙", "张三", "0571-3", "", "", "", ""})};
    Pages pages(services.db(), form->document(), ids, allShown());
    // The mobile joins the telephone with "/" only when both are present. Otherwise the single
    // value stands alone.
    EXPECT_EQ(pages.page(0).value("zdskrDH"), "0571-1/139");
    EXPECT_EQ(pages.page(1).value("zdskrDH"), "138");
    EXPECT_EQ(pages.page(2).value("zdskrDH"), "0571-3");
    // The city's reaction: the station follows the city when the window says so.
    form->document().setChecked("cfgDestSiteIsCity", true);
    const qint64 city = add({"丁", "张四", "", "", "广东省", "广州", ""});
    // Even with no shown columns, the station follows the row's city.
    Pages station(services.db(), form->document(), {city}, {});
    EXPECT_EQ(station.page(0).value("cbDestSite"), "广州");
    // A shown station column: an empty one keeps the city, a named station wins.
    const qint64 named = add({"戊", "张五", "", "", "广东省", "广州", ""});
    services.db().exec("update ReceiverList set 目的站='白云站' where ID=:id", {{"id", named}});
    Pages shown(services.db(), form->document(), {city, named}, allShown());
    EXPECT_EQ(shown.page(0).value("cbDestSite"), "广州");
    EXPECT_EQ(shown.page(1).value("cbDestSite"), "白云站");
}

// Three rows make one document with three pages and two page breaks. The document is named
// jobTitle(3).
TEST_F(WaybillBatchTest, ThreeRowsAreThreePagesOfOneJobAndAStopReportsThePagesOut)
{
    const QList<qint64> ids = {add({"甲", "张一", "", "", "", "", ""}), add({"乙", "张二", "", "", "", "", ""}),
                               add({"丙", "张三", "", "", "", "", ""})};
    PrintReport report = print(ids, allShown());
    EXPECT_TRUE(report.printed);
    EXPECT_EQ(report.pages, 3);
    EXPECT_EQ(device.documentsEnded, 1);
    EXPECT_EQ(device.pagesInLastDocument, 3);
    EXPECT_EQ(device.log.count("page"), 2); // two page breaks
    EXPECT_EQ(device.lastDocumentName, jobTitle(3));

    // The clerk stops after the second page: that page ends the document.
    RecordingDevice stopped;
    // The hooks were copied into the form when it was built, so the form is rebuilt to use the new
    // device.
    hooks.printerDevice = [&]() -> PrinterDevice & { return stopped; };
    form = std::make_unique<TfmCheckKDD>(services, hooks);
    ASSERT_TRUE(form->openForm());
    // Progress returns false once two pages are done, so the job ends after page 2 and still
    // closes its document.
    report = print(ids, allShown(), [](int done) { return done < 2; });
    EXPECT_TRUE(report.stopped);
    EXPECT_EQ(report.pages, 2);
    EXPECT_EQ(stopped.documentsEnded, 1);
    EXPECT_EQ(stopped.pagesInLastDocument, 2);

    // A printer that fails on the third page: two went out, and the report says so.
    RecordingDevice failing;
    hooks.printerDevice = [&]() -> PrinterDevice & { return failing; };
    form = std::make_unique<TfmCheckKDD>(services, hooks);
    ASSERT_TRUE(form->openForm());
    int breaks = 0;
    failing.failOn.clear();
    // Arms the failure only the first time two pages are done. The break before page 3 then fails,
    // leaving two pages printed and a message.
    report = print(ids, allShown(), [&](int done) {
        if (done == 2 && ++breaks == 1)
            failing.failOn << "page";
        return true;
    });
    EXPECT_FALSE(report.printed);
    EXPECT_EQ(report.pages, 2);
    EXPECT_FALSE(report.messages.isEmpty());

    // A row deleted meanwhile prints as the window's bill and is told.
    RecordingDevice gone;
    hooks.printerDevice = [&]() -> PrinterDevice & { return gone; };
    form = std::make_unique<TfmCheckKDD>(services, hooks);
    ASSERT_TRUE(form->openForm());
    // ID 999 has no row, so its page prints the window's bill and the report says which ID was
    // missing.
    report = print({ids.first(), 999}, allShown());
    EXPECT_EQ(report.pages, 2);
    EXPECT_TRUE(report.texts().contains("调用错误，找不到记录，编号=999"));
}

TEST_F(WaybillBatchTest, StoredWaybillsAndAddressBookEntriesBecomeUngroupedRows)
{
    DbConnection &db = services.db();
    // The list is emptied, so the query below sees only the two rows added here.
    db.exec("delete from ReceiverList");
    db.exec("insert into DataKDDTable (收件单位,收件联系人,收件省,收件市县,物品内容,总费用) "
            "values ('甲公司','赵收','江苏省','南京市','文件','12')");
    const qint64 bill = db.lastInsertRowId();
    db.exec("insert into CKPersonalInfoTable (全称,单位类型,联系人,省,地址) values ('乙公司','往来单位','钱收','上海','南京路')");
    const qint64 person = db.lastInsertRowId();
    // Each call returns the number of rows it added, one here.
    EXPECT_EQ(addFromHistory(db, {bill}), 1);
    EXPECT_EQ(addFromAddressBook(db, {person}), 1);
    const DbQuery q = db.query("select 全称,联系人,省,市,内件说明,费用,地址,批打分组 from ReceiverList order by ID");
    ASSERT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.text(0, "联系人"), "赵收");
    EXPECT_EQ(q.text(0, "内件说明"), "文件");
    EXPECT_EQ(q.text(0, "费用"), "12");
    EXPECT_EQ(q.text(1, "地址"), "南京路");
    // Rows from history and from the address book get an empty group.
    EXPECT_EQ(q.text(1, "批打分组"), "");
    // The waybill history's batch pick fills the same list.
    EXPECT_EQ(HistoryActions(waybillHistory(), db).addToBatch({bill}, QString()), 1);
    EXPECT_EQ(db.scalarText("select count(*) from ReceiverList where 联系人='赵收'"), "2");
    EXPECT_EQ(db.scalarText("select count(*) from MultiPrintCDHP"), "0");
}

} // namespace
