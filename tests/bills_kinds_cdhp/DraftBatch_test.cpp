// Acceptance drafts printed in a run from the batch list put on paper what
// the draft window prints for each of them filled by hand, and the list is
// fed from spreadsheets with the header matched and the currency checked.

#include "DraftFixture.h"

#include "batch/DraftBatch.h"
#include "ui/batch/ImportMatchCDHP.h"
#include "ui/batch/MutiPrintCDHP.h"
#include "history/DbGridModel.h"
#include "ui/history/DbGrid.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>

namespace {

// One bill's field values, used both to seed a batch row and to fill the window by hand, so the
// two printouts can be compared field for field.
struct Draft {
    QString payee, payeeAccount, payeeBank, drawer, drawerAccount, bank, bankAddress, bankNo;
    QDate issued;
    QString agreement, due, money, amount, remark;
};

// The three drafts differ in currency, amount and remark; the second has an empty remark and the
// third an empty due date.
const QList<Draft> kDrafts = {
    {"甲公司", "6222001", "工行西湖支行", "我方公司", "9558801", "农行杭州分行", "杭州市解放路1号", "103331", QDate(2024, 3, 1),
     "XY-01", "2024.9.1", "人民币", "12345.6", "货款"},
    {"乙公司", "6222002", "建行滨江支行", "我方公司", "9558801", "农行杭州分行", "杭州市解放路1号", "103331",
     QDate(2024, 3, 2), "XY-02", "2024.9.2", "美元", "800", ""},
    {"丙公司", "6222003", "中行上城支行", "我方公司", "9558801", "农行杭州分行", "杭州市解放路1号", "103331",
     QDate(2024, 3, 3), "XY-03", "", "人民币", "0.5", "第三张"},
};

class DraftBatchTest : public DraftFixture {
protected:
    // One recorded text item; two items are equal only when position, text and font description
    // all match.
    struct Out {
        int x, y;
        QString text, font;
        bool operator==(const Out &o) const { return x == o.x && y == o.y && text == o.text && font == o.font; }
    };
    // Page p (from 1) of the last document as positions and texts.
    QList<Out> page(int p) const
    {
        QList<Out> out;
        // Only texts of the last document are kept; with nothing recorded, doc is 0 and the loop
        // collects nothing.
        const int doc = device.texts.isEmpty() ? 0 : device.texts.last().document;
        for (const RecordingDevice::TextOut &t : device.texts)
            if (t.document == doc && t.page == p)
                out.append(Out{t.x, t.y, t.text, t.font.describe()});
        return out;
    }
    void addRow(const Draft &d)
    {
        // Every row gets the same number NO-1 and an empty batch group, and its template kind is
        // the fixture's default template name.
        db().exec("insert into MultiPrintCDHP (模板种类,票据编号,出票日期,承兑协议号,币种,金额,汇票到期日,收款人全称,收款人账号,"
                  "收款人开户行,出票人全称,出票人账号,付款行名称,付款行地址,付款行行号,备注,批打分组) values "
                  "(:t,'NO-1',:i,:a,:m,:v,:due,:p,:pa,:pb,:d,:da,:b,:ba,:bn,:r,'')",
                  {{"t", templateName}, {"i", d.issued.toString("yyyy-MM-dd")}, {"a", d.agreement}, {"m", d.money},
                   {"v", d.amount}, {"due", d.due}, {"p", d.payee}, {"pa", d.payeeAccount}, {"pb", d.payeeBank},
                   {"d", d.drawer}, {"da", d.drawerAccount}, {"b", d.bank}, {"ba", d.bankAddress},
                   {"bn", d.bankNo}, {"r", d.remark}});
    }
    // Goes through the same entry paths a clerk uses, with Enter pressed for the due date and the
    // amount, so the window derives its fields as it would for typed input.
    void fillByHand(const Draft &d)
    {
        typeInto("zdInComp", d.payee);
        typeInto("zdInBankAcct", d.payeeAccount);
        typeInto("zdInBank", d.payeeBank);
        typeInto("zdOutComp", d.drawer);
        typeInto("zdOutBankAcct", d.drawerAccount);
        typeInto("zdOutBank", d.bank);
        typeInto("zdOutBankAddr", d.bankAddress);
        typeInto("zdOutBankNO", d.bankNo);
        ctl<QDateEdit>("SelDate")->setDate(d.issued);
        typeInto("zdCDXYBH", d.agreement);
        enterDueDate(d.due);
        ctl<QComboBox>("cfgMoneyType")->setCurrentText(d.money);
        enterAmount(d.amount);
        typeInto("zdRemark", d.remark);
    }
    std::unique_ptr<TfrmMutiPrintCDHP> batchWindow()
    {
        // draftForm hands the batch window the fixture's open draft form, which it prints each row
        // through.
        DraftBatchHooks h;
        h.draftForm = [this]() -> TfmCheckForm * { return form.get(); };
        auto w = std::make_unique<TfrmMutiPrintCDHP>(nullptr, services, h);
        // Fills the list model from the rows in MultiPrintCDHP.
        w->loadList();
        return w;
    }
};

TEST_F(DraftBatchTest, ABatchPrintsTheSamePagesAsTheDraftWindowFilledByHand)
{
    openDraft();
    // Removes any rows already in the table so the list holds exactly the three drafts.
    db().exec("delete from MultiPrintCDHP");
    for (const Draft &d : kDrafts)
        addRow(d);

    QList<QList<Out>> byHand;
    for (const Draft &d : kDrafts) {
        fillByHand(d);
        // The device is cleared before each print, so page(1) is that print's first page.
        device.clear();
        ASSERT_TRUE(form->btPrint1Click());
        byHand << page(1);
        ASSERT_FALSE(byHand.last().isEmpty());
        // Consecutive hand prints must differ, otherwise matching batch pages to them would prove
        // nothing.
        if (byHand.size() > 1) {
            ASSERT_NE(byHand.last(), byHand.at(byHand.size() - 2));
        }
    }
    // The window shows something else now; the batch starts every page from it.
    fillByHand(kDrafts.first());
    device.clear();
    const auto batch = batchWindow();
    EXPECT_EQ(batch->model()->rowCount(), 3);
    batch->printAll();
    EXPECT_TRUE(batch->lastReport().printed);
    EXPECT_EQ(batch->lastReport().pages, 3);
    EXPECT_EQ(device.pagesInLastDocument, 3);
    // One document with 3 pages means one begin and 2 page breaks.
    EXPECT_EQ(device.log.count("begin"), 1);
    EXPECT_EQ(device.log.count("page"), 2); // two page breaks
    for (int p = 1; p <= 3; ++p)
        EXPECT_EQ(page(p), byHand.at(p - 1)) << "page " << p;
    // The list's number is not printed; nothing of the batch is stored.
    EXPECT_FALSE(device.textStrings().contains("NO-1"));
    // rows() reads DataCDHPTable, which stays empty after the batch.
    EXPECT_EQ(rows().recordCount(), 0);

    // The selected rows in click order.
    device.clear();
    // Row 2 is clicked and then row 0 is added with Ctrl, so page 1 must match draft 2 and page 2
    // must match draft 0.
    batch->grid()->clickRow(2);
    batch->grid()->clickRow(0, Qt::ControlModifier);
    batch->printSelected();
    EXPECT_EQ(device.pagesInLastDocument, 2);
    EXPECT_EQ(page(1), byHand.at(2));
    EXPECT_EQ(page(2), byHand.at(0));
    // A three-row batch shows no prompt at all.
    EXPECT_TRUE(prompts.shown.isEmpty()) << s(prompts.messages().join("|"));
}

// A long batch is confirmed before anything goes out and reported when done;
// a short one (above) prints without a word.
TEST_F(DraftBatchTest, ALongBatchAsksFirstAndSaysWhenItIsDone)
{
    openDraft();
    db().exec("delete from MultiPrintCDHP");
    // Twelve rows cycle through the three drafts as n % 3.
    for (int n = 0; n < 12; ++n)
        addRow(kDrafts.at(n % kDrafts.size()));
    device.clear();
    const auto batch = batchWindow();
    ASSERT_EQ(batch->model()->rowCount(), 12);

    // No to the confirmation must stop the run before any document is begun.
    prompts.answers = {false};
    batch->printAll();
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown.first().kind, "ask");
    EXPECT_TRUE(prompts.shown.first().text.contains("将连续打印12张承兑汇票")) << s(prompts.shown.first().text);
    EXPECT_EQ(device.log.count("begin"), 0) << "called off, yet something was sent";

