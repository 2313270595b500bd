#include "calibration_command.h"

#include "calibration_words.h"
#include "command_line_run.h"
#include "reading_log.h"
#include "record/reading_lines.h"
#include "store/reading_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QThread>

#include <cmath>
#include <memory>
#include <utility>

namespace {

QString Shown(const QString& store)
{
    return QDir::toNativeSeparators(store);
}

// The store as it is, or none when there is none (unless it is to be made);
// throws TSqliteError.
std::unique_ptr<TReadingStore> OpenStore(const QString& store, TReadingStore::TAccess access, bool make = false)
{
    if (!make && !QFile::exists(store))
        return nullptr;
    auto opened = std::make_unique<TReadingStore>(store.toUtf8().toStdString(), access,
                                                  QDateTime::currentMSecsSinceEpoch());
    if (opened->Opened() == TReadingStore::TOpened::Newer)
        throw TSqliteError(26 /* SQLITE_NOTADB */, "it was written by a newer version of the program");
    return opened;
}

// A recording commits every few seconds: its last tick is older than this
// only when it has stopped, or lost its port.
constexpr std::int64_t RecordingSilence = 15000;

std::string When(std::int64_t time)
{
    return Iso8601(QDateTime::fromMSecsSinceEpoch(time));
}

std::string PointLine(const TCalibrationPoint& point, TTempUnit unit)
{
    std::string line = "  " + When(point.Made) + "  reference " + DegreesIn(point.Reference, unit) + ", read " +
                       DegreesIn(static_cast<std::int32_t>(std::lround(point.Mean)), unit) + " (spread " +
                       DifferenceIn(point.Spread, unit) + ", " + std::to_string(point.Count) + " readings)";
    if (!point.Note.empty())
        line += "  " + point.Note;
    return line;
}

// The sensors of `sensors` that have points in force, with them.
std::vector<std::pair<TSensor, std::vector<TCalibrationPoint>>> PointsOf(TReadingStore& store,
                                                                          const std::vector<TSensor>& sensors)
{
    std::vector<std::pair<TSensor, std::vector<TCalibrationPoint>>> found;
    for (const TSensor& sensor : sensors)
        found.push_back({sensor, store.Calibration(sensor.Id)});
    return found;
}

}  // namespace

std::vector<TSensor> StoredSensors(const QString& store, const std::string& port)
{
    try {
        if (const std::unique_ptr<TReadingStore> opened = OpenStore(store, TReadingStore::TAccess::Read))
            return opened->Sensors(port);
    } catch (const TSqliteError&) {
        // Nothing known: the sensors are named by their inputs.
    }
    return {};
}

std::string SensorOnPort(const TSensor& sensor, const std::string& port)
{
    return sensor.Name == port ? port : sensor.Name + " (" + port + ")";
}

std::map<std::string, TCorrection> LoadCorrections(const QString& store, const std::vector<TSensor>& sensors,
                                                   std::FILE* err)
{
    std::map<std::string, TCorrection> corrections;
    try {
        if (const std::unique_ptr<TReadingStore> opened = OpenStore(store, TReadingStore::TAccess::Read))
            for (const auto& [sensor, points] : PointsOf(*opened, sensors))
                if (!points.empty())
                    corrections[sensor.Name] = TCorrection(points);
    } catch (const TSqliteError& error) {
        std::fprintf(err, "thermometer-cli: warning: the calibration in %s cannot be read (%s); the readings are "
                          "uncorrected\n",
                     qPrintable(Shown(store)), error.what());
        return {};
    }
    return corrections;
}

int ShowCalibration(const QString& store, const std::string& port, const std::vector<TSensor>& sensors, bool every,
                    TTempUnit unit, std::FILE* out, std::FILE* err)
{
    std::vector<std::pair<TSensor, std::vector<TCalibrationPoint>>> found;
    try {
        if (const std::unique_ptr<TReadingStore> opened = OpenStore(store, TReadingStore::TAccess::Read))
            found = PointsOf(*opened, sensors);
    } catch (const TSqliteError& error) {
        std::fprintf(err, "thermometer-cli: cannot read the calibration in %s: %s\n", qPrintable(Shown(store)),
                     error.what());
        return ExitNoStart;
    }
    bool any = false;
    for (const auto& [sensor, points] : found) {
        const std::string named = SensorOnPort(sensor, port);
        if (points.empty()) {
            if (!every)
                std::fprintf(out, "%s: no calibration; the readings are uncorrected\n", named.c_str());
            continue;
        }
        any = true;
        std::fprintf(out, "%s: %zu calibration point%s in force\n", named.c_str(), points.size(),
                     points.size() == 1 ? "" : "s");
        for (const TCalibrationPoint& point : points)
            std::fprintf(out, "%s\n", PointLine(point, unit).c_str());
        std::fprintf(out, "correction: %s\n", CorrectionText(TCorrection(points), unit).c_str());
    }
    if (every && !any)
        std::fprintf(out, "%s: no calibration; the readings are uncorrected\n", port.c_str());
    return ExitAllRead;
}

