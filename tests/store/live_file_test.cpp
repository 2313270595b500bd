// The live file a recording keeps beside its store: what is written is read
// back as it was, and a file that is bad in any way gives nothing.
#include "record/replace_file.h"
#include "store/live_file.h"
#include "store/port_hold.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Sensor times, Started and Written are offsets in milliseconds from this one instant, and
// LiveFresh is handed it as the current time, so results do not depend on when the tests run.
constexpr std::int64_t Now = 1798895667000;

// Builds a sensor that keeps the parser's rules: a reading goes with no cause and a missing
// reading with one, since either mismatch is refused in ABadFileGivesNothing. Its time lies 500 ms
// before State's Written, because a tick later than that is refused too. Raw stays unset; a test
// that needs it sets it afterwards.
TLiveSensor Sensor(std::int32_t address, std::int32_t channel, const std::string& name, std::optional<std::int32_t> reading,
                   std::uint8_t alarms = 0)
{
    TLiveSensor sensor;
    sensor.Address = address;
    sensor.Channel = channel;
    sensor.Name = name;
    sensor.Time = Now - 500;
    sensor.Hundredths = reading;
    sensor.Cause = reading ? TGapCause::None : TGapCause::NoAnswer;
    sensor.Alarms = alarms;
    return sensor;
}

// Started, the sensors' ticks and Written fall in that order at Now - 60000, Now - 500 and Now,
// which leaves a test free to break one of them at a time.
TLiveState State(std::vector<TLiveSensor> sensors, TLiveRecorder by = TLiveRecorder::User)
{
    TLiveState state;
    state.Port = "/dev/serial/by-id/usb-FTDI_A1-if00-port0";
    state.By = by;
    state.Pid = 4242;
    state.IntervalMs = 1000;
    state.Started = Now - 60000;
    state.Written = Now;
    state.Sensors = std::move(sensors);
    return state;
}

TEST(LiveFile, WhatIsWrittenIsReadBack)
{
    // The name mixes bytes outside ASCII with plain letters, so the round trip covers text
    // encoding as well as numbers, here with a negative reading and one alarm bit.
    TLiveSensor corrected = Sensor(0x6A, 3, "\xe5\x86\xb7\xe5\x87\x8d\xe5\xba\xab freezer", -1812, 1 << 2);
    corrected.Raw = -1790;
    TLiveSensor lost = Sensor(0x68, 1, "COM1", std::nullopt, 1 << 3);
    // Replaces the helper's NoAnswer, so that a second cause has to survive the round trip.
    lost.Cause = TGapCause::PortLost;
    TLiveSensor unread = Sensor(0x6F, 4, "attic", std::nullopt);
    // A time of 0 stands for a sensor that has had no tick yet, and has to come back as 0.
    unread.Time = 0;
    std::vector<TLiveSensor> every;
    // Eight addresses with four channels each give 32 sensors, named s0 to s31. Alarms 0x0E sets
    // bits 1, 2 and 3 together, the bits next to the refused values 1 and 16.
    for (std::int32_t address = 0x68; address <= 0x6F; ++address)
        for (std::int32_t channel = 1; channel <= 4; ++channel)
            every.push_back(Sensor(address, channel, "s" + std::to_string(every.size()), 2500 + channel, 0x0E));
    const struct {
        const char* What;
        TLiveState State;
    } cases[] = {
        {"one reading", State({Sensor(0x68, 1, "ttyUSB0", 2512)})},
        {"corrected, with the converter's own", State({corrected}, TLiveRecorder::Window)},
        {"a gap and its cause", State({lost}, TLiveRecorder::Service)},
        {"no tick yet", State({unread})},
        {"every input of the bus", State(every)},
    };
    QTemporaryDir folder;
    const std::string path = PortLivePath(folder.filePath(QStringLiteral("readings.sqlite")).toStdString(), "COM1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(ParseLive(LiveText(c.State)), c.State);
        // ReplaceFile returns an empty text on success. The path is the same for each case, so
        // from the second case on an existing file is replaced.
        ASSERT_TRUE(ReplaceFile(QString::fromStdString(path), LiveText(c.State)).isEmpty());
        EXPECT_EQ(ReadLiveFile(path), c.State);
    }
}

