// thermometer-cli: the thermometer's readings for scripts, logs and machines
// without a display, on the same link, sensor code and messages as the window.
#include "calibration_command.h"
#include "check/board_check.h"
#include "command_line_run.h"
#include "command_options.h"
#include "demo_script.h"
#include "link/line_trace.h"
#include "os/native_services.h"
#include "os/port_facts.h"
#include "os/port_list.h"
#include "sensor/printable_text.h"
#include "sensor_options.h"
#include "service_command.h"
#include "sim/adapter_profile.h"
#include "sim/demo_sensors.h"
#include "sim/room_climate.h"
#include "sim/sim_board.h"
#include "stop_signal.h"
#include "store/store_path.h"
#include "store_export.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// A line for the person from the MQTT connection.
void SayMqtt(const std::string& line)
{
    // Goes to standard error, apart from the readings, and is flushed so that a log shows each
    // line as it happens.
    std::fprintf(stderr, "thermometer-cli: MQTT: %s\n", line.c_str());
    std::fflush(stderr);
}

// The setup must be present, which parsing has seen to by tying --mqtt-forget to --mqtt.
int ForgetThermometer(const TMqttSetup& setup)
{
    // All or nothing: if a single removal is not confirmed, the exit code says failure, and the
    // person can run the same command again.
    if (!ForgetMqtt(setup, SayMqtt, 15000)) {
        std::fprintf(stderr, "thermometer-cli: MQTT: the broker did not take every removal; nothing is sure to be "
                             "gone\n");
        return ExitNoStart;
    }
    std::fprintf(stderr, "thermometer-cli: MQTT: %s is gone from the broker and from Home Assistant\n",
                 setup.Topics.Id.c_str());
    return ExitAllRead;
}

// Prints one line per port, with tabs between the fields, so that cut or awk can take it apart.
int ListPorts()
{
    for (const TPortInfo& port : ListSerialPorts()) {
        std::string details = port.Details;
        // The details may run over several lines. "A\nB" for ttyUSB0 is printed as ttyUSB0, A and
        // B with tabs between, still one line; with no details the name stands alone, without a
        // tab at its end.
        for (char& c : details)
            if (c == '\n')
                c = '\t';
        std::printf("%s%s%s\n", port.Name.c_str(), details.empty() ? "" : "\t", details.c_str());
    }
    return ExitAllRead;
}

// Ctrl+C or SIGTERM ends the check after the step or reading in hand, with
// the report of what was done.
int CheckPort(const TCommand& command, TSerialServices& services, const TPortFacts& facts, TStopSignal& stop)
{
    TSensorLink link(services);
    link.CalibrateWait();
    const TCheckReport report = CheckBoard(link, command.Plan.Port, facts, [&stop] { return !stop.Asked(); },
                                           command.Plan.Sensors.empty() ? TSensorPick{} : command.Plan.Sensors.front());
    const std::string text = command.Format == TLogFormat::Json ? ReportJson(report) : ReportText(report);
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
    return report.ReadingsWork() ? ExitAllRead : ExitNoStart;
}

// The port as the store keeps it (and the sensors' identities name it).
std::string StablePortOf(const TCommand& command)
{
    return TMeasuringEngine::StablePort(command.Plan.Port, command.Plan.DescribePort);
}

// The port as the person named it, in UTF-8, as what is said names it.
std::string PortShown(const TCommand& command)
{
    return QString::fromLocal8Bit(command.Plan.Port.c_str()).toUtf8().toStdString();
}

// The sensor --sensor names, or the port's one; none (said) when no sensor
// is called that.
std::optional<TSensor> SensorMeant(const TCommand& command)
{
    const std::string stable = StablePortOf(command);
    if (command.SensorNamed.isEmpty())
        return SensorsOf({}, stable, PortShown(command)).front();
    QString error;
    const std::optional<TSensor> sensor =
        FindSensor(command.SensorNamed, stable, StoredSensors(StoreFor(command), stable), error);
    if (!sensor)
        BadOption(error);
    return sensor;
}

