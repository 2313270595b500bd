/*
 * Reads, shows, clears and keeps the calibration points of a port's sensors, and gathers a span of
 * readings for a new point from a recording that is under way. The functions that use the store's
 * contents open it through OpenStore for that one call, so no connection is held between them. The
 * commands turn a store error into an exit status, while the helpers for a reading run carry on
 * without the calibration.
 */
#include "calibration_command.h"

#include "calibration_words.h"
#include "command_line_run.h"
#include "reading_log.h"
#include "store_failure.h"
#include "record/reading_lines.h"
#include "sensor/printable_text.h"
#include "store/recording_watch.h"
#include "store/reading_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace {

// The store as it is, or none when there is none (unless it is to be made,
// opened to Edit); throws TSqliteError. A file that is not a store is never
// changed: Edit refuses it as Read does.
std::unique_ptr<TReadingStore> OpenStore(const QString& store, TReadingStore::TAccess access, bool make = false)
{
    // A missing file is no error: null tells the caller that nothing has been stored yet. With
    // `make` set the result is never null.
    if (!make && !QFile::exists(store))
        return nullptr;
    auto opened = std::make_unique<TReadingStore>(store.toUtf8().toStdString(), access,
                                                  QDateTime::currentMSecsSinceEpoch());
    // Thrown as a TSqliteError so that the callers' one catch covers this case too.
    if (opened->Opened() == TReadingStore::TOpened::Newer)
        throw TSqliteError(26 /* SQLITE_NOTADB */, "it was written by a newer version of the program");
    // A recording's commit, or another command's, is waited for.
    opened->WaitWhenBusy(TReadingStore::PointBusyWaitMs);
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
    // The spread is a difference between temperatures, not a temperature, so it has a formatter of
    // its own.
    std::string line = "  " + When(point.Made) + "  reference " + DegreesIn(point.Reference, unit) + ", read " +
                       MeanIn(point.Mean, unit) + " (spread " + DifferenceIn(point.Spread, unit) + ", " +
                       std::to_string(point.Count) + " readings)";
    if (!point.Note.empty())
        line += "  " + PrintableText(point.Note);
    return line;
}

// The sensors of `sensors` that have points in force, with them.
std::vector<std::pair<TSensor, std::vector<TCalibrationPoint>>> PointsOf(TReadingStore& store,
                                                                          const std::vector<TSensor>& sensors)
{
    // Each given sensor is listed, in the given order, also when its points are empty; the callers
    // test for that themselves.
    std::vector<std::pair<TSensor, std::vector<TCalibrationPoint>>> found;
    for (const TSensor& sensor : sensors)
        found.push_back({sensor, store.Calibration(sensor.Id)});
    return found;
}

}  // namespace


std::vector<TSensor> StoredSensors(const QString& store, const std::string& port)
{
    // A store that cannot be read gives the same empty list as no store, so the caller cannot tell
    // the two apart.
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
    // A sensor that bears its port's name is shown once; another reads like "freezer (COM3)".
    return PrintableText(sensor.Name == port ? port : sensor.Name + " (" + port + ")");
}

std::string NotAppliedText(const std::string& sensor, const TRefusedPoint& refused, TTempUnit unit)
{
    return "the calibration of " + sensor + " is not applied; its readings are uncorrected: " +
           KeptRefusalText(refused, unit);
}

std::map<std::string, TCorrection> LoadCorrections(const QString& store, const std::vector<TSensor>& sensors,
                                                   std::FILE* err, TTempUnit unit)
{
    // Keyed by the sensor's name. A sensor without points has no entry, which means that its
    // readings stay as they are.
    std::map<std::string, TCorrection> corrections;
    try {
        if (const std::unique_ptr<TReadingStore> opened = OpenStore(store, TReadingStore::TAccess::Read))
            for (const auto& [sensor, points] : PointsOf(*opened, sensors)) {
                if (points.empty())
                    continue;
                // A refused correction is put in the map as well, after the warning, so the caller
                // can still ask it for its Refusal.
                const TCorrection correction = KeptCorrection(points, QDateTime::currentMSecsSinceEpoch());
                if (correction.Refusal())
                    std::fprintf(err, "thermometer-cli: warning: %s\n",
                                 NotAppliedText(PrintableText(sensor.Name), *correction.Refusal(), unit).c_str());
                corrections[sensor.Name] = correction;
            }
    } catch (const TSqliteError& error) {
        std::fprintf(err, "thermometer-cli: warning: the calibration in %s cannot be read (%s); the readings are "
                          "uncorrected\n",
                     ShownStore(store).c_str(), PrintableText(error.what()).c_str());
        // All or nothing: corrections already worked out are thrown away, so that the warning
        // holds for each of the sensors.
        return {};
    }
    return corrections;
}

