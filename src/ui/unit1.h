#pragma once

#include "alarm/alarm_rules.h"
#include "alarm_dialog.h"
#include "calibrate_dialog.h"
#include "check_dialog.h"
#include "engine/measuring_engine.h"
#include "os/job_thread.h"
#include "history_window.h"
#include "language_switch.h"
#include "port_box.h"
#include "record/reading_history.h"
#include "sensor_strip.h"
#include "sensors_dialog.h"
#include "settings/app_settings.h"
#include "shape.h"
#include "store/recording_watch.h"
#include "tray_icon.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <memory>
#include <functional>
#include <optional>
#include <vector>

class TDialogs;
class TNotifier;

// The thermometer window: a tube with a red column on a scale from -50 to
// 100 degrees, the port to use, the temperature as text, and the buttons that
// start and stop measuring. The run itself is the measuring engine's: the
// window asks it to start and stop, and shows what it hears from it. With
// several sensors the panel and the column show one of them, and a strip
// under the designed window shows them all.
class TForm1 : public QWidget, private TEngineListener {
    Q_DECLARE_TR_FUNCTIONS(TForm1)

public:
    // `listPorts` finds the serial ports present for the port box's list;
    // every tick is kept in the store at `storePath`.
    TForm1(TSerialServices& services, TDialogs& dialogs, TPortBox::TPortLister listPorts, const QString& storePath,
           QWidget* owner = nullptr);
    ~TForm1() override;

    TShape* TempShapeFrame;
    TShape* Shape1;
    TShape* TempShape;
    TShape* Shape4;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* TempPnl;
    QLabel* Label4;
    QPushButton* StartBtn;
    QLabel* Label5;
    QPushButton* StopBtn;
    QLabel* Label6;
    TPortBox* cbPort;

    // The run: the bus on a thread of its own, the store on another, the
    // alarms; its timer is the window's designed one-second timer.
    TMeasuringEngine Engine;
    TTimer* Timer1;

    void StartBtnClick();
    void StopBtnClick();
    void FormClose();
    void Timer1Timer();
    // Shows a temperature in hundredths of a degree on the panel.
    void ShowTemp(std::int32_t t);
    // Shows that the converter gave no reading.
    void ShowNoReading();
    // Writes what the panel shows again, in the unit now chosen.
    void ShowPanel();

    // The readings of every run since the program started (the last day of
    // them in memory, all of them in the engine's store), and what is made
    // of them: the history window and a CSV file, reached from the window's
    // context menu (right-click, the Menu key or Shift+F10).
    TSensorHistories History;
    TStoreThread& Store() { return *Engine.Store(); }
    QAction* HistoryAction;
    QAction* SaveCsvAction;
    THistoryWindow* HistoryWnd = nullptr;  // made when first asked for
    void HistoryClick();
    void SaveCsvClick();

    // The board check of the port in the port box, from the same menu, while
    // no run is under way; what the system says of a port comes from
    // `describe` (by default: a serial device, and nothing more), which also
    // tells whether a lost port is back.
    using TPortDescriber = TMeasuringEngine::TPortDescriber;
    void DescribePortsWith(TPortDescriber describe) { Engine.DescribePortsWith(std::move(describe)); }
    QAction* DiagnoseAction;
    QPointer<TCheckDialog> CheckDlg;  // while a check's report is shown
    // Whether the check under way is still wanted: no longer once its dialog
    // or the window is closed.
    std::shared_ptr<std::atomic<bool>> CheckWanted;
    void DiagnoseClick();

    // Japanese or English, from the same menu; remembered.
    TLanguageSwitch Languages;
    QAction* LanguageAction;
    void LanguageClick();

