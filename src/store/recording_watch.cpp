/*
 * Finds out whether a recording reads a port into a store, and turns successive looks at its live
 * file into new ticks, alarm changes and an end. The signs are asked in turn: the port's hold, a
 * fresh live file matched with the lock file, the store's last tick. A watch compares each state
 * with the last one it took, so its looks must be of one port and store.
 */
#include "recording_watch.h"

#include "port_hold.h"
#include "reading_store.h"
#include "sqlite_db.h"

#include <QFile>
#include <QLockFile>

namespace {

// A recording commits every few seconds: its last tick is older than this
// only when it has stopped, or lost its port.
constexpr std::int64_t RecordingSilence = 15000;
// A hold not known and no good live file within this: nothing to show.
constexpr std::int64_t NoFileGrace = 5000;

bool LastTickRecent(const std::string& storePath, const std::string& port, std::int64_t now)
{
    if (!QFile::exists(QString::fromStdString(storePath)))
        return false;
    try {
        TReadingStore store(storePath, TReadingStore::TAccess::Read, now);
        if (store.Opened() == TReadingStore::TOpened::Newer)
            return false;
        // The long wait keeps a store locked for a moment from ending in the catch below, as if
        // nothing recorded into it.
        store.WaitWhenBusy(TReadingStore::PointBusyWaitMs);
        const std::optional<std::int64_t> last = store.LastTickOfOpenRun(port, {}, now + MostAhead);
        return last && *last >= now - RecordingSilence && *last <= now;
    } catch (const TSqliteError&) {
        return false;  // no store to read: nothing records into it
    }
}

// Start and process number count too, so a recording started again with the same sensors is
// another one. Equal sizes let the loop index both lists.
bool SameSensors(const TLiveState& one, const TLiveState& other)
{
    if (one.Started != other.Started || one.Pid != other.Pid || one.Sensors.size() != other.Sensors.size())
        return false;
    for (std::size_t i = 0; i < one.Sensors.size(); ++i) {
        const TLiveSensor& a = one.Sensors[i];
        const TLiveSensor& b = other.Sensors[i];
        if (a.Address != b.Address || a.Channel != b.Channel || a.Name != b.Name)
            return false;
    }
    return true;
}

// Appends an event for each alarm bit that differs. For kinds numbered 0 and 1, going from binary
// 01 to 10 tells that kind 0 ended and kind 1 started.
void TellAlarms(std::uint8_t before, const TLiveSensor& sensor, std::size_t place, std::int64_t time,
                std::vector<TAlarmEvent>& events)
{
    for (const TAlarmKind kind : AlarmKinds) {
        const std::uint8_t bit = static_cast<std::uint8_t>(1 << static_cast<int>(kind));
        if ((before & bit) == (sensor.Alarms & bit))
            continue;
        TAlarmEvent event;
        event.Kind = kind;
        event.Started = (sensor.Alarms & bit) != 0;
        event.Time = time;
        event.Hundredths = sensor.Hundredths;
        event.Sensor = static_cast<std::uint8_t>(place);
        events.push_back(event);
    }
}

}  // namespace

bool LockNames(const std::string& storePath, const std::string& port, std::int64_t pid)
{
    const QLockFile lock(QString::fromStdString(PortHoldPath(storePath, port)));
    qint64 owner = 0;
    QString host;
    QString program;
    return lock.getLockInfo(&owner, &host, &program) && owner == pid;
}

bool RecordingNow(const std::string& storePath, const std::string& port, std::int64_t now)
{
    // A known answer is final, even a no; the other signs serve where the hold cannot tell.
    if (const std::optional<bool> held = PortHeld(storePath, port))
        return *held;
    return RecordingSeenWithoutAsking(storePath, port, now);
}

bool RecordingSeenWithoutAsking(const std::string& storePath, const std::string& port, std::int64_t now)
{
    const std::optional<TLiveState> live = ReadLiveFile(PortLivePath(storePath, port));
    // A fresh live file settles it through the lock file alone. A missing or stale one, or another
    // port's, leaves it to the ticks.
    if (live && live->Port == port && LiveFresh(*live, now))
        return LockNames(storePath, port, live->Pid);
    return LastTickRecent(storePath, port, now);
}

TRecordingWatch::TLook TRecordingWatch::Next(const std::optional<TLiveState>& read, std::optional<bool> held,
                                             std::int64_t now)
{
    TLook look;
    // A state older than the one shown is not taken (a clock set back).
    if (read && (!Last || read->Written >= Last->Written || !SameSensors(*read, *Last))) {
        // Another recording is taken even when its state is older. Its sensors have nothing to
        // compare with, so their ticks and the alarms already on are told as new.
        look.SensorsChanged = !Last || !SameSensors(*read, *Last);
        for (std::size_t i = 0; i < read->Sensors.size(); ++i) {
            const TLiveSensor& sensor = read->Sensors[i];
            const TLiveSensor* before = look.SensorsChanged ? nullptr : &Last->Sensors[i];
            if (sensor.Time > (before ? before->Time : 0)) {
                TTick tick{sensor.Time, sensor.Hundredths, sensor.Cause, sensor.Raw};
                tick.Sensor = static_cast<std::uint8_t>(i);
                look.Ticks.push_back(tick);
            }
            TellAlarms(before ? before->Alarms : 0, sensor, i, sensor.Time ? sensor.Time : now, look.Alarms);
        }
        // Taken over after the loop, as `before` points into the old Last.
        Last = read;
    }
    // An unknown hold does not equal false, so it is not LetGo. A stale state ends the recording
    // even while the port is held. Before any state, a held port is waited for, an unknown one
    // just for the grace: watching since 10000, 15000 still passes and 15001 is Silent.
    if (held == false)
        look.Ended = TEnd::LetGo;
    else if ((Last && !LiveFresh(*Last, now)) || (!Last && !held && now - Since > NoFileGrace))
        look.Ended = TEnd::Silent;
    if (look.Ended != TEnd::None && Last) {
        // The alarms end with the recording, as they do with a run.
        for (std::size_t i = 0; i < Last->Sensors.size(); ++i) {
            // A copy with no alarm and no reading makes TellAlarms tell the end of each alarm
            // still on.
            TLiveSensor ended = Last->Sensors[i];
            ended.Alarms = 0;
            ended.Hundredths.reset();
            TellAlarms(Last->Sensors[i].Alarms, ended, i, now, look.Alarms);
            Last->Sensors[i].Alarms = 0;
        }
    }
    look.Live = Last;
    return look;
}

TRecordingWatch::TLook LookAtRecording(TRecordingWatch& watch, const std::string& storePath, const std::string& port,
                                       std::int64_t now)
{
    std::optional<TLiveState> live = ReadLiveFile(PortLivePath(storePath, port));
    if (live && live->Port != port)
        live.reset();
    std::optional<bool> held = PortHeld(storePath, port);
    // The lock file stands in for a hold that cannot be asked; if it does not name the live file's
    // writer, the look ends as LetGo.
    if (!held && live)
        held = LockNames(storePath, port, live->Pid);
    return watch.Next(live, held, now);
}

std::optional<std::string> RecordingStore(const std::string& userStore, const std::string& systemStore,
                                          const std::string& port, std::int64_t now)
{
    if (RecordingNow(userStore, port, now))
        return userStore;
    if (!systemStore.empty() && systemStore != userStore && RecordingNow(systemStore, port, now))
        return systemStore;
    return std::nullopt;
}
