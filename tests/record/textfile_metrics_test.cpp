/*
 * Feeds ticks, alarms and the state of a run to a TTextfileMetrics and looks for exact lines in
 * the Prometheus text it gives. The calls change the object's state and Text shows that state as
 * it stands, so the tests alternate between the two and check each stage. A series with nothing to
 * show must be missing altogether, which is why many checks look for a name that is not there.
 * Values go in as hundredths of a degree and milliseconds and come out as degrees and seconds.
 */
#include "record/textfile_metrics.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The 42 ms must print as .042; a fraction written without its leading zero would read as .42 of a
// second.
constexpr std::int64_t T0 = 1'797'000'000'042;

// The sensor is an index into the list given to SetSensors; 0 also fits metrics that were given no
// list and have the one sensor named after the port.
TAlarmEvent Alarm(TAlarmKind kind, bool started, std::uint8_t sensor = 0)
{
    TAlarmEvent event;
    event.Kind = kind;
    event.Started = started;
    event.Time = T0;
    event.Sensor = sensor;
    return event;
}

bool Has(const std::string& text, const std::string& line)
{
    // The newline pins the end of the line, so that a value of 1 does not match 10 or 1.5.
    return text.find(line + "\n") != std::string::npos;
}

TEST(TextfileMetrics, ATemperatureOnlyWhileThereIsOneAndCountersAlways)
{
    TTextfileMetrics metrics("ttyUSB0");
    // Before any tick the run already counts as up, and a single sensor bearing the port's name
    // has its counters at 0.
    const std::string empty = metrics.Text();
    EXPECT_TRUE(Has(empty, "thermometer_up{port=\"ttyUSB0\"} 1"));
    EXPECT_TRUE(Has(empty, "thermometer_readings_total{port=\"ttyUSB0\",sensor=\"ttyUSB0\"} 0"));
    // Searching for the bare name also rules out a # TYPE line for a family that has no series.
    EXPECT_EQ(empty.find("thermometer_celsius"), std::string::npos) << "no reading yet: no number";
    EXPECT_EQ(empty.find("thermometer_last_reading_timestamp_seconds"), std::string::npos);

    metrics.NoteTick({T0, -62, TGapCause::None});
    const std::string one = metrics.Text();
    EXPECT_TRUE(Has(one, "# TYPE thermometer_celsius gauge"));
    EXPECT_TRUE(Has(one, "thermometer_celsius{port=\"ttyUSB0\",sensor=\"ttyUSB0\"} -0.62"));
    EXPECT_TRUE(Has(one, "thermometer_last_reading_timestamp_seconds{port=\"ttyUSB0\",sensor=\"ttyUSB0\"} 1797000000.042"));

    metrics.NoteTick({T0 + 1000, std::nullopt, TGapCause::NoAnswer});
    metrics.NoteTick({T0 + 2000, std::nullopt, TGapCause::SettingsLost});
    metrics.NoteTick({T0 + 3000, std::nullopt, TGapCause::LineFailed});
    metrics.NoteTick({T0 + 4000, std::nullopt, TGapCause::NoAnswer});
    const std::string failed = metrics.Text();
    EXPECT_EQ(failed.find("thermometer_celsius"), std::string::npos) << "the last reading gave none";
    EXPECT_TRUE(Has(failed, "thermometer_last_reading_timestamp_seconds{port=\"ttyUSB0\",sensor=\"ttyUSB0\"} 1797000000.042"))
        << "the last good reading's time stays, so that the value shows as stale";
    EXPECT_TRUE(Has(failed, "# TYPE thermometer_failed_readings_total counter"));
    // This counter takes in each tick, read or not: one reading and four gaps make 5, and the
    // failures by reason, 2, 1 and 1, add up to the four.
    EXPECT_TRUE(Has(failed, "thermometer_readings_total{port=\"ttyUSB0\",sensor=\"ttyUSB0\"} 5"));
    EXPECT_TRUE(Has(failed, "thermometer_failed_readings_total{port=\"ttyUSB0\",sensor=\"ttyUSB0\",reason=\"no_answer\"} 2"));
    EXPECT_TRUE(Has(failed, "thermometer_failed_readings_total{port=\"ttyUSB0\",sensor=\"ttyUSB0\",reason=\"line_failed\"} 1"));
    EXPECT_TRUE(Has(failed, "thermometer_failed_readings_total{port=\"ttyUSB0\",sensor=\"ttyUSB0\",reason=\"settings_lost\"} 1"));

    // A good reading comes first, so that the missing temperature below is due to the end of the
    // run and not to the gap before it.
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
    // A lost port and an ended run are told apart here: up stays 1 while port_connected falls to
    // 0.
    EXPECT_TRUE(Has(lost, "thermometer_up{port=\"ttyUSB0\"} 1"));
    EXPECT_TRUE(Has(lost, "thermometer_port_connected{port=\"ttyUSB0\"} 0"));
    EXPECT_EQ(lost.find("thermometer_celsius"), std::string::npos);
    EXPECT_TRUE(Has(lost, "thermometer_failed_readings_total{port=\"ttyUSB0\",sensor=\"ttyUSB0\",reason=\"port_lost\"} 2"));
    EXPECT_TRUE(Has(lost, "thermometer_readings_total{port=\"ttyUSB0\",sensor=\"ttyUSB0\"} 3"));

    metrics.SetConnected(true);
    // Connecting again must not bring back 21.00, the reading from before the loss; a new tick has
    // to supply the value.
    EXPECT_EQ(metrics.Text().find("thermometer_celsius"), std::string::npos) << "back, but not read yet";
    metrics.NoteTick({T0 + 3000, 2150, TGapCause::None});
    EXPECT_TRUE(Has(metrics.Text(), "thermometer_celsius{port=\"ttyUSB0\",sensor=\"ttyUSB0\"} 21.50"));
    metrics.SetUp(false);
    // The port was last reported connected, so this 0 comes from SetUp(false) alone.
    EXPECT_TRUE(Has(metrics.Text(), "thermometer_port_connected{port=\"ttyUSB0\"} 0")) << "an ended run holds no port";
}