    // Alarms, told by notifications and shown by an icon in the tray, set in
    // a dialog from the same menu; remembered with the last port used and
    // the options for unattended runs. With no alarm set nothing changes.
    TAppSettings Settings;
    std::vector<TSensorAlarmSpan> AlarmSpans;  // this session's, for the history
    QAction* AlarmAction;
    QPointer<TAlarmDialog> AlarmDlg;  // while it is open
    void AlarmClick();
    // Applies settings accepted in the dialog, and keeps them.
    void ApplySettings(const TAppSettings& settings);
    // Starts measuring on the last port used, when the settings ask for it.
    void StartAtLaunch();
    // Calibration against a reference thermometer, and the unit temperatures
    // are shown and typed in, from the same menu; the unit is remembered
    // with the settings.
    QAction* CalibrateAction;
    QPointer<TCalibrateDialog> CalibrateDlg;  // while it is open
    QActionGroup* UnitGroup;
    QAction* CelsiusAction;
    QAction* FahrenheitAction;
    QAction* KelvinAction;
    void CalibrateClick();
    void ChooseUnit(TTempUnit unit);
    // The sensors read on the port, from the same menu while nothing is
    // measured; remembered with the settings. The sensors of the run under
    // way (of the next start while none is), each with its latest reading;
    // the panel shows the one at PanelSensor, the strip (with more than
    // one) all of them.
    QAction* SensorsAction;
    QPointer<TSensorsDialog> SensorsDlg;  // while it is open
    std::vector<TSensor> ShownSensors;
    std::vector<std::optional<std::int32_t>> SensorReadings;
    std::size_t PanelSensor = 0;
    TSensorStrip* Strip;  // shown with more than one sensor
    void SensorsClick();
    // Applies sensors accepted in the dialog, and keeps them.
    void ApplySensors(const std::vector<TSensorPick>& picks);
    // Makes the sensor at `sensor` the panel's, and remembers it.
    void ChoosePanelSensor(std::size_t sensor);
    // The tray icon, made the first time it is wanted.
    std::unique_ptr<TTrayIcon> Tray;
    bool InTray = false;  // the window is hidden, the icon stands for it
    void ShowWindow();
    // Ends the program whatever the options: the tray's Quit, a signal, the
    // session's end.
    void Quit();
    bool Closed() const { return FormClosed; }
    // Where notifications go; by default the desktop's (see TNotifier).
    struct TNotice {
        QString Title;
        QString Text;
        bool Urgent = false;
    };
    void NotifyWith(std::function<void(const TNotice&)> notify) { Notify = std::move(notify); }
    // What adds or removes the entry that starts the program at login; by
    // default the system's (see os/login_start.h).
    using TLoginStarter = std::function<std::string(bool on, const std::string& program)>;
    void StartAtLoginWith(TLoginStarter starter) { SetLoginStartEntry = std::move(starter); }

    // A recording on this machine that holds the chosen port (the user's
    // own, another window's, or the system service's into its store where
    // the user may read it): Start shows it instead of opening the port,
    // from its live file, looked at every WatchEveryMs on a thread of its
    // own; Stop stops watching, not the recording. Whether a port is held
    // is asked on that thread too, before a run starts.
    static constexpr int WatchEveryMs = 500;
    bool Watching() const { return WatchedStore.has_value(); }
    // The store watched, while watching.
    const std::optional<std::string>& WatchedStorePath() const { return WatchedStore; }
    // Where the system service keeps its readings (SystemStoreFilePath).
    void WatchSystemStore(const QString& path) { SystemStore = path.toUtf8().toStdString(); }
    // For tests: waits for what the watching thread was asked, and shows it.
    void AwaitWatcher();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CreateControls();
    void CreateMenu();
    // Every text of the window in the language chosen.
    void Retranslate();
    void ShowMenu(const QPoint& where);
    void CreateAlarms();
    void RetranslateAlarms();
    void CreateCalibration();
    void RetranslateCalibration();
    void CreateSensors();
    void RetranslateSensors();
    // The sensors to show: the strip, the window's height and the panel's
    // sensor follow.
    void ShowSensors(std::vector<TSensor> sensors);
    // A sensor's latest reading in the strip, red while its alarm is on.
    void ShowSensorReading(std::size_t sensor);
    // The port a history or a calibration is of: the run's, or the port
    // box's; and its stable name, as the sensors carry it.
    QString ShownPort() const;
    std::string ShownStablePort() const;
    // The sensor the dialog calibrates: the panel's, on the run's port or
    // the port box's.
    TConverterKey CalibratedConverter() const;
    void ShowCalibrationPoints();
    // A tick for the history of the alarms and the tray icon.
    void WatchTick(const TTick& tick);
    // Tells of an alarm that started or ended, and keeps it for the history.
    void ShowAlarm(const TAlarmEvent& event);
    TNotice AlarmNotice(const TAlarmEvent& event) const;
    // Shows the icon while a run is under way or the window is hidden.
    void UpdateTray();
    void HideToTray();
    // Writes the settings, and the login entry when it changed; a file that
    // cannot be written is told.
    void SaveSettings(bool loginStartChanged);
    // Keeps a tick's reading (none: a gap) in memory and shows it in the
    // history and the tray.
    void KeepReading(const TTick& tick);
    // A sensor's reading of a tick, measured or watched: kept, in the strip,
    // and for the panel's sensor in the panel and the calibration.
    void ShowTick(const TTick& tick);
    // After a tick of every sensor: the tray and an open history.
    void ShowTickDone();
    void ShowStoreNotice(const TStoreNotice& notice);
    // Saves the span from `from` to `to` as CSV.
    void SaveCsvSpan(std::int64_t from, std::int64_t to, const QString& path);
    void SetColumn(int column);
    // A message box: the title line, then where and why the link failed.
    void ShowFailure(const QString& title, const TLinkFailure& failure);
    // Back to idle: timer off, buttons back, port closed, focus on Start.
    void EndRun();
    // Start, once it is known whether a recording holds the port.
    void StartFound(const QString& port, const std::optional<std::string>& store);
    void BeginWatching(const QString& port, const std::string& store);
    void LookAtRecording();
    void ShowWatched(const TRecordingWatch::TLook& look);
    // The title: the program's name, and while watching who records.
    void ShowStatus();
    // The store the shown port's history is in: the window's own, or the
    // system service's, read only, after Start watched its recording.
    TStoreThread& HistoryStore();
    void ShowHistoryOf();
    // Whether the sensor's alarms are on, the run's or the recording's.
    bool AlarmOn(std::size_t sensor, TAlarmKind kind) const;
    bool AnyAlarmOn(std::size_t sensor) const;
    bool AnyAlarmOn() const;

