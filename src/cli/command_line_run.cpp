/*
 * Drives one measuring run and passes what the engine reports to the log and to the outputs the
 * plan asks for: textfile, alarm command, MQTT and web page. The constructor sets up the engine
 * and the outputs, then Exec starts the engine, waits in the Qt event loop and shuts everything
 * down in a fixed order. In between, the engine calls the listener methods; an output that was not
 * asked for is a null pointer, tested before use. Every ending that comes once the engine is
 * started goes through Finish, whose first call decides the exit code.
 */
#include "command_line_run.h"

#include "alarm_hook.h"
#include "calibration_command.h"
#include "calibration_words.h"
#include "sensor/failure_text.h"
#include "sensor/printable_text.h"
#include "stop_signal.h"
#include "record/textfile_writer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>

#include <cstdio>
#include <utility>

namespace {

const char* AlarmName(TAlarmKind kind)
{
    switch (kind) {
    case TAlarmKind::High: return "high-temperature";
    case TAlarmKind::Low: return "low-temperature";
    case TAlarmKind::NoReading: return "no-reading";
    }
    return "";
}

// "high-temperature alarm started on COM1: 30.50 °C, above the limit of 30.00 °C"
std::string AlarmLine(const TAlarmEvent& event, const std::string& where, std::int64_t noReadingMs, TTempUnit unit)
{
    const auto Degrees = [unit](std::int32_t hundredths) { return DegreesIn(hundredths, unit); };
    const std::string line = std::string(AlarmName(event.Kind)) + " alarm " + (event.Started ? "started" : "ended") +
                             " on " + where + ": ";
    // Three endings are possible here: the alarm starts, a reading comes again, or the run stops
    // with none. The time is cut to whole seconds, so 90500 ms reads "90 s".
    if (event.Kind == TAlarmKind::NoReading)
        return line + (event.Started ? "no reading for " + std::to_string(noReadingMs / 1000) + " s"
                       : event.Hundredths ? Degrees(*event.Hundredths) + " read again"
                                          : std::string("the run stopped"));
    const std::string limit = event.Limit ? Degrees(*event.Limit) : std::string("none");
    // A temperature alarm without a temperature is one closed by the end of the run, not by a
    // reading.
    if (!event.Hundredths)
        return line + "the run stopped (limit " + limit + ")";
    if (!event.Started)
        return line + Degrees(*event.Hundredths) + ", back inside the limit of " + limit;
    return line + Degrees(*event.Hundredths) + (event.Kind == TAlarmKind::Low ? ", below" : ", above") +
           " the limit of " + limit;
}

// Seconds as a person writes them: "1", "1.4", "0.25".
std::string SecondsText(int ms)
{
    char text[32];
    // %g drops trailing zeros: 1400 ms gives "1.4" and 1000 ms gives "1".
    std::snprintf(text, sizeof text, "%g", ms / 1000.0);
    return text;
}

}  // namespace

// The engine is built from the member Plan, because the parameter has been moved from by then;
// this relies on Plan being declared before Engine in the class.
TCommandLineRun::TCommandLineRun(TSerialServices& services, TRunPlan plan, TReadingLog& log, TStopSignal& stop,
                                 std::FILE* errors)
    : Plan(std::move(plan)), Log(log), Stop(stop), Errors(errors), Engine(services, Plan.StorePath, *this)
{
    Engine.SetSensors(Plan.Sensors);
    Engine.SetCorrections(Plan.Corrections);
    if (!Plan.TextfileFolder.isEmpty()) {
        Textfile = std::make_unique<TTextfileWriter>(Plan.TextfileFolder, Plan.Port, Plan.Label, Errors);
        Textfile->Metrics().SetAlarms(Plan.Alarms);
    }
    if (!Plan.OnAlarm.isEmpty())
        Hook = std::make_unique<TAlarmHook>(Plan.OnAlarm, Errors);
    if (Plan.Mqtt) {
        // The setup is copied so that the run's alarms can be added while the plan stays as given.
        TMqttSetup setup = *Plan.Mqtt;
        setup.Alarms = Plan.Alarms;
        Mqtt = std::make_unique<TMqttPublisher>(setup, [this](const std::string& line) { Say("MQTT: " + line); });
    }
    // Only the page's state is made here; the server that shows it starts in StartHttp. Both
    // depend on Plan.Http, so Web is set whenever a server is.
    if (Plan.Http)
        Web = std::make_unique<TWebState>(Plan.Port, Plan.Alarms, Plan.IntervalMs);
    Engine.SetInterval(Plan.IntervalMs);
    Engine.SetFirstTickAtOnce(true);
    Engine.SetKeepGoing(Plan.KeepGoing);
    Engine.SetAlarms(Plan.Alarms);
    for (const auto& [name, alarms] : Plan.SensorAlarms)
        Engine.SetSensorAlarms(name, alarms);
    if (Plan.DescribePort)
        Engine.DescribePortsWith(Plan.DescribePort);
    if (Plan.BeforeReading)
        Engine.BeforeEachReading(Plan.BeforeReading);
}