// `every` changes how missing points are told: a sensor without any is then passed over, and one
// line speaks for the port if none had points. Otherwise each such sensor gets its own line.
int ShowCalibration(const QString& store, const std::string& port, const std::vector<TSensor>& sensors, bool every,
                    TTempUnit unit, std::FILE* out, std::FILE* err)
{
    // Loaded completely before anything is printed, so a failure midway gives only the error and
    // no half list. The store is closed again by then.
    std::vector<std::pair<TSensor, std::vector<TCalibrationPoint>>> found;
    try {
        if (const std::unique_ptr<TReadingStore> opened = OpenStore(store, TReadingStore::TAccess::Read))
            found = PointsOf(*opened, sensors);
    } catch (const TSqliteError& error) {
        return StoreFailed(store, "read the calibration", error, err);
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
        // Worked out anew from the points, as LoadCorrections does, so what is shown follows the
        // same rules as what is applied to readings.
        const TCorrection correction = KeptCorrection(points, QDateTime::currentMSecsSinceEpoch());
        const std::optional<TRefusedPoint>& refused = correction.Refusal();
        std::fprintf(out, "%s: %zu calibration point%s in force\n", named.c_str(), points.size(),
                     points.size() == 1 ? "" : "s");
        // The refusal names one point; its Id finds the line to mark.
        for (const TCalibrationPoint& point : points)
            std::fprintf(out, "%s%s\n", PointLine(point, unit).c_str(),
                         refused && refused->Point.Id == point.Id ? "  <- fails the rules" : "");
        if (refused)
            std::fprintf(out, "correction: none; %s\n", NotAppliedText(named, *refused, unit).c_str());
        else
            std::fprintf(out, "correction: %s\n", CorrectionText(correction, unit).c_str());
    }
    // Also reached when there is no store, since `found` is then empty.
    if (every && !any)
        std::fprintf(out, "%s: no calibration; the readings are uncorrected\n", PrintableText(port).c_str());
    return ExitAllRead;
}

