/*
 * Turns a recording's live state into one line of compact JSON, reads it back, and tells from its
 * times whether it is still current. ParseLive takes a text whole or not at all: the version comes
 * first, then the run's own fields go through Whole and Text, and the entries of the sensor list
 * through SensorOf. LiveText checks nothing, so the limits are kept on the reading side alone. A
 * reading that is none is written as JSON null, and only the two reading fields may hold one.
 */
#include "live_file.h"

#include "port_hold.h"
#include "sensor/printable_text.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

// Indexed by the value of TLiveRecorder, in LiveText and in ParseLive, so the order here must stay
// that of the enum; the loop in ParseLive counts on three.
constexpr const char* Kinds[] = {"user", "window", "service"};
// Far wider than any converter reads, and an alarm's limit too: what is
// beyond them was not written by a recording.
constexpr std::int64_t LowestHundredths = -27315;
constexpr std::int64_t HighestHundredths = 300000;
// One day, 86,400,000 ms, which fits the 32 bits of IntervalMs that ParseLive narrows it to.
constexpr std::int64_t MostIntervalMs = 24LL * 60 * 60 * 1000;
constexpr std::size_t MostNameLength = 200;
constexpr std::size_t MostPortLength = 1000;
// Bits 1 to 3, together 14; bit 0 stands for no alarm.
constexpr std::uint8_t AllAlarms = (1 << 1) | (1 << 2) | (1 << 3);
// The highest cause SensorOf takes: one numbered above PortLost makes the whole file unreadable
// until this follows it.
constexpr int LastGapCause = static_cast<int>(TGapCause::PortLost);

// None becomes JSON null, which Reading takes back as none. A key left out altogether is undefined
// rather than null, and is refused.
QJsonValue Optional(const std::optional<std::int32_t>& value)
{
    return value ? QJsonValue(*value) : QJsonValue();
}

// A whole number within [lowest, highest]; none for anything else.
std::optional<std::int64_t> Whole(const QJsonValue& value, std::int64_t lowest, std::int64_t highest)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Tested while still a double: converting one that does not fit a 64-bit integer is undefined
    // in C++.
    if (!std::isfinite(number) || std::floor(number) != number || number < static_cast<double>(lowest) ||
        number > static_cast<double>(highest))
        return std::nullopt;
    return static_cast<std::int64_t>(number);
}

// A reading, or null for none; false when it is neither.
bool Reading(const QJsonValue& value, std::optional<std::int32_t>& into)
{
    if (value.isNull()) {
        into.reset();
        return true;
    }
    const std::optional<std::int64_t> whole = Whole(value, LowestHundredths, HighestHundredths);
    if (!whole)
        return false;
    into = static_cast<std::int32_t>(*whole);
    return true;
}

bool Text(const QJsonValue& value, std::size_t most, std::string& into)
{
    if (!value.isString())
        return false;
    // The text is stored before it is checked, so a refused one is left behind here; the callers
    // then drop the whole record.
    into = value.toString().toStdString();
    return NoteProblem(into, most).empty();
}

constexpr std::int64_t MostTime = 1LL << 50;  // far beyond any clock, within a double's whole numbers

// One entry of the sensor list, or none when a single field is bad. The state's own write time is
// the latest a tick may have: a file written at 5000 cannot hold a tick of 5001, while 0, no tick
// yet, passes.
std::optional<TLiveSensor> SensorOf(const QJsonValue& value, std::int64_t written)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    TLiveSensor sensor;
    const auto address = Whole(object.value(QStringLiteral("address")), 0x68, 0x6F);
    const auto channel = Whole(object.value(QStringLiteral("channel")), 1, 4);
    const auto time = Whole(object.value(QStringLiteral("time")), 0, written);
    const auto cause = Whole(object.value(QStringLiteral("gap")), 0, LastGapCause);
    const auto alarms = Whole(object.value(QStringLiteral("alarms")), 0, AllAlarms);
    // The range check alone lets any number up to 14 through, so the mask is needed as well: 5 is
    // bits 0 and 2, and bit 0 is no alarm's.
    if (!address || !channel || !time || !cause || !alarms || (*alarms & ~AllAlarms) != 0 ||
        !Text(object.value(QStringLiteral("name")), MostNameLength, sensor.Name) ||
        !Reading(object.value(QStringLiteral("reading")), sensor.Hundredths) ||
        !Reading(object.value(QStringLiteral("raw")), sensor.Raw))
        return std::nullopt;
    sensor.Address = static_cast<std::int32_t>(*address);
    sensor.Channel = static_cast<std::int32_t>(*channel);
    sensor.Time = *time;
    sensor.Cause = static_cast<TGapCause>(*cause);
    sensor.Alarms = static_cast<std::uint8_t>(*alarms);
    // A reading has no gap's cause, a gap has one; only a reading is corrected.
    if (sensor.Hundredths.has_value() == (sensor.Cause != TGapCause::None) || (sensor.Raw && !sensor.Hundredths))
        return std::nullopt;
    return sensor;
}

}  // namespace

bool TLiveSensor::operator==(const TLiveSensor& other) const
{
    return Address == other.Address && Channel == other.Channel && Name == other.Name && Time == other.Time &&
           Hundredths == other.Hundredths && Raw == other.Raw && Cause == other.Cause && Alarms == other.Alarms;
}