// --show-calibration and --clear-calibration: of the sensor named, or of
// every input of the port.
int SeeToCalibration(const TCommand& command)
{
    std::vector<TSensor> sensors;
    const bool every = command.SensorNamed.isEmpty();
    if (every) {
        const std::string stable = StablePortOf(command);
        sensors = EveryInput(stable, PortShown(command), StoredSensors(StoreFor(command), stable));
    } else if (const std::optional<TSensor> sensor = SensorMeant(command)) {
        sensors = {*sensor};
    } else {
        return ExitBadOption;
    }
    return command.ShowCalibration
               ? ShowCalibration(StoreFor(command), PortShown(command), sensors, every, command.Unit, stdout, stderr)
               : ClearCalibration(StoreFor(command), PortShown(command), sensors, every, stdout, stderr);
}

int Measure(TCommand& command, TSerialServices& services, const TPortFacts& facts)
{
    // Before any thread starts, so that none of them is ever interrupted.
    TStopSignal stop;
    std::optional<TLineTrace> trace;
    if (!command.TracePath.isEmpty()) {
        const std::uint64_t limit = command.TraceLimit;
        trace.emplace(services, command.TracePath.toLocal8Bit().toStdString(), limit, [limit] {
            std::fprintf(stderr, "thermometer-cli: the trace reached its limit of %llu KiB and ends there\n",
                         static_cast<unsigned long long>(limit / 1024));
        });
        if (!trace->Error().empty()) {
            std::fprintf(stderr, "thermometer-cli: cannot write the trace %s: %s\n", qPrintable(command.TracePath),
                         trace->Error().c_str());
            return ExitBadOption;
        }
    }
    TSerialServices& bus = trace ? static_cast<TSerialServices&>(*trace) : services;
    if (command.Check)
        return CheckPort(command, bus, facts, stop);
    const std::string stable = StablePortOf(command);
    if (command.Record)
        command.Plan.StorePath = StoreFor(command).toUtf8().toStdString();
    else if (!command.Calibrate)
        command.Plan.Corrections =
            LoadCorrections(StoreFor(command), SensorsOf(command.Plan.Sensors, stable, PortShown(command)), stderr,
                            command.Unit);
    TReadingLog log(stdout, command.Format, command.Unit);
    if (!command.Calibrate) {
        TCommandLineRun run(bus, command.Plan, log, stop, stderr);
        return run.Exec();
    }
    const std::optional<TSensor>& sensor = command.Measured;
    // The converter's own readings over the span; gaps are left out. A port
    // that a recording has (a service's, or the window's) is its own: the
    // span is what the recording keeps in the store meanwhile.
    TCalibrationSpan span;
    const QString store = StoreFor(command);
    // The store must take the point before it is measured.
    if (const int exitCode = CheckStoreToCalibrate(store, stderr); exitCode != ExitAllRead)
        return exitCode;
    if (BeingRecorded(store, stable, QDateTime::currentMSecsSinceEpoch())) {
        std::fprintf(stderr, "thermometer-cli: %s is being recorded into %s; the point is measured from the "
                             "recording's readings\n",
                     PrintableText(command.Plan.Port).c_str(),
                     PrintableText(QDir::toNativeSeparators(store).toUtf8().toStdString()).c_str());
        span = SpanFromRecording(store, stable, *sensor, command.Seconds, log, [&stop] { return stop.Asked(); });
    } else {
        command.Plan.EachTick = [&span](const TTick& tick) {
            if (tick.Hundredths)
                span.Add(*tick.Hundredths);
        };
        TCommandLineRun run(bus, command.Plan, log, stop, stderr);
        const int exitCode = run.Exec();
        if (exitCode == ExitNoStart || exitCode == ExitLost)
            return exitCode;
    }
    if (stop.Asked()) {
        std::fprintf(stderr, "thermometer-cli: calibration stopped; nothing kept\n");
        return ExitBadOption;
    }
    TCalibrationPoint point = command.Point;
    point.Made = QDateTime::currentMSecsSinceEpoch();
    point.Mean = span.Mean();
    point.Spread = span.Spread();
    point.Count = span.Count();
    return KeepCalibrationPoint(store, PortShown(command), *sensor, point, command.Unit, stdout, stderr);
}

