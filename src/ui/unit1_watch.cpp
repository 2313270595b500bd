// A recording that holds the chosen port, shown instead of a run of the
// window's own: an addition to the designed window, which looks as before
// but for its title while it watches.
#include "unit1.h"

#include "dialogs.h"
#include "store/store_path.h"

#include <QDateTime>

// Waits for the worker and runs its replies on the calling thread, round after round until Deliver
// returns false. One round may not be enough, since a reply can send new work: StartFound may
// begin a watch, which sends a look.
void TForm1::AwaitWatcher()
{
    do
        Watcher.AwaitIdle();
    while (Watcher.Deliver());
}

void TForm1::StartBtnClick()
{
    // Finding covers the time between the click and the reply, when neither a run nor a watch
    // exists yet, so a second click starts no second search.
    if (Finding || Watching() || Engine.Starting() || Engine.Running())
        return;
    const QString port = cbPort->currentText();
    const std::string stable = TMeasuringEngine::StablePort(port.toLocal8Bit().toStdString(), Engine.PortDescriber());
    Finding = true;
    // The job works on copies of the port and the paths, so it reads no member of the window while
    // it runs. Each search takes the next number from Finds, and a reply whose number is no longer
    // the newest is dropped.
    Watcher.Send([this, port, stable, own = OwnStore, system = SystemStore, find = ++Finds] {
        const std::optional<std::string> store =
            RecordingStore(own, system, stable, QDateTime::currentMSecsSinceEpoch());
        Watcher.Reply([this, port, store, find] {
            if (find == Finds)
                Dispatch([&] { StartFound(port, store); });
        });
    });
}

// Second half of a click on Start: a recording found on the port is watched, otherwise the
// window's own engine measures it.
void TForm1::StartFound(const QString& port, const std::optional<std::string>& store)
{
    Finding = false;
    if (store) {
        BeginWatching(port, *store);
        return;
    }
    Engine.SetSensors(Settings.Sensors);
    if (!Engine.Start(port.toLocal8Bit().toStdString()))
        return;
    // Set only once the engine has started; after a failed start the port and title of before
    // still stand.
    RunPort = port;
    RecordingEnded = false;
    HistoryFromService = false;
    ShowStatus();
    ShowHistoryOf();
}

void TForm1::BeginWatching(const QString& port, const std::string& store)
{
    RunPort = port;
    WatchedStore = store;
    WatchedPort = TMeasuringEngine::StablePort(port.toLocal8Bit().toStdString(), Engine.PortDescriber());
    // The system store tells at once that the service records. For another store the recorder
    // stays unknown until the first look brings it.
    WatchedBy = store == SystemStore ? std::optional<TLiveRecorder>(TLiveRecorder::Service) : std::nullopt;
    Watch = std::make_shared<TRecordingWatch>(QDateTime::currentMSecsSinceEpoch());
    HistoryFromService = store != OwnStore;
    if (HistoryFromService && !ServiceStore)
        ServiceStore = std::make_unique<TStoreThread>(
            store, TStoreTimes{},
            [this] {
                // Queued, so that Deliver runs from the event loop of the window's thread,
                // whichever thread makes this call.
                QMetaObject::invokeMethod(this, [this] { ServiceStore->Deliver(); }, Qt::QueuedConnection);
            },
            [](const TStoreNotice&) {}, TReadingStore::TPortResolver{}, TStoreThread::TUse::ReadOnly);
    ShowHistoryOf();
    RecordingEnded = false;
    StopBtn->setEnabled(true);
    // Stop is enabled first because a disabled button takes no focus, and focused before Start is
    // disabled, because Qt moves the focus away from a widget that becomes disabled.
    StopBtn->setFocus();
    StartBtn->setEnabled(false);
    // Until the recording's file is read, its sensors are not known.
    SensorReadings.assign(ShownSensors.size(), std::nullopt);
    // One byte for each shown sensor, with one bit for each TAlarmKind; it must keep the size of
    // ShownSensors.
    WatchedAlarms.assign(ShownSensors.size(), 0);
    ShowNoReading();
    for (std::size_t i = 0; i < ShownSensors.size(); ++i)
        ShowSensorReading(i);
    LastReadingTime = QDateTime::currentMSecsSinceEpoch();
    if (CalibrateDlg)
        CalibrateDlg->SetRunning(true);
    if (Settings.LastPort != RunPort) {
        Settings.LastPort = RunPort;
        SaveSettings(false);
    }
    ShowStatus();
    UpdateTray();
    WatchTimer->start(WatchEveryMs);
    LookAtRecording();
}