int ClearCalibration(const QString& store, const std::string& port, const std::vector<TSensor>& sensors, bool every,
                     std::FILE* out, std::FILE* err)
{
    // Nothing to clear counts as success. It also has to be settled here, because OpenStore gives
    // null for a missing file and the code below uses the pointer without a test.
    if (!QFile::exists(store)) {
        std::fprintf(out, "%s does not exist: there is no calibration to clear\n", ShownStore(store).c_str());
        return ExitAllRead;
    }
    // The counts are collected and printed only after Commit, so nothing is announced as cleared
    // when the commit fails.
    std::vector<std::pair<TSensor, std::int64_t>> cleared;
    try {
        const std::unique_ptr<TReadingStore> opened = OpenStore(store, TReadingStore::TAccess::Edit);
        // One transaction for all the sensors, so that they are cleared together.
        TSqliteTransaction transaction(opened->Db());
        for (const TSensor& sensor : sensors)
            cleared.push_back({sensor, opened->ClearCalibration(sensor.Id, QDateTime::currentMSecsSinceEpoch())});
        transaction.Commit();
    } catch (const TSqliteError& error) {
        return StoreFailed(store, "clear the calibration", error, err);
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
        std::fprintf(out, "%s had no calibration\n", PrintableText(port).c_str());
    return ExitAllRead;
}

bool BeingRecorded(const QString& store, const std::string& port, std::int64_t now)
{
    return RecordingNow(store.toUtf8().toStdString(), port, now);
}

// Measures through the store instead of the port, which the recording holds. It polls for new
// ticks, logs them and adds their readings to the span until the time is over, `stopped` says yes
// or the store fails. The span may therefore hold few readings or none, which the caller has to
// expect.
TCalibrationSpan SpanFromRecording(const QString& store, const std::string& port, const TSensor& sensor, int seconds,
                                   TReadingLog& log, const std::function<bool()>& stopped)
{
    TCalibrationSpan span;
    const std::int64_t start = QDateTime::currentMSecsSinceEpoch();
    // The end itself is outside the span: with a start at 1000000 and 60 seconds, the end is
    // 1060000 and the last tick that counts is at 1059999 or before.
    const std::int64_t end = start + std::int64_t{seconds} * 1000;
    log.SetSensors({sensor});
    std::int64_t next = start;  // the first tick not yet taken
    try {
        const std::unique_ptr<TReadingStore> opened = OpenStore(store, TReadingStore::TAccess::Read);
        // With no store the loop is never entered and the span stays empty. For an end at 60000
        // and a last tick at 58000, it goes on until a tick at 60000 or later is kept, the
        // recording is over, or the clock has passed 75000.
        while (opened && !stopped()) {
            const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
            // Read after the last tick's time, so that every tick up to it
            // is in what is read next. Ticks dated ahead of the clock (a
            // killed run's, before the clock was set back) are not the
            // recording's.
            const std::optional<std::int64_t> last = opened->LastTickOfOpenRun(port, sensor.Name, now);
            opened->ForEachTick(
                port, next, std::min(end - 1, now),
                [&](const TReadingStore::TStoredTick& tick) {
                    // Moved just past this tick, so the next round does not count it a second
                    // time.
                    next = tick.Tick.Time + 1;
                    // The reading without its correction is taken: a span of corrected readings
                    // would carry the correction now in force into the new point.
                    TTick own{tick.Tick.Time, tick.Tick.Uncorrected(), tick.Tick.Cause};
                    log.WriteReading(Iso8601(QDateTime::fromMSecsSinceEpoch(own.Time)), own);
                    // A tick without a reading is logged with its cause but adds nothing to the
                    // span.
                    if (own.Hundredths)
                        span.Add(*own.Hundredths);
                },
                -1, sensor.Name);
            // The span is in once a later tick is kept, or the recording
            // let its port go, or it has kept nothing for a while.
            if (now > end && ((last && *last >= end) || !BeingRecorded(store, port, now) ||
                              now > end + RecordingSilence))
                break;
            // Keeps the polling light; `stopped` is asked again after each pause.
            QThread::msleep(250);
        }
    } catch (const TSqliteError&) {
        // What was read so far is the span; too little is refused.
    }
    return span;
}

int CheckStoreToCalibrate(const QString& store, std::FILE* err)
{
    // Tries out what KeepCalibrationPoint will need: the store is opened to Edit, and made if it
    // does not exist, and a transaction is begun but never committed, so no point is changed. A
    // problem with the store can so be told before time is spent on measuring.
    try {
        const std::unique_ptr<TReadingStore> opened = OpenStore(store, TReadingStore::TAccess::Edit, true);
        // Writable, and not held by another writer for longer than the wait.
        TSqliteTransaction transaction(opened->Db());
    } catch (const TSqliteError& error) {
        return StoreFailed(store, "keep a calibration", error, err);
    }
    return ExitAllRead;
}

int KeepCalibrationPoint(const QString& store, const std::string& port, const TSensor& sensor,
                         const TCalibrationPoint& point, TTempUnit unit, std::FILE* out, std::FILE* err)
{
    // Printed before the store is touched, so the person has the measured figures even if keeping
    // them fails.
    std::fprintf(out, "measured %d readings: mean %s, spread %s; reference %s\n", point.Count,
                 MeanIn(point.Mean, unit).c_str(),
                 DifferenceIn(point.Spread, unit).c_str(), DegreesIn(point.Reference, unit).c_str());
    TCalibrationPlan plan;
    try {
        const std::unique_ptr<TReadingStore> opened = OpenStore(store, TReadingStore::TAccess::Edit, true);
        // Dated as it is kept, whatever the wait for the store was.
        TCalibrationPoint kept = point;
        kept.Made = QDateTime::currentMSecsSinceEpoch();
        // Two kinds of failure part here: a store error is thrown, while a point that breaks the
        // calibration rules comes back as a Refusal in the plan.
        plan = opened->AddCalibration(sensor.Id, kept);
    } catch (const TSqliteError& error) {
        return StoreFailed(store, "keep the calibration", error, err);
    }
    // The store works in this case but the point is not acceptable, so the status is that of a bad
    // option and not that of a failed store.
    if (plan.Refusal != TCalibrationRefusal::None) {
        std::fprintf(err, "thermometer-cli: calibration refused, nothing kept: %s\n",
                     RefusalText(plan.Refusal, point, unit).c_str());
        return ExitBadOption;
    }
    // A new point can take the place of earlier ones; the plan lists those, and the line is left
    // out when there are none.
    if (!plan.Retired.empty())
        std::fprintf(out, "it replaces %zu earlier point%s\n", plan.Retired.size(), plan.Retired.size() == 1 ? "" : "s");
    // The correction shown is the plan's Result, so it is the one that belongs to the points as
    // they stand after this change.
    std::fprintf(out, "%s: calibration kept; correction: %s\n", SensorOnPort(sensor, port).c_str(),
                 CorrectionText(plan.Result, unit).c_str());
    return ExitAllRead;
}
