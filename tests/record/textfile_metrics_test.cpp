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

    metrics.NoteTick({T0, -62, TGapCause::None});
    const std::string one = metrics.Text();
    EXPECT_TRUE(Has(one, "# TYPE thermometer_celsius gauge"));
    EXPECT_TRUE(Has(one, "thermometer_celsius{port=\"ttyUSB0\"} -0.62"));
    EXPECT_TRUE(Has(one, "thermometer_last_reading_timestamp_seconds{port=\"ttyUSB0\"} 1797000000.042"));

    metrics.NoteTick({T0 + 1000, std::nullopt, TGapCause::NoAnswer});
    metrics.NoteTick({T0 + 2000, std::nullopt, TGapCause::SettingsLost});
    metrics.NoteTick({T0 + 3000, std::nullopt, TGapCause::LineFailed});
    metrics.NoteTick({T0 + 4000, std::nullopt, TGapCause::NoAnswer});
    const std::string failed = metrics.Text();
    EXPECT_EQ(failed.find("thermometer_celsius"), std::string::npos) << "the last reading gave none";
    EXPECT_TRUE(Has(failed, "thermometer_last_reading_timestamp_seconds{port=\"ttyUSB0\"} 1797000000.042"))
        << "the last good reading's time stays, so that the value shows as stale";
    EXPECT_TRUE(Has(failed, "# TYPE thermometer_failed_readings_total counter"));
    EXPECT_TRUE(Has(failed, "thermometer_readings_total{port=\"ttyUSB0\"} 5"));
    EXPECT_TRUE(Has(failed, "thermometer_failed_readings_total{port=\"ttyUSB0\",reason=\"no_answer\"} 2"));
    EXPECT_TRUE(Has(failed, "thermometer_failed_readings_total{port=\"ttyUSB0\",reason=\"line_failed\"} 1"));
    EXPECT_TRUE(Has(failed, "thermometer_failed_readings_total{port=\"ttyUSB0\",reason=\"settings_lost\"} 1"));

    metrics.NoteTick({T0 + 5000, 2500, TGapCause::None});
    metrics.SetUp(false);
    const std::string ended = metrics.Text();
    EXPECT_TRUE(Has(ended, "thermometer_up{port=\"ttyUSB0\"} 0"));
    EXPECT_EQ(ended.find("thermometer_celsius"), std::string::npos) << "an ended run has no current reading";
}

// A run that rides out a lost port: up the whole time, the port's absence a
// gauge of its own and its ticks counted by cause, and no temperature until
// the port is back and reads again.
TEST(TextfileMetrics, ALostPortLeavesTheRunUpWithoutATemperature)
{
    TTextfileMetrics metrics("ttyUSB0");
    metrics.NoteTick({T0, 2100, TGapCause::None});
    EXPECT_TRUE(Has(metrics.Text(), "thermometer_port_connected{port=\"ttyUSB0\"} 1"));
    metrics.SetConnected(false);
    metrics.NoteTick({T0 + 1000, std::nullopt, TGapCause::PortLost});
    metrics.NoteTick({T0 + 2000, std::nullopt, TGapCause::PortLost});
    const std::string lost = metrics.Text();
    EXPECT_TRUE(Has(lost, "thermometer_up{port=\"ttyUSB0\"} 1"));
    EXPECT_TRUE(Has(lost, "thermometer_port_connected{port=\"ttyUSB0\"} 0"));
    EXPECT_EQ(lost.find("thermometer_celsius"), std::string::npos);
    EXPECT_TRUE(Has(lost, "thermometer_failed_readings_total{port=\"ttyUSB0\",reason=\"port_lost\"} 2"));
    EXPECT_TRUE(Has(lost, "thermometer_readings_total{port=\"ttyUSB0\"} 3"));

    metrics.SetConnected(true);
    EXPECT_EQ(metrics.Text().find("thermometer_celsius"), std::string::npos) << "back, but not read yet";
    metrics.NoteTick({T0 + 3000, 2150, TGapCause::None});
    EXPECT_TRUE(Has(metrics.Text(), "thermometer_celsius{port=\"ttyUSB0\"} 21.50"));
    metrics.SetUp(false);
    EXPECT_TRUE(Has(metrics.Text(), "thermometer_port_connected{port=\"ttyUSB0\"} 0")) << "an ended run holds no port";
}

// Only the alarms that are set are there, each 1 while it is on.
TEST(TextfileMetrics, AlarmsSetAreGaugesOfTheirOwn)
{
    TTextfileMetrics metrics("COM1");
    EXPECT_EQ(metrics.Text().find("thermometer_alarm"), std::string::npos) << "no alarm set";
    TAlarmSettings settings;
    settings.Upper = 3000;
    settings.NoReadingMs = 0;
    metrics.SetAlarms(settings);
    metrics.SetAlarm(TAlarmKind::High, true);
    const std::string on = metrics.Text();
    EXPECT_TRUE(Has(on, "# TYPE thermometer_alarm gauge"));
    EXPECT_TRUE(Has(on, "thermometer_alarm{port=\"COM1\",kind=\"high\"} 1"));
    EXPECT_EQ(on.find("kind=\"low\""), std::string::npos);
    EXPECT_EQ(on.find("kind=\"no_reading\""), std::string::npos);
    settings.Lower = 1000;
    settings.NoReadingMs = 60000;
    metrics.SetAlarms(settings);
    metrics.SetAlarm(TAlarmKind::High, false);
    const std::string off = metrics.Text();
    for (const char* kind : {"high", "low", "no_reading"})
        EXPECT_TRUE(Has(off, std::string("thermometer_alarm{port=\"COM1\",kind=\"") + kind + "\"} 0")) << kind;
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
