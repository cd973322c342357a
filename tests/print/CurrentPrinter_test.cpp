/*
 * Tests the process-wide printer selection that CurrentPrinter keeps over a pluggable
 * PrinterSystem. FakePrinters has two names, the first of which is the default, and hands out
 * RecordingDevice objects named after the printer asked for. The fixture clears the shared
 * PrinterChoice name and installs the fake before each test, then undoes both afterwards, because
 * the selection outlives any single test.
 */
#include "base/PrinterChoice.h"
#include "print/CurrentPrinter.h"

#include <gtest/gtest.h>

namespace {

// Two installed printers whose devices record what they are asked.
class FakePrinters : public PrinterSystem {
public:
    QStringList printerNames() override { return names; }
    // QStringList::value gives an empty string when there are no names, so an empty fake reports
    // no default.
    QString defaultPrinterName() override { return names.value(0); }
    std::unique_ptr<PrinterDevice> openPrinter(const QString &name) override
    {
        auto d = std::make_unique<RecordingDevice>();
        // An empty name means the default printer, so the device name compared in the tests is the
        // resolved one.
        d->printerName = name.isEmpty() ? defaultPrinterName() : name;
        ++opened;
        return d;
    }
    PrinterSetupResult runSetupDialog(PrinterDevice &) override { return PrinterSetupResult::Confirmed; }

    QStringList names = {"Epson LQ-630K", "PDF"};
    int opened = 0;
};

class CurrentPrinterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PrinterChoice::setCurrentPrinter(QString());
        CurrentPrinter::setPrinterSystem(&printers);
    }
    void TearDown() override
    {
        CurrentPrinter::setPrinterSystem(nullptr);
        PrinterChoice::setCurrentPrinter(QString());
    }
    FakePrinters printers;
};

TEST(CurrentPrinterNone, WithoutPrintersNothingCanPrint)
{
    CurrentPrinter::setPrinterSystem(nullptr);
    EXPECT_TRUE(CurrentPrinter::listPrinters().isEmpty());
    EXPECT_FALSE(CurrentPrinter::selectPrinter(0));
    EXPECT_THROW(CurrentPrinter::device(), PrinterError);
    EXPECT_EQ(CurrentPrinter::runSetupDialog(), PrinterSetupResult::Failed);
}

TEST_F(CurrentPrinterTest, SelectionByIndexOrNameHoldsForTheWholeProgram)
{
    EXPECT_EQ(CurrentPrinter::device().name(), "Epson LQ-630K"); // the system default at first

    ASSERT_TRUE(CurrentPrinter::selectPrinter(1));
    EXPECT_EQ(CurrentPrinter::printerName(), "PDF");
    EXPECT_EQ(PrinterChoice::currentPrinter(), "PDF");
    EXPECT_EQ(CurrentPrinter::device().name(), "PDF");

    // Matched without regard to case against the listed "Epson LQ-630K".
    ASSERT_TRUE(CurrentPrinter::selectPrinter(QStringLiteral("epson lq-630k")));
    EXPECT_EQ(CurrentPrinter::device().name(), "Epson LQ-630K");

    // Index 2 is one past the two fake names; both refusals leave the Epson selection in place.
    EXPECT_FALSE(CurrentPrinter::selectPrinter(2));
    EXPECT_FALSE(CurrentPrinter::selectPrinter(QStringLiteral("Nowhere")));
    EXPECT_EQ(CurrentPrinter::device().name(), "Epson LQ-630K");

    // A choice made through the shared name (the lock window) is followed,
    // and the same device serves every later call.
    PrinterChoice::setCurrentPrinter("PDF");
    PrinterDevice *pdf = &CurrentPrinter::device();
    EXPECT_EQ(pdf->name(), "PDF");
    // The same pointer comes back, so the device opened for the shared name is kept between calls.
    EXPECT_EQ(&CurrentPrinter::device(), pdf);
}

TEST_F(CurrentPrinterTest, AChosenDeviceServesUntilAPrinterIsSelected)
{
    auto rec = std::make_unique<RecordingDevice>();
    rec->printerName = "Recorder";
    RecordingDevice *raw = rec.get();
    // Ownership moves to CurrentPrinter; raw is only compared, never freed here.
    CurrentPrinter::setDevice(std::move(rec));
    EXPECT_EQ(&CurrentPrinter::device(), raw);
    EXPECT_EQ(CurrentPrinter::printerName(), "Recorder");

    ASSERT_TRUE(CurrentPrinter::selectPrinter(1));
    EXPECT_EQ(CurrentPrinter::device().name(), "PDF");
}

} // namespace
