// Every history column of the waybill and the remittance is written from the
// window and read back into it, also into a window that holds another bill;
// and a stored bill reprinted from the command line gives the window's page.

#include "KindFixture.h"

#include "print/CurrentPrinter.h"
#include "cli/PrintCommand.h"

#include <QTextStream>
#include <functional>

namespace {

// One bill kind under test: its type code, which names the instance and finds the kind, and a
// factory that builds its window over the given services and hooks.
struct KindCase {
    const char *code;
    std::function<std::unique_ptr<TfmCheckForm>(AppServices &, BillFormHooks)> make;
};

// A function-local static, so the list exists when INSTANTIATE_TEST_SUITE_P sizes its range and
// names the cases during static initialisation.
const std::vector<KindCase> &kindCases()
{
    static const std::vector<KindCase> cases = {
        {"kdd", [](AppServices &a, BillFormHooks h) { return std::make_unique<TfmCheckKDD>(a, std::move(h)); }},
        {"jwh", [](AppServices &a, BillFormHooks h) { return std::make_unique<TfmCheckJWH>(a, std::move(h)); }},
    };
    return cases;
}

class RoundTrip : public KindFixture, public ::testing::WithParamInterface<int> {
protected:
    // The test parameter is an index into kindCases.
    const KindCase &kindCase() const { return kindCases().at(size_t(GetParam())); }
    const BillKind &kind() const { return *billKindByName(QLatin1String(kindCase().code)); }

    void openKind()
    {
        // Built through the case's factory rather than open<W>(), because the window type is only
        // known from the parameter at run time.
        form = kindCase().make(services, hooks);
        ASSERT_TRUE(form->openForm());
    }

    // A bill with a value of its own in every column.
    void fill(const QString &tag)
    {
        // Bills A and B differ in every typed column, in the date and in the first option box. For
        // the remittance they also differ in currency, amounts, ticks, date format and issue time,
        // so any value of B left behind after a reopen would show.
        const bool a = tag == QLatin1String("A");
        for (const BillColumn &c : kind().columns)
            if (typedColumn(c) && form->control(c.control))
                set(c.control, tag + u'-' + c.column);
        ctl<QDateEdit>(QStringLiteral("SelDate"))->setDate(a ? QDate(2026, 4, 3) : QDate(2026, 4, 4));
        if (!form->optionBoxes().isEmpty())
            form->optionBoxes().first()->setChecked(a);
        // Everything below sets the remittance's own controls.
        if (kind().typeCode != QLatin1String("jwh"))
            return;
        ctl<QComboBox>(QStringLiteral("cfgMoneyType"))->setCurrentText(a ? QStringLiteral("美元") : QStringLiteral("人民币"));
        set(QStringLiteral("XIANHJE"), a ? QStringLiteral("1000") : QStringLiteral("7"));
        set(QStringLiteral("GOUHJE"), a ? QStringLiteral("234.5") : QString());
        set(QStringLiteral("QITAJE"), a ? QString() : QStringLiteral("8"));
        // Totals are recomputed from the parts set above: A gives 1000 + 234.5 = 1234.50, and B
        // gives 7 + 8 = 15.
        static_cast<TfmCheckJWH &>(*form).setAmounts();
        // In each box group, A ticks only the last box and B ticks only the first.
        for (const BoxGroup &g : kind().boxGroups)
            for (int i = 0; i < g.boxes.size(); ++i)
                tick(g.boxes.at(i).box, a ? i == g.boxes.size() - 1 : i == 0);
        // A format with the time of day: the time is the bill's, kept with it.
        ctl<QComboBox>(QStringLiteral("cfgDateFormat"))
            ->setCurrentText(a ? QStringLiteral("YYYYMMDD hh:nn") : QStringLiteral("YYYY/MM/DD"));
        // The hh:nn part of A's format shows this time, so A is stored with 2026-04-03 14:37.
        form->document().setIssueTime(a ? QTime(14, 37) : QTime(9, 5));
        set(QStringLiteral("DUIGIDENTITY"), tag + QStringLiteral("-对公编号"));
        set(QStringLiteral("DUISIDENTITY"), tag + QStringLiteral("-对私编号"));
    }