// Only the alarms that are set are there, each 1 while it is on.
TEST(TextfileMetrics, AlarmsSetAreGaugesOfTheirOwn)
{
    TTextfileMetrics metrics("COM1");
    EXPECT_EQ(metrics.Text().find("thermometer_alarm"), std::string::npos) << "no alarm set";
    TAlarmSettings settings;
    settings.Upper = 3000;
    // 0 switches the alarm for missing readings off, so its series must be absent, as must that of
    // the lower limit, which is not set.
    settings.NoReadingMs = 0;
    metrics.SetAlarms(settings);
    metrics.SetAlarm(Alarm(TAlarmKind::High, true));
    const std::string on = metrics.Text();
    EXPECT_TRUE(Has(on, "# TYPE thermometer_alarm gauge"));
    EXPECT_TRUE(Has(on, "thermometer_alarm{port=\"COM1\",sensor=\"COM1\",kind=\"high\"} 1"));
    EXPECT_EQ(on.find("kind=\"low\""), std::string::npos);
    EXPECT_EQ(on.find("kind=\"no_reading\""), std::string::npos);
    settings.Lower = 1000;
    settings.NoReadingMs = 60000;
    metrics.SetAlarms(settings);
    // High has ended and the other two never started. All three are set by now, so each must show
    // 0 instead of being left out.
    metrics.SetAlarm(Alarm(TAlarmKind::High, false));
    const std::string off = metrics.Text();
    for (const char* kind : {"high", "low", "no_reading"})
        EXPECT_TRUE(Has(off, std::string("thermometer_alarm{port=\"COM1\",sensor=\"COM1\",kind=\"") + kind + "\"} 0")) << kind;
}

