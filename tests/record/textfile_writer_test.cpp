/*
 * Runs a TTextfileWriter on a temporary folder and checks the file it leaves and what it prints
 * about errors. The caller changes the writer's metrics, calls Write as often as it likes and
 * finishes with End, after which the file must show the final state. Errors go to a std::tmpfile
 * given to the writer, so the tests can read back exactly what was said.
 */
#include "record/textfile_writer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

constexpr std::int64_t T0 = 1'797'000'000'000;

std::string Contents(std::FILE* file)
{
    // A stream open for both needs a repositioning between writing and reading, which rewind
    // provides as well as going to the start.
    std::rewind(file);
    std::string text;
    for (int c; (c = std::fgetc(file)) != EOF;)
        text += static_cast<char>(c);
    return text;
}

// The file is written on a thread of its own: whatever the caller asked
// for last is what the file holds, the run's end last of all.
TEST(TextfileWriter, TheFileEndsWithTheNewestMetricsAndTheRunsEnd)
{
    QTemporaryDir folder;
    std::FILE* errors = std::tmpfile();
    ASSERT_NE(errors, nullptr);
    {
        TTextfileWriter writer(folder.path(), "COM1", "COM1", errors);
        // The loop does not wait for the file, so states in between may never be seen there; the
        // checks after End ask only for the final count of 300.
        for (int n = 0; n < 300; ++n) {
            writer.Metrics().NoteTick({T0 + n * 1000, 2000 + n, TGapCause::None});
            writer.Write();
        }
        QFile written(QDir(folder.path()).filePath(QStringLiteral("thermometer-COM1.prom")));
        // The file is opened after End, since before it an older state could still be on disk.
        writer.End();
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const std::string text = written.readAll().toStdString();
        EXPECT_NE(text.find("thermometer_up{port=\"COM1\"} 0\n"), std::string::npos) << text;
        EXPECT_NE(text.find("thermometer_readings_total{port=\"COM1\",sensor=\"COM1\"} 300\n"), std::string::npos) << text;
    }
    EXPECT_EQ(Contents(errors), "");

    // A folder that is not there: said once, however often it fails.
    {
        TTextfileWriter writer(folder.filePath(QStringLiteral("gone")), "COM1", "COM1", errors);
        for (int n = 0; n < 20; ++n)
            writer.Write();
        writer.End();
    }
    const std::string said = Contents(errors);
    // The stream was still empty after the first writer, so all of this text is the second one's.
    // Searching backwards from 0 can match only at the very start.
    EXPECT_EQ(said.rfind("thermometer-cli: cannot write ", 0), 0u) << said;
    // The first newline being the last character means exactly one line.
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
    std::fclose(errors);
}

// With the run's sensors set, the file has a series of each.
TEST(TextfileWriter, TheFileHasASeriesPerSensor)
{
    QTemporaryDir folder;
    std::FILE* errors = std::tmpfile();
    ASSERT_NE(errors, nullptr);
    // The second argument names the file, with slashes turned into underscores, and the third is
    // the port label inside it. The port in the sensors' identities shows up in neither.
    TTextfileWriter writer(folder.path(), "/dev/ttyUSB0", "ttyUSB0", errors);
    writer.SetSensors({{{"/dev/serial/by-id/usb-board", 0x68, 1}, "inside"},
                       {{"/dev/serial/by-id/usb-board", 0x6A, 3}, "outside"}});
    // The last field is the sensor's index in the list above: 0 is inside, 1 is outside.
    writer.Metrics().NoteTick({T0, 2150, TGapCause::None, std::nullopt, 0});
    writer.Metrics().NoteTick({T0, -340, TGapCause::None, std::nullopt, 1});
    writer.Write();
    writer.End();
    QFile written(QDir(folder.path()).filePath(QStringLiteral("thermometer-_dev_ttyUSB0.prom")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const std::string text = written.readAll().toStdString();
    EXPECT_NE(text.find("thermometer_readings_total{port=\"ttyUSB0\",sensor=\"inside\"} 1\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("thermometer_readings_total{port=\"ttyUSB0\",sensor=\"outside\"} 1\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("thermometer_last_reading_timestamp_seconds{port=\"ttyUSB0\",sensor=\"outside\"} 1797000000.000\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(Contents(errors), "");
    std::fclose(errors);
}

}  // namespace