int ClearCalibration(const QString& store, const std::string& port, const std::vector<TSensor>& sensors, bool every,
                     std::FILE* out, std::FILE* err)
{
    std::vector<std::pair<TSensor, std::int64_t>> cleared;
    try {
        if (const std::unique_ptr<TReadingStore> opened = OpenStore(store, TReadingStore::TAccess::Write))
            for (const TSensor& sensor : sensors)
                cleared.push_back({sensor, opened->ClearCalibration(sensor.Id, QDateTime::currentMSecsSinceEpoch())});
    } catch (const TSqliteError& error) {
        std::fprintf(err, "thermometer-cli: cannot clear the calibration in %s: %s\n", qPrintable(Shown(store)),
                     error.what());
        return ExitNoStart;
    }
    bool any = false;
    for (const auto& [sensor, count] : cleared) {
        if (count != 0)
            std::fprintf(out, "%s: %lld calibration point%s cleared; the readings are uncorrected from now on\n",
                         SensorOnPort(sensor, port).c_str(), static_cast<long long>(count), count == 1 ? "" : "s");
        else if (!every)
            std::fprintf(out, "%s had no calibration\n", SensorOnPort(sensor, port).c_str());
        any = any || count != 0;
    }
    if (every && !any)
        std::fprintf(out, "%s had no calibration\n", port.c_str());
    return ExitAllRead;
}

bool BeingRecorded(const QString& store, const std::string& port, std::int64_t now)
{
    try {
        if (const std::unique_ptr<TReadingStore> opened = OpenStore(store, TReadingStore::TAccess::Read)) {
            const std::optional<std::int64_t> last = opened->LastTickOfOpenRun(port);
            return last && *last >= now - RecordingSilence;
        }
    } catch (const TSqliteError&) {
        // No store to read: the port is measured itself.
    }
    return false;
}

TCalibrationSpan SpanFromRecording(const QString& store, const std::string& port, const TSensor& sensor, int seconds,
                                   TReadingLog& log, const std::function<bool()>& stopped)
{
    TCalibrationSpan span;
    const std::int64_t start = QDateTime::currentMSecsSinceEpoch();
    const std::int64_t end = start + std::int64_t{seconds} * 1000;
    log.SetSensors({sensor});
    std::int64_t next = start;  // the first tick not yet taken
    try {
        const std::unique_ptr<TReadingStore> opened = OpenStore(store, TReadingStore::TAccess::Read);
        while (opened && !stopped()) {
            // Read after the last tick's time, so that every tick up to it
            // is in what is read next.
            const std::optional<std::int64_t> last = opened->LastTickOfOpenRun(port, sensor.Name);
            opened->ForEachTick(
                port, next, end - 1,
                [&](const TReadingStore::TStoredTick& tick) {
                    next = tick.Tick.Time + 1;
                    TTick own{tick.Tick.Time, tick.Tick.Uncorrected(), tick.Tick.Cause};
                    log.WriteReading(Iso8601(QDateTime::fromMSecsSinceEpoch(own.Time)), own);
                    if (own.Hundredths)
                        span.Add(*own.Hundredths);
                },
                -1, sensor.Name);
            // The span is in once a later tick is kept, or the recording stopped.
            const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
            if ((last && *last >= end) || (now > end && (!last || *last < now - RecordingSilence)))
                break;
            QThread::msleep(250);
        }
    } catch (const TSqliteError&) {
        // What was read so far is the span; too little is refused.
    }
    return span;
}

int KeepCalibrationPoint(const QString& store, const std::string& port, const TSensor& sensor,
                         const TCalibrationPoint& point, TTempUnit unit, std::FILE* out, std::FILE* err)
{
    std::fprintf(out, "measured %d readings: mean %s, spread %s; reference %s\n", point.Count,
                 DegreesIn(static_cast<std::int32_t>(std::lround(point.Mean)), unit).c_str(),
                 DifferenceIn(point.Spread, unit).c_str(), DegreesIn(point.Reference, unit).c_str());
    TCalibrationPlan plan;
    try {
        plan = OpenStore(store, TReadingStore::TAccess::Write, true)->AddCalibration(sensor.Id, point);
    } catch (const TSqliteError& error) {
        std::fprintf(err, "thermometer-cli: cannot keep the calibration in %s: %s\n", qPrintable(Shown(store)),
                     error.what());
        return ExitNoStart;
    }
    if (plan.Refusal != TCalibrationRefusal::None) {
        std::fprintf(err, "thermometer-cli: calibration refused, nothing kept: %s\n",
                     RefusalText(plan.Refusal, point, unit).c_str());
        return ExitBadOption;
    }
    if (!plan.Retired.empty())
        std::fprintf(out, "it replaces %zu earlier point%s\n", plan.Retired.size(), plan.Retired.size() == 1 ? "" : "s");
    std::fprintf(out, "%s: calibration kept; correction: %s\n", SensorOnPort(sensor, port).c_str(),
                 CorrectionText(plan.Result, unit).c_str());
    return ExitAllRead;
}