// Several sensors: a series of each per sensor, every family said once, the
// run's state once for the port; each sensor's readings, gaps and alarms its
// own; a port needing escapes beside names that need none.
TEST(TextfileMetrics, EverySeriesOfTheReadingsIsEachSensors)
{
    const std::string port = "C:\\odd\"port";  // C:\odd"port
    // In a label a backslash is doubled and a quote gets a backslash before it, so the text reads
    // port="C:\\odd\"port".
    const std::string label = "port=\"C:\\\\odd\\\"port\"";
    TTextfileMetrics metrics(port);
    // A sensor is an identity, made of the port and two numbers, and a name. Its place in this
    // list is the index that ticks, alarms and SetAlarms refer to.
    const std::vector<TSensor> sensors = {{{port, 0x68, 1}, "fridge"},
                                          {{port, 0x68, 2}, "freezer"},
                                          {{port, 0x6C, 4}, "0x6C-4"}};
    TAlarmSettings every;
    every.Upper = 800;
    every.NoReadingMs = 0;
    // Settings given without an index are for all sensors, including those set afterwards: the
    // list comes on the next line, and the shelf added at the end of the test gets them too.
    metrics.SetAlarms(every);
    metrics.SetSensors(sensors);
    TAlarmSettings freezer;
    freezer.Upper = -1500;
    freezer.Lower = -2500;
    freezer.NoReadingMs = 0;
    // Index 1 is the freezer. Its own settings replace the common ones for it alone, so the low
    // limit must not appear on the other two.
    metrics.SetAlarms(1, freezer);

    // The fridge has a raw value that differs from its temperature, 3.90 against 4.12. The freezer
    // has none, and its raw series then repeats the temperature, -18.50.
    TTick fridge{T0, 412, TGapCause::None, 390, 0};
    TTick cold{T0, -1850, TGapCause::None, std::nullopt, 1};
    TTick gone{T0, std::nullopt, TGapCause::NoAnswer, std::nullopt, 2};
    for (const TTick& tick : {fridge, cold, gone})
        metrics.NoteTick(tick);
    // Index 3 is one past the last of the three sensors. The search for 99.99 below shows that the
    // tick was not credited to another one.
    metrics.NoteTick({T0, 9999, TGapCause::None, std::nullopt, 3});  // no such sensor: not counted
    metrics.SetAlarm(Alarm(TAlarmKind::Low, true, 1));

    const std::string text = metrics.Text();
    const auto of = [&](const char* name) { return label + ",sensor=\"" + name + "\""; };
    for (const std::string& line : {
             "thermometer_up{" + label + "} 1",
             "thermometer_port_connected{" + label + "} 1",
             "thermometer_celsius{" + of("fridge") + "} 4.12",
             "thermometer_raw_celsius{" + of("fridge") + "} 3.90",
             "thermometer_celsius{" + of("freezer") + "} -18.50",
             "thermometer_raw_celsius{" + of("freezer") + "} -18.50",
             "thermometer_last_reading_timestamp_seconds{" + of("freezer") + "} 1797000000.042",
             "thermometer_readings_total{" + of("0x6C-4") + "} 1",
             "thermometer_failed_readings_total{" + of("0x6C-4") + ",reason=\"no_answer\"} 1",
             "thermometer_failed_readings_total{" + of("fridge") + ",reason=\"no_answer\"} 0",
             "thermometer_alarm{" + of("fridge") + ",kind=\"high\"} 0",
             "thermometer_alarm{" + of("freezer") + ",kind=\"high\"} 0",
             "thermometer_alarm{" + of("freezer") + ",kind=\"low\"} 1",
             "thermometer_alarm{" + of("0x6C-4") + ",kind=\"high\"} 0",
         })
        EXPECT_TRUE(Has(text, line)) << line << "\n" << text;
    // The search text stops before the closing brace and the value, so it would find the series
    // whatever number it had.
    EXPECT_EQ(text.find("thermometer_celsius{" + of("0x6C-4")), std::string::npos) << "a gap has no temperature";
    EXPECT_EQ(text.find("thermometer_last_reading_timestamp_seconds{" + of("0x6C-4")), std::string::npos);
    EXPECT_EQ(text.find(of("fridge") + ",kind=\"low\""), std::string::npos) << "only the freezer has a low limit";
    EXPECT_EQ(text.find("99.99"), std::string::npos);
    for (const char* family : {"thermometer_celsius", "thermometer_readings_total", "thermometer_alarm"}) {
        const std::string type = std::string("# TYPE ") + family + " ";
        // The first and the last place found are the same only if the line is not repeated; a #
        // TYPE line written for each sensor would make them differ.
        EXPECT_EQ(text.find(type), text.rfind(type)) << "each family said once: " << family;
    }

    // The next run: a sensor kept (by its identity, renamed) keeps its counts,
    // a new one starts from none with the alarms set for every sensor.
    metrics.SetSensors({{{port, 0x68, 2}, "deep_freezer"}, {{port, 0x69, 1}, "shelf"}});
    // The freezer moved from index 1 to index 0, so its count and its low alarm have to follow the
    // identity. Kept by index, it would have taken over what belonged to the fridge.
    const std::string next = metrics.Text();
    EXPECT_TRUE(Has(next, "thermometer_readings_total{" + of("deep_freezer") + "} 1")) << next;
    EXPECT_TRUE(Has(next, "thermometer_alarm{" + of("deep_freezer") + ",kind=\"low\"} 1")) << next;
    EXPECT_TRUE(Has(next, "thermometer_readings_total{" + of("shelf") + "} 0")) << next;
    // The high series is there because of the upper limit of 800 set for all sensors, and is 0
    // because no alarm has started for the shelf.
    EXPECT_TRUE(Has(next, "thermometer_alarm{" + of("shelf") + ",kind=\"high\"} 0")) << next;
    EXPECT_EQ(next.find("fridge"), std::string::npos) << "a sensor gone has no series";
}

TEST(TextfileMetrics, LabelsAreEscapedAndFileNamesPlain)
{
    const std::string text = TTextfileMetrics("odd\"name\\with\nbreak").Text();
    // The newline has to come out as a backslash and an n; written as it is, it would split the
    // series over two lines.
    EXPECT_TRUE(Has(text, "thermometer_up{port=\"odd\\\"name\\\\with\\nbreak\"} 1"));
    EXPECT_TRUE(Has(text, "thermometer_readings_total{port=\"odd\\\"name\\\\with\\nbreak\","
                          "sensor=\"odd\\\"name\\\\with\\nbreak\"} 0"))
        << "the sensor named after the port, escaped the same";
    // Slash, space and colon become underscores, while letters, digits, hyphens and underscores
    // stay: "a b:c" gives a_b_c. A slash left in would make the name a path into other folders.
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
