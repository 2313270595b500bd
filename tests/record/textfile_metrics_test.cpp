#include "record/textfile_metrics.h"

#include <gtest/gtest.h>

namespace {

constexpr std::int64_t T0 = 1'797'000'000'042;

bool Has(const std::string& text, const std::string& line)
{
    return text.find(line + "\n") != std::string::npos;
}

TEST(TextfileMetrics, ATemperatureOnlyWhileThereIsOneAndCountersAlways)
{
    TTextfileMetrics metrics("ttyUSB0");
    const std::string empty = metrics.Text();
    EXPECT_TRUE(Has(empty, "thermometer_up{port=\"ttyUSB0\"} 1"));
    EXPECT_TRUE(Has(empty, "thermometer_readings_total{port=\"ttyUSB0\"} 0"));
    EXPECT_EQ(empty.find("thermometer_celsius"), std::string::npos) << "no reading yet: no number";
    EXPECT_EQ(empty.find("thermometer_last_reading_timestamp_seconds"), std::string::npos);

    metrics.NoteReading(TReading::Sample, -62, T0);
    const std::string one = metrics.Text();
    EXPECT_TRUE(Has(one, "# TYPE thermometer_celsius gauge"));
    EXPECT_TRUE(Has(one, "thermometer_celsius{port=\"ttyUSB0\"} -0.62"));
    EXPECT_TRUE(Has(one, "thermometer_last_reading_timestamp_seconds{port=\"ttyUSB0\"} 1797000000.042"));

    metrics.NoteReading(TReading::NoAnswer, std::nullopt, T0 + 1000);
    metrics.NoteReading(TReading::SettingsLost, std::nullopt, T0 + 2000);
    metrics.NoteReading(TReading::LineFailed, std::nullopt, T0 + 3000);
    metrics.NoteReading(TReading::NoAnswer, std::nullopt, T0 + 4000);
    const std::string failed = metrics.Text();
    EXPECT_EQ(failed.find("thermometer_celsius"), std::string::npos) << "the last reading gave none";
    EXPECT_TRUE(Has(failed, "thermometer_last_reading_timestamp_seconds{port=\"ttyUSB0\"} 1797000000.042"))
        << "the last good reading's time stays, so that the value shows as stale";
    EXPECT_TRUE(Has(failed, "# TYPE thermometer_failed_readings_total counter"));
    EXPECT_TRUE(Has(failed, "thermometer_readings_total{port=\"ttyUSB0\"} 5"));
    EXPECT_TRUE(Has(failed, "thermometer_failed_readings_total{port=\"ttyUSB0\",reason=\"no_answer\"} 2"));
    EXPECT_TRUE(Has(failed, "thermometer_failed_readings_total{port=\"ttyUSB0\",reason=\"line_failed\"} 1"));
    EXPECT_TRUE(Has(failed, "thermometer_failed_readings_total{port=\"ttyUSB0\",reason=\"settings_lost\"} 1"));

    metrics.NoteReading(TReading::Sample, 2500, T0 + 5000);
    metrics.SetUp(false);
    const std::string ended = metrics.Text();
    EXPECT_TRUE(Has(ended, "thermometer_up{port=\"ttyUSB0\"} 0"));
    EXPECT_EQ(ended.find("thermometer_celsius"), std::string::npos) << "an ended run has no current reading";
}

TEST(TextfileMetrics, LabelsAreEscapedAndFileNamesPlain)
{
    const std::string text = TTextfileMetrics("odd\"name\\with\nbreak").Text();
    EXPECT_TRUE(Has(text, "thermometer_up{port=\"odd\\\"name\\\\with\\nbreak\"} 1"));
    const struct {
        const char* Port;
        const char* File;
    } cases[] = {{"ttyUSB0", "thermometer-ttyUSB0.prom"},
                 {"COM3", "thermometer-COM3.prom"},
                 {"/dev/serial/by-id/usb-FTDI_A5-if00-port0", "thermometer-_dev_serial_by-id_usb-FTDI_A5-if00-port0.prom"},
                 {"a b:c", "thermometer-a_b_c.prom"}};
    for (const auto& c : cases)
        EXPECT_EQ(TextfileName(c.Port).toStdString(), c.File) << c.Port;
}

}  // namespace