// Defined here because the header only forward-declares TTextfileWriter and TAlarmHook, and
// unique_ptr needs the complete types to delete them.
TCommandLineRun::~TCommandLineRun() = default;

int TCommandLineRun::Exec()
{
    // A stop asked for by the user gives no exit code, so the readings decide it.
    Stop.OnStop([this] { Finish(); });
    if (!StartHttp())
        return ExitNoStart;
    // Finishing is tested before the start and again before the loop. QCoreApplication::exit does
    // nothing while no loop runs, so a Finish that came earlier would otherwise leave exec
    // waiting.
    if (!Finishing)
        Engine.Start(Plan.Port);
    if (!Finishing)
        QCoreApplication::exec();
    // The reading under way ends, the port closes and what waits is written.
    Engine.Close();
    // The outputs are closed only after the engine, so that they still get what it reports while
    // closing.
    if (Textfile)
        Textfile->End();
    // The state is marked as ended while the server is still up, and only then is the server
    // stopped.
    if (Http) {
        Web->NoteEnded();
        Http->Stop();
    }
    if (Mqtt) {
        Mqtt->Stop(2000);
        if (const std::uint64_t dropped = Mqtt->Dropped())
            Say("MQTT: " + std::to_string(dropped) + " messages the broker did not take in time were left out");
    }
    if (Hook)
        Hook->Finish(10 * 1000);  // an alarm's end, told as the run stops
    // A code given to Finish, such as ExitLost, outranks the count of unanswered readings.
    if (ExitCode)
        return *ExitCode;
    if (Unanswered == 0)
        return ExitAllRead;
    // With 2 of 10 readings unanswered this says "2 of 10" and the run returns 4. The casts match
    // %llu, since the type behind uint64_t differs between platforms.
    std::fprintf(Errors, "thermometer-cli: %llu of %llu readings got no answer\n",
                 static_cast<unsigned long long>(Unanswered), static_cast<unsigned long long>(Taken));
    return ExitSomeUnanswered;
}

bool TCommandLineRun::StartHttp()
{
    if (!Plan.Http)
        return true;
    // Works on a copy of the plan's setup, adding the run's store and unit. On failure the reason
    // is told and the server dropped, and Exec then returns ExitNoStart without starting the
    // engine.
    THttpSetup setup = *Plan.Http;
    setup.StorePath = Plan.StorePath;
    setup.Unit = Plan.Unit;
    Http = std::make_unique<THttpServer>(setup, *Web);
    std::string error;
    if (!Http->Start(error)) {
        Say("--http: cannot serve on " + HostAndPort(setup.Address) + ": " + error);
        Http.reset();
        return false;
    }
    Say("serving " + std::string(setup.CertPem.empty() ? "http" : "https") + "://" + HostAndPort(setup.Address) + "/");
    return true;
}

void TCommandLineRun::Finish(std::optional<int> exitCode)
{
    if (Finishing)
        return;
    // Set before the engine is stopped, so a further Finish made meanwhile returns at once and
    // cannot replace the exit code. The 0 passed to the loop is not used; Exec reads ExitCode.
    Finishing = true;
    ExitCode = exitCode;
    Engine.Stop();
    QCoreApplication::exit(0);
}

// From the engine's thread, and from the publisher's: each line whole.
// What is said may hold names from outside (a port's, a note): their
// control characters are escaped.
void TCommandLineRun::Say(const std::string& line)
{
    // The whole line goes out in one call, so lines from different threads do not mix.
    std::fprintf(Errors, "thermometer-cli: %s\n", PrintableText(line).c_str());
    std::fflush(Errors);
}