// The demo's board: one converter reading the room, or, for several
// sensors and for the check, six places on two converters. A script sets
// what every sensor measures, or each sensor's.
int MeasureDemo(TCommand& command)
{
    TNativeServices native;
    TSimBoard board([&native] { return native.ReadTicks(); });
    const QByteArray adapter = qgetenv("THERMO_DEMO_ADAPTER");
    if (!adapter.isEmpty() && !UseAdapter(adapter.toStdString(), board))
        return BadOption(QStringLiteral("THERMO_DEMO_ADAPTER: no adapter called '%1'").arg(QString::fromLocal8Bit(adapter)));
    const TPortFacts facts = SimulatedPortFacts(adapter.toStdString());
    // The simulated port is listed while its adapter is plugged in.
    command.Plan.DescribePort = [&board, facts](const std::string&) {
        TPortFacts listed = facts;
        listed.Exists = board.Listed();
        return listed;
    };
    const std::vector<TSensorPick>& sensors = command.Plan.Sensors;
    const bool several = !sensors.empty() || command.Check;
    if (several)
        UseDemoSensors(board);
    const QByteArray scriptText = qgetenv("THERMO_DEMO_SCRIPT");
    if (scriptText.isEmpty()) {
        if (!several)
            board.Converter().SetSampleSource(TRoomClimate());
        return Measure(command, board, facts);
    }
    const std::optional<TDemoScript> script = TDemoScript::Parse(scriptText.toStdString());
    if (!script)
        return BadOption(QStringLiteral("THERMO_DEMO_SCRIPT: each entry is a temperature, temperatures apart by /, "
                                        "--, reset, lost or lost:SECONDS"));
    if (!script->Fits(std::max<std::size_t>(1, sensors.size())))
        return BadOption(QStringLiteral("THERMO_DEMO_SCRIPT: an entry of temperatures apart by / gives one for each "
                                        "sensor"));
    // Every channel measures the first sample; each sensor's its own.
    std::vector<std::int16_t> samples(std::max<std::size_t>(1, sensors.size()));
    for (std::int32_t address = TSensorId::FirstAddress; address <= TSensorId::LastAddress; ++address)
        if (TMcp342xModel* converter = board.ConverterAt(static_cast<std::uint8_t>(address)))
            converter->SetSampleSource([&samples] { return samples.front(); });
    for (std::size_t i = 0; i < sensors.size(); ++i) {
        TMcp342xModel* converter = board.ConverterAt(static_cast<std::uint8_t>(sensors[i].Address));
        if (converter && sensors[i].Channel <= converter->Channels())
            converter->SetSampleSource(sensors[i].Channel, [&samples, i] { return samples[i]; });
    }
    command.Plan.BeforeReading = [&](std::uint64_t index) { script->Apply(index, board, sensors, samples); };
    if (command.Check)
        script->Apply(0, board, sensors, samples);  // the check's board is the script's first
    return Measure(command, board, facts);
}

// What the command line asks for, done.
int RunCommand(const QStringList& arguments)
{
    TCommand command;
    if (const std::optional<int> exitCode = ParseCommandLine(arguments, command))
        return *exitCode;
    if (command.List)
        return ListPorts();
    if (command.Export)
        return ExportReadings(command.ExportPlan, stdout, stderr);
    if (command.MqttForget)
        return ForgetThermometer(*command.Plan.Mqtt);
    if (command.InstallService)
        return InstallService(command, arguments);
    if (command.RemoveService)
        return RemoveService(command);
    // The demo's port as the system would describe it; MeasureDemo follows
    // its board's adapter in and out.
    if (command.Demo) {
        const TPortFacts facts = SimulatedPortFacts(qgetenv("THERMO_DEMO_ADAPTER").toStdString());
        command.Plan.DescribePort = [facts](const std::string&) { return facts; };
    } else {
        command.Plan.DescribePort = [](const std::string& portName) { return DescribePort(portName); };
    }
    if (command.ShowCalibration || command.ClearCalibration)
        return SeeToCalibration(command);
    if (command.Calibrate) {
        command.Measured = SensorMeant(command);
        if (!command.Measured)
            return ExitBadOption;
        // The one sensor is read; the port's own keeps its name.
        const TSensor& sensor = *command.Measured;
        if (sensor.Name != PortShown(command))
            command.Plan.Sensors = {TSensorPick{sensor.Id.Address, sensor.Id.Channel, sensor.Name}};
    }
    if (command.Demo)
        return MeasureDemo(command);
    TNativeServices native;
    return Measure(command, native, command.Check ? DescribePort(command.Plan.Port) : TPortFacts{});
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("thermometer-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(THERMO_VERSION));
    const QStringList arguments = QCoreApplication::arguments();
    if (StartedAsService(arguments))
        return RunAsService(arguments, [&arguments] { return RunCommand(arguments); });
    return RunCommand(arguments);
}
