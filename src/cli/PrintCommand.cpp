/*
 * Implements slipdeck-print, which lists printers or templates, or prints stored bills or a
 * template's samples to a printer or a PDF file. run parses options, then resolves the data folder
 * and its database (local file or configured server). It checks the schema, holds the data folder
 * shared, opens the connection, validates the remaining options, resolves kind and template, and
 * picks the device. Printing then goes through PrintRun for bills, or through PrintEngine's own
 * steps for samples. Results are kOk, kBadRequest for a wrong request or a DbError inside the
 * connection's scope, and kPrintFailed for an unusable database, a held folder or a failed print.
 */
#include "cli/PrintCommand.h"

#include "templates/ConfigStore.h"
#include "base/PrinterChoice.h"
#include "print/CurrentPrinter.h"
#include "print/PrintEngine.h"
#include "base/PrinterDevice.h"
#include "templates/DataBuilder.h"
#include "db/Database.h"
#include "db/DataFolderLock.h"
#include "bills/BillStore.h"
#include "bills/PrintRun.h"
#include "bills/BillSources.h"
#include "templates/CheckTypeCatalog.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTextStream>
#include <memory>
#include <vector>

namespace PrintCommand {

namespace {

// One set of option definitions serves both usage() and run(), so the help text and the parser
// always agree; dpi and copies carry defaults 180 and 1, which p.value returns when they are not
// given.
struct Options {
    QCommandLineOption runPath{QStringLiteral("run-path"), QStringLiteral("程序目录（含 Data/EPData.ini）；默认为本程序所在目录。"),
                               QStringLiteral("目录")};
    QCommandLineOption listPrinters{QStringLiteral("list-printers"), QStringLiteral("列出系统中的打印机。")};
    QCommandLineOption listTemplates{QStringLiteral("list-templates"), QStringLiteral("列出模板（编号、全称、状态）；可与 --kind 同用。")};
    QCommandLineOption kind{QStringLiteral("kind"), QStringLiteral("票据种类：名称（支票）或代码（zp）。"), QStringLiteral("种类")};
    QCommandLineOption bill{QStringLiteral("bill"),
                            QStringLiteral("打印已保存的票据：其流水号（需 --kind），可给多张，如 3,5,9-20，同一文档中每张一页。"),
                            QStringLiteral("流水号")};
    QCommandLineOption templ{QStringLiteral("template"), QStringLiteral("模板编号或全称；只给模板时按各项目的样本数据打印。"),
                             QStringLiteral("模板")};
    QCommandLineOption printer{QStringLiteral("printer"), QStringLiteral("打印到该打印机（默认：锁定的票据打印机，否则系统默认打印机）。"),
                               QStringLiteral("名称")};
    QCommandLineOption pdf{QStringLiteral("pdf"), QStringLiteral("打印到 PDF 文件。"), QStringLiteral("文件")};
    QCommandLineOption dpi{QStringLiteral("dpi"), QStringLiteral("PDF 的分辨率（默认 180）。"), QStringLiteral("点每英寸"),
                           QStringLiteral("180")};
    QCommandLineOption copies{QStringLiteral("copies"), QStringLiteral("份数（默认 1）。"), QStringLiteral("份数"),
                              QStringLiteral("1")};
    QCommandLineOption paper{QStringLiteral("paper"),
                             QStringLiteral("纸张：template 按模板的票面大小，printer 用打印机自己的纸张（默认按“锁定票据打印机”中的设置）。"),
                             QStringLiteral("template|printer")};
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("显示本说明。")};

