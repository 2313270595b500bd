/*
 * Keeps the options in one constant array and answers questions about it: by option name, by
 * settings section and key, or entry by entry in order. What the lookups return points into that
 * array, so it stays valid for the whole run and is never freed by the caller. Section and Key go
 * together: both are set for an option that a settings file can give, and both are null for the
 * rest. The list of sections is written apart from the array, and the two must be kept in step. An
 * entry's mode bits are put into words by a fixed precedence.
 */
#include "option_table.h"

#include <algorithm>

namespace {

// A table in the order --help lists them: reading, checking, exporting,
// calibrating, recording, publishing, serving, the Windows service.
const TOptionEntry Table[] = {
    {"sensor", "sensors", "*", TValueKind::Sensor, "ADDR:CHANNEL[=NAME]", nullptr, EveryMode,
     "A sensor to read: a converter's address 0x68 to 0x6F (or 68 to 6F), a channel 1 to 4, and a name of "
     "letters, digits, - and _ (at most 32; default ADDR-CHANNEL, such as 0x6A-2); give it once a sensor. "
     "Without it, channel 1 at 0x68, named after the port. With --calibrate, --show-calibration, "
     "--clear-calibration and --export: the one sensor meant, by its name or its input.",
     R"roff(A sensor to read, given once a sensor, in the order they are shown: the
converter's address
.I ADDR
0x68 to 0x6F (or 68 to 6F, as its address pins set it), its
.I CHANNEL
1 to 4, and a
.I NAME
of letters, digits, \- and _, at most 32, unique on the port (default the
address and channel, such as 0x6A\-2). The same input or name twice is
refused. Without it there is one sensor, channel 1 of the converter at
0x68, named after the port. With
.BR \-\-calibrate ,
.BR \-\-show\-calibration ,
.B \-\-clear\-calibration
and
.BR \-\-export ,
it names the one sensor meant, by its name or its input (0x68:2).)roff"},
    {"interval", "record", "interval", TValueKind::Seconds, "SECONDS", "1", EveryMode,
     "Seconds between ticks, 0.1 or more (default 1); each tick reads every sensor.",
     R"roff(Time between ticks, 0.1 or more (default 1); each tick reads every sensor.
Where the sensors cannot all be read within it on the adapter, a line on
standard error says so at the start, and the ticks come at the pace they
need.)roff"},
    {"count", nullptr, nullptr, TValueKind::Number, "N", "1", EveryMode,
     "Ticks to take, a reading of each sensor; 0 reads until interrupted (default 1).",
     R"roff(Ticks to take, a reading of each sensor (default 1); 0 reads until
interrupted.)roff"},
    {"format", nullptr, nullptr, TValueKind::Choice, "FORMAT", "text", EveryMode,
     "Output: text (\"25.00 °C\", \"fridge 25.00 °C\" with several sensors), csv (time,celsius,raw_celsius,sensor) "
     "or json (one object a line). Default text.",
     R"roff(text: "25.00 \(deC" (in the unit of
.BR \-\-unit ),
and "\-\-.\-\-" for a tick with no reading.
csv: the header "time,celsius,raw_celsius,sensor", then one row a reading, the
fields empty for no reading.
json: one object a line, with null for no reading:
.nf
{"time":"2026-12-15T09:30:01.002+09:00","celsius":25.00,
 "raw_celsius":24.71,"sensor":"fridge"}
.fi
Each line is one sensor's at one tick; csv and json end with its name
(the sensor column or field), text starts with it where there is more
than one sensor ("fridge 4.12 \(deC").
celsius is the reading as the port's calibration corrects it; raw_celsius
the converter's own (the same number while no calibration is in force).
With
.B \-\-unit F
or
.BR K ,
a fahrenheit or kelvin field (column) follows.
Times are ISO 8601 local time with milliseconds and the UTC offset.)roff"},
    {"unit", "record", "unit", TValueKind::Choice, "C|F|K", "C", EveryMode,
     "Text in degrees Celsius (C, the default), Fahrenheit (F) or kelvins (K); csv and json add a fahrenheit or "
     "kelvin field. MQTT and /metrics stay in Celsius.",
     R"roff(Show temperatures in degrees Celsius (the default), degrees Fahrenheit or
kelvins: the text output, the alarm lines, the export, the points of
.B \-\-show\-calibration
and the page's first unit
.RB ( \-\-http ).
Each value is converted once from hundredths of a degree Celsius and
rounded half away from zero; \-40 \(deC is \-40.00 \(deF. The alarm options,
.BR \-\-reference ,
THERMOMETER_CELSIUS, MQTT and /metrics stay in degrees Celsius (Home
Assistant converts to its user's unit; Prometheus keeps base units).)roff"},
    {"demo", nullptr, nullptr, TValueKind::Switch, nullptr, nullptr, EveryMode,
     "Read a simulated board with a drifting room temperature; with --sensor (and for --check), one with an "
     "MCP3424 at 0x68 and an MCP3422 at 0x69, six places from a freezer to an incubator. It answers on any port "
     "name and opens none; unnamed, its port is COM1, on every system. Its readings are kept apart, in "
     "demo-readings.sqlite.",
     R"roff(Read a simulated board with a drifting room temperature; with
.B \-\-sensor
(and for
.BR \-\-check ),
one with an MCP3424 at 0x68 and an MCP3422 at 0x69, six places from a
freezer to an incubator.)roff"},
    {"list", nullptr, nullptr, TValueKind::Switch, nullptr, nullptr, ModeRead,
     "List the serial ports present (none is opened) and exit.",
     R"roff(List the serial ports present, one a line with what the system knows of
each, and exit. No port is opened.)roff"},
    {"trace", nullptr, nullptr, TValueKind::File, "FILE", nullptr, ModeRead | ModeCheck | ModeRecord | ModeTextfile,
     "Record every line change and look at CTS, with its time, to FILE as a VCD trace (scl, sda, cts) for "
     "PulseView, sigrok-cli or GTKWave.",
     R"roff(Record every line change and every look at CTS of the run, with its time in
microseconds, to
.I FILE
as a VCD trace with the wires scl and sda at their bus levels (the board's
inversions undone; the converter's bits as CTS showed them) and cts as read.
PulseView, GTKWave and sigrok\-cli read it as it is, for example
.B "sigrok\-cli \-I vcd \-i FILE \-P i2c:scl=scl:sda=sda \-A i2c=data\-read"
shows the bytes read. Works with readings,
.B \-\-check
and
.BR \-\-demo .
A file that cannot be written is an error before anything starts (status 1).)roff"},
    {"trace-limit", nullptr, nullptr, TValueKind::Number, "KIB", "102400",
     ModeRead | ModeCheck | ModeRecord | ModeTextfile,
     "End the trace at this size (default 100 MiB).",
     R"roff(End the trace at this size, with a message on standard error; the run goes
on (default 102400, 100 MiB).)roff"},
    {"check", nullptr, nullptr, TValueKind::Switch, nullptr, nullptr, ModeCheck,
     "Check the port step by step (the port, the adapter, the board, the converters that answer at 0x68 to 0x6F "
     "with a reading of each of their channels, ten readings) and say what to do where one fails; --format json "
     "gives the report as JSON. Exit 0 when the readings work, 2 otherwise.",
     R"roff(Check
.I PORT
step by step and say, for the first step that fails, what to try: the port
(the device it leads to, that it is a serial device, its driver and the
adapter's USB identity, who holds it when it is busy, the group to join when
it may not be opened); the adapter (the time of one line call, minimum,
median and maximum of 60, and how late CTS shows a change of the data line,
over a dozen changes each way); the board (the data line comes back through
CTS both ways, and the bus is idle high); the converters (each address from
0x68 to 0x6F that answers, and that the configuration reads back as
written); the channels (a reading of each channel of each converter that
answers, the ready bit honoured, so that the inputs with a sensor on them
show); and ten readings of the first
.B \-\-sensor
(or of channel 1 at 0x68: their spread, how long one takes, and so the
shortest interval that suits this adapter).
With
.B "\-\-format json"
the same report is one JSON object, for a bug report. The status is 0 when
the readings work, 2 otherwise. SIGINT and SIGTERM end the check after the
step or reading in hand, with the report of what was done.)roff"},
    {"export", nullptr, nullptr, TValueKind::Switch, nullptr, nullptr, ModeExport,
     "Write the readings the window has stored (of PORT when one is named, of the sensor named by --sensor) and "
     "exit; text lines start with their time.",
     R"roff(Write the readings the window has kept (see
.BR thermometer (1))
to standard output in the chosen format, in time order, and exit: those of
.I PORT
when one is named, otherwise of every port, each CSV row and JSON object
then ending with its port (the port column or field). A tick with no
reading is written as none. Text lines start with the reading's time. It only reads,
so the window may go on recording meanwhile. Raw readings are kept for 30
days; older ones survive only as the window's minute summaries, which are
not exported.)roff"},
    {"since", nullptr, nullptr, TValueKind::Time, "TIME", nullptr, ModeExport,
     "With --export: from this time, ISO 8601 (2026-12-15, 2026-12-15T09:30, 2026-12-15T00:30:00Z); a date is "
     "its whole day.",
     R"roff(With
.BR \-\-export :
from this time on. ISO 8601: a date (2026\-12\-15, the whole day), a local
time (2026\-12\-15T09:30, seconds and milliseconds optional, a space for the
T allowed) or a time with its offset (2026\-12\-15T00:30:00Z,
2026\-12\-15T09:30:00+09:00).)roff"},
    {"until", nullptr, nullptr, TValueKind::Time, "TIME", nullptr, ModeExport,
     "With --export: up to this time, as for --since.",
     R"roff(With
.BR \-\-export :
up to this time, included; a date is up to its end.)roff"},
    {"store", "record", "store", TValueKind::File, "FILE", nullptr,
     ModeRead | ModeRecord | ModeExport | ModeCalibrate | ModeTextfile,
     "The store to read, to keep the readings in (--record) and to take the calibration from (default: %1).",
     R"roff(The store to read
.RB ( \-\-export ),
to keep the readings in
.RB ( \-\-record ),
and to take the port's calibration from, instead of the user's (see
FILES). A plain read only looks in it: a missing store means no
calibration, and none is made.)roff"},
    {"calibrate", nullptr, nullptr, TValueKind::Switch, nullptr, nullptr, ModeCalibrate,
     "Read a sensor of PORT (--sensor, or the one) beside a reference thermometer for --seconds, then keep the "
     "point in the store (--store): one point corrects by an offset, two at least 5 °C apart by a line. Refused,"
     " with exit 1, when the readings have not settled or are far from the reference.",
     R"roff(Read
.I PORT
beside a reference thermometer for
.B \-\-seconds
and keep the point in the store: the converter's mean reading over the span,
the spread of its readings, their count, what the reference read, the note
and the time. One point corrects every later reading of the port by an
offset; two points at least 5 \(deC apart by the straight line through both.
A new point within 5 \(deC of one in force replaces it; of two others, the
older gives way. The correction applies from the moment the point is kept:
the window, a running
.B \-\-record
(within seconds, without a restart) and every plain read use it; readings
kept before keep theirs. A port that a recording (a service, or the window)
is reading into the same store is not opened: the point is measured from
the recording's readings as they reach the store. Each reading of the span is written as usual, then
what was measured and the correction now in force. Refused with exit 1, and
nothing kept, when: fewer than 3 readings came; they spread over more than
0.5 \(deC (not settled: keep the sensor and the reference together until they
settle); their mean is more than 5 \(deC from the reference (a wrong number,
or the sensor not beside it); or the line through both points would have a
gain outside 0.9 to 1.1. Points are kept by the port's name: a
/dev/serial/by\-id name keeps a calibration with its adapter, whichever
ttyUSB it becomes.)roff"},
    {"reference", nullptr, nullptr, TValueKind::Temperature, "C", nullptr, ModeCalibrate,
     "With --calibrate: what the reference thermometer reads, in degrees Celsius (-102.40 to 102.39).",
     R"roff(With
.BR \-\-calibrate ,
and needed by it: what the reference thermometer reads, in degrees Celsius,
from \-102.40 to 102.39 (what the converter reads).)roff"},
    {"seconds", nullptr, nullptr, TValueKind::Number, "N", "30", ModeCalibrate,
     "With --calibrate: how long to read, 3 to 3600 (default 30).",
     R"roff(With
.BR \-\-calibrate :
how long to read, 3 to 3600 seconds (default 30), at one reading a second
unless
.B \-\-interval
says otherwise.)roff"},
    {"note", nullptr, nullptr, TValueKind::Text, "TEXT", nullptr, ModeCalibrate,
     "With --calibrate: what the reference is, kept with the point (\"glass thermometer 4711\").",
     R"roff(With
.BR \-\-calibrate :
what the reference is ("glass thermometer 4711"), one line of 200
characters at most, kept with the point.)roff"},
    {"show-calibration", nullptr, nullptr, TValueKind::Switch, nullptr, nullptr, ModeCalibrate,
     "List the calibration points of the sensor named by --sensor, or of every sensor of PORT, with their dates "
     "and notes, and the correction in force.",
     R"roff(List the points in force for the sensor named by
.BR \-\-sensor ,
or for every sensor of
.I PORT
that has any,
with their times, references, means, spreads, counts and notes, and the
correction they make, on degrees Celsius.)roff"},
    {"clear-calibration", nullptr, nullptr, TValueKind::Switch, nullptr, nullptr, ModeCalibrate,
     "Remove the calibration of the sensor named by --sensor, or of every sensor of PORT: its readings are "
     "uncorrected from then on (earlier readings keep theirs).",
     R"roff(Retire every point in force for the sensor named by
.BR \-\-sensor ,
or for every sensor of
.IR PORT :
its readings are uncorrected from then on. The points stay in the store
with the time they were retired, and readings kept before keep their
correction.)roff"},
    {"record", nullptr, nullptr, TValueKind::Switch, nullptr, nullptr, ModeRecord,
     "Keep every reading in the store, as the window does, and read until stopped unless --count is given; a "
     "lost port is waited for.",
     R"roff(Run as a service that keeps every reading in the store, as the window does
(its schema, commits every 5 s, summaries, ageing after 30 days), in the
user's own store or
.BR \-\-store 's.
Reads until stopped unless
.B \-\-count
is given; a lost port is waited for (above). The window and any number of
services may record different ports into one store at the same time. The
unit thermometer@.service runs it for one port.)roff"},
    {"textfile", "textfile", "dir", TValueKind::Folder, "DIR", nullptr, ModeRecord | ModeTextfile,
     "Keep DIR/thermometer-<port>.prom up to date for node_exporter's textfile collector, replaced whole after "
     "each tick; reads until stopped unless --count is given.",
     R"roff(Run as a service for Prometheus: keep
.IR DIR /thermometer\- PORT .prom
up to date for node_exporter's textfile collector, replaced whole (a
temporary file renamed into place) after each reading, and once more with
thermometer_up 0 when the run ends (SIGTERM, the count reached). Reads until
stopped unless
.B \-\-count
is given, and waits for a lost port. Standard output goes on as without it.
The metrics are thermometer_celsius (left out while the last reading gave
none, and while the port is lost), thermometer_last_reading_timestamp_seconds,
thermometer_readings_total,
thermometer_failed_readings_total (by its reason label: no_answer,
line_failed, settings_lost, port_lost), thermometer_up (1 while the service runs, the port lost or not),
thermometer_port_connected (0 while the port is lost) and, for each alarm
set, thermometer_alarm with its kind label (high, low, no_reading), 1 while
it is on; each
with a port label: the port's /dev/serial/by-id name where it has one. The
unit thermometer\-textfile@.service runs it for one port. With
.B \-\-record
both go on together.)roff"},
    {"high", "alarm", "upper", TValueKind::Temperature, "[NAME=]C", nullptr, ModeRecord | ModeTextfile,
     "Alarm when the temperature is above C degrees Celsius: of every sensor, or as NAME=C of that sensor (give "
     "it once for every sensor and once a sensor).",
     R"roff(Alarm while the temperature is above C degrees Celsius, for
.BR \-\-record " or " \-\-textfile .
Each alarm starts once and ends once, however the temperature hovers, and
is one sensor's. A plain value applies to every sensor; NAME=C to the
sensor of that name, over the plain one. The same holds for
.B \-\-low
and the three options below.)roff"},
    {"low", "alarm", "lower", TValueKind::Temperature, "[NAME=]C", nullptr, ModeRecord | ModeTextfile,
     "Alarm when the temperature is below C degrees Celsius; NAME=C as for --high.",
     R"roff(Alarm while the temperature is below C degrees Celsius, as
.B \-\-high
does above.)roff"},
    {"hysteresis", "alarm", "hysteresis", TValueKind::Temperature, "[NAME=]C", nullptr, ModeRecord | ModeTextfile,
     "How far back inside a limit the temperature must come for its alarm to end (default 0.5); NAME=C as for "
     "--high.",
     R"roff(How far back inside its limit the temperature must come for an alarm to
end (default 0.5).)roff"},
    {"hold", "alarm", "hold_seconds", TValueKind::Seconds, "[NAME=]SECONDS", nullptr, ModeRecord | ModeTextfile,
     "How long a limit must be passed before its alarm starts (default 0); NAME=SECONDS as for --high.",
     R"roff(How long a limit must be passed before its alarm starts (default 0).)roff"},
    {"no-reading", "alarm", "no_reading_seconds", TValueKind::Seconds, "[NAME=]SECONDS", nullptr, ModeRecord | ModeTextfile,
     "Alarm when a sensor has gone this long without a reading (default 60 once any alarm option is given; 0: "
     "never); NAME=SECONDS as for --high.",
     R"roff(Alarm when the run has gone this long without a reading (default 60 once
any alarm option is given; 0 turns it off). It ends at the next reading.)roff"},
    {"settings", nullptr, nullptr, TValueKind::File, "FILE", nullptr, ModeRead | ModeRecord | ModeCheck | ModeTextfile,
     "Read the options of a recording from this settings file, in the window's own format (a copy of the "
     "window's thermometer.ini will do): [record], [alarm], [sensors], [mqtt], [http] and [textfile], a key an "
     "option; the command line wins over it. An unknown key or a value that makes no sense is refused.",
     R"roff(Read the options of a recording from
.IR FILE ,
a settings file in the window's own format (a copy of the window's
thermometer.ini will do): a key for each option, in the sections [record],
[alarm], [sensors], [mqtt], [http] and [textfile] (see SETTINGS FILE). An
option on the command line wins over its key;
.B \-\-sensor
given replaces the file's [sensors]. An unknown section or key, or a value
that makes no sense, is refused at start, naming the file, the section and
the key.)roff"},
    {"on-alarm", "record", "on-alarm", TValueKind::Command, "COMMAND", nullptr, ModeRecord | ModeTextfile,
     "Run COMMAND (split into words as a shell would, but no shell runs it) each time an alarm starts or ends, "
     "with THERMOMETER_EVENT, THERMOMETER_ALARM, THERMOMETER_CELSIUS, THERMOMETER_LIMIT, THERMOMETER_PORT, "
     "THERMOMETER_SENSOR and THERMOMETER_TIME in its environment; it is ended after 30 s.",
     R"roff(Start
.I COMMAND
each time an alarm starts or ends, as smartd and collectd run theirs to send
a mail, a phone push or an SMS. It is split into words as a shell splits
them (blanks, 'single' and "double" quotes, backslashes), but no shell runs
it and nothing is expanded; nothing from a reading goes into its arguments.
What happened is in its environment: THERMOMETER_EVENT (start or end),
THERMOMETER_ALARM (high, low or no_reading), THERMOMETER_CELSIUS (the reading
with two decimals, empty when there is none), THERMOMETER_LIMIT (two
decimals, empty for no_reading), THERMOMETER_PORT, THERMOMETER_SENSOR (the sensor's name) and THERMOMETER_TIME (ISO
8601 with the UTC offset). The commands run one at a time in the order of
the alarms, beside the readings, which never wait for them; one is ended
after 30 s. Its first 2000 bytes of output go to standard error, a line
each; a command that cannot start, fails or is ended is a line there too.
At the end of the run the commands still running or waiting get 10 s.)roff"},
    {"mqtt", "mqtt", "url", TValueKind::Url, "URL", nullptr, ModeRecord,
     "With --record: publish to the MQTT broker at URL, mqtt://[USER@]HOST[:PORT] (1883) or "
     "mqtts://[USER@]HOST[:PORT] (8883, TLS; the broker's certificate and name are always verified), with Home "
     "Assistant's discovery.",
     R"roff(With
.BR \-\-record :
publish to the MQTT broker at
.IR URL ,
.BI mqtt:// "" "[USER" @ "]HOST[" : PORT]
(port 1883) or
.BI mqtts:// "" "[USER" @ "]HOST[" : PORT]
(8883, TLS; the broker's certificate and host name are always verified).
A password in the URL is refused. Under
.IB PREFIX / ID /
it publishes availability (online, retained; offline as the last will and
at a clean stop), celsius (the reading with two decimals; nothing for a
tick without one), state (JSON: alarms, celsius or null, port, time) and,
for each alarm set, alarm/high, alarm/low and alarm/no_reading (ON or OFF,
retained), with Home Assistant's MQTT discovery (sent again at every
connection and when Home Assistant says online on its status topic).
A reading goes when it has moved by 0.05 \(de or more since the last one
sent, and at least every
.B \-\-mqtt\-interval
seconds; alarm changes at once. A broker that is away or refuses the login
or the certificate never stops the readings: one line on standard error for
each loss and return, tried again from 1 s doubling to 60 s (every 60 s for
a refusal). Past 100 messages the broker has not taken, the oldest are left
out and counted. The Windows program refuses mqtts://.)roff"},
    {"mqtt-password-file", "mqtt", "password-file", TValueKind::File, "FILE", nullptr, ModeRecord,
     "The broker's password, read from FILE at start.",
     R"roff(The broker's password, read from
.I FILE
at start (a final newline is not part of it). The file must be a regular
file of at most 4096 bytes with no control character in the password; one
its group or others may read is warned of (chmod 600).)roff"},
    {"mqtt-cafile", "mqtt", "cafile", TValueKind::File, "FILE", nullptr, ModeRecord,
     "The certificate authority of an mqtts:// broker (default: the system's).",
     R"roff(The certificate authority that signed an mqtts:// broker's certificate
(default: the system's).)roff"},
    {"mqtt-id", "mqtt", "id", TValueKind::Text, "ID", nullptr, ModeRecord,
     "The thermometer's name in topics and in Home Assistant (default: from the adapter's /dev/serial/by-id "
     "name, else the port's).",
     R"roff(The thermometer's name in topics and in Home Assistant: letters, digits, _
and \-. The default is the adapter's /dev/serial/by\-id name where it has
one, else the port's name.)roff"},
    {"mqtt-topic", "mqtt", "topic", TValueKind::Text, "PREFIX", nullptr, ModeRecord,
     "The topics' first level (default thermometer).",
     R"roff(The topics' first level (default thermometer). A prefix that is empty,
starts with $ (the broker's own topics), holds + or #, a control character
or an empty level is refused.)roff"},
    {"mqtt-interval", "mqtt", "interval", TValueKind::Seconds, "SECONDS", nullptr, ModeRecord,
     "Publish a reading at least this often, in seconds (default 10); more often when it moves by 0.05 °C.",
     R"roff(Publish the reading at least this often (default 10, from 1 to 86400).
Home Assistant shows the temperature unavailable after three intervals
without one.)roff"},
    {"mqtt-discovery-prefix", "mqtt", "discovery-prefix", TValueKind::Text, "PREFIX", nullptr, ModeRecord,
     "Home Assistant's discovery prefix (default homeassistant).",
     R"roff(Home Assistant's discovery prefix (default homeassistant), under the same
rules as
.BR \-\-mqtt\-topic .)roff"},
    {"mqtt-forget", nullptr, nullptr, TValueKind::Switch, nullptr, nullptr, ModeRecord,
     "With --mqtt: remove this thermometer from Home Assistant and the broker (every retained message it "
     "publishes), and exit.",
     R"roff(With
.BR \-\-mqtt :
remove this thermometer (named by
.I PORT
or
.BR \-\-mqtt\-id )
from Home Assistant and the broker: an empty retained message on every
discovery and retained topic it publishes. Exits 0 when the broker took
them all, 2 otherwise.)roff"},
    {"http", "http", "listen", TValueKind::Address, "[ADDR:]PORT", nullptr, ModeRecord,
     "With --record: serve the live page, the history, a read-only JSON API and /metrics on [ADDR:]PORT (ADDR "
     "127.0.0.1 unless given; 0.0.0.0, [::] and [::1] allowed).",
     R"roff(With
.BR \-\-record :
serve a page with the temperature as each reading comes and the history
graph from the store, a read\-only JSON API
.RB ( /api/v1/now ", " /api/v1/readings "?since=&until=&format=csv|json, " /api/v1/alarms "?since=&until=),"
the readings as Server\-Sent Events
.RB ( /events )
and the metrics of
.B \-\-textfile
at
.BR /metrics ,
for Prometheus to scrape. ADDR is 127.0.0.1 unless given; [::1], 0.0.0.0,
[::] and the machine's own addresses are allowed, and any address but
loopback needs
.BR \-\-http\-password\-file .
Nothing is changed through it: GET and HEAD only. Requests may take 16 KB
of headers and must arrive within 10 s; at most 250 live streams and 300
connections are answered (503 beyond), and one client (an IPv4 address, or
an IPv6 /64) holds at most 32 connections (more are closed at once). A port
that cannot be listened on ends the program (status 2).)roff"},
    {"http-password-file", "http", "password-file", TValueKind::File, "FILE", nullptr, ModeRecord,
     "The password of the web login (HTTP Basic), read from FILE at start; needed on any address but loopback.",
     R"roff(The password of the web login (HTTP Basic), the file's first line, read at
start, under the rules of
.BR \-\-mqtt\-password\-file .
Wrong logins from one address make it wait, up to a minute, and are
forgotten after 15 minutes without one; at most 30 wrong logins a minute
are judged in all, then every login waits for the minute's end (429 with
Retry\-After). Beyond loopback without
.BR \-\-http\-cert ,
a warning says that the password crosses the network unencrypted.)roff"},
    {"http-user", "http", "user", TValueKind::Text, "NAME", nullptr, ModeRecord,
     "The web login's user name (default thermometer).",
     R"roff(The web login's user (default thermometer).)roff"},
    {"http-cert", "http", "cert", TValueKind::File, "FILE", nullptr, ModeRecord,
     "Serve HTTPS with this certificate (PEM).",
     R"roff(Serve HTTPS with this certificate and the private key of
.B \-\-http\-key
(PEM, the key without a passphrase): TLS 1.2 or 1.3, forward\-secret suites only. A certificate or
key that cannot serve (not readable, not a certificate, encrypted, not the
certificate's key) is refused at start, naming the file. Recommended for
anything beyond a home network. The Windows program refuses them.)roff"},
    {"http-key", "http", "key", TValueKind::File, "FILE", nullptr, ModeRecord,
     "The certificate's private key (PEM).",
     R"roff(The private key of
.BR \-\-http\-cert 's
certificate (PEM, without a passphrase); each goes with the other.)roff"},
    {"install-service", nullptr, nullptr, TValueKind::Switch, nullptr, nullptr, ModeService,
     "Windows: register PORT as a service named thermometer-PORT that starts with the system and records as "
     "--record does, as LocalService, with the options given, into %ProgramData%\\thermometer\\readings.sqlite and "
     "with the settings file %ProgramData%\\thermometer\\thermometer-PORT.ini where there is one; needs "
     "administrator rights.",
     nullptr},
    {"remove-service", nullptr, nullptr, TValueKind::Switch, nullptr, nullptr, ModeService,
     "Windows: stop the service of PORT and remove it; its readings stay.", nullptr},
    // How the service manager starts the program: a recording with the
    // service's store and settings file.
    {"as-service", nullptr, nullptr, TValueKind::Switch, nullptr, nullptr, ModeService,
     "Run as the Windows service of PORT.", nullptr, true},
    // The manual's list of options and of the settings file's keys, in roff.
    {"help-manual", nullptr, nullptr, TValueKind::Switch, nullptr, nullptr, EveryMode,
     "Print the manual's lists of options and keys.", nullptr, true},
};

}  // namespace

// The order of the entries is also the order of the manual's option list, so moving an entry moves
// its paragraph. An entry carries two descriptions: Text is plain UTF-8, while Manual is finished
// roff that OptionList copies unchanged. A new Manual therefore writes its minus signs as \-,
// starts no line of prose with a dot or an apostrophe, and ends without a line break, which
// OptionList adds. The %1 in the Text of store is a place for a value; the manual doesn't show it,
// because that entry has a Manual.
TOptionTable Options()
{
    // The range runs over the static array itself, from the first entry to one past the last, so a
    // loop over it meets the entries in place. It includes hidden entries such as as-service: code
    // that shows options to a person has to skip them, as OptionList does.
    return {std::begin(Table), std::end(Table)};
}

// Takes the long name as the table writes it, without the leading dashes and in the same case:
// "high" finds the entry behind [alarm] upper, while "--high" and "High" find nothing. Hidden
// entries are found like the others. The names help and version are not in the table, so null for
// them doesn't mean that the program has no such option. The result must be tested for null before
// the entry is read.
const TOptionEntry* FindOption(const QString& name)
{
    // The search runs from the top and stops at the first match, so a name has to stand in the
    // table once. A second entry of the same name would still be listed through Options(), but
    // could not be reached from here. The names are ASCII, so they can be compared as Latin-1
    // without making a QString for each entry.
    const auto found = std::find_if(std::begin(Table), std::end(Table),
                                    [&name](const TOptionEntry& entry) { return name == QLatin1String(entry.Name); });
    // The iterator of a plain array is a pointer, so the match can be returned as it is. The end
    // pointer leads to no entry and must not leave this function, hence the null.
    return found == std::end(Table) ? nullptr : found;
}

// Leads from a line of a settings file to its option, whose names often differ: [alarm] upper is
// high, [http] listen is http, and [mqtt] password-file is mqtt-password-file. The key "*" of
// [sensors] stands for keys that the person chooses, but it is compared as a literal and not as a
// pattern. Asking for "sensors" and "0x6A-2" thus gives null, and only "*" itself finds the sensor
// entry, so a caller has to treat that section by itself.
const TOptionEntry* FindKey(const QString& section, const QString& key)
{
    // The key alone would not do: interval stands in both [record] and [mqtt], and password-file
    // in both [mqtt] and [http]. The pair of section and key is what has to be unique in the
    // table; of two equal pairs the first would win, and the other option could not be given in a
    // file.
    const auto found = std::find_if(std::begin(Table), std::end(Table), [&](const TOptionEntry& entry) {
        // The test for a null Section is more than a shortcut. A null Latin-1 string compares
        // equal to an empty one, so without the test an empty section with an empty key would
        // match the first entry that has neither, which is count. Testing Section is enough to
        // cover Key, since the two are null together.
        return entry.Section && section == QLatin1String(entry.Section) && key == QLatin1String(entry.Key);
    });
    // Null stands for an unknown section as well as for an unknown key in a known one. A caller
    // that wants to tell the two apart can look for the section in SettingsSections().
    return found == std::end(Table) ? nullptr : found;
}

// A section used by a table entry needs its name here too. KeyList walks this list and picks the
// entries of each section, so the keys of a section that is absent here would drop out of the
// manual's key list without any error, although FindKey would find them and OptionList would still
// name the section beside each option. A name here that no entry uses would give a heading with
// nothing under it.
QStringList SettingsSections()
{
    // The order is that of the headings in the manual and is chosen by hand, not taken from the
    // table, where sensors comes first and textfile before alarm. Within a section the keys do
    // follow the table. The names are matched exactly, so they are spelled as in the entries'
    // Section fields, in lower case and without brackets.
    return {QStringLiteral("record"), QStringLiteral("alarm"),   QStringLiteral("sensors"),
            QStringLiteral("mqtt"),   QStringLiteral("http"),    QStringLiteral("textfile")};
}

// Takes a set of mode bits and gives words for just one of them, the first in the order of the
// tests below, not a list of all that are set. The order therefore decides what is said of an
// option that goes with several modes: trace names reading, checking, recording and the textfile,
// and comes out as "--record". Most results are option names, while the first and the last are
// phrases for modes that no single option names, so a sentence built round the result has to read
// well with both forms.
QString ModeWords(unsigned modes)
{
    // Stands first, so a set with this bit is described as a service whatever else it holds. For
    // the entries with ModeService alone, such as install-service and remove-service, the order
    // makes no difference.
    if (modes & ModeService)
        return QStringLiteral("a service");
    // Comes before the modes that options share with recording. The alarm options carry ModeRecord
    // and ModeTextfile, and store carries five modes, yet each of them is described by this one
    // phrase. Moving this test down would change the words for all of those.
    if (modes & ModeRecord)
        return QStringLiteral("--record");
    // Reached only without ModeRecord: since and until, which have ModeExport alone, end here,
    // while store, which has both bits, has already been answered above.
    if (modes & ModeExport)
        return QStringLiteral("--export");
    // The option check itself ends here. The options trace and settings also go with a check, but
    // their ModeRecord bit was met first.
    if (modes & ModeCheck)
        return QStringLiteral("--check");
    // For the options that make sense only beside a calibration, such as reference, seconds and
    // note.
    if (modes & ModeCalibrate)
        return QStringLiteral("--calibrate");
    // The table entries that name ModeTextfile name ModeRecord as well, so their sets never come
    // this far. This answer is for a set with the textfile bit and none of those tested before it,
    // such as ModeTextfile alone or together with ModeRead.
    if (modes & ModeTextfile)
        return QStringLiteral("--textfile");
    // ModeRead has no test of its own: it is what remains, as for list, whose only mode it is. An
    // empty set ends here as well, and so would a mode added later without a test above, which
    // would then be described wrongly as a plain read.
    return QStringLiteral("a plain read");
}