    // What the engine tells, each run as an event handler.
    void RunStarted() override;
    void StartFailed(const std::string& error, const TLinkFailure& failure) override;
    void TimerFailed() override;
    void Ticked(const TTick& tick) override;
    void TickDone() override;
    void PaceSlowed(int neededMs) override;
    void AlarmChanged(const TAlarmEvent& event) override;
    void PortLost(const TLinkFailure& failure) override;
    void PortBack() override;
    void RunLost(const TLinkFailure& failure) override;
    void CalibrationChanged(std::size_t sensor, const TCorrection& correction) override;
    void StoreNoticed(const TStoreNotice& notice) override;
    // Runs an event handler or a result; an error that leaves it goes to the
    // error box.
    void Dispatch(const std::function<void()>& handler);

    TDialogs& Dialogs;
    QString RunPort;  // the port of the run under way or the last one
    std::function<void(const TNotice&)> Notify;
    TLoginStarter SetLoginStartEntry;
    std::unique_ptr<TNotifier> Notifier;  // the default, made when first used
    bool QuitAsked = false;
    bool FormClosed = false;
    std::optional<std::int32_t> PanelReading = 2500;  // what the panel shows (the designed 25.00℃ at first)
    bool PaceTold = false;  // this run's slower pace has been told
    std::int64_t LastReadingTime = 0;

    // What is watched; the watch itself is the watching thread's alone.
    std::string OwnStore;
    std::string SystemStore;
    std::optional<std::string> WatchedStore;
    std::string WatchedPort;  // its stable name, as the store keeps it
    std::optional<TLiveRecorder> WatchedBy;
    std::shared_ptr<TRecordingWatch> Watch;
    std::vector<std::uint8_t> WatchedAlarms;  // each sensor's, as TLiveSensor's
    bool Finding = false;       // asking whether the port is held
    std::uint64_t Finds = 0;    // the asking wanted; one closed meanwhile is not
    bool LookPending = false;   // a look is under way
    bool RecordingEnded = false;  // told in the title until the next start
    // The system service's store, read only, made when first watched; the
    // shown port's history is there while HistoryFromService.
    std::unique_ptr<TStoreThread> ServiceStore;
    bool HistoryFromService = false;
    QTimer* WatchTimer;
    TJobThread Watcher;  // last: it ends before what its results reach
};

// The one window.
extern TForm1* Form1;
