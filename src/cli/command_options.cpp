/*
 * Turns the command line into a filled TCommand, or into an exit code when the program should end
 * at once. ParseCommandLine registers the option table with Qt's parser, settles the Windows
 * service's options, works out which modes the run has, and only then reads the settings file. The
 * parsing steps then run one after another over the same TGiven and TCommand; a step that returns
 * a value ends the parsing, and an empty optional means go on. The order matters, because later
 * steps read or overwrite fields that earlier ones filled, such as the interval, the count and the
 * format. Option values go through TGiven, which puts the command line before the file and the
 * file before the parser's defaults.
 */
#include "command_options.h"

#include "alarm_options.h"
#include "command_words.h"
#include "console_text.h"
#include "http_options.h"
#include "mqtt_options.h"
#include "option_manual.h"
#include "option_table.h"
#include "os/stable_port_name.h"
#include "record/time_bound.h"
#include "sensor/printable_text.h"
#include "sensor_options.h"
#include "service_paths.h"
#include "settings/app_settings.h"
#include "settings_options.h"
#include "store/store_path.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>
#include <vector>

namespace {

// The help's opening text, held as UTF-8 because of the degree sign, so it has to reach Qt through
// fromUtf8. It repeats limits and exit codes that the code enforces elsewhere; change them
// together.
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
    "--hold and --no-reading (each option also a key of --settings FILE),\n"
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

// The options as the table gives them to the parser.
void AddOptions(QCommandLineParser& parser)
{
    for (const TOptionEntry& option : Options()) {
        // Replacing the placeholder rather than using arg() leaves a text without one as it is.
        // The path shown is the default store's, whatever --store says in the same command.
        QCommandLineOption added(QString::fromLatin1(option.Name),
                                 QString::fromUtf8(option.Text).replace(
                                     QLatin1String("%1"), QDir::toNativeSeparators(StoreFilePath())));
        // A value name is what makes Qt expect a value after the option; without one the option is
        // a plain switch.
        if (option.Value)
            added.setValueName(QString::fromLatin1(option.Value));
        // A default makes parser.value() answer for an option nobody gave, while isSet() stays
        // false. TGiven relies on that difference to tell a given value from a default.
        if (option.Default)
            added.setDefaultValue(QString::fromLatin1(option.Default));
        // Hidden options are still parsed; they are just left out of the help text.
        if (option.Hidden)
            added.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(added);
    }
}

// The run the command line asks for, as the options' modes name it.
unsigned RunModes(const QCommandLineParser& parser)
{
    // Looks at the command line alone, since the modes found here decide which keys of the
    // settings file count. The tests go in order of precedence and the first match wins: --export
    // with --record gives ModeExport, and ParseCommandLine refuses that pair later.
    const auto set = [&parser](const char* name) { return parser.isSet(QLatin1String(name)); };
    // Both bits are set because a service that is installed or run takes a recording's options as
    // well as its own. Removing one takes no recording options, hence ModeService alone below.
    if (set("install-service") || set("as-service"))
        return ModeService | ModeRecord;
    if (set("remove-service"))
        return ModeService;
    if (set("export"))
        return ModeExport;
    if (set("calibrate") || set("show-calibration") || set("clear-calibration"))
        return ModeCalibrate;
    if (set("check"))
        return ModeCheck;
    // Forgetting a recording's MQTT topics takes its MQTT options.
    if (set("record") || set("mqtt-forget"))
        return ModeRecord;
    return set("textfile") ? ModeTextfile : ModeRead;
}

// The options, from the command line, else from the settings file where
// the run takes them; a value that makes no sense is refused naming the
// option, or the file and key it came from.
struct TGiven {
    const QCommandLineParser& Parser;
    // A reference, because ParseCommandLine builds this object while the values are still empty
    // and fills them afterwards. The values must outlive this object.
    const TSettingsValues& File;
    // A copy, so the path has to be final, including any default a service brings, before this
    // object is built.
    QString FilePath;
    unsigned Modes;

