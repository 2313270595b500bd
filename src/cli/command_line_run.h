#pragma once

#include "alarm/alarm_rules.h"
#include "engine/measuring_engine.h"
#include "publish/mqtt_publisher.h"
#include "web/http_server.h"
#include "web/web_state.h"
#include "reading_log.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TAlarmHook;
class TStopSignal;
class TTextfileWriter;

// The program's exit codes.
enum TExitCode : int {
    ExitAllRead = 0,       // every reading was taken
    ExitBadOption = 1,     // the command line was wrong
    ExitNoStart = 2,       // the port did not open, no board answered, or the converter did not
    ExitLost = 3,          // the connection was lost during the run
    ExitSomeUnanswered = 4 // the run ended with some ticks unanswered
};

struct TRunPlan {
    std::string Port;
    // The sensors read on the port; none: 0x68 channel 1, named after it.
    std::vector<TSensorPick> Sensors;
    int IntervalMs = 1000;
    std::uint64_t Count = 1;  // ticks to take, a reading of each sensor; 0 until stopped
    // Where every tick is kept; empty: nowhere.
    std::string StorePath;
    // A lost port is waited for, its ticks kept as gaps, rather than ending
    // the run.
    bool KeepGoing = false;
    TAlarmSettings Alarms;  // every sensor's; NoReadingMs 0 and no limits: none
    // The alarms of the sensors given their own, by name.
    std::map<std::string, TAlarmSettings> SensorAlarms;
    QString OnAlarm;        // the command run for each alarm; empty: none
    QString TextfileFolder; // empty: no textfile
    std::string Label;      // the port as the textfile names it
    // What says whether a lost port is back (the system, or the demo board).
    TMeasuringEngine::TPortDescriber DescribePort;
    // Runs on the link's thread before each reading, with its number from 0
    // (the demo's script).
    std::function<void(std::uint64_t)> BeforeReading;
    // Where the readings and alarms are published; none: nowhere.
    std::optional<TMqttSetup> Mqtt;
    // The web server; none: no page. Its history is the run's store.
    std::optional<THttpSetup> Http;
    // The unit of the text written and of the alarms told.
    TTempUnit Unit = TTempUnit::Celsius;
    // The corrections of a run that keeps no store, by sensor name; one that
    // keeps a store takes each sensor's calibration from it.
    std::map<std::string, TCorrection> Corrections;
    // Each tick as it comes, besides its line (a calibration's span).
    std::function<void(const TTick&)> EachTick;
};

// A run of the command-line program on the measuring engine, on the event
// loop: opens the port, reads every sensor on a fixed schedule (the first
// tick at once, slower where the sensors need longer), writes each
// sensor's tick to `log`, and keeps, watches and publishes them as
// the plan says, until the count is reached, the port is lost (unless the
// run rides that out) or `stop` is asked for. Failures, alarms and the port's
// coming and going go to `errors` in English, a line each. The port is
// closed and the store written on every path.
class TCommandLineRun : private TEngineListener {
public:
    TCommandLineRun(TSerialServices& services, TRunPlan plan, TReadingLog& log, TStopSignal& stop, std::FILE* errors);
    ~TCommandLineRun() override;

    // Runs to the end; returns the exit code.
    int Exec();

private:
    void RunStarted() override;
    void StartFailed(const std::string& error, const TLinkFailure& failure) override;
    void TimerFailed() override;
    void PaceSlowed(int neededMs) override;
    void Ticked(const TTick& tick) override;
    void TickDone() override;
    void AlarmChanged(const TAlarmEvent& event) override;
    void PortLost(const TLinkFailure& failure) override;
    void PortBack() override;
    void RunLost(const TLinkFailure& failure) override;
    void CalibrationChanged(std::size_t sensor, const TCorrection& correction) override;
    void StoreNoticed(const TStoreNotice& notice) override;

    void Say(const std::string& line);
    // The alarms on for the run's sensor at `sensor`.
    std::vector<TAlarmKind> AlarmsOn(std::size_t sensor) const;
    // "COM1", or with several sensors "freezer on COM1".
    std::string Where(std::size_t sensor) const;
    // Starts the web server, when one is asked for; false when it cannot.
    bool StartHttp();
    // Ends the run with `exitCode`, or by its readings when none is given.
    void Finish(std::optional<int> exitCode = std::nullopt);

    TRunPlan Plan;
    TReadingLog& Log;
    TStopSignal& Stop;
    std::FILE* Errors;
    std::unique_ptr<TTextfileWriter> Textfile;
    std::unique_ptr<TAlarmHook> Hook;
    std::unique_ptr<TMqttPublisher> Mqtt;
    std::unique_ptr<TWebState> Web;
    std::unique_ptr<THttpServer> Http;
    TMeasuringEngine Engine;  // last: its threads end before what they tell goes
    std::uint64_t Ticks = 0;       // of the timer, every sensor read
    std::uint64_t Taken = 0;       // readings, one a sensor a tick
    std::uint64_t Unanswered = 0;
    bool PaceTold = false;
    bool TickLost = false;  // the tick under way found the port gone
    std::optional<int> ExitCode;
    bool Finishing = false;
};