void TCommandLineRun::RunStarted()
{
    const std::vector<TSensor>& sensors = Engine.Sensors();
    // The log is given the sensors before it writes its header.
    Log.SetSensors(sensors);
    Log.WriteHeader();
    // Each sensor's alarms as the engine watches them: its own, or every
    // sensor's.
    std::vector<TAlarmSettings> alarms;
    for (std::size_t i = 0; i < sensors.size(); ++i)
        alarms.push_back(Engine.Alarms(i).Current());
    if (Mqtt)
        Mqtt->SetSensors(sensors, alarms);
    if (Web)
        Web->SetSensors(sensors);
    if (Textfile)
        Textfile->SetSensors(sensors);
    // Sensors are known by their index in Engine.Sensors(), so alarms[i] must stay in that order.
    // The outputs get the list of sensors first and then each sensor's alarms.
    for (std::size_t i = 0; i < sensors.size(); ++i) {
        if (Web)
            Web->SetAlarms(i, alarms[i]);
        if (Textfile)
            Textfile->Metrics().SetAlarms(i, alarms[i]);
    }
    if (Textfile)
        Textfile->Write();
}

// Once, at the start: the person sees why the readings come slower.
void TCommandLineRun::PaceSlowed(int neededMs)
{
    if (PaceTold)
        return;
    PaceTold = true;
    const std::size_t sensors = Engine.Sensors().size();
    char took[32];
    // Two times are told: what a round of readings takes, from the engine, and the interval now
    // used, from the argument. With 1320, 1400 and a planned 1000 ms the line says "takes 1.32 s",
    // "every 1.4 s instead of every 1 s".
    std::snprintf(took, sizeof took, "%.2f", Engine.NeededMs() / 1000.0);
    Say("reading " + (sensors == 1 ? std::string("the sensor") : std::to_string(sensors) + " sensors") + " takes " +
        took + " s on this adapter: reading every " + SecondsText(neededMs) + " s instead of every " +
        SecondsText(Plan.IntervalMs) + " s");
}

void TCommandLineRun::StartFailed(const std::string& error, const TLinkFailure& failure)
{
    // A text in `error` is told as it is; when it is empty, the link failure explains the start.
    Say(error.empty() ? StartFailureTitle(failure) + ": " + FailureText(failure, TLanguage::English)
                      : "cannot start: " + error);
    Finish(ExitNoStart);
}

void TCommandLineRun::TimerFailed()
{
    Say("the system gives no timer for the readings");
    Finish(ExitNoStart);
}

void TCommandLineRun::Ticked(const TTick& tick)
{
    // Such a tick is neither logged nor counted. TickLost carries this to TickDone, and RunLost
    // sets the exit code. With KeepGoing the tick goes on below as a gap and counts as unanswered
    // if it has no temperature.
    if (tick.Cause == TGapCause::PortLost && !Plan.KeepGoing) {
        TickLost = true;
        return;  // the run ends with it: no reading, and none to wait for
    }
    Log.WriteReading(Iso8601(QDateTime::fromMSecsSinceEpoch(tick.Time)), tick);
    if (Plan.EachTick)
        Plan.EachTick(tick);
    ++Taken;
    if (!tick.Hundredths)
        ++Unanswered;
    if (Textfile) {
        Textfile->Metrics().NoteTick(tick);
        Textfile->Write();
    }
    if (Mqtt)
        Mqtt->NoteTick(tick, AlarmsOn(tick.Sensor));
    if (Web)
        Web->NoteTick(tick, AlarmsOn(tick.Sensor));
}

void TCommandLineRun::TickDone()
{
    // Reads the flag and clears it in one step, so it affects this tick alone.
    if (std::exchange(TickLost, false))
        return;  // the run ends with its port
    // Ticks counts rounds while Taken counts readings: a Count of 5 with two sensors ends after 5
    // ticks and 10 readings. A Count of 0 sets no end.
    ++Ticks;
    if (Plan.Count != 0 && Ticks >= Plan.Count)
        Finish();
}