    bool OnLine(const char* name) const { return Parser.isSet(QLatin1String(name)); }
    // The file's value for the option, where the run takes it.
    const QString* InFile(const char* name) const
    {
        const auto found = File.Values.find(QLatin1String(name));
        const TOptionEntry* entry = FindOption(QLatin1String(name));
        // Null when the key is absent, is not in the option table, or belongs to other modes. One
        // settings file can thus serve several kinds of run: a key for another mode is passed over
        // here, whereas CheckModes refuses the same option on the command line. The pointer leads
        // into the file's values and holds only while they are unchanged.
        return found != File.Values.end() && entry && (entry->Modes & Modes) ? &found->second : nullptr;
    }
    // A key's presence in the file is enough, whatever its value; a parser default does not count.
    bool Set(const char* name) const { return OnLine(name) || InFile(name); }
    QString Value(const char* name) const
    {
        const QString* file = InFile(name);
        // The parser answers in two cases: the option is on the command line, or neither place
        // gives it and the default, if there is one, is wanted.
        return OnLine(name) || !file ? Parser.value(QLatin1String(name)) : *file;
    }
    // An option given once a sensor ("--high freezer=-15") keeps the file's
    // value for every sensor unless the command line gives one of its own.
    QStringList Values(const char* name) const
    {
        QStringList values = Parser.values(QLatin1String(name));
        // A value without an equals sign is meant for every sensor. With "-10" in the file,
        // "--high freezer=-15" gives the list "-10", "freezer=-15", while "--high 5" gives "5"
        // alone. For an empty list this is false, so the file's value is used by itself.
        const bool every = std::any_of(values.begin(), values.end(),
                                       [](const QString& value) { return !value.contains(QLatin1Char('=')); });
        if (const QString* file = InFile(name); file && !every)
            values.prepend(*file);
        return values;
    }
    std::optional<QString> Maybe(const char* name) const
    {
        // Leaves parser defaults out, so the receiver can tell an option that was given from one
        // that was not.
        return Set(name) ? std::optional<QString>(Value(name)) : std::nullopt;
    }
    // The message names the file's key where the option it begins with took
    // its value from the file: "FILE: [mqtt] id: only letters...", or
    // "FILE: [record] interval: --interval must be...".
    int Refuse(const QString& message) const
    {
        // The first group is the option the message begins with, the second an optional colon and
        // space. Messages passed to Refuse should therefore start with the option at fault; any
        // other wording is reported as a command-line error.
        static const QRegularExpression option(QStringLiteral("^--([a-z-]+)(: )?"));
        const QRegularExpressionMatch match = option.match(message);
        const QByteArray name = match.captured(1).toLatin1();
        // The command line is tested before the file because it overrides it: when both give the
        // option, the refused value is the command line's and the file must not be blamed.
        if (!match.hasMatch() || OnLine(name.constData()) || !InFile(name.constData()))
            return BadOption(message);
        // With a colon the option's name is cut, as the file's place already says it: "--on-alarm:
        // a quote is not closed" becomes "a quote is not closed". Without one, as in "--interval
        // must be a number...", the message stays whole so that the sentence keeps its subject.
        std::fprintf(stderr, "thermometer-cli: %s: %s\n",
                     qPrintable(SettingsPlace(FilePath, QString::fromLatin1(name))),
                     qPrintable(match.hasCaptured(2) ? message.mid(match.capturedLength()) : message));
        return ExitBadOption;
    }
};

// An option on the command line that the run does not take: "--mqtt goes
// with --record", or "--store does not go with --check".
std::optional<int> CheckModes(const TGiven& given)
{
    for (const TOptionEntry& entry : Options()) {
        // The switches choose the run; which of them go together is said
        // where they are parsed.
        if (entry.Kind == TValueKind::Switch || !given.OnLine(entry.Name) || (entry.Modes & given.Modes))
            continue;
        const unsigned modes = entry.Modes & ~ModeService;
        // True when exactly one mode bit is left: binary 0100 & 0011 is 0, while 0110 & 0101 is
        // 0100, which means several. With one mode the message can say where the option belongs;
        // with several or none it names the present run instead.
        const bool one = modes && !(modes & (modes - 1));
        return BadOption(one ? QStringLiteral("--%1 goes with %2").arg(QLatin1String(entry.Name), ModeWords(modes))
                             : QStringLiteral("--%1 does not go with %2")
                                   .arg(QLatin1String(entry.Name), ModeWords(given.Modes)));
    }
    return std::nullopt;
}

// What a warning the options leave open says, as the program starts.
void Warn(const QStringList& warnings)
{
    for (const QString& warning : warnings)
        std::fprintf(stderr, "thermometer-cli: warning: %s\n", qPrintable(warning));
}

// Fills what every kind of run shares: interval, count, trace, format, unit and the simple
// switches. It has to come first, since ParseRecording may replace the count and ParseCalibration
// uses the interval and the format.
std::optional<int> ParseReading(const TGiven& given, TCommand& command)
{
    bool ok = false;
    const double seconds = given.Value("interval").toDouble(&ok);
    // The range is written as a negated "inside" test so that a NaN, which compares false with
    // everything, is refused too.
    if (!ok || !(seconds >= 0.1 && seconds <= 86400))
        return given.Refuse(QStringLiteral("--interval must be a number of seconds from 0.1 to 86400"));
    // Rounded to whole milliseconds: 1.0006 s becomes 1001. The range above keeps the result
    // between 100 and 86400000, which fits an int and is never zero, and ParseCalibration divides
    // by it.
    command.Plan.IntervalMs = static_cast<int>(std::lround(seconds * 1000));
    command.Plan.Count = given.Value("count").toULongLong(&ok);
    if (!ok)
        return given.Refuse(QStringLiteral("--count must be a whole number, 0 or more"));
    command.TracePath = given.Value("trace");
    // Given in KiB and kept in bytes: 4 becomes 4096.
    command.TraceLimit = given.Value("trace-limit").toULongLong(&ok) * 1024;
    if (!ok || command.TraceLimit == 0)
        return given.Refuse(QStringLiteral("--trace-limit must be a whole number of KiB, 1 or more"));
    const QString formatName = given.Value("format");
    if (formatName == QLatin1String("text"))
        command.Format = TLogFormat::Text;
    else if (formatName == QLatin1String("csv"))
        command.Format = TLogFormat::Csv;
    else if (formatName == QLatin1String("json"))
        command.Format = TLogFormat::Json;
    else
        return given.Refuse(QStringLiteral("--format must be text, csv or json"));
    command.Demo = given.Set("demo");
    command.List = given.Set("list");
    command.Check = given.Set("check");
    // Needs both the format and the check switch, so it stands after the two are set.
    if (command.Check && command.Format == TLogFormat::Csv)
        return given.Refuse(QStringLiteral("--check writes text or json"));
    const std::optional<TTempUnit> chosenUnit = UnitFromLetter(given.Value("unit").toStdString());
    if (!chosenUnit)
        return given.Refuse(QStringLiteral("--unit must be C, F or K"));
    // The read plan and the export plan carry their own copy of the unit, so all three have to be
    // set together.
    command.Unit = command.Plan.Unit = command.ExportPlan.Unit = *chosenUnit;
    return std::nullopt;
}

// Settles whether the run goes on until it is stopped, and what alarms it watches. It replaces the
// count left by ParseReading, so it must run after it.
std::optional<int> ParseRecording(const TGiven& given, TCommand& command)
{
    // A service is a recording even though --record is not given; the later tests of Record count
    // on this.
    command.Record = given.Set("record") || command.InstallService || command.AsService;
    if (given.Set("textfile")) {
        command.Plan.TextfileFolder = given.Value("textfile");
        if (!QFileInfo(command.Plan.TextfileFolder).isDir())
            return given.Refuse(QStringLiteral("--textfile: %1 is not a folder")
                                    .arg(QDir::toNativeSeparators(command.Plan.TextfileFolder)));
    }
    // A service reads until it is stopped, and waits for a lost port.
    command.Plan.KeepGoing = command.Record || given.Set("textfile");
    // Drops the default count so that an open-ended run is not cut short. A count given on the
    // command line or in the file is kept.
    if (command.Plan.KeepGoing && !given.Set("count"))
        command.Plan.Count = 0;
    // The values are fetched through a callback because an alarm option may be repeated, once for
    // each sensor, and the merging with the file's value happens in Values.
    const TAlarmChoice alarms = ChooseAlarms([&given](const char* name) { return given.Values(name); });
    if (!alarms.Error.isEmpty())
        return given.Refuse(alarms.Error);
    command.Plan.Alarms = alarms.Settings;
    command.Plan.SensorAlarms = alarms.Sensors;
    command.Plan.OnAlarm = given.Value("on-alarm");
    if (given.Set("on-alarm")) {
        // Split here just to refuse a bad command before the run starts; the plan keeps the line
        // as it was given. A line of blanks alone splits without error but into no words, hence
        // the second test.
        const std::optional<QStringList> words = SplitCommandWords(command.Plan.OnAlarm);
        if (!words)
            return given.Refuse(QStringLiteral("--on-alarm: a quote is not closed"));
        if (words->isEmpty())
            return given.Refuse(QStringLiteral("--on-alarm names no program"));
    }
    if ((alarms.Any || given.Set("on-alarm")) && !command.Plan.KeepGoing)
        return given.Refuse(QStringLiteral("the alarms and --on-alarm go with --record or --textfile"));
    return std::nullopt;
}

// Handles the three calibration switches and, for --calibrate, the reference point and the number
// of readings. It relies on Format, Record, Check, List and IntervalMs being set already, and sets
// the flags that ParseSensors looks at next.
std::optional<int> ParseCalibration(const TGiven& given, TCommand& command)
{
    command.Calibrate = given.Set("calibrate");
    command.ShowCalibration = given.Set("show-calibration");
    command.ClearCalibration = given.Set("clear-calibration");
    // Each flag counts as 0 or 1, so the sum is the number of switches given.
    const int calibrations = command.Calibrate + command.ShowCalibration + command.ClearCalibration;
    if (calibrations > 1)
        return given.Refuse(QStringLiteral("one of --calibrate, --show-calibration and --clear-calibration at a time"));
    if (calibrations && (given.Set("export") || command.Record || command.Check || command.List ||
                         given.Set("textfile") || given.Set("trace")))
        return given.Refuse(QStringLiteral("the calibration options go on their own, with a port"));
    if ((command.Calibrate || command.ShowCalibration) && command.Format != TLogFormat::Text)
        return given.Refuse(QStringLiteral("--%1 writes text only; --format goes with a read, --check and --export")
                             .arg(command.Calibrate ? QStringLiteral("calibrate") : QStringLiteral("show-calibration")));
    // Showing and clearing need nothing more; the reference, the span and the note belong to a
    // measurement.
    if (!command.Calibrate)
        return std::nullopt;
    if (!given.Set("reference"))
        return given.Refuse(QStringLiteral("--calibrate needs --reference C, what the reference thermometer reads"));
    const std::optional<std::int32_t> degrees = ParseDegrees(given.Value("reference"));
    if (!degrees)
        return given.Refuse(QStringLiteral("--reference must be a temperature in degrees Celsius, such as 25.3"));
    if (!ReferenceInRange(*degrees))
        return given.Refuse(
            QStringLiteral("--reference must be from -102.40 to 102.39 degrees Celsius, what the converter reads"));
    command.Point.Reference = *degrees;
    bool ok = false;
    command.Seconds = given.Value("seconds").toInt(&ok);
    if (!ok || command.Seconds < FewestReadings || command.Seconds > 3600)
        return given.Refuse(QStringLiteral("--seconds must be a whole number from 3 to 3600"));
    const std::string noteText = given.Value("note").trimmed().toUtf8().toStdString();
    // The limit counts characters while the text is handed over as UTF-8 bytes, so the two lengths
    // differ for a note with accents. Blanks at either end are gone before the check.
    if (const std::string problem = NoteProblem(noteText, MostNoteCharacters); !problem.empty())
        return given.Refuse(QStringLiteral("--note must be one line of plain text, %1 characters at most: %2")
                             .arg(MostNoteCharacters)
                             .arg(QString::fromStdString(problem)));
    command.Point.Note = noteText;
    // One reading a second unless --interval says otherwise; the span must
    // hold the fewest readings a point is made of.
    const std::int64_t spanMs = static_cast<std::int64_t>(command.Seconds) * 1000;
    // With 3 as the fewest readings, --seconds 30 and --interval 15 are refused, as 30000 is less
    // than 45000, while --interval 7 passes, as 30000 is more than 21000.
    if (spanMs < static_cast<std::int64_t>(FewestReadings) * command.Plan.IntervalMs)
        return given.Refuse(QStringLiteral("--seconds %1 holds fewer than %2 readings at --interval %3; give more "
                                        "seconds or a shorter interval")
                             .arg(command.Seconds)
                             .arg(FewestReadings)
                             .arg(given.Value("interval")));
    // Whole readings only: 30000 ms at 7000 ms gives 4, and the rest of the span is dropped. The
    // test above guarantees that the quotient is not below FewestReadings. This replaces any count
    // set earlier.
    command.Plan.Count = static_cast<std::uint64_t>(spanMs / command.Plan.IntervalMs);
    return std::nullopt;
}

// Fills the export plan from fields settled before it: the format, the store path, the demo flag
// and the sensor named. It is the last step of an export.
std::optional<int> ParseExport(const TGiven& given, const QStringList& ports, TCommand& command)
{
    TExportPlan& plan = command.ExportPlan;
    plan.Format = command.Format;
    plan.Store = StoreFor(command);
    // An empty port means every port. The name goes as UTF-8 here, while the port of a read is
    // kept in the local 8-bit encoding.
    plan.Port = ports.isEmpty() ? std::string() : ports.front().toUtf8().toStdString();
    plan.Sensor = command.SensorNamed.toStdString();
    // Each tuple holds the option, whether it closes the span, and the field to fill. The flag
    // goes to ParseTimeBound so that the two ends can be read differently. A bound that is not
    // given keeps the plan's initial value.
    for (const auto& [option, end, bound] :
         {std::tuple("since", false, &plan.Since), std::tuple("until", true, &plan.Until)}) {
        if (!given.Set(option))
            continue;
        const std::optional<std::int64_t> time = ParseTimeBound(given.Value(option), end);
        if (!time)
            return given.Refuse(QStringLiteral("--%1 must be an ISO 8601 date or time, such as 2026-12-15 or "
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
    // The calibration and export flags must be set by now, as they decide between one sensor by
    // name and a list of sensors to read.
    const QStringList values = given.Values("sensor");
    if (command.Calibrate || command.ShowCalibration || command.ClearCalibration || command.Export) {
        if (values.size() > 1)
            return given.Refuse(QStringLiteral("--sensor: %1 goes with one sensor at a time")
                                 .arg(command.Export ? QStringLiteral("--export") : QStringLiteral("a calibration")));
        // Empty when no sensor was named, which is allowed here.
        command.SensorNamed = values.value(0);
        return std::nullopt;
    }
    const TSensorChoice sensors = ChooseSensors(values);
    if (!sensors.Error.isEmpty())
        return given.Refuse(sensors.Error);
    // Sensors listed in the settings file count only when no --sensor value was found; the two
    // lists are not merged.
    command.Plan.Sensors = values.isEmpty() && given.File.HasSensors ? given.File.Sensors : sensors.Picks;
    return std::nullopt;
}

// The alarms given for one sensor name one the run reads.
std::optional<int> CheckAlarmNames(const TCommand& command)
{
    // The names come from the same plan the run will use. An unnamed single sensor is called after
    // the port, so Plan.Port has to be set before this check.
    const std::vector<TSensor> sensors = SensorsOf(command.Plan.Sensors, {}, command.Plan.Port);
    QStringList names;
    for (const TSensor& sensor : sensors)
        names << QString::fromStdString(sensor.Name);
    for (const auto& [name, alarms] : command.Plan.SensorAlarms) {
        // The alarms themselves are not needed, and the cast keeps the compiler from warning about
        // the unused name.
        static_cast<void>(alarms);
        if (!names.contains(QString::fromStdString(name)))
            return BadOption(QStringLiteral("the alarms are given for %1, which is none of the sensors read (%2)")
                                 .arg(QString::fromStdString(name), names.join(QStringLiteral(", "))));
    }
    return std::nullopt;
}

// Checks the MQTT options and then the HTTP ones, printing their warnings without stopping. It
// uses the plan's port and label, so both must be final.
std::optional<int> ParsePublishing(const TGiven& given, TCommand& command)
{
    const auto option = [&given](const char* name) { return given.Maybe(name); };
    // The label is passed on only when it says more than the port name; otherwise an empty string
    // stands for no separate label.
    const TMqttChoice mqttChoice = ChooseMqtt(option, command.Plan.Port,
                                              command.Plan.Label == command.Plan.Port ? std::string() : command.Plan.Label,
                                              THERMO_VERSION);
    if (!mqttChoice.Error.isEmpty())
        return given.Refuse(mqttChoice.Error);
    Warn(mqttChoice.Warnings);
    command.Plan.Mqtt = mqttChoice.Setup;
    const THttpChoice httpChoice = ChooseHttp(option);
    if (!httpChoice.Error.isEmpty())
        return given.Refuse(httpChoice.Error);
    Warn(httpChoice.Warnings);
    command.Plan.Http = httpChoice.Setup;
    return std::nullopt;
}

// The help in UTF-8, as everything else the program writes (Qt's own
// would be in the system's code page on Windows).
int ShowHelp(const QString& text)
{
    // Asking for help counts as success, so the exit code is the one for a complete run.
    WriteText(stdout, text.toUtf8().toStdString());
    return ExitAllRead;
}


// The Windows service's options: which one, and the service's own store and
// settings file unless others are given.
std::optional<int> ParseService(const QCommandLineParser& parser, const QStringList& ports, TCommand& command,
                                QString& settingsPath)
{
    // Reads the parser directly because TGiven does not exist yet: this step may still change the
    // settings path that TGiven copies. The caller passes the command's own SettingsPath, so a
    // change made here stays in the command.
    command.InstallService = parser.isSet(QStringLiteral("install-service"));
    command.RemoveService = parser.isSet(QStringLiteral("remove-service"));
    command.AsService = parser.isSet(QStringLiteral("as-service"));
    if (command.InstallService + command.RemoveService + command.AsService > 1)
        return BadOption(QStringLiteral("one of --install-service, --remove-service and --as-service at a time"));
    if (!command.InstallService && !command.RemoveService && !command.AsService)
        return std::nullopt;
    for (const char* other : {"export", "check", "list", "calibrate", "show-calibration", "clear-calibration",
                              "mqtt-forget"})
        if (parser.isSet(QLatin1String(other)))
            return BadOption(QStringLiteral("--install-service and --remove-service go on their own, with a port (and "
                                            "--install-service with the options of --record), not with --%1")
                                 .arg(QLatin1String(other)));
    // The demo's port is COM1 unless named, as for every other run.
    if (ports.size() != 1 && !(ports.isEmpty() && parser.isSet(QStringLiteral("demo"))))
        return BadOption(QStringLiteral("--%1 needs the PORT of the service")
                             .arg(command.InstallService  ? QStringLiteral("install-service")
                                  : command.RemoveService ? QStringLiteral("remove-service")
                                                          : QStringLiteral("as-service")));
    // Removing a service reads no settings, and a file named with --settings takes precedence over
    // the service's own.
    if (command.RemoveService || !settingsPath.isEmpty())
        return std::nullopt;
    // Just the last part of a path names the file, so /dev/ttyUSB0 is looked up as ttyUSB0 and
    // COM1 as COM1. If there is no such file the path stays empty and the run goes on without
    // settings.
    const QString beside = ServiceSettingsPath(QFileInfo(ports.value(0, QStringLiteral("COM1"))).fileName());
    if (QFileInfo(beside).isFile())
        settingsPath = beside;
    return std::nullopt;
}

}  // namespace

QString StoreFor(const TCommand& command)
{
    // A path given outright wins, even for a demo. ParseExport calls this, so StorePath and Demo
    // must be set before it.
    if (!command.StorePath.isEmpty())
        return command.StorePath;
    return StoreFilePath(command.Demo ? QStringLiteral("demo-readings.sqlite") : QStringLiteral("readings.sqlite"));
}

// Returns the exit code it stands for, so a caller can print and leave in one return statement.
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
    AddOptions(parser);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    // parse() only reports an error, where process() would print it and exit by itself; this keeps
    // the wording and the exit code with BadOption.
    if (!parser.parse(arguments))
        return BadOption(parser.errorText());
    // Qt's own --help-all, with its generic options: only its own handling
    // prints those (on Windows in the system's code page, or in a message
    // box where there is no console), and exits.
    if (parser.isSet(QStringLiteral("help-all")))
        parser.process(QStringList{arguments.value(0), QStringLiteral("--help-all")});
    if (parser.isSet(help))
        return ShowHelp(parser.helpText());
    // showVersion() prints and ends the program, so no return follows it.
    if (parser.isSet(version))
        parser.showVersion();
    if (parser.isSet(QStringLiteral("help-manual")))
        return ShowHelp(ManualLists());

    const QStringList ports = parser.positionalArguments();
    if (ports.size() > 1)
        return BadOption(QStringLiteral("one port at a time"));
    // Taken straight from the parser, since the settings file cannot name itself.
    command.SettingsPath = parser.value(QStringLiteral("settings"));
    if (const std::optional<int> bad = ParseService(parser, ports, command, command.SettingsPath))
        return bad;
    if (command.RemoveService) {
        command.Demo = parser.isSet(QStringLiteral("demo"));
        // Counts the options found: --remove-service is one and --demo may be the second.
        // "--remove-service --store x" gives 2, which is more than 1, and is refused.
        if (parser.optionNames().size() > 1 + command.Demo)
            return BadOption(QStringLiteral("--remove-service takes the PORT alone"));
        command.Plan.Port = ports.value(0, QStringLiteral("COM1")).toLocal8Bit().toStdString();
        // Removal ends here, before the settings and the other options are looked at.
        command.StorePath = ServiceStorePath(command.Demo);  // where its readings stay
        return std::nullopt;
    }
    TSettingsValues file;
    // Bound to the still empty values; the file is read just below, and the lookups start after
    // that.
    const TGiven given{parser, file, command.SettingsPath, RunModes(parser)};
    // The file is read only if this run takes --settings at all. Where it does not, CheckModes
    // refuses the option further down.
    if (!command.SettingsPath.isEmpty() && (FindOption(QStringLiteral("settings"))->Modes & given.Modes)) {
        file = ReadSettingsValues(command.SettingsPath);
        if (!file.Error.isEmpty()) {
            std::fprintf(stderr, "thermometer-cli: %s\n", qPrintable(file.Error));
            return ExitBadOption;
        }
    }
    if (const std::optional<int> bad = ParseReading(given, command))
        return bad;
    if (const std::optional<int> bad = ParseRecording(given, command))
        return bad;
    command.Export = given.Set("export");
    // Stands before CheckModes so that this plainer message is the one shown.
    if ((given.Set("since") || given.Set("until")) && !command.Export)
        return BadOption(QStringLiteral("--since and --until go with --export"));
    if (const std::optional<int> bad = CheckModes(given))
        return bad;
    if (const std::optional<int> bad = ParseCalibration(given, command))
        return bad;
    if (const std::optional<int> bad = ParseSensors(given, command))
        return bad;
    if (command.Export && command.Record)
        return BadOption(QStringLiteral("--export or --record, not both"));
    command.StorePath = given.Value("store");
    // Decided after the store option has been read from both places, so a service falls back to
    // its own store only when neither names one.
    if (command.StorePath.isEmpty() && (command.InstallService || command.AsService))
        command.StorePath = ServiceStorePath(command.Demo);
    // An export leaves early: it may go without a port, and it neither watches alarms nor
    // publishes.
    if (command.Export)
        return ParseExport(given, ports, command);
    command.MqttForget = given.Set("mqtt-forget");
    if (command.MqttForget && !given.Set("mqtt"))
        return BadOption(QStringLiteral("--mqtt-forget goes with --mqtt"));
    // The thermometer to forget is named by its port, or by its MQTT name.
    if (ports.isEmpty() && !command.Demo && !command.List && !(command.MqttForget && given.Set("mqtt-id")))
        return BadOption(QStringLiteral("which port? Name one, or use --list to see them"));
    // COM1 stands in when no port is needed: for the demo, a list, or forgetting a thermometer by
    // its MQTT name.
    command.Plan.Port = ports.isEmpty() ? std::string("COM1") : ports.front().toLocal8Bit().toStdString();
    // Catches an argument that is present but empty, which the test for a missing port lets
    // through.
    if (command.Plan.Port.empty())
        return BadOption(QStringLiteral("the port name is empty"));
    // A demo has no label apart from its port, so ParsePublishing passes on an empty one for it.
    command.Plan.Label = command.Demo ? command.Plan.Port : PortLabel(command.Plan.Port);
    if (const std::optional<int> bad = CheckAlarmNames(command))
        return bad;
    return ParsePublishing(given, command);
}