    void addTo(QCommandLineParser &p) const
    {
        p.addOptions({runPath, listPrinters, listTemplates, kind, bill, templ, printer, pdf, dpi, copies, paper, help});
    }
};

// Absolute form with a trailing slash, so file names can be appended directly; a relative path
// resolves against the current directory.
QString withSlash(const QString &path)
{
    QString p = QFileInfo(path).absoluteFilePath();
    return p.endsWith(u'/') ? p : p + u'/';
}

// Template by id or full name; nullopt when there is none.
std::optional<CheckTypeRecord> findTemplate(CheckTypeCatalog &catalog, const QString &given)
{
    // A numeric argument is taken as the id; anything else is looked up by full name, and a lookup
    // that yields no number converts to 0. Any id of 0 or below gives nullopt without loading a
    // record.
    bool numeric = false;
    int id = given.trimmed().toInt(&numeric);
    if (!numeric)
        id = catalog.loadCheckTypeIDByTypeFullName(given.trimmed()).toInt();
    if (id <= 0)
        return std::nullopt;
    return catalog.loadCheckTypeRecord(id);
}

// "3,5,9-20" → 3, 5, 9 .. 20 in that order, each once; empty on a bad list
// or one longer than a batch should be.
QList<qint64> billIds(const QString &given)
{
    // Caps both a single range's size and the total count at 100000 ids.
    constexpr qint64 kMaxBills = 100000;
    QList<qint64> ids;
    QSet<qint64> seen;
    for (const QString &part : given.split(u',')) {
        const QString t = part.trimmed();
        // The search starts at index 1, so a leading minus reads as a sign rather than a range:
        // "-5" parses as -5 and is rejected by from < 1.
        const qsizetype dash = t.indexOf(u'-', 1);
        bool ok1 = false, ok2 = true;
        // "9-20" gives from 9, to 20; "5" gives 5 to 5; an empty part (e.g. from "3,,5" or an
        // empty argument) fails to convert and empties the whole result.
        const qint64 from = (dash < 0 ? t : t.left(dash)).trimmed().toLongLong(&ok1);
        const qint64 to = dash < 0 ? from : t.mid(dash + 1).trimmed().toLongLong(&ok2);
        if (!ok1 || !ok2 || from < 1 || to < from || to - from >= kMaxBills)
            return {};
        // Duplicates keep their first position: "5,3-6" gives 5, 3, 4, 6.
        for (qint64 id = from; id <= to; ++id) {
            if (!seen.contains(id)) {
                seen.insert(id);
                ids.append(id);
            }
            if (ids.size() > kMaxBills)
                return {};
        }
    }
    return ids;
}

QString kindOfTemplate(const CheckTypeRecord &t)
{
    // Uses the stored first name when present, else derives it from the type name through the
    // catalog.
    return t.typeFirstName.isEmpty() ? CheckTypeCatalog::firstNameFromTypeName(t.typeName) : t.typeFirstName;
}

// Writes id, name and the Visiable column tab-separated, one line per template in id order; the
// kind filter is bound as a parameter, and an empty result still returns kOk.
int listTemplates(DbConnection &db, const QString &kindName, QTextStream &out)
{
    QString sql = QStringLiteral("select CheckTypeID, TypeName, Visiable from CKTypeTable");
    SqlParams params;
    if (!kindName.isEmpty()) {
        sql += QStringLiteral(" where TypeFirstName=:k");
        params.append({QStringLiteral("k"), kindName});
    }
    sql += QStringLiteral(" order by CheckTypeID");
    const DbQuery q = db.query(sql, params);
    for (int r = 0; r < q.recordCount(); ++r)
        out << q.text(r, 0) << '\t' << q.text(r, 1) << '\t' << q.text(r, 2) << Qt::endl;
    return kOk;
}

} // namespace

QString usage()
{
    QCommandLineParser p;
    Options o;
    o.addTo(p);
    // Puts the fixed synopsis first, then the generated help with its first two lines dropped,
    // replacing Qt's own usage line.
    return QStringLiteral("用法：\n"
                          "  slipdeck-print --list-printers\n"
                          "  slipdeck-print --list-templates [--kind 种类]\n"
                          "  slipdeck-print --kind 种类 --bill 流水号[,流水号|起-止…] [--template 模板] [--printer 名称 | --pdf 文件 [--dpi N]] [--copies N] [--paper template|printer]\n"
                          "  slipdeck-print --template 模板 [--printer 名称 | --pdf 文件 [--dpi N]] [--copies N] [--paper template|printer]\n\n")
        + p.helpText().section(u'\n', 2);
}

