// Electronic waybills in a batch: one document, a page per listed receiver,
// each label numbered from the row's own waybill number or else from the
// template's number pool, with its Code 128 and QR code on the page.

#include "batch/WaybillBatch.h"

#include "bills/BillSources.h"
#include "bills/NumberPool.h"
#include "bills/PrintRun.h"
#include "db/Database.h"
#include "kinds/BillKind.h"
#include "print/PrintEngine.h"
#include "support/TestRunDir.h"
#include "templates/TemplateRepository.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

constexpr int kLabelTemplate = 56; // 快递单（电子面单100×150）

class LabelBatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(run.isValid());
        db.setConnectionString(run.connectionString());
        db.open();
        window.applyTemplate(TemplateRepository(db).settings(kLabelTemplate),
                             [this](const QString &name) { return moneyCodeOf(db, name); });
        window.setValue("zdHKR", "发货仓库");
        window.setValue("zdPJBH", "TYPED-ONCE"); // must not print on every label
    }

    qint64 add(const QString &contact, const QString &number = QString())
    {
        db.exec("insert into ReceiverList (全称,联系人,省,市,地址,快递单号,批打分组) "
                "values ('收件公司', :ct, '广东省', '广州市', '科韵路1号', :no, '')",
                {{"ct", contact}, {"no", number}});
        return db.lastInsertRowId();
    }

    void assignPool(const char *first, const char *last)
    {
        const auto range = NumberPool::parseRange(first, last, nullptr);
        ASSERT_TRUE(range);
        NumberPool::assign(db, kLabelTemplate, *range);
    }

    PrintReport print(const QList<qint64> &ids)
    {
        PrintRun printRun(engine, device);
        PrintPrepareRequest request;
        request.templateId = kLabelTemplate;
        request.paper = PaperChoice::Template;
        return WaybillBatch::printRows(
            [&](int count, const PrintRun::PageSource &pageAt, const PrintRun::Progress &progress, const QString &title) {
                return printRun.printPages(count, pageAt, request, progress, title);
            },
            db, window, ids, WaybillBatch::shownColumns(db.columnNames(WaybillBatch::Table), {}));
    }

    // The waybill numbers printed on each page (the number's own item and
    // the line under the Code 128), in page order.
    QList<QStringList> numbersByPage() const
    {
        static const QRegularExpression number("^(SF\\d{4}|YT\\d+|TYPED-ONCE)$");
        QList<QStringList> pages;
        for (const RecordingDevice::TextOut &t : device.texts) {
            while (pages.size() < t.page)
                pages.append(QStringList());
            if (number.match(t.text).hasMatch())
                pages[t.page - 1] << t.text;
        }
        return pages;
    }

    TestRunDir run;
    DbConnection db;
    BillDocument window{waybillKind()};
    PrintEngine engine{db};
    RecordingDevice device;
};

TEST_F(LabelBatch, EachLabelTakesItsOwnNumberOrThePoolsNextOneWithItsCodes)
{
    assignPool("SF0001", "SF0100");
    const QList<qint64> ids{add("甲"), add("乙", "YT778899"), add("丙"), add("丁")};

    const PrintReport report = print(ids);
    ASSERT_TRUE(report.printed) << report.texts().join('\n').toStdString();
    EXPECT_EQ(report.pages, 4);
    EXPECT_EQ(device.documentsEnded, 1);
    EXPECT_EQ(device.paperSizeTenthMm(), QSize(1000, 1500));

    const QList<QStringList> numbers = numbersByPage();
    const QList<QStringList> expected{{"SF0001", "SF0001"}, {"YT778899", "YT778899"}, {"SF0002", "SF0002"},
                                      {"SF0003", "SF0003"}};
    EXPECT_EQ(numbers, expected);
    // Two symbols a page: the Code 128 and the QR code of the page's number.
    ASSERT_EQ(device.bars.size(), 8);
    for (int i = 0; i < device.bars.size(); ++i)
        EXPECT_EQ(device.bars.at(i).page, i / 2 + 1);

    // The pool handed out three numbers, committed; the next batch goes on.
    EXPECT_EQ(NumberPool::load(db, kLabelTemplate)->next, 4);
    device.clear();
    print({add("戊")});
    EXPECT_EQ(numbersByPage().value(0).value(0), "SF0004");
}

TEST_F(LabelBatch, APoolTooSmallForTheBatchPrintsNothing)
{
    assignPool("SF0001", "SF0002");
    const QList<qint64> ids{add("甲"), add("乙"), add("丙")};
    const PrintReport report = print(ids);
    EXPECT_FALSE(report.printed);
    EXPECT_EQ(device.documentsEnded, 0);
    EXPECT_TRUE(device.texts.isEmpty());
    ASSERT_FALSE(report.messages.isEmpty());
    EXPECT_NE(report.messages.first().text.indexOf("剩余2个单号，不够打印3张"), -1)
        << report.messages.first().text.toStdString();
    EXPECT_EQ(NumberPool::load(db, kLabelTemplate)->next, 1);

    // Rows with numbers of their own need none: the same pool prints them.
    db.exec("update ReceiverList set 快递单号='YT' || ID where ID<>:id", {{"id", ids.first()}});
    EXPECT_TRUE(print(ids).printed);
    EXPECT_EQ(NumberPool::load(db, kLabelTemplate)->next, 2);
}

TEST_F(LabelBatch, AtNinetyPercentTheBatchWarnsButPrints)
{
    assignPool("SF0001", "SF0010");
    QList<qint64> ids;
    for (int i = 0; i < 9; ++i)
        ids << add(QString::number(i));
    const PrintReport report = print(ids);
    EXPECT_TRUE(report.printed);
    EXPECT_NE(report.texts().join('\n').indexOf("单号池已用90%"), -1) << report.texts().join('\n').toStdString();
}

} // namespace
