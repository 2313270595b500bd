#include "command_options.h"

#include "alarm_options.h"
#include "command_words.h"
#include "console_text.h"
#include "http_options.h"
#include "mqtt_options.h"
#include "os/stable_port_name.h"
#include "record/time_bound.h"
#include "sensor/printable_text.h"
#include "sensor_options.h"
#include "service_paths.h"
#include "settings/app_settings.h"
#include "store/store_path.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>
#include <vector>

namespace {

const char* const Description =
    "Reads the temperature converters on the serial-port interface board and\n"
    "writes the readings to standard output, one line each.\n"
    "\n"
    "PORT is a name as the window takes it: COM1 ... COM256, ttyUSB0, ttyACM0 or\n"
    "a path such as /dev/serial/by-id/usb-...\n"
    "\n"
    "Without --sensor the one sensor is channel 1 of the converter at 0x68,\n"
    "named after the port. With --sensor ADDR:CHANNEL[=NAME], given once a\n"
    "sensor, each tick reads every sensor named, a line each.\n"
    "\n"
    "When a board does not read, --check PORT says which step fails and what\n"
    "to try, and which converters answer; --trace FILE records the bus for\n"
    "PulseView.\n"
    "\n"
    "--record PORT keeps every reading in the window's store (or --store FILE)\n"
    "until stopped, watches the alarms given by --high, --low, --hysteresis,\n"
    "--hold and --no-reading (or --settings FILE, the window's settings file),\n"
    "for every sensor or, as NAME=VALUE, for one, runs --on-alarm COMMAND for\n"
    "each alarm that starts or ends, and rides out an adapter pulled out: the\n"
    "port is looked for every 3 s and the readings go on when it is back.\n"
    "--textfile rides it out too.\n"
    "\n"
    "--calibrate --reference C PORT measures a sensor (--sensor, or the one)\n"
    "beside a reference thermometer for --seconds (30) and keeps the point in\n"
    "the store; one point corrects by an offset, two at least 5 °C apart by a\n"
    "line. Every reading of the sensor is corrected from then on, by the\n"
    "window, --record and a plain read alike; --show-calibration and\n"
    "--clear-calibration see to the points, of one sensor or of the port's.\n"
    "\n"
    "--export writes the readings the window has kept (of PORT, or of every\n"
    "port; of one sensor with --sensor NAME) in the chosen format, while the\n"
    "window goes on recording; with --since and --until, those of a span only.\n"
    "\n"
    "Exit status:\n"
    "  0  every reading was taken (--check: the readings work; --export: all\n"
    "     were written)\n"
    "  1  a bad option, a trace that cannot be written, or a calibration\n"
    "     refused (nothing is kept)\n"
    "  2  the port did not open, no interface board was found on it, or the\n"
    "     converter did not answer (--check: a step failed; --export: the\n"
    "     store could not be read)\n"
    "  3  the connection was lost during the run (readings so far are kept;\n"
    "     not with --record or --textfile, which wait for the port)\n"
    "  4  the run ended with some readings unanswered (a reading is one\n"
    "     sensor's at one tick)\n"
    "SIGINT and SIGTERM end the run between readings; the last line is complete.";

// An option as --help lists it. `Value` names its value (none: a switch);
// %1 in the text is the store's default path.
struct TOption {
    const char* Name;
    const char* Text;
    const char* Value = nullptr;
    const char* Default = nullptr;
};

// A table per mode, in the order --help lists them.
const TOption ReadingOptions[] = {
    {"sensor",
     "A sensor to read: a converter's address 0x68 to 0x6F (or 68 to 6F), a channel 1 to 4, and a name of letters, "
     "digits, - and _ (at most 32; default ADDR-CHANNEL, such as 0x6A-2); give it once a sensor. Without it, channel "
     "1 at 0x68, named after the port. With --calibrate, --show-calibration, --clear-calibration and --export: the "
     "one sensor meant, by its name or its input.",
     "ADDR:CHANNEL[=NAME]"},
    {"interval", "Seconds between ticks, 0.1 or more (default 1); each tick reads every sensor.", "SECONDS", "1"},
    {"count", "Ticks to take, a reading of each sensor; 0 reads until interrupted (default 1).", "N", "1"},
    {"format",
     "Output: text (\"25.00 °C\", \"fridge 25.00 °C\" with several sensors), csv "
     "(time,celsius,raw_celsius,sensor) or json (one object a line). Default text.",
     "FORMAT", "text"},
    {"unit",
     "Text in degrees Celsius (C, the default), Fahrenheit (F) or kelvins (K); csv and json add a fahrenheit or "
     "kelvin field. MQTT and /metrics stay in Celsius.",
     "C|F|K", "C"},
    {"demo", "Read a simulated board with a drifting room temperature; with --sensor (and for --check), one with an "
     "MCP3424 at 0x68 and an MCP3422 at 0x69, six places from a freezer to an incubator. It answers on any port name "
     "and opens none; unnamed, its port is COM1, on every system. Its readings are kept apart, in "
     "demo-readings.sqlite."},
    {"list", "List the serial ports present (none is opened) and exit."},
    {"trace",
     "Record every line change and look at CTS, with its time, to FILE as a VCD trace (scl, sda, cts) for "
     "PulseView, sigrok-cli or GTKWave.",
     "FILE"},
    {"trace-limit", "End the trace at this size (default 100 MiB).", "KIB", "102400"},
};

const TOption CheckOptions[] = {
    {"check",
     "Check the port step by step (the port, the adapter, the board, the converters that answer at 0x68 to 0x6F "
     "with a reading of each of their channels, ten readings) and say what to do where one fails; --format json "
     "gives the report as JSON. Exit 0 when the readings work, 2 otherwise."},
};

const TOption ExportOptions[] = {
    {"export",
     "Write the readings the window has stored (of PORT when one is named, of the sensor named by --sensor) and "
     "exit; text lines start with their time."},
    {"since",
     "With --export: from this time, ISO 8601 (2026-12-15, 2026-12-15T09:30, 2026-12-15T00:30:00Z); a date is its "
     "whole day.",
     "TIME"},
    {"until", "With --export: up to this time, as for --since.", "TIME"},
    {"store",
     "The store to read, to keep the readings in (--record) and to take the calibration from (default: %1).",
     "FILE"},
};

const TOption CalibrationOptions[] = {
    {"calibrate",
     "Read a sensor of PORT (--sensor, or the one) beside a reference thermometer for --seconds, then keep the "
     "point in the store (--store): one point corrects by an offset, two at least 5 °C apart by a line. Refused, "
     "with exit 1, when the readings have not settled or are far from the reference."},
    {"reference",
     "With --calibrate: what the reference thermometer reads, in degrees Celsius (-102.40 to 102.39).", "C"},
    {"seconds", "With --calibrate: how long to read, 3 to 3600 (default 30).", "N", "30"},
    {"note", "With --calibrate: what the reference is, kept with the point (\"glass thermometer 4711\").", "TEXT"},
    {"show-calibration",
     "List the calibration points of the sensor named by --sensor, or of every sensor of PORT, with their dates "
     "and notes, and the correction in force."},
    {"clear-calibration",
     "Remove the calibration of the sensor named by --sensor, or of every sensor of PORT: its readings are "
     "uncorrected from then on (earlier readings keep theirs)."},
};

const TOption RecordOptions[] = {
    {"record",
     "Keep every reading in the store, as the window does, and read until stopped unless --count is given; a lost "
     "port is waited for."},
    {"textfile",
     "Keep DIR/thermometer-<port>.prom up to date for node_exporter's textfile collector, replaced whole after "
     "each tick; reads until stopped unless --count is given.",
     "DIR"},
    {"high",
     "Alarm when the temperature is above C degrees Celsius: of every sensor, or as NAME=C of that sensor (give "
     "it once for every sensor and once a sensor).",
     "[NAME=]C"},
    {"low", "Alarm when the temperature is below C degrees Celsius; NAME=C as for --high.", "[NAME=]C"},
    {"hysteresis",
     "How far back inside a limit the temperature must come for its alarm to end (default 0.5); NAME=C as for "
     "--high.",
     "[NAME=]C"},
    {"hold", "How long a limit must be passed before its alarm starts (default 0); NAME=SECONDS as for --high.",
     "[NAME=]SECONDS"},
    {"no-reading",
     "Alarm when a sensor has gone this long without a reading (default 60 once any alarm option is given; 0: "
     "never); NAME=SECONDS as for --high.",
     "[NAME=]SECONDS"},
    {"settings",
     "Read the alarms, and the sensors unless --sensor is given, from this settings file, in the window's own "
     "format (a copy of the window's thermometer.ini); the options above win over it.",
     "FILE"},
    {"on-alarm",
     "Run COMMAND (split into words as a shell would, but no shell runs it) each time an alarm starts or ends, "
     "with THERMOMETER_EVENT, THERMOMETER_ALARM, THERMOMETER_CELSIUS, THERMOMETER_LIMIT, THERMOMETER_PORT, "
     "THERMOMETER_SENSOR and THERMOMETER_TIME in its environment; it is ended after 30 s.",
     "COMMAND"},
    {"install-service",
     "Windows: record PORT as a service that starts with the system (thermometer-PORT, as LocalService), with "
     "the options given, into the system's store (%ProgramData%\\thermometer\\readings.sqlite) and with "
     "%ProgramData%\\thermometer\\thermometer-PORT.ini as its settings file where there is one; needs administrator rights."},
    {"remove-service", "Windows: stop the service of PORT and remove it; its readings stay."},
};

const TOption MqttOptions[] = {
    {"mqtt",
     "With --record: publish to the MQTT broker at URL, mqtt://[USER@]HOST[:PORT] (1883) or "
     "mqtts://[USER@]HOST[:PORT] (8883, TLS; the broker's certificate and name are always verified), with Home "
     "Assistant's discovery.",
     "URL"},
    {"mqtt-password-file", "The broker's password, read from FILE at start.", "FILE"},
    {"mqtt-cafile", "The certificate authority of an mqtts:// broker (default: the system's).", "FILE"},
    {"mqtt-id",
     "The thermometer's name in topics and in Home Assistant (default: from the adapter's /dev/serial/by-id name, "
     "else the port's).",
     "ID"},
    {"mqtt-topic", "The topics' first level (default thermometer).", "PREFIX"},
    {"mqtt-interval",
     "Publish a reading at least this often, in seconds (default 10); more often when it moves by 0.05 °C.",
     "SECONDS"},
    {"mqtt-discovery-prefix", "Home Assistant's discovery prefix (default homeassistant).", "PREFIX"},
    {"mqtt-forget",
     "With --mqtt: remove this thermometer from Home Assistant and the broker (every retained message it "
     "publishes), and exit."},
};

const TOption HttpOptions[] = {
    {"http",
     "With --record: serve the live page, the history, a read-only JSON API and /metrics on [ADDR:]PORT (ADDR "
     "127.0.0.1 unless given; 0.0.0.0, [::] and [::1] allowed).",
     "[ADDR:]PORT"},
    {"http-password-file",
     "The password of the web login (HTTP Basic), read from FILE at start; needed on any address but loopback.",
     "FILE"},
    {"http-user", "The web login's user name (default thermometer).", "NAME"},
    {"http-cert", "Serve HTTPS with this certificate (PEM).", "FILE"},
    {"http-key", "The certificate's private key (PEM).", "FILE"},
};

template <std::size_t N>
void AddOptions(QCommandLineParser& parser, const TOption (&table)[N])
{
    for (const TOption& option : table) {
        QCommandLineOption added(QString::fromLatin1(option.Name),
                                 QString::fromUtf8(option.Text).replace(
                                     QLatin1String("%1"), QDir::toNativeSeparators(StoreFilePath())));
        if (option.Value)
            added.setValueName(QString::fromLatin1(option.Value));
        if (option.Default)
            added.setDefaultValue(QString::fromLatin1(option.Default));
        parser.addOption(added);
    }
}

// The options as the choosers take them, by their long names.
struct TGiven {
    const QCommandLineParser& Parser;