    prompts.shown.clear();
    // Yes sends all 12 pages and ends with a completion message.
    prompts.answers = {true};
    batch->printAll();
    EXPECT_EQ(device.pagesInLastDocument, 12);
    EXPECT_EQ(s(prompts.lastMessage()), "批量打印完成，共送出12张承兑汇票。");
}

TEST_F(DraftBatchTest, NumbersAndTheColumnRewriteChangeTheListedRows)
{
    openDraft();
    db().exec("delete from MultiPrintCDHP");
    for (const Draft &d : kDrafts)
        addRow(d);
    const auto batch = batchWindow();
    batch->grid()->clickRow(0);
    batch->grid()->clickRow(2, Qt::ControlModifier);
    // Given AB0098C for rows 0 and 2, the digits count up and the letters stay: row 0 gets
    // AB0098C, row 2 gets AB0099C, and the unselected row 1 keeps NO-1.
    prompts.values << "AB0098C";
    batch->fillNumbers();
    const DbQuery numbers = db().query("select 票据编号 from MultiPrintCDHP order by ID");
    EXPECT_EQ(numbers.columnTexts(), QStringList({"AB0098C", "NO-1", "AB0099C"}));

    // 备注 = "批次:" + 备注 over the listed rows; a NULL remark wipes nothing.
    db().exec("update MultiPrintCDHP set 备注=NULL where 收款人全称='乙公司'");
    batch->toggleRewrite();
    // The target is the remark field, and the value is built from the literal "批次:" followed by
    // the current remark, with an empty third part.
    batch->findChild<QComboBox *>("cbField")->setCurrentText("@备注");
    batch->findChild<QComboBox *>("cbField1")->setEditText("批次:");
    batch->findChild<QComboBox *>("cbField2")->setEditText("@备注");
    batch->findChild<QComboBox *>("cbField3")->setEditText("");
    batch->applyRewrite();
    EXPECT_EQ(db().query("select 备注 from MultiPrintCDHP order by ID").columnTexts(),
              QStringList({"批次:货款", "批次:", "批次:第三张"}));
    // All three listed rows are counted as changed, including the one whose remark was NULL.
    EXPECT_EQ(batch->findChild<QLabel *>("lblFillResult")->text(), "3条收件人的【备注】修改成功！");
}