// One look at a time: one that would come while the last is under way is
// skipped, as a run's tick is.
void TForm1::LookAtRecording()
{
    if (!Watching() || LookPending)
        return;
    LookPending = true;
    // The job shares ownership of the watch, so the object outlives a stop that comes while the
    // look is under way.
    Watcher.Send([this, watch = Watch, store = *WatchedStore, port = WatchedPort] {
        const TRecordingWatch::TLook look = ::LookAtRecording(*watch, store, port, QDateTime::currentMSecsSinceEpoch());
        Watcher.Reply([this, watch, look] {
            // Cleared for an outdated look too; otherwise the next watch would find a look pending
            // for good and skip its own.
            LookPending = false;
            if (watch == Watch)  // not a look of a watch stopped meanwhile
                Dispatch([&] { ShowWatched(look); });
        });
    });
}

// Applies one look in a fixed order: recorder, sensors, alarms, ticks, end. Sensors come first
// because alarms and ticks refer to them by index.
void TForm1::ShowWatched(const TRecordingWatch::TLook& look)
{
    if (look.Live && look.Live->By != WatchedBy) {
        WatchedBy = look.Live->By;
        ShowStatus();
    }
    if (look.SensorsChanged && look.Live) {
        std::vector<TSensor> sensors;
        for (const TLiveSensor& live : look.Live->Sensors)
            sensors.push_back({{WatchedPort, live.Address, live.Channel}, live.Name});
        ShowSensors(sensors);
        // ShowSensors keeps the old readings when the inputs are the same, so they are cleared
        // here in any case.
        SensorReadings.assign(ShownSensors.size(), std::nullopt);
        WatchedAlarms.assign(ShownSensors.size(), 0);
        for (std::size_t i = 0; i < ShownSensors.size(); ++i)
            ShowSensorReading(i);
    }
    // Each alarm as the recording tells it, then the ticks, as a run does.
    for (const TAlarmEvent& event : look.Alarms) {
        if (event.Sensor >= WatchedAlarms.size())
            continue;
        // A kind of value 1 gives bit 2: its start turns a byte of 1 into 3, and its end turns 3
        // back into 1, leaving the other alarm alone.
        const auto bit = static_cast<std::uint8_t>(1 << static_cast<int>(event.Kind));
        WatchedAlarms[event.Sensor] =
            static_cast<std::uint8_t>(event.Started ? WatchedAlarms[event.Sensor] | bit : WatchedAlarms[event.Sensor] & ~bit);
        ShowAlarm(event);
    }
    for (const TTick& tick : look.Ticks)
        ShowTick(tick);
    if (!look.Ticks.empty())
        ShowTickDone();
    if (look.Ended == TRecordingWatch::TEnd::None)
        return;
    // Taken before EndRun, so that the message does not depend on what that leaves in WatchedBy.
    const bool service = WatchedBy == TLiveRecorder::Service;
    EndRun();
    RecordingEnded = true;
    ShowStatus();
    Notify({tr("記録が終わりました"),
            (service ? tr("サービスはポート %1 の記録を終えました。") : tr("ポート %1 の記録が終わりました。")).arg(RunPort),
            false});
}

// The store the history is read from: the read-only one while the shown history comes from a store
// other than the window's own, else the window's own.
TStoreThread& TForm1::HistoryStore()
{
    return HistoryFromService && ServiceStore ? *ServiceStore : Store();
}

// Without a history window there is nothing to do, as HistoryClick sets the store and port when it
// opens one.
void TForm1::ShowHistoryOf()
{
    if (!HistoryWnd)
        return;
    HistoryWnd->SetStore(HistoryStore());
    HistoryWnd->SetPort(ShownPort(), ShownStablePort());
}

// A watch goes before RecordingEnded, so the title for an ended recording appears only once the
// watch is over.
void TForm1::ShowStatus()
{
    QString status;
    if (Watching() && WatchedBy == TLiveRecorder::Service)
        status = tr("サービスが記録中");
    else if (Watching() && WatchedBy == TLiveRecorder::Window)
        status = tr("別のウィンドウが記録中");
    else if (Watching())
        status = tr("コマンドラインが記録中");
    else if (RecordingEnded)
        status = tr("記録は終わりました");
    //: The title while the window shows a recording: short, for the
    //: window's narrow title bar.
    setWindowTitle(status.isEmpty() ? tr("デジタル温度計") : tr("デジタル温度計 — %1").arg(status));
}

// While watching, the answer comes from the bits ShowWatched keeps, since the engine measures
// nothing then. A sensor beyond the recording's list has no alarm.
bool TForm1::AlarmOn(std::size_t sensor, TAlarmKind kind) const
{
    if (!Watching())
        return Engine.Alarms(sensor).On(kind);
    return sensor < WatchedAlarms.size() && (WatchedAlarms[sensor] & (1 << static_cast<int>(kind))) != 0;
}

bool TForm1::AnyAlarmOn(std::size_t sensor) const
{
    if (!Watching())
        return Engine.Alarms(sensor).AnyOn();
    return sensor < WatchedAlarms.size() && WatchedAlarms[sensor] != 0;
}

bool TForm1::AnyAlarmOn() const
{
    if (!Watching())
        return Engine.AnyAlarmOn();
    for (std::size_t i = 0; i < WatchedAlarms.size(); ++i)
        if (WatchedAlarms[i] != 0)
            return true;
    return false;
}