TEST(LiveFile, SitsBesideThePortsLockFile)
{
    const std::string store = "/var/lib/thermometer/readings.sqlite";
    const std::string lock = PortHoldPath(store, "ttyUSB0");
    const std::string live = PortLivePath(store, "ttyUSB0");
    // Both endings are five characters long; with them cut off, the folder and the port's part of
    // the name must be equal.
    EXPECT_EQ(live.substr(0, live.size() - 5), lock.substr(0, lock.size() - 5));
    EXPECT_EQ(live.substr(live.size() - 5), ".live");
    EXPECT_NE(PortLivePath(store, "ttyUSB1"), live);
}

// The text of a good state with one thing changed in it.
std::string Changed(const std::function<void(QJsonObject&, QJsonObject&)>& change)
{
    const TLiveState good = State({Sensor(0x68, 1, "ttyUSB0", 2512)});
    QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(LiveText(good))).object();
    // Qt's JSON objects are values, so this is a copy: changing it leaves the list in the object
    // alone until it is put back below.
    QJsonObject sensor = object.value(QStringLiteral("sensors")).toArray().at(0).toObject();
    // The untouched object is kept so that the list can be compared after the change. If a change
    // alters both the list and the sensor, the list wins and the sensor's change is dropped.
    QJsonObject changed = object;
    change(changed, sensor);
    // A change of the list itself stays; otherwise the list is the sensor changed.
    if (changed.value(QStringLiteral("sensors")) == object.value(QStringLiteral("sensors")))
        changed[QStringLiteral("sensors")] = QJsonArray{sensor};
    return QJsonDocument(changed).toJson().toStdString();
}

// The value is captured by copy, but the key only as a pointer, so it must outlive the returned
// function; string literals do.
std::function<void(QJsonObject&, QJsonObject&)> Top(const char* key, QJsonValue value)
{
    return [=](QJsonObject& object, QJsonObject&) { object[QLatin1String(key)] = value; };
}

// Changes the first sensor instead of the outer object; Changed then rebuilds the list from it.
std::function<void(QJsonObject&, QJsonObject&)> Of(const char* key, QJsonValue value)
{
    return [=](QJsonObject&, QJsonObject& sensor) { sensor[QLatin1String(key)] = value; };
}

// Takes the key out altogether, which differs from setting it to null.
std::function<void(QJsonObject&, QJsonObject&)> Without(const char* key)
{
    return [=](QJsonObject& object, QJsonObject&) { object.remove(QLatin1String(key)); };
}