TEST(DraftImport, HeadersMatchTheirColumns)
{
    using DraftBatch::autoMatch;
    // Columns are numbered from 1, and " 开票日期 " still matches despite the spaces around it.
    const auto m = autoMatch(ContactImport::headerColumns(
        {" 开票日期 ", "收款单位全称", "OUTBANKADDR", "币种", "金额", "付款行全称", "编号", "票据编号"}));
    EXPECT_EQ(m.value("cbCheckDate"), 1);
    EXPECT_EQ(m.value("cbInComp"), 2);
    EXPECT_EQ(m.value("cbOutBankAddr"), 3);
    EXPECT_EQ(m.value("cbMoneyType"), 4);
    EXPECT_EQ(m.value("cbAmount"), 5);
    EXPECT_EQ(m.value("cbOutBankName"), 6);
    // Both "编号" (column 7) and "票据编号" (column 8) match the number item; the later column wins.
    EXPECT_EQ(m.value("cbCheckNO"), 8); // a later column of the same item replaces an earlier one
}

// Imports straight into a run folder's database through importRows, with no window involved.
class DraftImportRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(run.isValid());
        db.exec("delete from MultiPrintCDHP");
    }
    // The first row is taken as the header for column matching; rmb answers the question of
    // whether an empty currency should become 人民币.
    DraftBatch::ImportReport import(const QList<QStringList> &data, std::function<bool()> rmb = {})
    {
        DraftBatch::ImportOptions o;
        o.columns = DraftBatch::autoMatch(ContactImport::headerColumns(data.value(0)));
        o.logPath = run.path("ImportLog.txt");
        DraftBatch::ImportCallbacks cb;
        cb.defaultToRmb = std::move(rmb);
        return DraftBatch::importRows(db, data, o, cb);
    }
    QStringList column(const QString &c)
    {
        // The column name is pasted into the SQL text, so only fixed column names are passed in.
        return db.query("select " + c + " from MultiPrintCDHP order by ID").columnTexts();
    }
    TestRunDir run;
    DbConnection db{run.connectionString()};
};