std::string TCommandLineRun::Where(std::size_t sensor) const
{
    const std::vector<TSensor>& sensors = Engine.Sensors();
    // One sensor, or an index outside the list, is named by the port alone; otherwise the result
    // looks like "freezer (COM1)".
    if (sensors.size() <= 1 || sensor >= sensors.size())
        return Plan.Port;
    return sensors[sensor].Name + " (" + Plan.Port + ")";
}

// A point made or cleared meanwhile, by the window or another command.
void TCommandLineRun::CalibrationChanged(std::size_t sensor, const TCorrection& correction)
{
    // A refused correction is told with its reason, and must be tested first, since the line below
    // would describe it as being in force.
    if (correction.Refusal()) {
        Say(NotAppliedText(Where(sensor), *correction.Refusal(), Plan.Unit));
        return;
    }
    Say("the calibration of " + Where(sensor) + " changed; readings from now on are " +
        (correction.None() ? std::string("uncorrected") : "corrected: " + CorrectionText(correction, Plan.Unit)));
}

void TCommandLineRun::AlarmChanged(const TAlarmEvent& event)
{
    // The waiting time is the one of this sensor's own alarms, which can differ from the plan's
    // general setting.
    Say(AlarmLine(event, Where(event.Sensor), Engine.Alarms(event.Sensor).Current().NoReadingMs, Plan.Unit));
    if (Textfile)
        Textfile->Metrics().SetAlarm(event);  // written with the tick, or at the end
    const std::vector<TSensor>& sensors = Engine.Sensors();
    // The port's bytes are read in the local encoding and the sensor's name as UTF-8. An index
    // outside the list gives an empty name.
    if (Hook)
        Hook->Run(event, QString::fromLocal8Bit(Plan.Port.c_str()),
                  event.Sensor < sensors.size() ? QString::fromStdString(sensors[event.Sensor].Name) : QString());
    if (Mqtt)
        Mqtt->NoteAlarm(event, AlarmsOn(event.Sensor));
    if (Web)
        Web->NoteAlarm(event, AlarmsOn(event.Sensor));
}

std::vector<TAlarmKind> TCommandLineRun::AlarmsOn(std::size_t sensor) const
{
    // Asked of the engine on each call rather than kept here; the result follows the order of
    // AlarmKinds.
    std::vector<TAlarmKind> on;
    for (const TAlarmKind kind : AlarmKinds)
        if (Engine.Alarms(sensor).On(kind))
            on.push_back(kind);
    return on;
}

void TCommandLineRun::PortLost(const TLinkFailure& failure)
{
    // Nothing is finished here, unlike in RunLost: the outputs only show the port as disconnected
    // until PortBack reverses it. LookEvery is in milliseconds.
    Say("connection lost: " + FailureText(failure, TLanguage::English) + "; the run goes on, and the port is looked for every " +
        std::to_string(TMeasuringEngine::LookEvery / 1000) + " s");
    if (Textfile) {
        Textfile->Metrics().SetConnected(false);
        Textfile->Write();
    }
    if (Web)
        Web->NoteConnected(false);
}

void TCommandLineRun::PortBack()
{
    Say(Plan.Port + " is back; the readings go on");
    if (Textfile) {
        Textfile->Metrics().SetConnected(true);
        Textfile->Write();
    }
    if (Web)
        Web->NoteConnected(true);
}

void TCommandLineRun::RunLost(const TLinkFailure& failure)
{
    Say("connection lost: " + FailureText(failure, TLanguage::English));
    Finish(ExitLost);
}

void TCommandLineRun::StoreNoticed(const TStoreNotice& notice)
{
    const std::string path = QDir::toNativeSeparators(QString::fromStdString(notice.Path)).toStdString();
    // None of these notices ends the run or changes its exit code; they are only told.
    switch (notice.Kind) {
    case TStoreNotice::Failing:
        Say("cannot keep the readings in " + path + ": " + notice.Reason +
            "; the run goes on, and they are written once the store takes them again");
        return;
    case TStoreNotice::Recovered:
        Say("the readings are kept in " + path + " again");
        return;
    case TStoreNotice::MovedAside:
        Say("the store was damaged; it was kept as " + path + " and a new one begun");
        return;
    case TStoreNotice::Newer:
        Say("the store " + path + " belongs to a newer version of the program; it is left alone and nothing is kept");
        return;
    }
}
