// A stored bill reprinted from the command line puts on paper exactly what
// its bill window printed: the same texts at the same device positions,
// with the template's remembered options (capital dates, "人民币" in the
// capitals) and the items its layout hides.

#include "app/AppServices.h"
#include "kinds/BillKind.h"
#include "print/CurrentPrinter.h"
#include "base/PrinterDevice.h"
#include "ui/bills/CheckCDHP.h"
#include "ui/bills/CheckDEF.h"
#include "ui/bills/CheckDHD.h"
#include "ui/bills/CheckJKD.h"
#include "ui/bills/CheckJZD.h"
#include "ui/bills/CheckZP.h"
#include "db/Database.h"
#include "cli/PrintCommand.h"
#include "refdata/DAOPerson.h"
#include "support/TestRunDir.h"
#include "support/TestServer.h"
#include "templates/CheckTypeCatalog.h"
#include "templates/TemplateRepository.h"
#include "base/Prompt.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QThread>
#include <QTextStream>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace {

// The system's printers for the command line: one recorder.
class RecorderSystem : public PrinterSystem {
public:
    // Stands in for the system's printers on the command line, so what the command line prints
    // ends up where the test can read it.
    explicit RecorderSystem(RecordingDevice &target) : m_target(target) {}
    QStringList printerNames() override { return {QStringLiteral("Recorder")}; }
    QString defaultPrinterName() override { return QStringLiteral("Recorder"); }
    // Ignores the name asked for and builds a RecordingDevice from the address of the shared
    // target, which the test reads as fromCommandLine.
    std::unique_ptr<PrinterDevice> openPrinter(const QString &) override
    {
        return std::make_unique<RecordingDevice>(&m_target);
    }
    // Confirms the setup dialog without showing anything, so the command never waits for input.
    PrinterSetupResult runSetupDialog(PrinterDevice &) override { return PrinterSetupResult::Confirmed; }

private:
    // Held by reference, so the target must outlive this object; in the test it is declared first.
    RecordingDevice &m_target;
};

// One reprint case: the kind name used both for the bill kind and for --kind, a factory for that
// kind's bill window, and the template options written before the window opens.
struct KindCase {
    const char *code;
    std::function<std::unique_ptr<TfmCheckForm>(AppServices &, BillFormHooks)> make;
    // Options the template remembers for this case.
    QList<QPair<QString, QString>> remembered;
};

// Makes a factory that builds window type W from the services and a moved-in set of hooks.
template <class W>
std::function<std::unique_ptr<TfmCheckForm>(AppServices &, BillFormHooks)> window()
{
    return [](AppServices &a, BillFormHooks h) { return std::make_unique<W>(a, std::move(h)); };
}

// Turns capital dates on and "人民币" in the capitals off.
const QList<QPair<QString, QString>> kCapitalDateNoRmb = {{"cfgDateChinese", "1"}, {"cfgJEDXRMBChecked", "0"}};

const std::vector<KindCase> &kindCases()
{
    // Built once on first use, so the test body, the parameter range and the name generator all
    // index the same list of ten cases.
    static const std::vector<KindCase> cases = {
        {"zp", window<TfmCheckZP>(), kCapitalDateNoRmb},
        {"zp", window<TfmCheckZP>(), {{"cfgJEDXRMBChecked", "1"}, {"cfgJEDXWithMoneyName", "0"}}},
        {"cdhp", window<TfmCheckCDHP>(), kCapitalDateNoRmb},
        {"cdhp", window<TfmCheckCDHP>(), {{"cfgJEDXRMBChecked", "1"}, {"cfgJEDXYuan", "1"}}},
        {"jzd", window<TfmCheckJZD>(), kCapitalDateNoRmb},
        {"jzd", window<TfmCheckJZD>(), {{"cfgMiniYear", "1"}, {"cfgJEDXRMBChecked", "1"}}},
        {"dhd", window<TfmCheckDHD>(), kCapitalDateNoRmb},
        {"dhd", window<TfmCheckDHD>(), {{"cfgMiniYear", "1"}}},
        {"jkd", window<TfmCheckJKD>(), kCapitalDateNoRmb},
        {"def", window<TfmCheckDef>(), kCapitalDateNoRmb},
    };
    return cases;
}