    bool Set(const char* name) const { return Parser.isSet(QLatin1String(name)); }
    QString Value(const char* name) const { return Parser.value(QLatin1String(name)); }
    QStringList Values(const char* name) const { return Parser.values(QLatin1String(name)); }
    std::optional<QString> Maybe(const char* name) const
    {
        return Set(name) ? std::optional<QString>(Value(name)) : std::nullopt;
    }
};

// What a warning the options leave open says, as the program starts.
void Warn(const QStringList& warnings)
{
    for (const QString& warning : warnings)
        std::fprintf(stderr, "thermometer-cli: warning: %s\n", qPrintable(warning));
}

std::optional<int> ParseReading(const TGiven& given, TCommand& command)
{
    bool ok = false;
    const double seconds = given.Value("interval").toDouble(&ok);
    if (!ok || !(seconds >= 0.1 && seconds <= 86400))
        return BadOption(QStringLiteral("--interval must be a number of seconds from 0.1 to 86400"));
    command.Plan.IntervalMs = static_cast<int>(std::lround(seconds * 1000));
    command.Plan.Count = given.Value("count").toULongLong(&ok);
    if (!ok)
        return BadOption(QStringLiteral("--count must be a whole number, 0 or more"));
    command.TracePath = given.Value("trace");
    command.TraceLimit = given.Value("trace-limit").toULongLong(&ok) * 1024;
    if (!ok || command.TraceLimit == 0)
        return BadOption(QStringLiteral("--trace-limit must be a whole number of KiB, 1 or more"));
    const QString formatName = given.Value("format");
    if (formatName == QLatin1String("text"))
        command.Format = TLogFormat::Text;
    else if (formatName == QLatin1String("csv"))
        command.Format = TLogFormat::Csv;
    else if (formatName == QLatin1String("json"))
        command.Format = TLogFormat::Json;
    else
        return BadOption(QStringLiteral("--format must be text, csv or json"));
    command.Demo = given.Set("demo");
    command.List = given.Set("list");
    command.Check = given.Set("check");
    if (command.Check && command.Format == TLogFormat::Csv)
        return BadOption(QStringLiteral("--check writes text or json"));
    const std::optional<TTempUnit> chosenUnit = UnitFromLetter(given.Value("unit").toStdString());
    if (!chosenUnit)
        return BadOption(QStringLiteral("--unit must be C, F or K"));
    command.Unit = command.Plan.Unit = command.ExportPlan.Unit = *chosenUnit;
    return std::nullopt;
}

std::optional<int> ParseRecording(const TGiven& given, TCommand& command)
{
    command.Record = given.Set("record") || command.InstallService || command.AsService;
    if (given.Set("textfile")) {
        command.Plan.TextfileFolder = given.Value("textfile");
        if (!QFileInfo(command.Plan.TextfileFolder).isDir())
            return BadOption(QStringLiteral("--textfile: %1 is not a folder").arg(command.Plan.TextfileFolder));
    }
    // A service reads until it is stopped, and waits for a lost port.
    command.Plan.KeepGoing = command.Record || given.Set("textfile");
    if (command.Plan.KeepGoing && !given.Set("count"))
        command.Plan.Count = 0;
    const TAlarmChoice alarms = ChooseAlarms([&given](const char* name) { return given.Values(name); });
    if (!alarms.Error.isEmpty())
        return BadOption(alarms.Error);
    command.Plan.Alarms = alarms.Settings;
    command.Plan.SensorAlarms = alarms.Sensors;
    command.Plan.OnAlarm = given.Value("on-alarm");
    if (given.Set("on-alarm")) {
        const std::optional<QStringList> words = SplitCommandWords(command.Plan.OnAlarm);
        if (!words)
            return BadOption(QStringLiteral("--on-alarm: a quote is not closed"));
        if (words->isEmpty())
            return BadOption(QStringLiteral("--on-alarm names no program"));
    }
    if ((alarms.Any || given.Set("on-alarm")) && !command.Plan.KeepGoing)
        return BadOption(QStringLiteral("the alarms and --on-alarm go with --record or --textfile"));
    return std::nullopt;
}

std::optional<int> ParseCalibration(const TGiven& given, TCommand& command)
{
    command.Calibrate = given.Set("calibrate");
    command.ShowCalibration = given.Set("show-calibration");
    command.ClearCalibration = given.Set("clear-calibration");
    const int calibrations = command.Calibrate + command.ShowCalibration + command.ClearCalibration;
    if (calibrations > 1)
        return BadOption(QStringLiteral("one of --calibrate, --show-calibration and --clear-calibration at a time"));
    if (calibrations && (given.Set("export") || command.Record || command.Check || command.List ||
                         given.Set("textfile") || given.Set("trace")))
        return BadOption(QStringLiteral("the calibration options go on their own, with a port"));
    for (const char* option : {"reference", "seconds", "note"})
        if (given.Set(option) && !command.Calibrate)
            return BadOption(QStringLiteral("--%1 goes with --calibrate").arg(QLatin1String(option)));
    if ((command.Calibrate || command.ShowCalibration) && command.Format != TLogFormat::Text)
        return BadOption(QStringLiteral("--%1 writes text only; --format goes with a read, --check and --export")
                             .arg(command.Calibrate ? QStringLiteral("calibrate") : QStringLiteral("show-calibration")));
    if (!command.Calibrate)
        return std::nullopt;
    if (!given.Set("reference"))
        return BadOption(QStringLiteral("--calibrate needs --reference C, what the reference thermometer reads"));
    const std::optional<std::int32_t> degrees = ParseDegrees(given.Value("reference"));
    if (!degrees)
        return BadOption(QStringLiteral("--reference must be a temperature in degrees Celsius, such as 25.3"));
    if (!ReferenceInRange(*degrees))
        return BadOption(
            QStringLiteral("--reference must be from -102.40 to 102.39 degrees Celsius, what the converter reads"));
    command.Point.Reference = *degrees;
    bool ok = false;
    command.Seconds = given.Value("seconds").toInt(&ok);
    if (!ok || command.Seconds < FewestReadings || command.Seconds > 3600)
        return BadOption(QStringLiteral("--seconds must be a whole number from 3 to 3600"));
    const std::string noteText = given.Value("note").trimmed().toUtf8().toStdString();
    if (const std::string problem = NoteProblem(noteText, MostNoteCharacters); !problem.empty())
        return BadOption(QStringLiteral("--note must be one line of plain text, %1 characters at most: %2")
                             .arg(MostNoteCharacters)
                             .arg(QString::fromStdString(problem)));
    command.Point.Note = noteText;
    // One reading a second unless --interval says otherwise; the span must
    // hold the fewest readings a point is made of.
    const std::int64_t spanMs = static_cast<std::int64_t>(command.Seconds) * 1000;
    if (spanMs < static_cast<std::int64_t>(FewestReadings) * command.Plan.IntervalMs)
        return BadOption(QStringLiteral("--seconds %1 holds fewer than %2 readings at --interval %3; give more "
                                        "seconds or a shorter interval")
                             .arg(command.Seconds)
                             .arg(FewestReadings)
                             .arg(given.Value("interval")));
    command.Plan.Count = static_cast<std::uint64_t>(spanMs / command.Plan.IntervalMs);
    return std::nullopt;
}

std::optional<int> ParseExport(const TGiven& given, const QStringList& ports, TCommand& command)
{
    TExportPlan& plan = command.ExportPlan;
    plan.Format = command.Format;
    plan.Store = StoreFor(command);
    plan.Port = ports.isEmpty() ? std::string() : ports.front().toUtf8().toStdString();
    plan.Sensor = command.SensorNamed.toStdString();
    for (const auto& [option, end, bound] :
         {std::tuple("since", false, &plan.Since), std::tuple("until", true, &plan.Until)}) {
        if (!given.Set(option))
            continue;
        const std::optional<std::int64_t> time = ParseTimeBound(given.Value(option), end);
        if (!time)
            return BadOption(QStringLiteral("--%1 must be an ISO 8601 date or time, such as 2026-12-15 or "
                                            "2026-12-15T09:30")
                                 .arg(QLatin1String(option)));
        *bound = *time;
    }
    return std::nullopt;
}

// The sensors to read: those of --sensor, else those of the settings file.
// A calibration and an export mean one sensor, or none.
std::optional<int> ParseSensors(const TGiven& given, TCommand& command)
{
    const QStringList values = given.Values("sensor");
    if (command.Calibrate || command.ShowCalibration || command.ClearCalibration || command.Export) {
        if (values.size() > 1)
            return BadOption(QStringLiteral("--sensor: %1 goes with one sensor at a time")
                                 .arg(command.Export ? QStringLiteral("--export") : QStringLiteral("a calibration")));
        command.SensorNamed = values.value(0);
        return std::nullopt;
    }
    const TSensorChoice sensors = ChooseSensors(values);
    if (!sensors.Error.isEmpty())
        return BadOption(sensors.Error);
    command.Plan.Sensors = sensors.Picks;
    if (values.isEmpty() && given.Set("settings")) {
        TSettingsFile file(given.Value("settings"));
        command.Plan.Sensors = file.Load().Sensors;
        for (const QString& skipped : file.SkippedSensors())
            Warn({QStringLiteral("--settings: the sensor %1 is none this program can read; it is left out")
                      .arg(skipped)});
        const std::string problem = SensorListProblem(command.Plan.Sensors);
        if (!problem.empty())
            return BadOption(QStringLiteral("--settings: %1").arg(QString::fromStdString(problem)));
    }
    return std::nullopt;
}

// The alarms given for one sensor name one the run reads.
std::optional<int> CheckAlarmNames(const TCommand& command)
{
    const std::vector<TSensor> sensors = SensorsOf(command.Plan.Sensors, {}, command.Plan.Port);
    QStringList names;
    for (const TSensor& sensor : sensors)
        names << QString::fromStdString(sensor.Name);
    for (const auto& [name, alarms] : command.Plan.SensorAlarms) {
        static_cast<void>(alarms);
        if (!names.contains(QString::fromStdString(name)))
            return BadOption(QStringLiteral("the alarms are given for %1, which is none of the sensors read (%2)")
                                 .arg(QString::fromStdString(name), names.join(QStringLiteral(", "))));
    }
    return std::nullopt;
}

std::optional<int> ParsePublishing(const TGiven& given, TCommand& command)
{
    const auto option = [&given](const char* name) { return given.Maybe(name); };
    const TMqttChoice mqttChoice = ChooseMqtt(option, command.Plan.Port,
                                              command.Plan.Label == command.Plan.Port ? std::string() : command.Plan.Label,
                                              THERMO_VERSION);
    if (!mqttChoice.Error.isEmpty())
        return BadOption(mqttChoice.Error);
    Warn(mqttChoice.Warnings);
    command.Plan.Mqtt = mqttChoice.Setup;
    if (command.Plan.Mqtt && !command.MqttForget && !command.Record)
        return BadOption(QStringLiteral("--mqtt goes with --record"));
    const THttpChoice httpChoice = ChooseHttp(option);
    if (!httpChoice.Error.isEmpty())
        return BadOption(httpChoice.Error);
    Warn(httpChoice.Warnings);
    command.Plan.Http = httpChoice.Setup;
    if (command.Plan.Http && !command.Record)
        return BadOption(QStringLiteral("--http goes with --record"));
    return std::nullopt;
}

// The help in UTF-8, as everything else the program writes (Qt's own
// would be in the system's code page on Windows).
int ShowHelp(const QString& text)
{
    WriteText(stdout, text.toUtf8().toStdString());
    return ExitAllRead;
}

}  // namespace