TEST_F(DraftImportRun, CurrenciesAreCheckedAsValuesAndAnUnknownOneStopsTheRun)
{
    const QStringList header = {"收款人全称", "收款人账号", "币种", "金额"};
    // Row 2 carries a quote in the name and a leading quote on the account, row 3 a currency with
    // a trailing 元, and row 4 an unknown currency; the header counts as row 1.
    DraftBatch::ImportReport r = import({header,
                                         {"O'Neil公司", "'6222", "人民币元", "100"},
                                         {"乙公司", "6223", "欧元", "200"},
                                         {"丙公司", "6224", "x' or '1'='1", "300"},
                                         {"丁公司", "6225", "人民币", "400"}});
    EXPECT_EQ(r.abortMessage, "导入中止，第 4 行币种(x' or '1'='1)不能识别，请填写正确的币种(比如：人民币，欧元等).");
    // Only the two rows before the unknown currency are written, and row 5 is never reached.
    EXPECT_EQ(r.written, 2);
    EXPECT_EQ(column("收款人全称"), QStringList({"O'Neil公司", "乙公司"}));
    EXPECT_EQ(column("币种"), QStringList({"人民币", "欧元"}));
    // The leading quote of '6222 is dropped from the stored account.
    EXPECT_EQ(column("收款人账号"), QStringList({"6222", "6223"}));
    // Imported rows get the status "0".
    EXPECT_EQ(column("票据状态"), QStringList({"0", "0"}));
    EXPECT_EQ(r.summary, "导入完成，共有 2 条导入成功！\n");

    // Empty currencies: asked until answered Yes, then 人民币 for every later one.
    db.exec("delete from MultiPrintCDHP");
    // The first empty currency is asked about and answered No, so it stays empty; the second is
    // answered Yes and becomes 人民币, and later empty ones are filled without asking.
    QList<bool> answers = {false, true};
    int asked = 0;
    r = import({header, {"a", "1", "", "1"}, {"b", "2", "", "2"}, {"c", "3", "欧元", "3"}, {"d", "4", "", "4"}},
               [&] { return answers.value(asked++, false); });
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(column("币种"), QStringList({"", "人民币", "欧元", "人民币"}));
    EXPECT_TRUE(r.abortMessage.isEmpty());
}

TEST_F(DraftImportRun, AtMostSixThousandRowsAndAnEmptySheetSaysSo)
{
    QList<QStringList> data = {{"收款人全称", "金额"}};
    // 6100 data rows exceed the limit.
    for (int i = 0; i < 6100; ++i)
        data.append({"公司" + QString::number(i), "1"});
    const DraftBatch::ImportReport r = import(data);
    // The 6000-row limit counts the header as row 1, so rows 2 to 6000 give 5999 written.
    EXPECT_EQ(r.written, 5999); // rows 2–6000
    EXPECT_EQ(r.abortMessage, "导入中止，一次最大行数为6000");
    // A sheet with only a header has no data to import.
    EXPECT_EQ(import({{"收款人全称"}}).summary, "导入完成，所选数据文件不存在有效数据！");
}

TEST_F(DraftImportRun, TheImportWindowMatchesTheHeaderAndImportsTheFirstSheet)
{
    const QString csv = run.path("drafts.csv");
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file starts with a UTF-8 byte order mark, uses CRLF line ends, pads the first header
    // with spaces, and has a 人民币元 currency and a quoted account.
    f.write("\xEF\xBB\xBF 开票日期 ,收款单位全称,OUTBANKADDR,币种,金额,收款人账号\r\n"
            "2024-03-01,甲公司,杭州市解放路1号,人民币元,100.5,'6222\r\n"
            "2024-03-02,乙公司,杭州市解放路2号,欧元,200,6223\r\n");
    f.close();
    // The window gets its own services, and the guard installs the prompter for this scope.
    AppServices services{run.runPath()};
    ScriptedPrompter prompts;
    PrompterGuard guard{&prompts};
    TfrmImportMatchCDHP window(nullptr, services);
    window.openFile(csv);
    EXPECT_EQ(window.box("cbCheckDate")->currentText(), "列1:开票日期");
    EXPECT_EQ(window.box("cbInComp")->currentText(), "列2:收款单位全称");
    EXPECT_EQ(window.box("cbOutBankAddr")->currentText(), "列3:OUTBANKADDR");
    // The file has no number column, so that box is left empty.
    EXPECT_EQ(window.box("cbCheckNO")->currentText(), "");
    window.btStartClick();
    EXPECT_EQ(prompts.messages(), QStringList({"导入完成，共有 2 条导入成功！\n"}));
    // A new connection reads only what the import actually committed.
    DbConnection fresh{run.connectionString()};
    const DbQuery q = fresh.query("select 出票日期,收款人全称,付款行地址,币种,金额,收款人账号 from MultiPrintCDHP order by ID");
    ASSERT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.text(0, 0), "2024-03-01");
    EXPECT_EQ(q.text(0, 2), "杭州市解放路1号");
    EXPECT_EQ(q.text(0, 3), "人民币");
    EXPECT_EQ(q.text(0, 5), "6222");
    EXPECT_EQ(q.text(1, 3), "欧元");
}

} // namespace