// Turns each recorded text into one comparable line, e.g. a text 货款 at x 120, y 40 in family F at
// 10 points becomes "120 40 货款 F 10pt".
QStringList placed(const RecordingDevice &d)
{
    QStringList out;
    for (const RecordingDevice::TextOut &t : d.texts)
        out << QStringLiteral("%1 %2 %3 %4").arg(t.x).arg(t.y).arg(t.text, QStringLiteral("%1 %2pt").arg(t.font.family).arg(t.font.pointSize));
    return out;
}

// Every case on the embedded file and on the office's server.
class ReprintMatchesWindow : public ::testing::TestWithParam<std::tuple<int, TestEngine>> {};

TEST_P(ReprintMatchesWindow, StoredBillPrintsTheWindowsPage)
{
    // The first parameter is an index into kindCases.
    const KindCase &c = kindCases().at(size_t(std::get<0>(GetParam())));
    const BillKind &kind = *billKindByName(QLatin1String(c.code));
    SCOPED_TRACE(c.code);
    // Server cases run only where a test server is available.
    if (std::get<1>(GetParam()) == TestEngine::Server)
        SKIP_WITHOUT_TEST_SERVER();

    TestRunDir run(std::get<1>(GetParam()));
    ASSERT_TRUE(run.isValid());
    AppServices services(run.runPath());
    ScriptedPrompter prompts;
    PrompterGuard guard(&prompts);
    DbConnection &db = services.db();

    // The kind's default template must exist (a positive id) before options can be written to it.
    const int templateId = services.catalog().loadDefaultCheckTypeId(kind.kindName);
    ASSERT_GT(templateId, 0);
    TemplateRepository repo(db);
    for (const auto &o : c.remembered)
        repo.setConfig(templateId, o.first, o.second);
    // The remark is laid out but hidden on this template: neither prints it.
    db.exec(QStringLiteral("update ckControl set NeedShow=0 where CheckTypeID=:id and ucase(CtlName)='ZDREMARK'"),
            {{QStringLiteral("id"), templateId}});
    // Runs after the options and the NeedShow change are written, so the file it builds for this
    // template reflects both.
    services.config().buildCheckIniFile(templateId);

    RecordingDevice onWindow;
    BillFormHooks hooks;
    // A fixed date makes the printed year predictable: 2026 in figures, 贰零贰陆 in capitals, 26 as a
    // short year.
    hooks.today = [] { return QDate(2026, 3, 5); };
    hooks.printerNames = [] { return QStringList{QStringLiteral("Recorder")}; };
    // The window prints onto onWindow, which is later compared with the command line's device.
    hooks.printerDevice = [&onWindow]() -> PrinterDevice & { return onWindow; };
    // Returns no person, so no picker interferes with the bill.
    hooks.pickPerson = [](const QString &, const QString &) { return std::unique_ptr<TPerson>(); };
    hooks.runCommand = [](const QString &) {};
    std::unique_ptr<TfmCheckForm> form = c.make(services, hooks);
    ASSERT_TRUE(form->openForm());

    // Only items that this kind's window has are filled; zdRemark is filled although its layout
    // hides it.
    for (const auto &[item, text] : QList<QPair<QString, QString>>{
             {"zdOutComp", "甲方贸易有限公司"}, {"zdOutBankAcct", "6222000011112222"}, {"zdOutBank", "工行朝阳支行"},
             {"zdInComp", "乙方科技有限公司"}, {"zdInBankAcct", "955880001"}, {"zdInBank", "建行海淀支行"},
             {"zdYT", "货款"}, {"zdRemark", "不该出现的备注"}, {"zdPJBH", "No.000123"}, {"zdDef1", "自定义一"},
             {"zdZFMM", "8264019375216480"}})
        if (form->control(item))
            form->setControlText(item, text);
    // 1234.57 in capitals with the yuan option on is 人民币壹仟贰佰叁拾肆圆伍角柒分, checked below.
    form->enterAmount(QStringLiteral("1234.57"));
    // qobject_cast yields null when the control is missing or not a check box, so only kinds with
    // that box tick it.
    if (auto *box = qobject_cast<QCheckBox *>(form->control(QStringLiteral("DEFCHECK0"))))
        box->setChecked(true);

    // Prints first and then saves; saving gives the stored id that the command line reprints.
    ASSERT_TRUE(form->btPrint1Click());
    ASSERT_TRUE(form->save());
    const qint64 billId = form->saveState().billId();
    ASSERT_GT(billId, 0);
    // A window that printed nothing would make the comparison pass with two empty lists.
    ASSERT_FALSE(onWindow.texts.isEmpty());

    RecordingDevice fromCommandLine;
    RecorderSystem printers(fromCommandLine);
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    // Reprints the stored bill through the same run path with the Recorder system, passing kind,
    // bill id and printer as arguments.
    const int code = PrintCommand::run({QStringLiteral("--kind"), QLatin1String(c.code), QStringLiteral("--bill"),
                                        QString::number(billId), QStringLiteral("--printer"), QStringLiteral("Recorder")},
                                       run.runPath(), &printers, out, err);
    // Flushing moves the buffered error text into errText, so a failing code shows its message.
    err.flush();
    ASSERT_EQ(code, PrintCommand::kOk) << qPrintable(errText);

    // Lists compare in order, so the same texts must come out in the same sequence at the same
    // positions and fonts.
    EXPECT_EQ(placed(fromCommandLine), placed(onWindow));
    EXPECT_EQ(fromCommandLine.lastDocumentOrientation, onWindow.lastDocumentOrientation);

    // What the options mean on paper, so that both cannot be wrong alike.
    const QString all = onWindow.textStrings().join(u'|');
    EXPECT_FALSE(all.contains(QStringLiteral("不该出现的备注")));
    // The payment code is laid out on every general template that has the box.
    if (form->control(QStringLiteral("zdZFMM"))) {
        EXPECT_TRUE(all.contains(QStringLiteral("8264019375216480"))) << qPrintable(all);
    }
    for (const auto &o : c.remembered) {
        const bool on = o.second == QLatin1String("1");
        // Capital dates put the year 2026 on paper as 贰零贰陆.
        if (o.first == QLatin1String("cfgDateChinese") && on) {
            EXPECT_TRUE(all.contains(QStringLiteral("贰零贰陆"))) << qPrintable(all);
        } else if (o.first == QLatin1String("cfgJEDXRMBChecked") && !on) {
            EXPECT_FALSE(all.contains(QStringLiteral("人民币壹仟"))) << qPrintable(all);
        } else if (o.first == QLatin1String("cfgJEDXYuan") && on) {
            EXPECT_TRUE(all.contains(QStringLiteral("人民币壹仟贰佰叁拾肆圆伍角柒分"))) << qPrintable(all);
        } else if (o.first == QLatin1String("cfgMiniYear") && on) {
            EXPECT_TRUE(onWindow.textStrings().contains(QStringLiteral("26"))) << qPrintable(all);
        }
    }
}