TEST(LiveFile, ABadFileGivesNothing)
{
    const std::string good = LiveText(State({Sensor(0x68, 1, "ttyUSB0", 2512)}));
    // Taking the text apart and writing it again without a change must still parse; otherwise the
    // cases below could be refused for the rewriting alone.
    ASSERT_TRUE(ParseLive(Changed([](QJsonObject&, QJsonObject&) {})));
    QJsonArray many;
    // The loop runs up to and including MostSensors, which makes one entry too many.
    for (std::size_t i = 0; i <= TLiveState::MostSensors; ++i)
        many.append(QJsonDocument::fromJson(QByteArray::fromStdString(good))
                        .object()
                        .value(QStringLiteral("sensors"))
                        .toArray()
                        .at(0));
    std::string padded = good;
    // Spaces just before the last character keep the JSON valid whether that is the closing brace
    // or a newline after it, so only the size is wrong.
    padded.insert(padded.size() - 1, TLiveState::MostBytes, ' ');
    // Several cases sit one step past a limit: addresses 0x67 and 0x70 around 0x68 to 0x6F, and
    // -27316 hundredths, or -273.16 degrees, just below absolute zero at -273.15.
    const struct {
        const char* What;
        std::string Text;
    } cases[] = {
        {"empty", ""},
        {"cut short", good.substr(0, good.size() / 2)},
        {"cut before its last brace", good.substr(0, good.size() - 2)},
        {"not JSON", "temperature=25.00\n"},
        {"a list", "[1, 2, 3]"},
        {"too big", padded},
        {"an older program's (no version)", Changed(Without("version"))},
        {"a newer program's", Changed(Top("version", 2))},
        {"no port", Changed(Without("port"))},
        {"an empty port", Changed(Top("port", ""))},
        {"a port of two lines", Changed(Top("port", "COM1\nCOM2"))},
        {"an unknown recorder", Changed(Top("by", "root"))},
        {"a negative pid", Changed(Top("pid", -1))},
        {"no interval", Changed(Top("interval", 0))},
        {"an interval of days", Changed(Top("interval", 3.0 * 24 * 60 * 60 * 1000))},
        {"started after it was written", Changed(Top("started", static_cast<double>(Now + 1)))},
        {"written as text", Changed(Top("written", "now"))},
        {"no sensors", Changed(Top("sensors", QJsonArray{}))},
        {"sensors not a list", Changed(Top("sensors", 1))},
        {"more sensors than a bus has", Changed(Top("sensors", many))},
        {"an address below the converters'", Changed(Of("address", 0x67))},
        {"an address above them", Changed(Of("address", 0x70))},
        {"channel 5", Changed(Of("channel", 5))},
        {"a reading out of any range", Changed(Of("reading", 1e9))},
        {"a reading below absolute zero", Changed(Of("reading", -27316))},
        {"a reading in fractions", Changed(Of("reading", 25.5))},
        {"a reading as text", Changed(Of("reading", "25.12"))},
        {"no reading at all", Changed([](QJsonObject&, QJsonObject& sensor) { sensor.remove(QStringLiteral("reading")); })},
        {"a reading with a gap's cause", Changed(Of("gap", 1))},
        {"a gap without a cause", Changed(Of("reading", QJsonValue()))},
        {"an unknown cause", Changed([](QJsonObject&, QJsonObject& sensor) {
             // The reading has to go first, as a cause beside a reading is refused whatever its
             // number.
             sensor[QStringLiteral("reading")] = QJsonValue();
             sensor[QStringLiteral("gap")] = 9;
         })},
        {"a correction of no reading", Changed([](QJsonObject&, QJsonObject& sensor) {
             // With the reading gone and a cause given, the raw value is what remains to be
             // refused.
             sensor[QStringLiteral("reading")] = QJsonValue();
             sensor[QStringLiteral("gap")] = 1;
             sensor[QStringLiteral("raw")] = 2500;
         })},
        {"an unknown alarm", Changed(Of("alarms", 16))},
        {"alarm bit 0", Changed(Of("alarms", 1))},
        {"a tick after it was written", Changed(Of("time", static_cast<double>(Now + 1)))},
        {"a name with a bell", Changed(Of("name", "attic\a"))},
        {"a name of 201 characters", Changed(Of("name", QString(201, QLatin1Char('x'))))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_FALSE(ParseLive(c.Text));
    }
}

TEST(LiveFile, AMissingOrOversizedFileGivesNothing)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("live"));
    EXPECT_FALSE(ReadLiveFile(path.toStdString()));
    std::string big = LiveText(State({Sensor(0x68, 1, "ttyUSB0", 2512)}));
    // Trailing newlines are valid JSON, so the file is refused for its length.
    big.append(TLiveState::MostBytes, '\n');
    ASSERT_TRUE(ReplaceFile(path, big).isEmpty());
    EXPECT_FALSE(ReadLiveFile(path.toStdString()));
}

TEST(LiveFile, IsStaleAfterAFewIntervals)
{
    // The rows fit a limit of three intervals plus 2000 ms: 3 * 1000 + 2000 = 5000 is fresh and
    // 5001 is not, and 3 * 60000 + 2000 = 182000 lies just below the stale 182001. Ahead of the
    // clock, 2000 ms is still accepted.
    const struct {
        std::int32_t IntervalMs;
        std::int64_t Age;  // now less when it was written
        bool Fresh;
    } cases[] = {
        {1000, 0, true},        {1000, 4999, true},   {1000, 5000, true},
        {1000, 5001, false},    {60000, 150000, true}, {60000, 182001, false},
        {1000, -2000, true},    {1000, -2001, false},  // written ahead of this clock
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.IntervalMs) + " ms, " + std::to_string(c.Age) + " ms old");
        TLiveState state = State({Sensor(0x68, 1, "ttyUSB0", 2512)});
        state.IntervalMs = c.IntervalMs;
        // A negative age puts Written after Now. Large ages put it before Started, which the
        // parser would refuse, but the state goes straight to LiveFresh.
        state.Written = Now - c.Age;
        EXPECT_EQ(LiveFresh(state, Now), c.Fresh);
    }
}

}  // namespace