// The write time counts too, so the same readings written twice are two different states.
bool TLiveState::operator==(const TLiveState& other) const
{
    return Port == other.Port && By == other.By && Pid == other.Pid && IntervalMs == other.IntervalMs &&
           Started == other.Started && Written == other.Written && Sensors == other.Sensors;
}

std::string PortLivePath(const std::string& storePath, const std::string& port)
{
    // Built from the hold's path, so that the port's hash is made in one place and both files
    // share it. This relies on that path ending in ".lock".
    std::string path = PortHoldPath(storePath, port);
    return path.substr(0, path.size() - std::string(".lock").size()) + ".live";
}

std::string LiveText(const TLiveState& state)
{
    QJsonArray sensors;
    for (const TLiveSensor& sensor : state.Sensors)
        sensors.append(QJsonObject{{QStringLiteral("address"), sensor.Address},
                                   {QStringLiteral("channel"), sensor.Channel},
                                   {QStringLiteral("name"), QString::fromStdString(sensor.Name)},
                                   {QStringLiteral("time"), static_cast<double>(sensor.Time)},
                                   {QStringLiteral("reading"), Optional(sensor.Hundredths)},
                                   {QStringLiteral("raw"), Optional(sensor.Raw)},
                                   {QStringLiteral("gap"), static_cast<int>(sensor.Cause)},
                                   {QStringLiteral("alarms"), sensor.Alarms}});
    // JSON numbers are doubles here, exact for whole numbers up to 2^53; the times and the process
    // number are read back only up to MostTime, 2^50.
    const QJsonObject object{{QStringLiteral("version"), TLiveState::Version},
                             {QStringLiteral("port"), QString::fromStdString(state.Port)},
                             {QStringLiteral("by"), QLatin1String(Kinds[static_cast<int>(state.By)])},
                             {QStringLiteral("pid"), static_cast<double>(state.Pid)},
                             {QStringLiteral("interval"), state.IntervalMs},
                             {QStringLiteral("started"), static_cast<double>(state.Started)},
                             {QStringLiteral("written"), static_cast<double>(state.Written)},
                             {QStringLiteral("sensors"), sensors}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() + "\n";
}

std::optional<TLiveState> ParseLive(const std::string& text)
{
    if (text.size() > TLiveState::MostBytes)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    // A missing or odd version comes back as none, which is unequal to the number too, so it is
    // refused like another version's.
    if (Whole(object.value(QStringLiteral("version")), 0, 1000) != TLiveState::Version)
        return std::nullopt;
    TLiveState state;
    const auto pid = Whole(object.value(QStringLiteral("pid")), 0, MostTime);
    const auto interval = Whole(object.value(QStringLiteral("interval")), 1, MostIntervalMs);
    const auto written = Whole(object.value(QStringLiteral("written")), 1, MostTime);
    // A run cannot start after its file was written, so the write time has to be read first; when
    // that is bad there is no bound, and the start is none as well.
    const auto started = written ? Whole(object.value(QStringLiteral("started")), 1, *written) : std::nullopt;
    const QJsonValue by = object.value(QStringLiteral("by"));
    const QJsonValue sensors = object.value(QStringLiteral("sensors"));
    if (!pid || !interval || !written || !started || !sensors.isArray() ||
        !Text(object.value(QStringLiteral("port")), MostPortLength, state.Port) || state.Port.empty())
        return std::nullopt;
    bool known = false;
    for (int kind = 0; kind < 3; ++kind)
        if (by == QJsonValue(QLatin1String(Kinds[kind]))) {
            state.By = static_cast<TLiveRecorder>(kind);
            known = true;
        }
    const QJsonArray list = sensors.toArray();
    // An empty sensor list is refused like a bad one.
    if (!known || list.isEmpty() || static_cast<std::size_t>(list.size()) > TLiveState::MostSensors)
        return std::nullopt;
    for (const QJsonValue& value : list) {
        const std::optional<TLiveSensor> sensor = SensorOf(value, *written);
        if (!sensor)
            return std::nullopt;
        state.Sensors.push_back(*sensor);
    }
    state.Pid = *pid;
    state.IntervalMs = static_cast<std::int32_t>(*interval);
    state.Started = *started;
    state.Written = *written;
    return state;
}

std::optional<TLiveState> ReadLiveFile(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte more than allowed: a file that is too big then comes out over the limit and is
    // refused by ParseLive, instead of being cut to a length that passes.
    const QByteArray bytes = file.read(static_cast<qint64>(TLiveState::MostBytes) + 1);
    return ParseLive(bytes.toStdString());
}

std::int64_t LiveStaleAfter(std::int32_t intervalMs)
{
    // Three intervals and two seconds: 5000 ms for a recording that ticks every 1000. Widened
    // before it is multiplied, so that a long interval cannot overflow 32 bits.
    return 3 * std::int64_t{intervalMs} + 2000;
}

// With an interval of 1000 and a clock at 100,000, states written from 95,000 to 102,000 are
// fresh. One written further ahead is not, however new it looks.
bool LiveFresh(const TLiveState& state, std::int64_t now)
{
    // A little ahead of this clock is the same clock read a moment apart.
    return state.Written <= now + 2000 && now - state.Written <= LiveStaleAfter(state.IntervalMs);
}
