// thermometer-cli: the thermometer's readings for scripts, logs and machines
// without a display, on the same link, sensor code and messages as the window.
#include "alarm_options.h"
#include "calibration_command.h"
#include "check/board_check.h"
#include "command_line_run.h"
#include "command_words.h"
#include "demo_script.h"
#include "http_options.h"
#include "link/line_trace.h"
#include "mqtt_options.h"
#include "os/native_services.h"
#include "os/port_facts.h"
#include "os/port_list.h"
#include "sim/adapter_profile.h"
#include "sim/room_climate.h"
#include "sim/sim_board.h"
#include "settings/app_settings.h"
#include "store/store_path.h"
#include "stop_signal.h"
#include "store_export.h"
#include "record/time_bound.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <tuple>

namespace {

// The text --help prints above the option list. Scripts rely on the exit statuses in it, so a
// change to what any path below returns must be matched here.
const char* const Description =
    "Reads the temperature converter on the serial-port interface board and\n"
    "writes the readings to standard output, one line each.\n"
    "\n"
    "PORT is a name as the window takes it: COM1 ... COM256, ttyUSB0, ttyACM0 or\n"
    "a path such as /dev/serial/by-id/usb-...\n"
    "\n"
    "When a board does not read, --check PORT says which step fails and what\n"
    "to try; --trace FILE records the bus for PulseView.\n"
    "\n"
    "--record PORT keeps every reading in the window's store (or --store FILE)\n"
    "until stopped, watches the alarms given by --high, --low, --hysteresis,\n"
    "--hold and --no-reading (or --settings FILE, the window's settings file),\n"
    "runs --on-alarm COMMAND for each alarm that starts or ends, and rides out\n"
    "an adapter pulled out: the port is looked for every 3 s and the readings\n"
    "go on when it is back. --textfile rides it out too.\n"
    "\n"
    "--calibrate --reference C PORT measures the converter beside a reference\n"
    "thermometer for --seconds (30) and keeps the point in the store; one point\n"
    "corrects by an offset, two at least 5 °C apart by a line. Every reading of\n"
    "the port is corrected from then on, by the window, --record and a plain\n"
    "read alike; --show-calibration and --clear-calibration see to the points.\n"
    "\n"
    "--export writes the readings the window has kept (of PORT, or of every\n"
    "port) in the chosen format, while the window goes on recording; with\n"
    "--since and --until, those of a span only.\n"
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
    "  4  the run ended with some readings unanswered\n"
    "SIGINT and SIGTERM end the run between readings; the last line is complete.";

// What ParseCommandLine makes of the command line and main acts on. The booleans choose the job;
// Plan and ExportPlan carry the details to the code that does it. Several flags can be set
// together, so main's order of tests decides which one wins.
struct TCommand {
    // Handed to TCommandLineRun. Parsing fills most of it; Measure adds the store path or the
    // correction, and main or MeasureDemo adds the hooks that depend on whether the port is real.
    TRunPlan Plan;
    TLogFormat Format = TLogFormat::Text;
    bool Record = false;
    QString StorePath;       // with --record: empty for the user's own store
    QString TracePath;       // empty: no trace
    std::uint64_t TraceLimit = 0;  // bytes
    bool Demo = false;
    bool List = false;
    bool Check = false;
    bool Export = false;
    // Apart from the unit, filled only with --export, where parsing ends before most of Plan is
    // set.
    TExportPlan ExportPlan;
    bool MqttForget = false;
    bool Calibrate = false;
    bool ShowCalibration = false;
    bool ClearCalibration = false;
    // Parsing sets just Reference and Note; Measure copies the point and adds the time, mean,
    // spread and count once the readings are in.
    TCalibrationPoint Point;  // for --calibrate: the reference and the note
    // The span of a calibration. It is turned into a number of readings for a run of our own, and
    // passed on as it is when the readings come from a recording already under way.
    int Seconds = 30;
    TTempUnit Unit = TTempUnit::Celsius;
};

// Returns the exit code as well as printing, so that a caller can refuse and leave in one
// statement: return BadOption(...). In ParseCommandLine the int becomes a filled optional, which
// main takes as the order to end.
int BadOption(const QString& message)
{
    std::fprintf(stderr, "thermometer-cli: %s\nTry 'thermometer-cli --help'.\n", qPrintable(message));
    return ExitBadOption;
}

// What the options chosen leave open, said as the program starts.
void Warn(const QStringList& warnings)
{
    // Warnings go to standard error and stop nothing, so standard output holds only what a script
    // expects to read.
    for (const QString& warning : warnings)
        std::fprintf(stderr, "thermometer-cli: warning: %s\n", qPrintable(warning));
}

// Fills `command` from the command line; returns an exit code when the
// program should end at once (help, version or a bad option).
std::optional<int> ParseCommandLine(const QStringList& arguments, TCommand& command)
{
    // Three stages follow: the options are declared, the arguments are split by the parser, then
    // each value is checked and copied into the command. The first refusal ends it, so on a
    // refusal the command may be half filled and must not be used.
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(Description));
    parser.addPositionalArgument(QStringLiteral("PORT"), QStringLiteral("the serial port of the interface board"),
                                 QStringLiteral("[PORT]"));
    // The default is a string, so an interval that was not given passes through the same
    // conversion and range check as one that was.
    const QCommandLineOption interval(QStringLiteral("interval"),
                                      QStringLiteral("Seconds between readings, 0.1 or more (default 1)."),
                                      QStringLiteral("SECONDS"), QStringLiteral("1"));
    // The default of 1 suits a single read. Later code asks isSet, not the value, to tell a
    // --count 1 that was typed from this default, because a service without --count must read on.
    const QCommandLineOption count(QStringLiteral("count"),
                                   QStringLiteral("Readings to take; 0 reads until interrupted (default 1)."),
                                   QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption format(QStringLiteral("format"),
                                    QStringLiteral("Output: text (\"25.00 °C\"), csv (time,celsius,raw_celsius) or "
                                                   "json (one object a line). Default text."),
                                    QStringLiteral("FORMAT"), QStringLiteral("text"));
    const QCommandLineOption demo(QStringLiteral("demo"),
                                  QStringLiteral("Read a simulated board with a drifting room temperature."));
    const QCommandLineOption list(QStringLiteral("list"),
                                  QStringLiteral("List the serial ports present (none is opened) and exit."));
    const QCommandLineOption textfile(
        QStringLiteral("textfile"),
        QStringLiteral("Keep DIR/thermometer-<port>.prom up to date for node_exporter's textfile collector, "
                       "replaced whole after each reading; reads until stopped unless --count is given."),
        QStringLiteral("DIR"));
    const QCommandLineOption trace(
        QStringLiteral("trace"),
        QStringLiteral("Record every line change and look at CTS, with its time, to FILE as a VCD trace "
                       "(scl, sda, cts) for PulseView, sigrok-cli or GTKWave."),
        QStringLiteral("FILE"));
    // The value is in KiB: the default 102400 is 102400 / 1024 = 100 MiB, the figure in the help
    // text.
    const QCommandLineOption traceLimit(QStringLiteral("trace-limit"),
                                        QStringLiteral("End the trace at this size (default 100 MiB)."),
                                        QStringLiteral("KIB"), QStringLiteral("102400"));
    const QCommandLineOption check(
        QStringLiteral("check"),
        QStringLiteral("Check the port step by step (the port, the adapter, the board, the converter, ten readings) "
                       "and say what to do where one fails; --format json gives the report as JSON. Exit 0 when "
                       "the readings work, 2 otherwise."));
    const QCommandLineOption exportReadings(
        QStringLiteral("export"),
        QStringLiteral("Write the readings the window has stored (of PORT when one is named) and exit; text lines "
                       "start with their time."));
    const QCommandLineOption since(QStringLiteral("since"),
                                   QStringLiteral("With --export: from this time, ISO 8601 (2026-12-15, "
                                                  "2026-12-15T09:30, 2026-12-15T00:30:00Z); a date is its whole day."),
                                   QStringLiteral("TIME"));
    const QCommandLineOption until(QStringLiteral("until"),
                                   QStringLiteral("With --export: up to this time, as for --since."),
                                   QStringLiteral("TIME"));
    // The help shows the path that applies for the user running it, worked out when the option is
    // built.
    const QCommandLineOption store(QStringLiteral("store"),
                                   QStringLiteral("The store to read, to keep the readings in (--record) and to "
                                                  "take the calibration from (default: %1).")
                                       .arg(QDir::toNativeSeparators(StoreFilePath())),
                                   QStringLiteral("FILE"));
    const QCommandLineOption record(
        QStringLiteral("record"),
        QStringLiteral("Keep every reading in the store, as the window does, and read until stopped unless --count "
                       "is given; a lost port is waited for."));
    // The alarm options have no parser default. ChooseAlarms is told "none" for an option that was
    // not given, which is how a value from --settings can be told apart from one typed here.
    const QCommandLineOption high(QStringLiteral("high"),
                                  QStringLiteral("Alarm when the temperature is above C degrees Celsius."),
                                  QStringLiteral("C"));
    const QCommandLineOption low(QStringLiteral("low"),
                                 QStringLiteral("Alarm when the temperature is below C degrees Celsius."),
                                 QStringLiteral("C"));
    const QCommandLineOption hysteresis(
        QStringLiteral("hysteresis"),
        QStringLiteral("How far back inside a limit the temperature must come for its alarm to end (default 0.5)."),
        QStringLiteral("C"));
    const QCommandLineOption hold(QStringLiteral("hold"),
                                  QStringLiteral("How long a limit must be passed before its alarm starts (default 0)."),
                                  QStringLiteral("SECONDS"));
    const QCommandLineOption noReading(
        QStringLiteral("no-reading"),
        QStringLiteral("Alarm when the run has gone this long without a reading (default 60 once any alarm option "
                       "is given; 0: never)."),
        QStringLiteral("SECONDS"));
    const QCommandLineOption settings(
        QStringLiteral("settings"),
        QStringLiteral("Read the alarms from this settings file, in the window's own format (a copy of the window's "
                       "thermometer.ini); the options above win over it."),
        QStringLiteral("FILE"));
    const QCommandLineOption onAlarm(
        QStringLiteral("on-alarm"),
        QStringLiteral("Run COMMAND (split into words as a shell would, but no shell runs it) each time an alarm "
                       "starts or ends, with THERMOMETER_EVENT, THERMOMETER_ALARM, THERMOMETER_CELSIUS, "
                       "THERMOMETER_LIMIT, THERMOMETER_PORT and THERMOMETER_TIME in its environment; it is ended "
                       "after 30 s."),
        QStringLiteral("COMMAND"));
    const QCommandLineOption mqtt(
        QStringLiteral("mqtt"),
        QStringLiteral("With --record: publish to the MQTT broker at URL, mqtt://[USER@]HOST[:PORT] (1883) or "
                       "mqtts://[USER@]HOST[:PORT] (8883, TLS; the broker's certificate and name are always "
                       "verified), with Home Assistant's discovery."),
        QStringLiteral("URL"));
    const QCommandLineOption mqttPassword(QStringLiteral("mqtt-password-file"),
                                          QStringLiteral("The broker's password, read from FILE at start."),
                                          QStringLiteral("FILE"));
    const QCommandLineOption mqttCa(QStringLiteral("mqtt-cafile"),
                                    QStringLiteral("The certificate authority of an mqtts:// broker (default: the "
                                                   "system's)."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption mqttId(QStringLiteral("mqtt-id"),
                                    QStringLiteral("The thermometer's name in topics and in Home Assistant (default: "
                                                   "from the adapter's /dev/serial/by-id name, else the port's)."),
                                    QStringLiteral("ID"));
    const QCommandLineOption mqttTopic(QStringLiteral("mqtt-topic"),
                                       QStringLiteral("The topics' first level (default thermometer)."),
                                       QStringLiteral("PREFIX"));
    const QCommandLineOption mqttInterval(QStringLiteral("mqtt-interval"),
                                          QStringLiteral("Publish a reading at least this often, in seconds (default "
                                                         "10); more often when it moves by 0.05 °C."),
                                          QStringLiteral("SECONDS"));
    const QCommandLineOption mqttDiscovery(QStringLiteral("mqtt-discovery-prefix"),
                                           QStringLiteral("Home Assistant's discovery prefix (default homeassistant)."),
                                           QStringLiteral("PREFIX"));
    const QCommandLineOption mqttForget(QStringLiteral("mqtt-forget"),
                                        QStringLiteral("With --mqtt: remove this thermometer from Home Assistant and "
                                                       "the broker (every retained message it publishes), and exit."));
    const QCommandLineOption unit(
        QStringLiteral("unit"),
        QStringLiteral("Text in degrees Celsius (C, the default), Fahrenheit (F) or kelvins (K); csv and json add a "
                       "fahrenheit or kelvin field. MQTT and /metrics stay in Celsius."),
        QStringLiteral("C|F|K"), QStringLiteral("C"));
    const QCommandLineOption calibrate(
        QStringLiteral("calibrate"),
        QStringLiteral("Read PORT beside a reference thermometer for --seconds, then keep the point in the store "
                       "(--store): one point corrects by an offset, two at least 5 °C apart by a line. Refused, "
                       "with exit 1, when the readings have not settled or are far from the reference."));
    const QCommandLineOption reference(QStringLiteral("reference"),
                                       QStringLiteral("With --calibrate: what the reference thermometer reads, in "
                                                      "degrees Celsius (-102.40 to 102.39)."),
                                       QStringLiteral("C"));
    // The bounds in this help text are checked further down, the lower one against FewestReadings;
    // the text, the check and the error message have to change together.
    const QCommandLineOption spanSeconds(QStringLiteral("seconds"),
                                     QStringLiteral("With --calibrate: how long to read, 3 to 3600 (default 30)."),
                                     QStringLiteral("N"), QStringLiteral("30"));
    const QCommandLineOption note(QStringLiteral("note"),
                                  QStringLiteral("With --calibrate: what the reference is, kept with the point "
                                                 "(\"glass thermometer 4711\")."),
                                  QStringLiteral("TEXT"));
    const QCommandLineOption showCalibration(
        QStringLiteral("show-calibration"),
        QStringLiteral("List PORT's calibration points with their dates and notes, and the correction in force."));
    const QCommandLineOption clearCalibration(
        QStringLiteral("clear-calibration"),
        QStringLiteral("Remove PORT's calibration: its readings are uncorrected from then on (earlier readings "
                       "keep theirs)."));
    // An option has to be added to the parser as well as built: one left out of these lists is
    // refused as unknown when a user types it.
    parser.addOptions({unit, calibrate, reference, spanSeconds, note, showCalibration, clearCalibration});
    parser.addOptions({interval, count, format, demo, list, textfile, trace, traceLimit, check, exportReadings, since,
                       until, store, record, high, low, hysteresis, hold, noReading, settings, onAlarm, mqtt,
                       mqttPassword, mqttCa, mqttId, mqttTopic, mqttInterval, mqttDiscovery, mqttForget});
    // These have no variables of their own since nothing here reads them directly; ChooseHttp asks
    // for them by long name. A name changed here must be changed there too, or the option would
    // parse and then go unnoticed.
    parser.addOptions(
        {{QStringLiteral("http"),
          QStringLiteral("With --record: serve the live page, the history, a read-only JSON API and /metrics on "
                         "[ADDR:]PORT (ADDR 127.0.0.1 unless given; 0.0.0.0, [::] and [::1] allowed)."),
          QStringLiteral("[ADDR:]PORT")},
         {QStringLiteral("http-password-file"),
          QStringLiteral("The password of the web login (HTTP Basic), read from FILE at start; needed on any "
                         "address but loopback."),
          QStringLiteral("FILE")},
         {QStringLiteral("http-user"), QStringLiteral("The web login's user name (default thermometer)."),
          QStringLiteral("NAME")},
         {QStringLiteral("http-cert"), QStringLiteral("Serve HTTPS with this certificate (PEM)."),
          QStringLiteral("FILE")},
         {QStringLiteral("http-key"), QStringLiteral("The certificate's private key (PEM)."),
          QStringLiteral("FILE")}});
    // Kept so that both can be tested by hand after parse(), which, unlike process(), does not act
    // on them itself.
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();

    // parse() reports a failure instead of ending the program, so an unknown option gets the same
    // message form and exit code as the other refusals.
    if (!parser.parse(arguments))
        return BadOption(parser.errorText());
    // showHelp and showVersion end the process themselves and do not return. They come before the
    // checks of values, so --help still works beside, say, a bad --interval.
    if (parser.isSet(help))
        parser.showHelp(ExitAllRead);
    if (parser.isSet(version))
        parser.showVersion();

    // One flag serves every conversion below and each overwrites it, so it must be tested before
    // the next conversion.
    bool ok = false;
    const double seconds = parser.value(interval).toDouble(&ok);
    // Written as "not inside the range" rather than "outside it" because every comparison with NaN
    // is false: "nan" converts without error, and this form refuses it.
    if (!ok || !(seconds >= 0.1 && seconds <= 86400))
        return BadOption(QStringLiteral("--interval must be a number of seconds from 0.1 to 86400"));
    // Rounded, not cut, as a decimal such as 0.1 has no exact binary form. The range gives 100 to
    // 86400000 ms, which fits an int and is never zero, so the calibration count below can divide
    // by it.
    command.Plan.IntervalMs = static_cast<int>(std::lround(seconds * 1000));
    // An unsigned conversion, so "-1" and "1.5" fail. 0 is accepted and means reading until
    // stopped.
    command.Plan.Count = parser.value(count).toULongLong(&ok);
    if (!ok)
        return BadOption(QStringLiteral("--count must be a whole number, 0 or more"));
    command.Record = parser.isSet(record);
    // The folder must exist already; checking it now refuses a mistyped path at once instead of
    // after the run has begun.
    if (parser.isSet(textfile)) {
        command.Plan.TextfileFolder = parser.value(textfile);
        if (!QFileInfo(command.Plan.TextfileFolder).isDir())
            return BadOption(QStringLiteral("--textfile: %1 is not a folder").arg(command.Plan.TextfileFolder));
    }
    // A service reads until it is stopped, and waits for a lost port.
    command.Plan.KeepGoing = command.Record || parser.isSet(textfile);
    // Only a missing --count is replaced: --record alone reads without end, while --record --count
    // 10 still stops after 10.
    if (command.Plan.KeepGoing && !parser.isSet(count))
        command.Plan.Count = 0;
    // The lookup gives none for an option that was not typed, even if the parser has a default for
    // it. ChooseAlarms thereby needs no knowledge of QCommandLineParser; the same shape of lookup
    // serves ChooseMqtt and ChooseHttp.
    const TAlarmChoice alarms = ChooseAlarms([&parser](const char* name) -> std::optional<QString> {
        const QString option = QLatin1String(name);
        return parser.isSet(option) ? std::optional<QString>(parser.value(option)) : std::nullopt;
    });
    if (!alarms.Error.isEmpty())
        return BadOption(alarms.Error);
    // Stored even when no alarm was asked for; the test of alarms.Any below is what ties the alarm
    // options to a service run.
    command.Plan.Alarms = alarms.Settings;
    command.Plan.OnAlarm = parser.value(onAlarm);
    // The words are split here only to refuse a bad command at the start, not when the first alarm
    // fires; the plan keeps the unsplit text. No result means an open quote, while an empty list
    // means there was nothing but space, so each has its own message.
    if (parser.isSet(onAlarm)) {
        const std::optional<QStringList> words = SplitCommandWords(command.Plan.OnAlarm);
        if (!words)
            return BadOption(QStringLiteral("--on-alarm: a quote is not closed"));
        if (words->isEmpty())
            return BadOption(QStringLiteral("--on-alarm names no program"));
    }
    // Tested after KeepGoing is settled, since either --record or --textfile is enough. A run that
    // ends by itself after one reading has no use for alarms.
    if ((alarms.Any || parser.isSet(onAlarm)) && !command.Plan.KeepGoing)
        return BadOption(QStringLiteral("the alarms and --on-alarm go with --record or --textfile"));
    command.TracePath = parser.value(trace);
    // Turned from KiB into bytes at once: the default gives 102400 * 1024 = 104857600. The flag is
    // tested after the product, and a limit of 0 is refused as well as text that is no number.
    command.TraceLimit = parser.value(traceLimit).toULongLong(&ok) * 1024;
    if (!ok || command.TraceLimit == 0)
        return BadOption(QStringLiteral("--trace-limit must be a whole number of KiB, 1 or more"));
    // The names are matched exactly, so "CSV" or "Json" is refused. Without --format the parser's
    // default, text, takes the first branch.
    const QString formatName = parser.value(format);
    if (formatName == QLatin1String("text"))
        command.Format = TLogFormat::Text;
    else if (formatName == QLatin1String("csv"))
        command.Format = TLogFormat::Csv;
    else if (formatName == QLatin1String("json"))
        command.Format = TLogFormat::Json;
    else
        return BadOption(QStringLiteral("--format must be text, csv or json"));
    command.Demo = parser.isSet(demo);
    command.List = parser.isSet(list);
    command.Check = parser.isSet(check);
    // Has to follow the choice of format. The check's report exists as text or JSON only, and
    // CheckPort would print text for anything that is not JSON.
    if (command.Check && command.Format == TLogFormat::Csv)
        return BadOption(QStringLiteral("--check writes text or json"));

    const QStringList ports = parser.positionalArguments();
    // Only the number of ports is checked here. Whether one is needed depends on the job, and
    // --export, for one, may go without.
    if (ports.size() > 1)
        return BadOption(QStringLiteral("one port at a time"));
    command.Export = parser.isSet(exportReadings);
    if ((parser.isSet(since) || parser.isSet(until)) && !command.Export)
        return BadOption(QStringLiteral("--since and --until go with --export"));
    const std::optional<TTempUnit> chosenUnit = UnitFromLetter(parser.value(unit).toStdString());
    if (!chosenUnit)
        return BadOption(QStringLiteral("--unit must be C, F or K"));
    // Three copies, because the run, the export and the calibration output each read the unit from
    // their own place. Set before the export branch returns, so that an export has it too.
    command.Unit = command.Plan.Unit = command.ExportPlan.Unit = *chosenUnit;
    command.Calibrate = parser.isSet(calibrate);
    command.ShowCalibration = parser.isSet(showCalibration);
    command.ClearCalibration = parser.isSet(clearCalibration);
    // Each bool counts as 0 or 1, so the sum is the number of calibration jobs asked for: 2 or 3
    // is refused, and 1 turns on the next check.
    const int calibrations = command.Calibrate + command.ShowCalibration + command.ClearCalibration;
    if (calibrations > 1)
        return BadOption(QStringLiteral("one of --calibrate, --show-calibration and --clear-calibration at a time"));
    // main would otherwise run one of the two jobs and silently drop the other.
    if (calibrations && (command.Export || command.Record || command.Check || command.List ||
                         parser.isSet(textfile) || parser.isSet(trace)))
        return BadOption(QStringLiteral("the calibration options go on their own, with a port"));
    // The error takes the option's first name, so one message serves all three. isSet is asked
    // because --seconds has a default and would never look empty.
    for (const QCommandLineOption* option : {&reference, &spanSeconds, &note})
        if (parser.isSet(*option) && !command.Calibrate)
            return BadOption(QStringLiteral("--%1 goes with --calibrate").arg(option->names().front()));
    if (command.Calibrate) {
        if (!parser.isSet(reference))
            return BadOption(QStringLiteral("--calibrate needs --reference C, what the reference thermometer reads"));
        // Two refusals, so that the person learns which it was: "warm" is no temperature at all,
        // while 150 is one but lies beyond what the converter can read.
        const std::optional<std::int32_t> degrees = ParseDegrees(parser.value(reference));
        if (!degrees)
            return BadOption(QStringLiteral("--reference must be a temperature in degrees Celsius, such as 25.3"));
        if (!ReferenceInRange(*degrees))
            return BadOption(
                QStringLiteral("--reference must be from -102.40 to 102.39 degrees Celsius, what the converter reads"));
        command.Point.Reference = *degrees;
        // Sets how many readings a run of our own takes, replacing any --count: seconds * 1000 /
        // interval in ms. 30 s at 1 s gives 30, at 0.1 s gives 300; at 60 s the division 30000 /
        // 60000 gives 0, which is raised to FewestReadings, so the run then lasts longer than the
        // span asked for.
        command.Seconds = parser.value(spanSeconds).toInt(&ok);
        if (!ok || command.Seconds < FewestReadings || command.Seconds > 3600)
            return BadOption(QStringLiteral("--seconds must be a whole number from 3 to 3600"));
        // Trimmed first, so a line break at either end does no harm; one inside, or a tab, is a
        // control character and is refused. The length is counted in UTF-16 units, before the
        // change to UTF-8.
        const QString noteText = parser.value(note).trimmed();
        if (noteText.size() > 200 || std::any_of(noteText.begin(), noteText.end(), [](QChar c) { return c.category() == QChar::Other_Control; }))
            return BadOption(QStringLiteral("--note must be one line of 200 characters at most"));
        command.Point.Note = noteText.toUtf8().toStdString();
        // One reading a second unless --interval says otherwise.
        command.Plan.Count = std::max<std::uint64_t>(
            FewestReadings, static_cast<std::uint64_t>(command.Seconds) * 1000 / command.Plan.IntervalMs);
    }
    // A plain read takes its correction from the store and the calibration jobs keep their points
    // there, so --store suits them too. A check ends before any store is looked at.
    if (parser.isSet(store) && !command.Export && !command.Record && command.Check)
        return BadOption(QStringLiteral("--store does not go with --check"));
    if (command.Export && command.Record)
        return BadOption(QStringLiteral("--export or --record, not both"));
    // Left empty when not given; StoreFor picks the default later, as that depends on --demo.
    command.StorePath = parser.value(store);
    if (command.Export) {
        TExportPlan& plan = command.ExportPlan;
        plan.Format = command.Format;
        plan.Store = command.StorePath.isEmpty() ? StoreFilePath() : command.StorePath;
        // An empty port name stands for the readings of every port, as the help text promises.
        plan.Port = ports.isEmpty() ? std::string() : ports.front().toUtf8().toStdString();
        // Each row holds the option, whether it closes the span, and where its time goes. The flag
        // matters for a bare date: with --since 2026-12-15 --until 2026-12-15 the first must mean
        // the start of that day and the second its end, so that the two cover the whole day. A
        // bound not given keeps its initial value in the plan.
        for (const auto& [option, end, bound] : {std::tuple(&since, false, &plan.Since),
                                                 std::tuple(&until, true, &plan.Until)}) {
            if (!parser.isSet(*option))
                continue;
            const std::optional<std::int64_t> time = ParseTimeBound(parser.value(*option), end);
            if (!time)
                return BadOption(QStringLiteral("--%1 must be an ISO 8601 date or time, such as 2026-12-15 or "
                                                "2026-12-15T09:30")
                                     .arg(option->names().front()));
            *bound = *time;
        }
        // An export opens no port, so it leaves before a port is demanded and before the MQTT and
        // web options are looked at.
        return std::nullopt;
    }
    // Read after the export has left, so main never sees both flags. Requiring --mqtt here is what
    // lets main use Plan.Mqtt without testing it.
    command.MqttForget = parser.isSet(mqttForget);
    if (command.MqttForget && !parser.isSet(mqtt))
        return BadOption(QStringLiteral("--mqtt-forget goes with --mqtt"));
    // The thermometer to forget is named by its port, or by its MQTT name.
    if (ports.isEmpty() && !command.Demo && !command.List && !(command.MqttForget && parser.isSet(mqttId)))
        return BadOption(QStringLiteral("which port? Name one, or use --list to see them"));
    // COM1 fills in when no port was named and none was demanded: for the demo it names the
    // simulated port, for --list it is not used. An empty argument ("") is still a port given, so
    // it gets past the test above and is caught below.
    command.Plan.Port = ports.isEmpty() ? std::string("COM1") : ports.front().toLocal8Bit().toStdString();
    if (command.Plan.Port.empty())
        return BadOption(QStringLiteral("the port name is empty"));
    // The label should stay the same when the adapter returns under another device name. The
    // simulated port has no such name to look up and keeps its own.
    command.Plan.Label = command.Demo ? command.Plan.Port : StablePortName(command.Plan.Port);
    // The stable name is passed only if it differs from the port's; an empty string tells
    // ChooseMqtt that there is none.
    const TMqttChoice mqttChoice = ChooseMqtt(
        [&parser](const char* name) -> std::optional<QString> {
            const QString option = QLatin1String(name);
            return parser.isSet(option) ? std::optional<QString>(parser.value(option)) : std::nullopt;
        },
        command.Plan.Port, command.Plan.Label == command.Plan.Port ? std::string() : command.Plan.Label, THERMO_VERSION);
    if (!mqttChoice.Error.isEmpty())
        return BadOption(mqttChoice.Error);
    Warn(mqttChoice.Warnings);
    command.Plan.Mqtt = mqttChoice.Setup;
    // Publishing needs the long-running record job. Forgetting is the exception: it connects,
    // removes and ends without a reading.
    if (command.Plan.Mqtt && !command.MqttForget && !command.Record)
        return BadOption(QStringLiteral("--mqtt goes with --record"));
    // Comes last, so the files named by the web options are not read for a command line that was
    // already refused.
    const THttpChoice httpChoice = ChooseHttp([&parser](const char* name) -> std::optional<QString> {
        const QString option = QLatin1String(name);
        return parser.isSet(option) ? std::optional<QString>(parser.value(option)) : std::nullopt;
    });
    if (!httpChoice.Error.isEmpty())
        return BadOption(httpChoice.Error);
    Warn(httpChoice.Warnings);
    command.Plan.Http = httpChoice.Setup;
    if (command.Plan.Http && !command.Record)
        return BadOption(QStringLiteral("--http goes with --record"));
    return std::nullopt;
}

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
    // The link is made on the services passed in, which may be the trace, so a check can be
    // recorded to a file like any other run.
    TSensorLink link(services);
    // Done before the check starts, as the steps after it use the link.
    link.CalibrateWait();
    // The callback answers "go on?", hence the negation of Asked().
    const TCheckReport report = CheckBoard(link, command.Plan.Port, facts, [&stop] { return !stop.Asked(); });
    const std::string text = command.Format == TLogFormat::Json ? ReportJson(report) : ReportText(report);
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
    // Judged by the readings alone. A report that was cut short by a signal is printed all the
    // same.
    return report.ReadingsWork() ? ExitAllRead : ExitNoStart;
}

// The store of the user who runs it, the demo's apart from the real ones.
QString StoreFor(const TCommand& command)
{
    // A path given by the user wins, even with --demo. Otherwise the demo has a file of its own,
    // so invented temperatures never mix with the real history or its calibration.
    if (!command.StorePath.isEmpty())
        return command.StorePath;
    return StoreFilePath(command.Demo ? QStringLiteral("demo-readings.sqlite") : QStringLiteral("readings.sqlite"));
}

// Runs every job that talks to a board, real or simulated: the check, a plain read, a recording
// and a calibration. The caller must keep the services, and whatever the plan's hooks refer to,
// alive until it returns. The facts are used by the check only.
int Measure(TCommand& command, TSerialServices& services, const TPortFacts& facts)
{
    // Before any thread starts, so that none of them is ever interrupted.
    TStopSignal stop;
    // Declared before everything that uses the bus, so it is destroyed after them and the trace is
    // still there for their last line changes.
    std::optional<TLineTrace> trace;
    if (!command.TracePath.isEmpty()) {
        const std::uint64_t limit = command.TraceLimit;
        // The limit is captured by value and turned back into KiB, so the message shows the number
        // the user typed.
        trace.emplace(services, command.TracePath.toLocal8Bit().toStdString(), limit, [limit] {
            std::fprintf(stderr, "thermometer-cli: the trace reached its limit of %llu KiB and ends there\n",
                         static_cast<unsigned long long>(limit / 1024));
        });
        // A trace that cannot be written ends the program before the port is touched; otherwise
        // the person would learn only afterwards that nothing was recorded.
        if (!trace->Error().empty()) {
            std::fprintf(stderr, "thermometer-cli: cannot write the trace %s: %s\n", qPrintable(command.TracePath),
                         trace->Error().c_str());
            return ExitBadOption;
        }
    }
    // From here on only bus may be used. Calls on services would still work, but would be missing
    // from the trace.
    TSerialServices& bus = trace ? static_cast<TSerialServices&>(*trace) : services;
    if (command.Check)
        return CheckPort(command, bus, facts, stop);
    // A recording is given the store itself, a plain read just the correction loaded from it. A
    // calibration gets neither: a new point must be measured on uncorrected readings, or an
    // earlier correction would be counted twice.
    if (command.Record)
        command.Plan.StorePath = StoreFor(command).toUtf8().toStdString();
    else if (!command.Calibrate)
        command.Plan.Correction = LoadCorrection(StoreFor(command), command.Plan.Port, stderr);
    TReadingLog log(stdout, command.Format, command.Unit);
    // For a plain read or a recording, the run's result is the program's exit code. What follows
    // is for a calibration alone.
    if (!command.Calibrate) {
        TCommandLineRun run(bus, command.Plan, log, stop, stderr);
        return run.Exec();
    }
    // The converter's own readings over the span; gaps are left out. A port
    // that a recording has (a service's, or the window's) is its own: the
    // span is what the recording keeps in the store meanwhile.
    TCalibrationSpan span;
    const QString store = StoreFor(command);
    // Asked with the present time, since only a recording that is going on now counts; old
    // readings of the port in the store do not. Opening the port beside a running recording would
    // have two programs driving one board.
    if (BeingRecorded(store, command.Plan.Port, QDateTime::currentMSecsSinceEpoch())) {
        std::fprintf(stderr, "thermometer-cli: %s is being recorded into %s; the point is measured from the "
                             "recording's readings\n",
                     command.Plan.Port.c_str(), qPrintable(QDir::toNativeSeparators(store)));
        span = SpanFromRecording(store, command.Plan.Port, command.Seconds, log, [&stop] { return stop.Asked(); });
    } else {
        // Collects the readings as the run goes. The hook refers to span, which is declared before
        // the run and outlives it. A tick without a value adds nothing, so a gap does not pull the
        // mean towards zero.
        command.Plan.EachTick = [&span](const TTick& tick) {
            if (tick.Hundredths)
                span.Add(*tick.Hundredths);
        };
        TCommandLineRun run(bus, command.Plan, log, stop, stderr);
        const int exitCode = run.Exec();
        // Without a start, or with the connection lost, there is no full span to judge. A run with
        // some readings unanswered goes on, and KeepCalibrationPoint decides on what was gathered.
        if (exitCode == ExitNoStart || exitCode == ExitLost)
            return exitCode;
    }
    // Covers both ways of measuring. A span cut short by Ctrl+C may look sound but is not the one
    // asked for, so it is dropped before anything is written.
    if (stop.Asked()) {
        std::fprintf(stderr, "thermometer-cli: calibration stopped; nothing kept\n");
        return ExitBadOption;
    }
    // The reference and the note come from the command line, the rest from the span. The time is
    // that of the end of the measurement.
    TCalibrationPoint point = command.Point;
    point.Made = QDateTime::currentMSecsSinceEpoch();
    point.Mean = span.Mean();
    point.Spread = span.Spread();
    point.Count = span.Count();
    // Its result becomes the exit code, so a refused point ends the program with a failure and the
    // reason on standard error.
    return KeepCalibrationPoint(store, command.Plan.Port, point, command.Unit, stdout, stderr);
}

// Puts a simulated board where the real port would be and then goes through the same Measure. Two
// environment variables shape it: one chooses the adapter, the other scripts the temperatures and
// faults.
int MeasureDemo(TCommand& command)
{
    TNativeServices native;
    // The board takes its time from the real clock, so the demo runs at the pace of real hardware.
    // The lambda refers to native, which must be declared first to outlive the board.
    TSimBoard board([&native] { return native.ReadTicks(); });
    const QByteArray adapter = qgetenv("THERMO_DEMO_ADAPTER");
    // Unset and empty are treated alike and leave the board as built; a name that is not known is
    // refused rather than replaced by a default.
    if (!adapter.isEmpty() && !UseAdapter(adapter.toStdString(), board))
        return BadOption(QStringLiteral("THERMO_DEMO_ADAPTER: no adapter called '%1'").arg(QString::fromLocal8Bit(adapter)));
    const TPortFacts facts = SimulatedPortFacts(adapter.toStdString());
    // The simulated port is listed while its adapter is plugged in.
    command.Plan.DescribePort = [&board, facts](const std::string&) {
        TPortFacts listed = facts;
        listed.Exists = board.Listed();
        return listed;
    };
    const QByteArray scriptText = qgetenv("THERMO_DEMO_SCRIPT");
    // Without a script the temperature drifts by itself and no faults are played.
    if (scriptText.isEmpty()) {
        board.Converter().SetSampleSource(TRoomClimate());
        return Measure(command, board, facts);
    }
    const std::optional<TDemoScript> script = TDemoScript::Parse(scriptText.toStdString());
    if (!script)
        return BadOption(
            QStringLiteral("THERMO_DEMO_SCRIPT: each entry is a temperature, --, reset, lost or lost:SECONDS"));
    // Shared by the two lambdas below: the script writes it before a reading and the converter
    // returns it when asked. Both hold a reference, so it must stay in this scope until Measure
    // returns.
    std::int16_t sample = 0;
    board.Converter().SetSampleSource([&sample] { return sample; });
    // The index lets the script find the entry for the reading about to be taken, so the change is
    // in place before the bus is used.
    command.Plan.BeforeReading = [&](std::uint64_t index) { script->Apply(index, board, sample); };
    // CheckPort does not go through TCommandLineRun, so the hook above is never called for it.
    // Without this line the check would see a board at sample 0 and none of the script's faults.
    if (command.Check)
        script->Apply(0, board, sample);  // the check's board is the script's first
    return Measure(command, board, facts);
}

}  // namespace

// Parses first, then tries the jobs in a fixed order and runs the first that fits. The ones that
// need no serial bus come first, so they finish without building any services.
int main(int argc, char** argv)
{
    // Must exist before arguments() is called below. The name and version are set before parsing
    // because --version prints them.
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("thermometer-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(THERMO_VERSION));
    TCommand command;
    // A value means the program is done, even if that value is 0; only an empty result lets it go
    // on.
    if (const std::optional<int> exitCode = ParseCommandLine(QCoreApplication::arguments(), command))
        return *exitCode;
    // Tested first, as listing needs no port and the name in the plan may be the COM1 filled in by
    // parsing.
    if (command.List)
        return ListPorts();
    if (command.Export)
        return ExportReadings(command.ExportPlan, stdout, stderr);
    // The dereference relies on parsing having refused --mqtt-forget without a usable --mqtt.
    if (command.MqttForget)
        return ForgetThermometer(*command.Plan.Mqtt);
    // Showing and clearing work on the store alone, so they can be used with the board unplugged.
    // StoreFor makes them follow --store and --demo, like the measurement that kept the points.
    if (command.ShowCalibration)
        return ShowCalibration(StoreFor(command), command.Plan.Port, command.Unit, stdout, stderr);
    if (command.ClearCalibration)
        return ClearCalibration(StoreFor(command), command.Plan.Port, stdout, stderr);
    if (command.Demo)
        return MeasureDemo(command);
    TNativeServices native;
    // A function rather than a fixed answer, since the adapter may be unplugged and return during
    // a long run.
    command.Plan.DescribePort = [](const std::string& portName) { return DescribePort(portName); };
    // The port is looked up in advance only for a check, the one job that reads these facts; other
    // runs get empty ones and ask through DescribePort when they need to.
    return Measure(command, native, command.Check ? DescribePort(command.Plan.Port) : TPortFacts{});
}