QString StoreFor(const TCommand& command)
{
    if (!command.StorePath.isEmpty())
        return command.StorePath;
    if (command.InstallService || command.RemoveService || command.AsService)
        return ServiceStorePath(command.Demo);
    return StoreFilePath(command.Demo ? QStringLiteral("demo-readings.sqlite") : QStringLiteral("readings.sqlite"));
}

int BadOption(const QString& message)
{
    std::fprintf(stderr, "thermometer-cli: %s\nTry 'thermometer-cli --help'.\n", qPrintable(message));
    return ExitBadOption;
}

std::optional<int> ParseCommandLine(const QStringList& arguments, TCommand& command)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(Description));
    parser.addPositionalArgument(QStringLiteral("PORT"), QStringLiteral("the serial port of the interface board"),
                                 QStringLiteral("[PORT]"));
    AddOptions(parser, ReadingOptions);
    AddOptions(parser, CheckOptions);
    AddOptions(parser, ExportOptions);
    AddOptions(parser, CalibrationOptions);
    AddOptions(parser, RecordOptions);
    AddOptions(parser, MqttOptions);
    AddOptions(parser, HttpOptions);
    QCommandLineOption asService(QStringLiteral("as-service"));  // how the service manager starts it
    asService.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(asService);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    if (!parser.parse(arguments))
        return BadOption(parser.errorText());
    // Qt's own --help-all, with its generic options: only its own handling
    // prints those (on Windows in the system's code page, or in a message
    // box where there is no console), and exits.
    if (parser.isSet(QStringLiteral("help-all")))
        parser.process(QStringList{arguments.value(0), QStringLiteral("--help-all")});
    if (parser.isSet(help))
        return ShowHelp(parser.helpText());
    if (parser.isSet(version))
        parser.showVersion();
    command.InstallService = parser.isSet(QStringLiteral("install-service"));
    command.RemoveService = parser.isSet(QStringLiteral("remove-service"));
    command.AsService = parser.isSet(asService);
    // A service reads its port's settings file, where there is one, unless
    // --settings names another.
    const QString settings = ServiceSettingsPath(parser.positionalArguments().value(0, QStringLiteral("COM1")));
    if ((command.InstallService || command.AsService) && !parser.isSet(QStringLiteral("settings")) &&
        QFileInfo::exists(settings) && !parser.parse(arguments + QStringList{QStringLiteral("--settings"), settings}))
        return BadOption(parser.errorText());

    const TGiven given{parser};
    if (const std::optional<int> bad = ParseReading(given, command))
        return bad;
    if (const std::optional<int> bad = ParseRecording(given, command))
        return bad;
    const QStringList ports = parser.positionalArguments();
    if (ports.size() > 1)
        return BadOption(QStringLiteral("one port at a time"));
    command.Export = given.Set("export");
    if ((given.Set("since") || given.Set("until")) && !command.Export)
        return BadOption(QStringLiteral("--since and --until go with --export"));
    if (const std::optional<int> bad = ParseCalibration(given, command))
        return bad;
    if (const std::optional<int> bad = ParseSensors(given, command))
        return bad;
    if (given.Set("store") && !command.Export && !command.Record && command.Check)
        return BadOption(QStringLiteral("--store does not go with --check"));
    if (command.InstallService + command.RemoveService + command.AsService > 1 ||
        ((command.InstallService || command.RemoveService || command.AsService) &&
         (command.Export || command.Check || command.List || command.Calibrate || command.ShowCalibration ||
          command.ClearCalibration || given.Set("mqtt-forget"))))
        return BadOption(QStringLiteral("--install-service and --remove-service go on their own, with a port (and "
                                        "--install-service with the options of --record)"));
    if (command.Export && command.Record)
        return BadOption(QStringLiteral("--export or --record, not both"));
    command.StorePath = given.Value("store");
    if (command.Export)
        return ParseExport(given, ports, command);
    command.MqttForget = given.Set("mqtt-forget");
    if (command.MqttForget && !given.Set("mqtt"))
        return BadOption(QStringLiteral("--mqtt-forget goes with --mqtt"));
    // The thermometer to forget is named by its port, or by its MQTT name.
    if (ports.isEmpty() && !command.Demo && !command.List && !(command.MqttForget && given.Set("mqtt-id")))
        return BadOption(QStringLiteral("which port? Name one, or use --list to see them"));
    command.Plan.Port = ports.isEmpty() ? std::string("COM1") : ports.front().toLocal8Bit().toStdString();
    if (command.Plan.Port.empty())
        return BadOption(QStringLiteral("the port name is empty"));
    command.Plan.Label = command.Demo ? command.Plan.Port : PortLabel(command.Plan.Port);
    if (const std::optional<int> bad = CheckAlarmNames(command))
        return bad;
    return ParsePublishing(given, command);
}