// Ten cases on two engines give twenty tests.
INSTANTIATE_TEST_SUITE_P(EveryBankKind, ReprintMatchesWindow,
                         ::testing::Combine(::testing::Range(0, int(kindCases().size())),
                                            ::testing::Values(TestEngine::Embedded, TestEngine::Server)),
                         [](const ::testing::TestParamInfo<std::tuple<int, TestEngine>> &info) {
                             const int i = std::get<0>(info.param);
                             // Names look like "cdhp_3_Server": kind, index, then engine.
                             return std::string(kindCases().at(size_t(i)).code) + "_" + std::to_string(i) + "_"
                                    + (std::get<1>(info.param) == TestEngine::Server ? "Server" : "Embedded");
                         });

} // namespace

namespace {

// A template written elsewhere (another window, the designer, the offset
// window) reaches the bill window that shows it without a restart.
TEST(TemplateChangesReachWindows, OpenWindowTakesTheChangedSettings)
{
    TestRunDir run;
    ASSERT_TRUE(run.isValid());
    AppServices services(run.runPath());
    ScriptedPrompter prompts;
    PrompterGuard guard(&prompts);
    BillFormHooks hooks;
    hooks.today = [] { return QDate(2026, 3, 5); };
    hooks.runCommand = [](const QString &) {};
    TfmCheckZP form(services, hooks);
    ASSERT_TRUE(form.openForm());
    // Saving first lets the test check that the reload keeps the saved flag.
    form.btSaveCheckClick(); // a stored bill: its saved flag must survive the reload
    // The template change is written through the repository, not through the form.
    TemplateRepository(services.db()).setConfig(form.formTemplateId(), QStringLiteral("cfgDateChinese"),
                                                QStringLiteral("0"));
    // Events are processed so the window can pick up the change before the check.
    QCoreApplication::processEvents();
    EXPECT_EQ(form.controlText(QStringLiteral("zdNian")), QStringLiteral("2026"));

    TemplateRepository(services.db()).setConfig(form.formTemplateId(), QStringLiteral("cfgDateChinese"),
                                                QStringLiteral("1"));
    QCoreApplication::processEvents();
    // Setting the option back to 1 must bring the capital year back and tick its check box.
    EXPECT_EQ(form.controlText(QStringLiteral("zdNian")), QStringLiteral("贰零贰陆"));
    EXPECT_TRUE(form.isChecked(QStringLiteral("cfgDateChinese")));
    EXPECT_TRUE(form.saveState().saved());
}

} // namespace

