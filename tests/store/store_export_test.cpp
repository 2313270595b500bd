// The export of the stored readings: today's columns as they were, then
// each row's sensor; one sensor's alone when it is named.
#include "cli/store_export.h"
#include "store_fixture.h"

#include <QStringList>

#include <cstdio>
#include <memory>

namespace {

// Writes a small store of two ports before each test, exports it to a temporary stream and
// compares the lines without their times. A run's ticks name their sensor by its place in the list
// the run began with, while the export is expected to order and name them by the sensor itself.
// The two orders are made to differ, so that rows merely given back as written would fail.
class TExportTest : public TStoreTest {
protected:
    void SetUp() override
    {
        // Closed at the end of SetUp, before the export opens the same file.
        TReadingStore store(Path(), TReadingStore::TAccess::Write, T0);
        TReadingStore::TRunIds runs;
        std::vector<std::int64_t> touched;
        // Outside is listed first but has the higher address, 0x6A against 0x68. At T0 + Second
        // its gap is also written first, and the export must still put inside before it. COM2's
        // run lists no sensors, so its one is named after the port.
        store.Write({Begin(1, "COM1", T0, {Sensor("COM1", 0x6A, 2, "outside"), Sensor("COM1", 0x68, 1, "inside")}),
                     Tick(1, T0, 2000, TGapCause::None, 1), Tick(1, T0, -350, TGapCause::None, 0),
                     Tick(1, T0 + Second, std::nullopt, TGapCause::NoAnswer, 0),
                     Tick(1, T0 + Second, 2010, TGapCause::None, 1), Begin(2, "COM2", T0),
                     Tick(2, T0 + 2 * Second, 1500)},
                    runs, touched);
    }

    // The lines written, each without its time (before the first comma,
    // or the first space in text).
    QStringList Exported(const std::string& port, const std::string& sensor, TLogFormat format = TLogFormat::Csv)
    {
        TExportPlan plan;
        plan.Store = QString::fromStdString(Path());
        plan.Port = port;
        plan.Sensor = sensor;
        plan.Format = format;
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::tmpfile(), &std::fclose);
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> err(std::tmpfile(), &std::fclose);
        // EXPECT and not ASSERT, since ASSERT can only be used in a function that returns nothing.
        EXPECT_EQ(ExportReadings(plan, out.get(), err.get()), 0);
        // The stream stands at its end after the writing, and C asks for a repositioning before
        // the same stream is read.
        std::rewind(out.get());
        QByteArray text;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out.get())) > 0;)
            text.append(buffer, static_cast<qsizetype>(n));
        QStringList lines = QString::fromUtf8(text).split('\n', Qt::SkipEmptyParts);
        const QChar after = format == TLogFormat::Text ? QLatin1Char(' ') : QLatin1Char(',');
        // The CSV header has no time and is left whole. A gap's row keeps its empty fields:
        // "time,,,outside" becomes ",,outside".
        for (int i = format == TLogFormat::Csv ? 1 : 0; i < lines.size(); ++i)
            lines[i] = lines[i].mid(lines[i].indexOf(after) + 1);
        return lines;
    }
};

TEST_F(TExportTest, EveryRowNamesItsSensorAfterTodaysColumns)
{
    // At one time, by address and channel.
    EXPECT_EQ(Exported("COM1", ""), (QStringList{"time,celsius,raw_celsius,sensor", "20.00,20.00,inside",
                                                 "-3.50,-3.50,outside", "20.10,20.10,inside", ",,outside"}));
    // Every port's: each row ends with its port.
    EXPECT_EQ(Exported("", ""), (QStringList{"time,celsius,raw_celsius,sensor,port", "20.00,20.00,inside,COM1",
                                             "-3.50,-3.50,outside,COM1", "20.10,20.10,inside,COM1", ",,outside,COM1",
                                             "15.00,15.00,COM2,COM2"}));
    const QStringList json = Exported("COM1", "outside", TLogFormat::Json);
    // Stops the test here on a wrong count, before the lines are indexed.
    ASSERT_EQ(json.size(), 2);
    EXPECT_TRUE(json[0].endsWith(R"("celsius":-3.50,"raw_celsius":-3.50,"sensor":"outside"})")) << json[0].toStdString();
    EXPECT_TRUE(json[1].endsWith(R"("celsius":null,"raw_celsius":null,"sensor":"outside"})")) << json[1].toStdString();
}

TEST_F(TExportTest, OneSensorIsExportedByItsName)
{
    EXPECT_EQ(Exported("COM1", "inside"),
              (QStringList{"time,celsius,raw_celsius,sensor", "20.00,20.00,inside", "20.10,20.10,inside"}));
    // An unknown sensor is no error: the export still returns 0 and writes the header alone.
    EXPECT_EQ(Exported("COM1", "nothing"), QStringList{"time,celsius,raw_celsius,sensor"});
    // Text names a sensor only where the lines could be of several.
    EXPECT_EQ(Exported("COM2", "", TLogFormat::Text), QStringList{"15.00 °C"});
    // COM1 has two sensors, but naming one leaves no doubt, so its name is dropped; without it, as
    // below, the name comes before the reading.
    EXPECT_EQ(Exported("COM1", "inside", TLogFormat::Text), (QStringList{"20.00 °C", "20.10 °C"}));
    EXPECT_EQ(Exported("COM1", "", TLogFormat::Text).front(), "inside 20.00 °C");
}

}  // namespace