int run(const QStringList &args, const QString &defaultRunPath, PrinterSystem *printers, QTextStream &out,
        QTextStream &err)
{
    QCommandLineParser p;
    // A single-dash word such as -pdf is read as the long option --pdf.
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    Options o;
    o.addTo(p);
    // The parser expects the program name first, so one is prepended to the arguments.
    if (!p.parse(QStringList{QStringLiteral("slipdeck-print")} + args)) {
        err << p.errorText() << Qt::endl << usage();
        return kBadRequest;
    }
    if (p.isSet(o.help)) {
        out << usage();
        return kOk;
    }
    if (!p.positionalArguments().isEmpty()) {
        err << QStringLiteral("多余的参数：") << p.positionalArguments().join(u' ') << Qt::endl << usage();
        return kBadRequest;
    }

    // The system's printers are asked for only when a printer is used: a PDF
    // needs none, and asking CUPS costs a print of its own.
    auto installedPrinters = [printers] { return printers ? printers->printerNames() : QStringList(); };
    // Listing printers comes before any database work, so it needs no data folder; with no
    // PrinterSystem it prints nothing and still succeeds.
    if (p.isSet(o.listPrinters)) {
        const QStringList installed = installedPrinters();
        for (const QString &name : installed)
            out << name << Qt::endl;
        return kOk;
    }

    // --run-path overrides the caller's default; both are normalised to an absolute path ending in
    // a slash.
    const QString runPath = withSlash(p.isSet(o.runPath) ? p.value(o.runPath) : defaultRunPath);
    // The office's server when the folder's Config.ini names one.
    const QString server = configuredServer(runPath);
    // For a server, dbFile is only a display form used in messages; only a local file is required
    // to exist.
    const QString dbFile = server.isEmpty() ? runPath + QStringLiteral("Data/EPData.ini") : serverUriForDisplay(server);
    if (server.isEmpty() && !QFileInfo::exists(dbFile)) {
        err << QStringLiteral("找不到数据库：") << dbFile << Qt::endl;
        return kBadRequest;
    }

    // A damaged database is named with the engine's words, never mistaken for
    // a missing template or printed without the items it lacks. Only the
    // schema: reading every page would cost more than the print as the data
    // grows; the program checks the whole file after an unclean end.
    const DataBuilder::DatabaseCheck check =
        server.isEmpty() ? DataBuilder::checkMainDatabase(dbFile, DataBuilder::SchemaCheck::Complete,
                                                          DataBuilder::EngineCheck::SchemaOnly)
                         : DataBuilder::checkServerDatabase(server);
    // Any state other than Sound stops the command with the check's own problem text.
    if (check.state != DataBuilder::DatabaseCheck::State::Sound) {
        err << QStringLiteral("数据库不能使用：") << dbFile << QStringLiteral("：") << check.problem << Qt::endl;
        return kPrintFailed;
    }

    // Like the program, the command holds the data folder shared while it
    // runs, so that a takeover waits for it instead of replacing its file;
    // its end lets go (a command killed half-way leaves its marker).
    const DataFolderLock::InUse use(runPath);
    if (use.result().outcome == DataFolderLock::Outcome::Held) {
        err << use.result().message << Qt::endl;
        return kPrintFailed;
    }

    try {
        DbConnection db(mainConnectionString(runPath));
        // Listing only reads, and so does everything on a file that cannot be
        // written: such a connection leaves the file exactly as it is.
        const QFileInfo dbInfo(dbFile);
        db.setReadOnly(p.isSet(o.listTemplates)
                       || (server.isEmpty()
                           && (!dbInfo.isWritable() || !QFileInfo(dbInfo.absolutePath()).isWritable())));
        db.open();
        CheckTypeCatalog catalog(db);

        // The kind is validated before listing, so an unknown --kind fails even with
        // --list-templates.
        const BillKind *kind = nullptr;
        if (p.isSet(o.kind)) {
            kind = billKindByName(p.value(o.kind));
            if (!kind) {
                err << QStringLiteral("未知的票据种类：") << p.value(o.kind) << Qt::endl;
                return kBadRequest;
            }
        }
        if (p.isSet(o.listTemplates))
            return listTemplates(db, kind ? kind->kindName : QString(), out);

        if (!p.isSet(o.bill) && !p.isSet(o.templ)) {
            err << QStringLiteral("请给出 --bill 或 --template。") << Qt::endl << usage();
            return kBadRequest;
        }
        if (p.isSet(o.printer) && p.isSet(o.pdf)) {
            err << QStringLiteral("--printer 与 --pdf 只能选一个。") << Qt::endl;
            return kBadRequest;
        }
        // The resolution is checked even when printing to a printer; the default 180 always passes
        // the 36–2400 range.
        bool numberOk = false;
        const int dpi = p.value(o.dpi).toInt(&numberOk);
        if (!numberOk || dpi < 36 || dpi > 2400) {
            err << QStringLiteral("分辨率无效：") << p.value(o.dpi) << Qt::endl;
            return kBadRequest;
        }
        // Setting is kept unless --paper names template or printer, case-insensitively.
        PaperChoice paper = PaperChoice::Setting;
        if (p.isSet(o.paper)) {
            const QString v = p.value(o.paper).trimmed().toLower();
            if (v == QLatin1String("template"))
                paper = PaperChoice::Template;
            else if (v == QLatin1String("printer"))
                paper = PaperChoice::Printer;
            else {
                err << QStringLiteral("纸张只能是 template 或 printer：") << p.value(o.paper) << Qt::endl;
                return kBadRequest;
            }
        }
        const int copies = p.value(o.copies).toInt(&numberOk);
        if (!numberOk || copies < 1 || copies > 999) {
            err << QStringLiteral("份数无效：") << p.value(o.copies) << Qt::endl;
            return kBadRequest;
        }
        // A PDF takes exactly one copy; printers accept 1 to 999.
        if (p.isSet(o.pdf) && copies != 1) {
            err << QStringLiteral("PDF 文件只含一份：--copies 只用于打印机。") << Qt::endl;
            return kBadRequest;
        }

        // The template, given or taken from the bill.
        std::optional<CheckTypeRecord> tmpl;
        // A given template fixes the kind: it must match --kind when both are given, and otherwise
        // supplies it. So after this block a --template run always has a kind.
        if (p.isSet(o.templ)) {
            tmpl = findTemplate(catalog, p.value(o.templ));
            if (!tmpl) {
                err << QStringLiteral("没有找到模板：") << p.value(o.templ) << Qt::endl;
                return kBadRequest;
            }
            const BillKind *ofTemplate = billKindByName(kindOfTemplate(*tmpl));
            if (!ofTemplate) {
                err << QStringLiteral("模板") << tmpl->typeName << QStringLiteral("的票据种类未知：")
                    << kindOfTemplate(*tmpl) << Qt::endl;
                return kBadRequest;
            }
            if (kind && kind->kindName != ofTemplate->kindName) {
                err << QStringLiteral("模板") << tmpl->typeName << QStringLiteral("不是") << kind->kindName
                    << QStringLiteral("的模板。") << Qt::endl;
                return kBadRequest;
            }
            kind = ofTemplate;
        }

        // What prints: the stored bills as their window shows them, one page
        // each in the order given, or the samples. Every bill and its
        // template are looked up before anything prints; the pages are then
        // made one at a time, so a long range holds one bill.
        QList<qint64> ids;
        std::unique_ptr<MapValueSource> samples;
        QString moneyCode;
        if (p.isSet(o.bill)) {
            if (!kind) {
                err << QStringLiteral("打印已保存的票据需要 --kind。") << Qt::endl;
                return kBadRequest;
            }
            ids = billIds(p.value(o.bill));
            if (ids.isEmpty()) {
                err << QStringLiteral("没有找到流水号为") << p.value(o.bill) << QStringLiteral("的") << kind->kindName
                    << Qt::endl;
                return kBadRequest;
            }
            // given records whether the user named a template; tmpl itself is filled inside the
            // loop when not.
            const std::optional<CheckTypeRecord> given = tmpl;
            // The history table's name is checked before being put into the SQL, and the id is
            // bound; the statement is prepared once and run for each bill.
            DbPrepared lastNameOf(db, QStringLiteral("select 模板种类 from %1 where 流水号=:id")
                                          .arg(DbConnection::checkedName(kind->historyTable)));
            // Each distinct template name is resolved only once; with a given template the loop
            // only confirms that each bill exists.
            QHash<QString, int> templateOfName; // 模板种类 → template id
            for (const qint64 billId : std::as_const(ids)) {
                const DbQuery row = lastNameOf.query({{QStringLiteral("id"), billId}});
                if (row.isEmpty()) {
                    err << QStringLiteral("没有找到流水号为") << billId << QStringLiteral("的") << kind->kindName
                        << Qt::endl;
                    return kBadRequest;
                }
                if (given)
                    continue;
                const QString lastName = row.text(0);
                auto known = templateOfName.constFind(lastName);
                if (known == templateOfName.cend()) {
                    // An unmatched name falls back to the kind's default template; the catalog's
                    // notes from these lookups are shown as hints.
                    int id = catalog.loadCheckTypeIDByFirstAndLastName(kind->kindName, lastName);
                    if (id <= 0)
                        id = catalog.loadDefaultCheckTypeId(kind->kindName);
                    for (const QString &note : catalog.takeNotes())
                        err << QStringLiteral("提示：") << note << Qt::endl;
                    std::optional<CheckTypeRecord> own;
                    if (id > 0)
                        own = catalog.loadCheckTypeRecord(id);
                    if (!own) {
                        err << QStringLiteral("没有找到") << kind->kindName << QStringLiteral("的模板：") << lastName
                            << Qt::endl;
                        return kBadRequest;
                    }
                    // The first bill's template becomes the document's, and later bills must
                    // resolve to the same id. For example, names resolving to ids 7 and 9 stop at
                    // the second bill, but two names that both fall back to the default print
                    // together.
                    if (!tmpl)
                        tmpl = own;
                    known = templateOfName.insert(lastName, own->checkTypeId);
                }
                // One document has one paper and one layout.
                if (*known != tmpl->checkTypeId) {
                    err << QStringLiteral("流水号为") << billId << QStringLiteral("的票据用模板")
                        << catalog.loadCheckTypeRecord(*known).value_or(CheckTypeRecord{}).typeName
                        << QStringLiteral("，与前面的票据不同；请分开打印或用 --template 指定模板。") << Qt::endl;
                    return kBadRequest;
                }
            }
        } else {
            // Reached only when --bill is absent, which means --template was given, so tmpl and
            // kind are both set here; the money code is looked up with an empty argument.
            samples = std::make_unique<SampleValueSource>(db, kind->kindName, tmpl->checkTypeId);
            moneyCode = moneyCodeOf(db, QString());
        }

        // The device.
        std::unique_ptr<PrinterDevice> device;
        PdfPrinterDevice *pdf = nullptr;
        QString target;
        if (p.isSet(o.pdf)) {
            target = QFileInfo(p.value(o.pdf)).absoluteFilePath();
            // The PDF target is checked before anything is laid out, so a bad path fails as a
            // request error.
            const QString problem = PdfPrinterDevice::targetProblem(target);
            if (!problem.isEmpty()) {
                err << QStringLiteral("无法写入PDF文件：") << target << QStringLiteral("（") << problem
                    << QStringLiteral("）") << Qt::endl;
                return kBadRequest;
            }
            auto file = std::make_unique<PdfPrinterDevice>(target, dpi);
            // The file replaces an older one only when the whole print went through.
            file->setHoldUntilCommit(true);
            // The raw pointer stays usable for commit and discard while device owns the object.
            pdf = file.get();
            device = std::move(file);
        } else {
            const QStringList installed = installedPrinters();
            QString wanted = p.value(o.printer).trimmed();
            if (p.isSet(o.printer)) {
                // The given name is matched against the installed list, and the system's own name
                // is used from then on; an empty name is rejected even if it matches.
                const int index = PrinterChoice::pickPrinter(wanted, QString(), installed);
                if (wanted.isEmpty() || index < 0) {
                    err << QStringLiteral("没有找到打印机：") << wanted << QStringLiteral("（可用：")
                        << installed.join(QStringLiteral("，")) << QStringLiteral("）") << Qt::endl;
                    return kBadRequest;
                }
                wanted = installed.at(index); // the system's spelling
            } else {
                if (installed.isEmpty()) {
                    err << QStringLiteral("没有可用的打印机。") << Qt::endl;
                    return kBadRequest;
                }
                // Like the program: the locked bill printer when it is installed,
                // else the system's default printer.
                ConfigStore config(db, runPath);
                const QString locked = config.getConfigByname(QStringLiteral("DefaultPrinter"));
                const int index = locked.trimmed().isEmpty() ? -1 : PrinterChoice::pickPrinter(locked, QString(), installed);
                // A locked printer that is blank or not installed leaves wanted empty; target then
                // takes the opened device's own name.
                wanted = index >= 0 ? installed.at(index) : QString();
            }
            try {
                device = printers->openPrinter(wanted);
            } catch (const PrinterError &e) {
                err << QStringLiteral("无法打开打印机：") << e.message() << Qt::endl;
                return kBadRequest;
            }
            if (!device) {
                err << QStringLiteral("无法打开打印机：") << wanted << Qt::endl;
                return kBadRequest;
            }
            target = wanted.isEmpty() ? device->name() : wanted;
        }

        // A failed print names the file and the system's reason after the engine's text.
        const auto failed = [&] {
            if (pdf) {
                pdf->discardHeld();
                if (!pdf->lastError().isEmpty())
                    err << pdf->lastError() << Qt::endl;
            }
            return kPrintFailed;
        };

        // The same run as a bill window's single print.
        PrintEngine engine(db);
        PrintPrepareRequest request;
        request.templateId = tmpl->checkTypeId;
        request.noTemplateMessage = kind->noTemplateMessage;
        request.paper = paper;
        PrintReport report;
        QStringList refused; // what the window would say of a stored bill
        if (!ids.isEmpty()) {
            StoredBillPages pages(db, *kind, tmpl->checkTypeId);
            // Every bill is laid out before anything is printed: one that the
            // window would refuse, or with a value its print box cannot hold
            // (flagged in the window when it was typed), is not printed in
            // part. Nothing is printed then, and the command fails.
            PrintCheck check(db);
            QStringList problems;
            for (const qint64 id : std::as_const(ids)) {
                QStringList refusedHere;
                const BillDocument *bill = pages.page(id, &refusedHere);
                const QString which = QStringLiteral("（流水号%1的%2）").arg(id).arg(kind->kindName);
                if (!bill) {
                    err << QStringLiteral("没有找到流水号为") << id << QStringLiteral("的") << kind->kindName
                        << Qt::endl;
                    return failed();
                }
                for (const QString &m : std::as_const(refusedHere))
                    problems << m + which;
                if (!refusedHere.isEmpty())
                    continue;
                for (const PrintMessage &m : check.problems(*bill, tmpl->checkTypeId))
                    problems << m.text + which;
            }
            if (!problems.isEmpty()) {
                for (const QString &m : std::as_const(problems))
                    err << QStringLiteral("提示：") << m << Qt::endl;
                err << QStringLiteral("未打印：请在单据窗口中修改后再打印。") << Qt::endl;
                return failed();
            }
            // Called by printPages once per page index; refusal texts land in the shared refused
            // list for display after the run, and a throw abandons the whole document.
            const auto pageAt = [&](int i) -> const BillDocument & {
                const BillDocument *bill = pages.page(ids.at(i), &refused);
                if (!bill)
                    throw DbError(QStringLiteral("没有找到流水号为%1的%2").arg(ids.at(i)).arg(kind->kindName));
                // The window would refuse the stored amount: the document is
                // abandoned, nothing of it prints.
                if (!refused.isEmpty())
                    throw DbError(refused.join(u'；'));
                return *bill;
            };
            PrintRun run(engine, *device);
            // A single bill goes through print with the copy count; several go through printPages
            // as one document.
            if (ids.size() == 1) {
                const BillDocument *bill = pages.page(ids.first(), &refused);
                if (!bill || !refused.isEmpty()) {
                    if (!bill)
                        err << QStringLiteral("没有找到流水号为") << ids.first() << QStringLiteral("的")
                            << kind->kindName << Qt::endl;
                    for (const QString &m : std::as_const(refused))
                        err << QStringLiteral("提示：") << m << Qt::endl;
                    return failed();
                }
                report = run.print({bill}, request, copies);
            } else {
                // The title uses the first and last ids in the given order, not the smallest and
                // largest: "9-20,3" gives the kind followed by 9-3.
                const QString title = kind->kindName + u' ' + QString::number(ids.first()) + u'-'
                                      + QString::number(ids.last());
                report = run.printPages(int(ids.size()), pageAt, request, {}, title);
            }
        } else {
            // A template's samples: one page of the engine's own steps.
            if (engine.PrintPrepare(*device, request)) {
                const BillPrintJob job = printJobFor(*kind, tmpl->checkTypeId, moneyCode);
                // Named in the print queue like a bill: kind, then what it is.
                device->setDocumentName(kind->kindName + QStringLiteral(" 样张"));
                engine.PrinterTransBegin(*device, copies);
                try {
                    engine.SendCheckToPrinter(*device, job, *samples);
                } catch (const DbError &e) {
                    engine.AbortPrint(*device);
                    err << QStringLiteral("读取打印项目失败：") << e.message() << Qt::endl;
                    return failed();
                }
                // A page counts only when the engine's context confirms it.
                report.pages = engine.context().confirmed ? 1 : 0;
                engine.PrinterTransEnd(*device);
                report.printed = !engine.printerFailedSincePrepare();
            }
            report.messages = engine.takeMessages();
        }
        for (const QString &m : std::as_const(refused))
            err << QStringLiteral("提示：") << m << Qt::endl;
        // An engine message ending with the joined refusal text repeats the DbError thrown by
        // pageAt, which is already shown as hints, so it is skipped.
        for (const PrintMessage &m : report.messages)
            if (refused.isEmpty() || !m.text.endsWith(refused.join(u'；')))
                err << m.caption << QStringLiteral("：") << m.text << Qt::endl;
        if (!report.clean())
            return failed(); // an item or the printer reported an error
        // Only now is the held PDF written in place of any older file; a failed commit still fails
        // the command.
        if (pdf && !pdf->commit()) {
            err << pdf->lastError() << Qt::endl;
            return kPrintFailed;
        }
        // Success line: template name, the bill count when more than one, and the printer or file
        // written.
        out << QStringLiteral("已打印 ") << tmpl->typeName;
        if (ids.size() > 1)
            out << QStringLiteral("（%1 张）").arg(ids.size());
        out << QStringLiteral(" → ") << target << Qt::endl;
        return kOk;
    } catch (const DbError &e) {
        err << QStringLiteral("数据库错误：") << e.message() << Qt::endl;
        return kBadRequest;
    }
}

} // namespace PrintCommand