namespace {

// Two desks on the office's server: a setting another desk changes reaches
// the bill window open here, through the server's notices.
TEST(OnServerNotices, ATemplateChangedAtAnotherDeskReachesTheOpenWindow)
{
    // Needs a test server, since the change reaches this window only through the server's notices.
    SKIP_WITHOUT_TEST_SERVER();
    TestRunDir run(TestEngine::Server);
    AppServices services(run.runPath());
    ScriptedPrompter prompts;
    PrompterGuard guard(&prompts);
    BillFormHooks hooks;
    hooks.today = [] { return QDate(2026, 3, 5); };
    hooks.runCommand = [](const QString &) {};
    TfmCheckZP form(services, hooks);
    ASSERT_TRUE(form.openForm());
    TemplateRepository(services.db()).setConfig(form.formTemplateId(), QStringLiteral("cfgDateChinese"),
                                                QStringLiteral("0"));
    QCoreApplication::processEvents();
    ASSERT_EQ(form.controlText(QStringLiteral("zdNian")), QStringLiteral("2026"));

    // The other desk: its own connection, its own program.
    DbConnection otherDesk(run.connectionString());
    // Changes the setting straight in DMTable, so only the notice can tell this window about it.
    otherDesk.exec(QStringLiteral("update DMTable set DMValue='1' where CheckTypeID=:id and DMName='cfgDateChinese'"),
                   {{QStringLiteral("id"), form.formTemplateId()}});
    // Sends a notice on the templates channel whose payload ends with the changed template's id.
    otherDesk.notify(QStringLiteral("slipdeck_templates"),
                     QStringLiteral("4242@otherdesk:") + QString::number(form.formTemplateId()));
    // Polls up to 100 times, 20 ms apart, about two seconds in all, stopping early once the year
    // shows in capitals.
    for (int i = 0; i < 100 && form.controlText(QStringLiteral("zdNian")) != QStringLiteral("贰零贰陆"); ++i) {
        QThread::msleep(20);
        TemplateChanges::instance().pollServer();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(form.controlText(QStringLiteral("zdNian")), QStringLiteral("贰零贰陆"));
    EXPECT_TRUE(form.isChecked(QStringLiteral("cfgDateChinese")));
}

} // namespace
