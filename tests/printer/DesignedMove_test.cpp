// A move in the designer reaches the open bill window and slipdeck-print
// without a restart: both print the item at its new place.

#include "bills/ChequeFixture.h"

#include "print/PrintEngine.h"
#include "templates/TemplateRepository.h"
#include "ui/templates/TemplateDesigner.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Adds helpers that find where the recording device and the command-line PDF placed a word.
class DesignedMove : public ChequeFixture {
protected:
    // Returns the x of the first recorded text equal to text, or -1 and a test failure when none
    // matches.
    int printedX(const QString &text)
    {
        for (const auto &t : device.texts)
            if (t.text == text)
                return t.x;
        ADD_FAILURE() << "not printed: " << text.toStdString();
        return -1;
    }
    // xMin in points of a word in a PDF that slipdeck-print wrote.
    double pdfX(const QString &pdf, const QString &word)
    {
        // Runs pdftotext -bbox and scans its word elements. The first one whose text matches gives
        // xMin, and 0 with a failure if none does.
        QProcess p;
        p.start("pdftotext", {"-bbox", pdf, "-"});
        EXPECT_TRUE(p.waitForFinished(60000));
        static const QRegularExpression re(R"re(<word xMin="([^"]+)"[^>]*>([^<]*)</word>)re");
        for (auto it = re.globalMatch(QString::fromUtf8(p.readAllStandardOutput())); it.hasNext();) {
            const auto m = it.next();
            if (m.captured(2) == word)
                return m.captured(1).toDouble();
        }
        ADD_FAILURE() << "no word " << word.toStdString();
        return 0;
    }
    void printTemplate(const QString &pdf)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the program run without a display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(SLIPDECK_PRINT_PROGRAM, {"--run-path", run.runPath(), "--template", "901", "--pdf", pdf, "--dpi", "180"});
        ASSERT_TRUE(p.waitForFinished(120000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
};

TEST_F(DesignedMove, BillWindowAndCommandLinePrintTheItemAtItsNewPlace)
{
    // Gives ZDINCOMP a sample text so the command-line print of the template has a word to locate.
    TemplateRepository(db()).setSampleText(QStringLiteral("支票"), QStringLiteral("ZDINCOMP"), QStringLiteral("样本单位"));
    QTemporaryDir out;
    printTemplate(out.filePath("before.pdf"));

    openCheque();
    typeInto(QStringLiteral("zdInComp"), QStringLiteral("新位置公司"));
    ASSERT_TRUE(form->btPrint1Click());
    const int oldX = TemplateRepository(db()).itemRow(MainTemplate, "ZDINCOMP").value("CtlX").toInt();
    // The printed x minus the item's own position in dots gives the offset the print path adds.
    // The second print must keep the same offset.
    const int margin = printedX(QStringLiteral("新位置公司")) - tenthMmToDots(oldX, 180);

    {
        // The designer lives only inside this block and is destroyed before the reload is
        // processed.
        TfmTemplateDesigner designer(nullptr, services);
        designer.setCheckTypeID(MainTemplate);
        designer.show();
        designer.selectItem("ZDINCOMP");
        // A step of 50 and a move of one step right add 50 tenths of a millimetre to CtlX.
        designer.setStep(50);
        designer.moveSelected(1, 0);
    }
    QCoreApplication::processEvents(); // the bill window reloads its template
    const int newX = TemplateRepository(db()).itemRow(MainTemplate, "ZDINCOMP").value("CtlX").toInt();
    ASSERT_EQ(newX, oldX + 50);

    device.clear();
    ASSERT_TRUE(form->btPrint1Click());
    // The new place is the new CtlX in dots at 180 dpi plus the same margin, so only the move
    // shows.
    EXPECT_EQ(printedX(QStringLiteral("新位置公司")), tenthMmToDots(newX, 180) + margin);

    printTemplate(out.filePath("after.pdf"));
    // 5 mm are 14.17 pt.
    EXPECT_NEAR(pdfX(out.filePath("after.pdf"), "样本单位") - pdfX(out.filePath("before.pdf"), "样本单位"),
                50 * 72.0 / 254.0, 0.3);
}

} // namespace
