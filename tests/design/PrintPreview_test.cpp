// The print preview and the template picture viewer.

#include "DesignFixture.h"

#include "ui/bills/ImageShow.h"
#include "ui/bills/PrintPreview.h"

#include "cli/PrintCommand.h"

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <cmath>

namespace {

using Preview = DesignFixture;

// Words of a PDF's text layer: text and top-left corner in points.
struct PdfWord {
    QString text;
    // These are PDF points (72 per inch) measured from the page's top-left corner, as pdftotext's
    // bbox output gives them.
    double x = 0, y = 0;
};

// Runs pdftotext with -bbox, writing the HTML to standard output ("-"). Returns an empty list if
// the tool does not finish within 60 seconds or exits with an error, which callers treat as
// failure. Only xMin, yMin and the word text are captured.
QList<PdfWord> pdfWords(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    static const QRegularExpression word(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>)re");
    QList<PdfWord> out;
    for (auto it = word.globalMatch(QString::fromUtf8(p.readAllStandardOutput())); it.hasNext();) {
        const auto m = it.next();
        out.append({m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    return out;
}

// XMove -15 shows as -0.15 in edtMoveX. At 96 dpi, -15 tenths of a millimetre are -5.67 px,
// rounded to a paper offset of -6. CtlY 254 is one inch, 96 px, which with the 12 px margin puts
// the label at 108.
TEST_F(Preview, ShowsSamplesOrLabelsShiftedByTheOffset)
{
    db().exec("update CKTypeTable set XMove=-15, YMove=0 where CheckTypeID=1");
    // Clearing the sample text makes the preview show the item's caption instead.
    db().exec("update NameDict set CtlData='' where CheckTypeName='支票' and CtlName='ZDYT'");
    db().exec("update ckControl set CtlX=381, CtlY=254, FitParam='', BreakNum='' where CheckTypeID=1 and CtlName='ZDYT'");
    Tfm_PrintPreview p(nullptr, services, Cheque);
    p.setScreenDpi(96);
    p.show();
    // An item without a sample shows its label where its text would print.
    auto *label = p.paperArea()->findChild<QLabel *>("lbZDYT");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "用途");
    EXPECT_NEAR(label->y(), 12 + 96, 1);
    EXPECT_EQ(p.findChild<QLineEdit *>("edtMoveX")->text(), "-0.15");
    EXPECT_EQ(p.paperOffset(), QPoint(-6, 0));
    EXPECT_NE(p.paperArea()->findChild<QLabel *>("lbZDBY"), nullptr);
    EXPECT_EQ(p.findChild<QLabel *>("LbTitle")->text(), "【支票（通用）】打印预览");
}

// The preview draws the page the print engine makes: on every delivered
// template, every sample text stands where the PDF print of the template puts
// it, within one screen pixel.
TEST_F(Preview, EverySampleStandsWhereThePdfPrintPutsIt)
{
    // Nonzero offsets on both axes check that the preview shifts its labels the same way the
    // printed page does.
    db().exec("update CKTypeTable set XMove=40, YMove=-25 where CheckTypeID=1");
    // A bold item: the preview draws the print's font.
    db().exec("update ckControl set Bold=1 where CheckTypeID=1 and CtlName='ZDINCOMP'");
    constexpr double kPpi = 96;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const DbQuery templates = db().query("select CheckTypeID from CKTypeTable order by CheckTypeID");
    ASSERT_GE(templates.recordCount(), 10);
    for (int t = 0; t < templates.recordCount(); ++t) {
        const int id = templates.text(t, 0).toInt();
        SCOPED_TRACE(id);
        const QString pdf = dir.filePath(QStringLiteral("sample-%1.pdf").arg(id));
        QString o, e;
        QTextStream os(&o), es(&e);
        ASSERT_EQ(PrintCommand::run({QStringLiteral("--template"), QString::number(id), QStringLiteral("--pdf"), pdf},
                                    run.runPath(), nullptr, os, es),
                  PrintCommand::kOk)
            << e;
        const QList<PdfWord> words = pdfWords(pdf);
        ASSERT_FALSE(words.isEmpty());

        Tfm_PrintPreview p(nullptr, services, id);
        p.setScreenDpi(kPpi);
        p.show();
        int compared = 0;
        // Only direct children of the paper area are taken, so only the item labels are compared,
        // not labels nested deeper.
        for (const QLabel *l : p.paperArea()->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly)) {
            // Texts of digits and Latin letters read back from the PDF exactly.
            const QString first = l->text().section(u' ', 0, 0, QString::SectionSkipEmpty);
            static const QRegularExpression plain(QStringLiteral("^[0-9A-Za-z.,:/\\-]+$"));
            if (!plain.match(first).hasMatch())
                continue;
            // Subtracting the 12 px margin and adding the paper offset turns the label's position
            // into page pixels, matching the PDF coordinates.
            const QPointF shown = QPointF(l->pos() - QPoint(12, 12) + p.paperOffset());
            double best = 1e9;
            QPointF printed;
            // The same word can print more than once, so the closest match is taken; 1e9 marks
            // that none was found.
            for (const PdfWord &w : words) {
                if (w.text != first)
                    continue;
                // Points become screen pixels at 96/72: for example, 54 pt becomes 72 px.
                const QPointF at(w.x * kPpi / 72, w.y * kPpi / 72);
                const double d = std::hypot(at.x() - shown.x(), at.y() - shown.y());
                if (d < best) {
                    best = d;
                    printed = at;
                }
            }
            ASSERT_LT(best, 1e9) << "not in the PDF: " << first;
            EXPECT_LE(std::abs(printed.x() - shown.x()), 1.0) << l->objectName() << " " << first;
            EXPECT_LE(std::abs(printed.y() - shown.y()), 1.0) << l->objectName() << " " << first;
            ++compared;
        }
        EXPECT_GE(compared, 1);
        if (id == Cheque) {
            EXPECT_GE(compared, 5);
            bool boldSeen = false;
            for (const QLabel *l : p.paperArea()->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
                boldSeen = boldSeen || (l->objectName().startsWith(QLatin1String("lbZDINCOMP")) && l->font().bold());
            EXPECT_TRUE(boldSeen);
        }
    }
}

// With an empty ImgFile the load fails with a prompt, yet the window title still names the
// template and the pixmap stays empty.
TEST_F(Preview, PictureViewerNeedsAPictureFile)
{
    db().exec("update CKTypeTable set ImgFile='' where CheckTypeID=1");
    TfrmImageShow viewer(nullptr, services);
    EXPECT_FALSE(viewer.loadPictureByFullName("支票（通用）"));
    EXPECT_EQ(prompts.lastMessage(), "没有有效的图片文件~");
    EXPECT_EQ(viewer.windowTitle(), "Veltra软件-模板图片查看【支票（通用）】");
    EXPECT_TRUE(viewer.picture()->pixmap().isNull());
}

} // namespace