    // A column the clerk types into (the date format is chosen from a list).
    static bool typedColumn(const BillColumn &c)
    {
        return (c.transform == ColumnTransform::Text || c.transform == ColumnTransform::Payee)
               && c.control != QLatin1String("cfgDateFormat");
    }

    // Reads the bill document's row as column to text, which is what save writes; it is compared
    // with the stored row and with the row after reopening.
    QHash<QString, QString> shown() const
    {
        QHash<QString, QString> out;
        for (const auto &[column, value] : form->document().toRow())
            out.insert(column, value.toString());
        return out;
    }
};

TEST_P(RoundTrip, EveryColumnComesBackIntoAWindowHoldingAnotherBill)
{
    const BillKind &k = kind();
    // The kind writes every column of its table.
    QStringList columns;
    const DbQuery info = services.db().query(QStringLiteral("select name from pragma_table_info(:t)"),
                                             {{QStringLiteral("t"), k.historyTable}});
    for (int r = 0; r < info.recordCount(); ++r)
        columns << info.text(r, 0);
    ASSERT_GT(columns.size(), 40);
    for (const QString &column : columns) {
        if (column == QStringLiteral("流水号"))
            continue;
        EXPECT_TRUE(std::any_of(k.columns.cbegin(), k.columns.cend(),
                                [&](const BillColumn &c) { return c.column == column; }))
            << s(column);
    }

    openKind();
    fill(QStringLiteral("A"));
    const QHash<QString, QString> billA = shown();
    // Every typed column that appears in the document row holds exactly what fill typed.
    for (const BillColumn &c : k.columns) {
        if (typedColumn(c) && billA.contains(c.column)) {
            EXPECT_EQ(s(billA.value(c.column)), s(QStringLiteral("A-") + c.column));
        }
    }
    ASSERT_TRUE(form->save());
    const qint64 idA = form->saveState().billId();
    const BillRow stored = row(idA);
    // The stored row matches the window's row in every column.
    for (auto it = billA.cbegin(); it != billA.cend(); ++it)
        EXPECT_EQ(s(stored.value(it.key())), s(it.value())) << s(it.key());

    // A second bill is saved in the same window, getting another id and leaving B's values on
    // screen before A is reopened.
    form->btNewCheckClick();
    fill(QStringLiteral("B"));
    ASSERT_TRUE(form->save());
    ASSERT_NE(form->saveState().billId(), idA);

    // Reopening A over B must replace every value; the row comparison and then the control
    // comparison catch anything left from B.
    form->BrowseOldCheck(stored.value(QStringLiteral("模板种类")), QString::number(idA));
    const QHash<QString, QString> reopened = shown();
    for (auto it = billA.cbegin(); it != billA.cend(); ++it)
        EXPECT_EQ(s(reopened.value(it.key())), s(it.value())) << s(it.key());
    for (const BillColumn &c : k.columns) {
        // Control text is compared only for Text columns; Payee columns are covered by the row
        // comparison above.
        if (c.transform == ColumnTransform::Text && typedColumn(c) && billA.contains(c.column)) {
            EXPECT_EQ(s(text(c.control)), s(billA.value(c.column))) << s(c.control);
        }
    }
    // Worked values for A: 1000 + 234.5 is stored as 1234.50. The last box of each group gives
    // 共同付, 非中国居民 and CK_PAY_O. The issue time is stored in full and shown as 20260403 14:37. Only
    // the private identity is stored, because the private side is ticked.
    if (k.typeCode == QLatin1String("jwh")) {
        EXPECT_EQ(s(stored.value(QStringLiteral("金额"))), "1234.50");
        EXPECT_EQ(s(stored.value(QStringLiteral("费用承担"))), "共同付");
        EXPECT_EQ(s(stored.value(QStringLiteral("居民类型"))), "非中国居民");
        EXPECT_EQ(s(stored.value(QStringLiteral("日期格式"))), "YYYYMMDD hh:nn");
        EXPECT_EQ(s(stored.value(QStringLiteral("出票日期"))), "2026-04-03 14:37:00");
        EXPECT_TRUE(form->isChecked(QStringLiteral("CK_DUIS_NOCHINESE")));
        EXPECT_FALSE(form->isChecked(QStringLiteral("CK_DUIS_CHINESE")));
        EXPECT_EQ(s(ctl<QComboBox>(QStringLiteral("cfgDateFormat"))->currentText()), "YYYYMMDD hh:nn");
        EXPECT_EQ(s(text(QStringLiteral("zdNianYueRi"))), "20260403 14:37");
        EXPECT_EQ(s(stored.value(QStringLiteral("汇款人身份编号"))), "A-对私编号");
        EXPECT_TRUE(form->isChecked(QStringLiteral("CK_PAY_O")));
        EXPECT_FALSE(form->isChecked(QStringLiteral("CK_PAY_AP")));
        EXPECT_EQ(s(form->moneyName()), "美元");
    } else {
        // A reopened waybill is titled by its 流水号.
        EXPECT_EQ(s(form->windowTitle()), s(QStringLiteral("历史快递单查看（流水号为：%1)").arg(idA)));
    }
}

// The system's printers for the command line: one recorder.
class RecorderSystem : public PrinterSystem {
public:
    explicit RecorderSystem(RecordingDevice &target) : m_target(target) {}
    QStringList printerNames() override { return {QStringLiteral("Recorder")}; }
    QString defaultPrinterName() override { return QStringLiteral("Recorder"); }
    std::unique_ptr<PrinterDevice> openPrinter(const QString &) override
    {
        // Each opened printer is built over the test's recorder, so the command's output is
        // inspected there.
        return std::make_unique<RecordingDevice>(&m_target);
    }
    // Setup is always confirmed, so no dialog stops the command.
    PrinterSetupResult runSetupDialog(PrinterDevice &) override { return PrinterSetupResult::Confirmed; }

private:
    RecordingDevice &m_target;
};

// Renders each placed text as position, text, font family and size, so two runs are compared on
// layout and not only on words.
QStringList placed(const RecordingDevice &d)
{
    QStringList out;
    for (const RecordingDevice::TextOut &t : d.texts)
        out << QStringLiteral("%1 %2 %3 %4 %5pt").arg(t.x).arg(t.y).arg(t.text, t.font.family).arg(t.font.pointSize);
    return out;
}

// Checks the window's own print for kind-specific values, then prints the saved bill through
// PrintCommand; every placed text must match the window's in position and font.
TEST_P(RoundTrip, StoredBillReprintsTheWindowsPage)
{
    openKind();
    fill(QStringLiteral("A"));
    if (kind().typeCode == QLatin1String("kdd")) {
        auto &w = static_cast<TfmCheckKDD &>(*form);
        // Worked: 29 in the five-digits-to-cents format is 00029.00, printed as 零零零贰玖零零; ticking
        // the mobile box appends \13800000000 to the telephone.
        ctl<QComboBox>(QStringLiteral("cfgJEDXFormat"))->setCurrentText(QStringLiteral("00000.00  限万位到分"));
        set(QStringLiteral("zdJEDX1"), QStringLiteral("29"));
        w.zdJEDX1Exit();
        set(QStringLiteral("skrHandset"), QStringLiteral("13800000000"));
        tick(QStringLiteral("ckHandset2Phone"), true);
        // The hour's box holds four characters: a value that fits it.
        set(QStringLiteral("zdTime"), QStringLiteral("14"));
    } else {
        // Only the identity of the ticked type is stored (and so reprinted).
        set(QStringLiteral("DUIGIDENTITY"), QString());
    }
    // Every value fits its print box: the window flags none, and its page
    // holds the whole bill.
    EXPECT_TRUE(form->fitWarnings().isEmpty()) << s(form->fitWarnings().join(u'|'));
    // The window prints before the save; the stored bill must still reproduce the same page.
    ASSERT_TRUE(form->btPrint1Click());
    ASSERT_TRUE(form->save());
    const qint64 id = form->saveState().billId();
    ASSERT_FALSE(device.texts.isEmpty());
    const QString all = device.textStrings().join(u'|');
    if (kind().typeCode == QLatin1String("kdd")) {
        EXPECT_TRUE(all.contains(QStringLiteral("零零零贰玖零零"))) << s(all);
        EXPECT_TRUE(all.contains(QStringLiteral("\\13800000000"))) << s(all);
    } else {
        EXPECT_TRUE(all.contains(QStringLiteral("1,234.50"))) << s(all);
        EXPECT_TRUE(all.contains(QStringLiteral("20260403 14:37"))) << s(all);
    }

    RecordingDevice fromCommandLine;
    RecorderSystem printers(fromCommandLine);
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    // The command is given the kind name, the saved id and the recorder's name, and it reads the
    // same run folder as the window.
    const int code = PrintCommand::run({QStringLiteral("--kind"), kind().kindName, QStringLiteral("--bill"),
                                        QString::number(id), QStringLiteral("--printer"), QStringLiteral("Recorder")},
                                       run.runPath(), &printers, out, err);
    // Flushed so that errText holds everything written before it appears in a failure message.
    err.flush();
    ASSERT_EQ(code, PrintCommand::kOk) << s(errText);
    EXPECT_EQ(placed(fromCommandLine), placed(device));
}

// A stored bill with a value its print box cannot hold (the window flagged
// it when it was typed) is not reprinted from the command line: nothing of it
// reaches the printer, the box and how much of the value fits are named, and
// the command fails.
TEST_P(RoundTrip, StoredBillTooLongForABoxIsNotReprinted)
{
    openKind();
    fill(QStringLiteral("A"));
    const bool waybill = kind().typeCode == QLatin1String("kdd");
    if (!waybill)
        set(QStringLiteral("DUIGIDENTITY"), QString());
    else
        set(QStringLiteral("zdTime"), QStringLiteral("14"));
    // Exactly one item per kind is overfilled: the waybill's hour box with 30 copies of one
    // character, or a remittance code box with 60.
    const QString item = waybill ? QStringLiteral("zdTime") : QStringLiteral("JIAOYCODE1");
    set(item, QString(waybill ? 30 : 60, QChar(0x56fd)));
    // A single warning also shows that everything else fill typed stays within its boxes.
    ASSERT_EQ(form->fitWarnings().size(), 1) << s(form->fitWarnings().join(u'|')) << " " << s(text(item));
    const QString warning = form->fitWarnings().first();
    EXPECT_TRUE(warning.contains(QStringLiteral("放不下：打印框内最多能打印"))) << s(warning);
    if (waybill) {
        EXPECT_TRUE(warning.startsWith(QStringLiteral("寄出时放不下："))) << s(warning);
    }
    ASSERT_TRUE(form->save());
    const qint64 id = form->saveState().billId();

    RecordingDevice fromCommandLine;
    RecorderSystem printers(fromCommandLine);
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    const int code = PrintCommand::run({QStringLiteral("--kind"), kind().kindName, QStringLiteral("--bill"),
                                        QString::number(id), QStringLiteral("--printer"), QStringLiteral("Recorder")},
                                       run.runPath(), &printers, out, err);
    // Both streams are flushed so the checks below see everything written.
    err.flush();
    out.flush();
    // The command fails with kPrintFailed and repeats the window's warning and the bill id on the
    // error stream. It places no text, never begins a document and writes nothing to the output
    // stream.
    EXPECT_EQ(code, PrintCommand::kPrintFailed);
    EXPECT_TRUE(errText.contains(warning)) << s(errText);
    EXPECT_TRUE(errText.contains(QString::number(id))) << s(errText);
    EXPECT_TRUE(fromCommandLine.texts.isEmpty()) << s(fromCommandLine.textStrings().join(u'|'));
    EXPECT_FALSE(fromCommandLine.log.contains(QStringLiteral("begin"))) << s(fromCommandLine.log.join(u'|'));
    EXPECT_TRUE(outText.isEmpty()) << s(outText);
}

// One instance per kind case, named by its code, so the runs read as kdd and jwh.
INSTANTIATE_TEST_SUITE_P(WaybillAndRemittance, RoundTrip, ::testing::Range(0, int(kindCases().size())),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::string(kindCases().at(size_t(info.param)).code);
                         });

} // namespace
