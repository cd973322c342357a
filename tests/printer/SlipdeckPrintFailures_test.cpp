// slipdeck-print when things go wrong: files that cannot be written, a full
// disk, a killed print, damaged databases and stored amounts that cannot be
// shown. A failure never says "printed", never exits 0, and never replaces
// an older PDF or leaves a cut-off one behind.

#include "PrinterFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>

namespace {

// The exit status is kept so a process killed by a signal (CrashExit) can be told apart from a
// normal non-zero exit.
struct Result {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::NormalExit;
    QString out;
    QString err;
};

class PrintFailures : public PrinterFixture {
protected:
    static constexpr int TemplateId = 9101;

    // The fixture's SetUp runs first and empties the catalogue. Only the three items below are
    // left in NameDict for the 支票 kind. The old PDF is written last so that every case can check
    // it survived.
    void SetUp() override
    {
        PrinterFixture::SetUp();
        ASSERT_TRUE(outDir.isValid());
        addTemplate(TemplateId, "故障测试", 0, 0);
        db().exec("delete from NameDict where CheckTypeName='支票'");
        addItem("ZDINCOMP", "样本收款单位", 300, 200);
        addItem("ZDJEXX", "1,234.50", 1200, 400);
        // ZDJEDX is given no sample text of its own.
        addItem("ZDJEDX", "", 300, 600);
        oldPdf = outDir.filePath("old.pdf");
        writeFile(oldPdf, oldBytes);
    }

