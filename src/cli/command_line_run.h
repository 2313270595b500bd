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
#include <memory>
#include <optional>
#include <string>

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
    int IntervalMs = 1000;
    std::uint64_t Count = 1;  // readings to take; 0 until stopped
    // Where every tick is kept; empty: nowhere.
    std::string StorePath;
    // A lost port is waited for, its ticks kept as gaps, rather than ending
    // the run.
    bool KeepGoing = false;
    TAlarmSettings Alarms;  // NoReadingMs 0 and no limits: none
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
    // The correction of a run that keeps no store; one that keeps a store
    // takes the port's calibration from it.
    TCorrection Correction;
    // Each tick as it comes, besides its line (a calibration's span).
    std::function<void(const TTick&)> EachTick;
};

// A run of the command-line program on the measuring engine, on the event
// loop: opens the port, takes the readings on a fixed schedule (the first at
// once), writes each tick to `log`, and keeps, watches and publishes them as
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
    void Ticked(const TTick& tick) override;
    void AlarmChanged(const TAlarmEvent& event) override;
    void PortLost(const TLinkFailure& failure) override;
    void PortBack() override;
    void RunLost(const TLinkFailure& failure) override;
    void CalibrationChanged(const TCorrection& correction) override;
    void StoreNoticed(const TStoreNotice& notice) override;

    void Say(const std::string& line);
    std::vector<TAlarmKind> AlarmsOn() const;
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
    std::uint64_t Taken = 0;
    std::uint64_t Unanswered = 0;
    std::optional<int> ExitCode;
    bool Finishing = false;
};