    void addItem(const QString &name, const QString &sample, int x, int y)
    {
        // ShowOrd counts up with m_ord, so items keep the order in which they were added. The
        // ckControl row places each one on TemplateId, both printed and shown.
        db().exec("insert into NameDict (CheckTypeName, CtlName, CtlType, PrintItem, ShowOrd, CtlData) "
                  "values ('支票', :n, 'TEXT', 1, :o, :d)",
                  {{"n", name}, {"o", ++m_ord}, {"d", sample}});
        db().exec("insert into ckControl (CheckTypeID, CtlName, CtlX, CtlY, CtlFontName, CtlFontSize, NeedPrint, "
                  "NeedShow) values (:id, :n, :x, :y, '宋体', 12, 1, 1)",
                  {{"id", TemplateId}, {"n", name}, {"x", x}, {"y", y}});
    }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // A file that cannot be opened reads as empty, so a vanished old PDF no longer equals
    // oldBytes.
    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Runs the printer through sh, so that a case can limit the process
    // first (ulimit -f stands in for a full disk).
    Result runPrint(const QStringList &args, const QString &shellPrefix = QString(),
                    const QString &runPath = QString())
    {
        QStringList quoted;
        // The run path always comes first, falling back to the fixture's own. Each argument is
        // wrapped in single quotes, and an inner quote becomes '\'' so that sh passes it through
        // unchanged.
        for (const QString &a : QStringList{"--run-path", runPath.isEmpty() ? run.runPath() : runPath} + args)
            quoted << "'" + QString(a).replace("'", "'\\''") + "'";
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        // exec replaces the shell with the printer, so the limits set by the prefix apply to it,
        // and the exit code or signal seen here is the printer's own.
        p.start("sh", {"-c", shellPrefix + " exec '" SLIPDECK_PRINT_PROGRAM "' " + quoted.join(' ')});
        EXPECT_TRUE(p.waitForFinished(120000));
        return {p.exitCode(), p.exitStatus(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    // Files of the output folder other than the old PDF (temporaries included).
    QStringList strayFiles() const
    {
        // Hidden names are listed too, so dot-named temporaries left by a write also count as
        // stray files.
        QStringList names = QDir(outDir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        names.removeAll("old.pdf");
        return names;
    }

    QTemporaryDir outDir;
    QString oldPdf;
    const QByteArray oldBytes = "%PDF-1.4 an older print that must survive\n";

private:
    int m_ord = 0;
};

TEST_F(PrintFailures, AFailedWriteKeepsTheOldFileAndLeavesNoNewOne)
{
    struct Case {
        const char *name;
        QString shellPrefix;
        QString target;
        int exitCode;
        QString message;
    };
    const std::vector<Case> cases = {
        // 4 KiB of file size: the PDF (about 30 KiB) cannot be written whole.
        {"full disk", "trap '' XFSZ; ulimit -f 4;", oldPdf, 2, "写入PDF文件失败"},
        {"/dev/full", "", "/dev/full", 2, "/dev/full"},
        {"missing folder", "", outDir.filePath("no/such/folder/x.pdf"), 1, "文件夹不存在"},
        {"a folder as file", "", outDir.path(), 1, "是一个文件夹"},
    };
    for (const Case &c : cases) {
        const Result r = runPrint({"--template", QString::number(TemplateId), "--pdf", c.target}, c.shellPrefix);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << c.name << ": " << r.err.toStdString();
        EXPECT_FALSE(r.out.contains("已打印")) << c.name;
        EXPECT_EQ(readFile(oldPdf), oldBytes) << c.name;
        EXPECT_TRUE(strayFiles().isEmpty()) << c.name << ": " << strayFiles().join(' ').toStdString();
    }
    EXPECT_FALSE(QDir(outDir.filePath("no")).exists());
}

TEST_F(PrintFailures, AKilledPrintKeepsTheOldFileAndTheNextPrintReplacesItWhole)
{
    // The size limit's signal kills the printer in the middle of its write,
    // as kill -9 would.
    const Result killed = runPrint({"--template", QString::number(TemplateId), "--pdf", oldPdf}, "ulimit -f 4;");
    EXPECT_EQ(killed.status, QProcess::CrashExit) << killed.err.toStdString();
    EXPECT_EQ(readFile(oldPdf), oldBytes);

    // The same target is printed again with no limit. The whole new file replaces the old one,
    // starting with %PDF and ending with %%EOF.
    const Result next = runPrint({"--template", QString::number(TemplateId), "--pdf", oldPdf});
    ASSERT_EQ(next.exitCode, 0) << next.err.toStdString();
    const QByteArray pdf = readFile(oldPdf);
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
    // What the killed one left behind is cleared away.
    EXPECT_TRUE(strayFiles().isEmpty()) << strayFiles().join(' ').toStdString();
}

TEST_F(PrintFailures, RefusesCopiesOfAPdfAndABadRunPathWithoutCreatingIt)
{
    // Copies of a PDF are refused as an argument error, with exit 1, before any file is created.
    const Result copies = runPrint({"--template", QString::number(TemplateId), "--pdf", outDir.filePath("c.pdf"),
                                    "--copies", "2"});
    EXPECT_EQ(copies.exitCode, 1);
    EXPECT_TRUE(copies.err.contains("--copies")) << copies.err.toStdString();
    EXPECT_FALSE(QFile::exists(outDir.filePath("c.pdf")));

    const QString nowhere = outDir.filePath("nowhere");
    // The third runPrint argument points at a folder that does not exist. The printer reports a
    // missing database and does not create the folder.
    const Result bad = runPrint({"--template", "1"}, QString(), nowhere);
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_TRUE(bad.err.contains("找不到数据库")) << bad.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(nowhere));
}

TEST_F(PrintFailures, ADamagedDatabaseIsNamedWithTheEnginesWords)
{
    // alter builds a damage step that opens the database at the given path and runs one statement
    // on it.
    const auto alter = [](const char *sql) {
        return [sql](const QString &path) {
            DbConnection db(fileConnectionString(path));
            db.exec(QString::fromUtf8(sql));
        };
    };
    struct Case {
        const char *name;
        std::function<void(const QString &)> damage;
        QString message;
    };
    // Dropped columns are named as table.column, 8192 bytes of x get the engine's own message, and
    // an empty file is reported by its size.
    const std::vector<Case> cases = {
        {"no CtlX column", alter("alter table ckControl drop column CtlX"), "ckControl.CtlX"},
        {"no amount column", alter("alter table DataZPTable drop column 金额"), "DataZPTable.金额"},
        {"garbage", [](const QString &path) { writeFile(path, QByteArray(8192, 'x')); }, "file is not a database"},
        {"0 bytes", [](const QString &path) { writeFile(path, QByteArray()); }, "0 字节"},
    };
    for (const Case &c : cases) {
        // Each case damages its own run folder, so no damage carries over to the next case.
        TestRunDir damaged;
        c.damage(damaged.dbPath());
        // The bytes are taken after the damage, so the later comparison shows that the print
        // itself wrote nothing.
        const QByteArray before = readFile(damaged.dbPath());
        const Result r = runPrint({"--template", "1", "--pdf", outDir.filePath("d.pdf")}, QString(),
                                  damaged.runPath());
        EXPECT_EQ(r.exitCode, 2) << c.name << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << c.name << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(damaged.dbPath())) << c.name << ": " << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("没有找到模板")) << c.name;
        EXPECT_FALSE(QFile::exists(outDir.filePath("d.pdf"))) << c.name;
        EXPECT_EQ(readFile(damaged.dbPath()), before) << c.name << ": the file must stay as it was";
    }
}

TEST_F(PrintFailures, AStoredAmountThatCannotBeShownFailsTheReprint)
{
    struct Case {
        QString amount;
        QString message;
    };
    // -5 and the twenty-digit value fall outside 0 to 1,000,000,000, while nan and the emoji do
    // not parse as numbers.
    const std::vector<Case> cases = {
        {"-5", "金额值必须介于0~1,000,000,000之间！"},
        {"12345678901234567890", "金额值必须介于0~1,000,000,000之间！"},
        {"nan", "金额只能为数值"},
        {"💰", "金额只能为数值"},
    };
    for (const Case &c : cases) {
        // Each bad amount is stored as text, so the reprint meets it exactly as written.
        db().exec("insert into DataZPTable (模板种类, 收款人全称, 金额, 币种, 出票日期) "
                  "values ('故障测试', '收款单位', :a, '人民币', '2026-12-01 00:00:00')",
                  {{"a", c.amount}});
        const QString id = QString::number(db().lastInsertRowId());
        const QString pdf = outDir.filePath("amount.pdf");
        const Result r = runPrint({"--kind", "zp", "--bill", id, "--pdf", pdf});
        EXPECT_EQ(r.exitCode, 2) << c.amount.toStdString() << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << c.amount.toStdString() << ": " << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(pdf)) << c.amount.toStdString();
    }
}

TEST_F(PrintFailures, ListingTemplatesLeavesTheDatabaseFileAsItIs)
{
    // A copy that nothing else has opened: the listing alone must not
    // switch its journal mode or write anything into it.
    TestRunDir copy;
    const QByteArray before = readFile(copy.dbPath());
    const Result r = runPrint({"--list-templates"}, QString(), copy.runPath());
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("\t")) << r.out.toStdString();
    EXPECT_EQ(readFile(copy.dbPath()), before);
    // SQLite creates a -wal file beside a database it opens in write-ahead mode.
    EXPECT_FALSE(QFile::exists(copy.dbPath() + "-wal"));
}

} // namespace
