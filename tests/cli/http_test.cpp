// thermometer-cli --record --http as a person and as an attacker meet it:
// the API, the stream and the metrics through curl, the headers, the login
// and HTTPS, and a table of hostile requests over raw sockets while the
// readings must keep their schedule. The demo board reads.
#include "cli_process.h"
#include "mqtt_broker.h"  // FreePort, Ran
#include "raw_http_client.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <csignal>
#include <future>

namespace {

// What one run of curl brought back. Status is 0 when no status line came, so a refused connection
// or a failed TLS handshake reads as 0; the HTTPS test counts on that.
struct TAnswer {
    int Status = 0;
    // Values are lowered along with the names, so tests must look for lower-case text, and a
    // cookie's value here is not the one that was sent; take cookies from curl's own jar instead.
    QString Headers;  // lower case
    QByteArray Body;
};

// A request with Debian's curl, the headers and the body apart.
TAnswer Curl(const QStringList& arguments)
{
    // A folder of its own for each call keeps one request's headers from being read as another's.
    // It is removed on return, so the file has to be read before that.
    QTemporaryDir folder;
    const QString headers = folder.filePath(QStringLiteral("headers"));
    QProcess curl;
    // The caller's arguments come last, so their --max-time replaces the 20 s given here: the
    // stream tests pass 2 and get two seconds. -D sends the headers to a file, which leaves
    // standard output to the body alone.
    curl.start(QStringLiteral("curl"), QStringList{"-sS", "--max-time", "20", "-D", headers} + arguments);
    // 30 s is longer than curl's own limit, so curl normally ends by itself. Its exit code is not
    // looked at: a stream that --max-time cuts off still gives the headers and the body received
    // so far.
    if (!curl.waitForFinished(30000))
        return {};
    TAnswer answer;
    answer.Body = curl.readAllStandardOutput();
    QFile file(headers);
    if (file.open(QIODevice::ReadOnly))
        answer.Headers = QString::fromUtf8(file.readAll()).toLower();
    // The second word of the status line: "http/1.1 404 not found" gives 404. Empty headers give
    // an empty word, which toInt() turns into 0.
    answer.Status = answer.Headers.section(QLatin1Char(' '), 1, 1).toInt();
    return answer;
}

// A loopback address of its own for each client a test plays: 127.0.NET.HOST+1.
std::string Source(int net, int host)
{
    return "127.0." + std::to_string(net) + "." + std::to_string(host + 1);
}

// The fixture gives each test its own port, folder and service process. Nothing runs until a test
// calls Start(), so a test can first write password files, certificates or settings, or run the
// command line against the same store.
class Http : public testing::Test {
protected:
    // The port is picked before any process starts, so that a test can put it into options or a
    // settings file ahead of Start().
    void SetUp() override { Port = FreePort(); }
    void TearDown() override
    {
        // A test may have stopped the service itself, or never started it. processId() is then 0,
        // and kill(0, SIGTERM) would signal the whole process group, the test program included.
        if (Service.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(Service.processId()), SIGTERM);
            Service.waitForFinished(15000);
        }
    }
    // Starts the service recording into the folder's store and returns when its port listens, so
    // that a request may follow at once. The script holds the temperatures the demo board reads,
    // one entry per reading.
    void Start(const QStringList& more, const QString& script = QStringLiteral("21.50,21.75,22.00"))
    {
        StartDemo(Service, QStringLiteral("THERMO_DEMO_SCRIPT"), script,
                  QStringList{"--record", "--store", Folder.filePath("readings.sqlite")} + more);
        ASSERT_TRUE(Service.waitForStarted());
        const QDeadlineTimer deadline(15000);
        // waitForStarted() tells only that the process exists; the port opens some time later. It
        // is asked for every 50 ms, for at most 15 s.
        while (!Listening(Port) && !deadline.hasExpired())
            QThread::msleep(50);
        // Asked once more, as the loop also ends when its time is up; what the service wrote on
        // standard error then goes into the failure.
        ASSERT_TRUE(Listening(Port)) << Service.readAllStandardError().toStdString();
    }
    // The path is filled in last because it may hold percent escapes. An arg() after it would take
    // the %2 of a %2B for a place marker.
    QString Url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(Port).arg(path); }
    // Stops the service, and checks that it stored a reading on every tick
    // and on time throughout.
    void ExpectReadingsOnSchedule(qint64 intervalMs, int atLeast)
    {
        ::kill(static_cast<pid_t>(Service.processId()), SIGTERM);
        // The store is exported only after the process has ended. As this stops the service, the
        // check must be the last thing a test asks of it.
        ASSERT_TRUE(Service.waitForFinished(15000));
        const TRun stored = RunCli({"--export", "--format", "csv", "--store", Folder.filePath("readings.sqlite")});
        // The header line counts towards atLeast, so 50 asks for 49 readings, which take nearly 10
        // s at an interval of 200 ms.
        const QStringList readings = stored.Out.split('\n', Qt::SkipEmptyParts);
        ASSERT_GE(readings.size(), atLeast);
        QDateTime last;
        // The longest delay of one reading after another, beyond the interval. With 200 ms,
        // readings at 0, 200 and 650 ms give 450 - 200 = 250, which passes the limit of 400; a gap
        // of 700 ms would give 500 and fail. Gaps shorter than the interval leave it at 0.
        qint64 latest = 0;
        for (const QString& line : readings.mid(1)) {
            const QDateTime time = QDateTime::fromString(line.section(',', 0, 0), Qt::ISODateWithMs);
            ASSERT_TRUE(time.isValid()) << line.toStdString();
            // The first reading has none before it to be measured from.
            if (last.isValid())
                latest = std::max(latest, last.msecsTo(time) - intervalMs);
            last = time;
            // A line that has a time but no temperature in its second column is a tick without a
            // reading.
            EXPECT_NE(line.section(',', 1, 1), "") << "a reading each tick";
        }
        // A reading that waited for the web would be seconds late (a slow
        // client holds on for 10 s); a busy machine (the sanitizers, a
        // browser beside) may delay one a little.
        EXPECT_LE(latest, 400) << "a reading was held up";
    }

    // Prometheus's own check of the metrics' format.
    void ExpectPromtoolPasses(const QByteArray& metrics)
    {
        // Closed before promtool starts, so that the buffered bytes are in the file when it
        // becomes promtool's standard input.
        QFile file(Folder.filePath("metrics.prom"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(metrics);
        file.close();
        // A machine without promtool fails the test rather than passing over the check.
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("promtool")).isEmpty()) << "Debian's prometheus";
        QProcess promtool;
        promtool.setStandardInputFile(file.fileName());
        promtool.start(QStringLiteral("promtool"), {"check", "metrics"});
        ASSERT_TRUE(promtool.waitForFinished(30000));
        // promtool's exit code is not 0 for text it cannot parse and also for metrics that break
        // its naming and help rules; both of its outputs are shown to tell which.
        EXPECT_EQ(promtool.exitCode(), 0) << promtool.readAllStandardError().toStdString()
                                          << promtool.readAllStandardOutput().toStdString();
    }

    // Declared before Service, so it is destroyed after it: the folder is removed when the process
    // that writes there is gone.
    QTemporaryDir Folder;
    QProcess Service;
    int Port = 0;
};

// One service answers the requests in turn, so later answers may hold more readings than earlier
// ones. Comparisons between two answers have to allow for that.
TEST_F(Http, TheApiAnswersWithTheReadingsAlarmsAndMetrics)
{
    // The limit of 21.6 lies between the script's first value, 21.50, and its second, 21.75, so
    // the alarm starts with the second reading.
    Start({"--http", QString::number(Port), "--high", "21.6", "--no-reading", "0", "--interval", "0.2"});
    // Seven seconds at 0.2 s make about 35 readings. The checks below ask for far fewer, which
    // leaves room for those not yet committed.
    QThread::msleep(7000);  // the store commits every few seconds

    const TAnswer now = Curl({Url("/api/v1/now")});
    ASSERT_EQ(now.Status, 200) << now.Headers.toStdString();
    const QJsonObject state = QJsonDocument::fromJson(now.Body).object();
    EXPECT_EQ(state["port"].toString(), "COM1");
    EXPECT_TRUE(QDateTime::fromString(state["time"].toString(), Qt::ISODateWithMs).isValid()) << now.Body.toStdString();
    // Which of the script's three values is the current one depends on when the request arrives.
    EXPECT_TRUE(QList<double>({21.5, 21.75, 22.0}).contains(state["celsius"].toDouble())) << now.Body.toStdString();
    for (const char* header : {"content-security-policy: default-src 'none'; script-src 'self';",
                               "x-content-type-options: nosniff", "cache-control: no-store",
                               "content-type: application/json"})
        EXPECT_TRUE(now.Headers.contains(QLatin1String(header))) << header << '\n' << now.Headers.toStdString();
    EXPECT_FALSE(now.Headers.contains(QLatin1String("access-control-allow-origin"))) << "no cross-origin access";

    // The stored readings, as CSV and JSON: the script's values, in order.
    const TAnswer csv = Curl({Url("/api/v1/readings?format=csv")});
    ASSERT_EQ(csv.Status, 200);
    EXPECT_TRUE(csv.Headers.contains(QLatin1String("content-type: text/csv")));
    const QStringList lines = QString::fromUtf8(csv.Body).split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 10) << csv.Body.toStdString();
    // The times differ from run to run, so WithoutTimes() puts a fixed word in their place. Four
    // lines are the header and the first pass through the script.
    EXPECT_EQ(WithoutTimes(lines.mid(0, 4).join('\n')),
              "time,celsius,raw_celsius,sensor\nTIME,21.50,21.50,COM1\nTIME,21.75,21.75,COM1\nTIME,22.00,22.00,COM1");
    const QJsonArray json = QJsonDocument::fromJson(Curl({Url("/api/v1/readings?format=json")}).Body).array();
    // The JSON is fetched after the CSV, so it may hold readings that came in between, but not
    // fewer. The - 1 leaves out the CSV's header line.
    ASSERT_GE(json.size(), lines.size() - 1);
    EXPECT_EQ(json[1].toObject()["celsius"].toDouble(), 21.75);
    EXPECT_EQ(json[1].toObject()["sensor"].toString(), "COM1");
    const TAnswer bounded = Curl({Url("/api/v1/readings?since=2001-01-01T00:00%2B09:00&until=2001-01-02")});
    EXPECT_EQ(bounded.Status, 200) << "a time with its offset, the + encoded";
    EXPECT_EQ(bounded.Body, "time,celsius,raw_celsius,sensor\n") << "a span with nothing stored";

    // In another unit: beside degrees Celsius, as the command line names it;
    // any other unit is refused.
    const QJsonObject fahrenheit = QJsonDocument::fromJson(Curl({Url("/api/v1/now?unit=F")}).Body).object();
    // Both sides are whole hundredths of a degree Fahrenheit, so the rounding of binary fractions
    // does not matter: 21.75 °C gives 3915 + 3200 = 7115, which is 71.15 °F. Both values come from
    // one answer and so from one reading.
    EXPECT_EQ(std::lround(fahrenheit["fahrenheit"].toDouble() * 100),
              std::lround(fahrenheit["celsius"].toDouble() * 180) + 3200)
        << "the same reading in both";
    EXPECT_TRUE(fahrenheit["sensors"].toArray()[0].toObject().contains("fahrenheit"));
    EXPECT_FALSE(state.contains("fahrenheit")) << "none without unit";
    const QStringList kelvin =
        QString::fromUtf8(Curl({Url("/api/v1/readings?format=csv&unit=K")}).Body).split('\n', Qt::SkipEmptyParts);
    // 21.50 + 273.15 = 294.65. The extra column stands before the sensor, and the two Celsius
    // columns stay as they were.
    EXPECT_EQ(WithoutTimes(kelvin.mid(0, 2).join('\n')),
              "time,celsius,raw_celsius,kelvin,sensor\nTIME,21.50,21.50,294.65,COM1");
    const QJsonArray inKelvin = QJsonDocument::fromJson(Curl({Url("/api/v1/readings?format=json&unit=K")}).Body).array();
    EXPECT_EQ(inKelvin[1].toObject()["kelvin"].toDouble(), 294.9);
    // The empty unit and CF are listed because both would pass a check that merely looked for the
    // text within a string of the known letters.
    for (const char* unit : {"X", "celsius", "", "%E2%84%83", "CF"}) {
        EXPECT_EQ(Curl({Url(QStringLiteral("/api/v1/now?unit=%1").arg(QLatin1String(unit)))}).Status, 400) << unit;
        EXPECT_EQ(Curl({Url(QStringLiteral("/api/v1/readings?unit=%1").arg(QLatin1String(unit)))}).Status, 400) << unit;
    }

    // The high alarm started at the first 21.75, and is on still (the
    // readings never come back 0.5 under the limit): it has no end.
    const QJsonArray alarms = QJsonDocument::fromJson(Curl({Url("/api/v1/alarms")}).Body).array();
    // Checked first, as the lines below look at the first alarm.
    ASSERT_FALSE(alarms.isEmpty());
    EXPECT_EQ(alarms[0].toObject()["kind"].toString(), "high");
    EXPECT_EQ(alarms[0].toObject()["limit"].toDouble(), 21.6);
    EXPECT_TRUE(alarms[0].toObject()["end"].isNull()) << Curl({Url("/api/v1/alarms")}).Body.toStdString();

    // The history the page draws: columns, figures, the alarms and limits.
    const QJsonObject history = QJsonDocument::fromJson(Curl({Url("/api/v1/history?span=600000&columns=100")}).Body)
                                    .object()["series"]
                                    .toArray()[0]
                                    .toObject();
    EXPECT_EQ(history["name"].toString(), "COM1");
    EXPECT_EQ(history["columns"].toArray().size(), 100);
    // The history gives whole hundredths of a degree: the limit of 21.6 is 2160, and the script's
    // extremes, 22.00 and 21.50, are 2200 and 2150.
    EXPECT_EQ(history["upper"].toInt(), 2160);
    EXPECT_EQ(history["highest"].toArray()[1].toInt(), 2200);
    EXPECT_EQ(history["lowest"].toArray()[1].toInt(), 2150);

    // The metrics as Prometheus reads them.
    const TAnswer metrics = Curl({Url("/metrics")});
    EXPECT_TRUE(metrics.Headers.contains(QLatin1String("content-type: text/plain; version=0.0.4")));
    EXPECT_TRUE(metrics.Body.contains("thermometer_up{port=\"COM1\"} 1")) << metrics.Body.toStdString();
    // Only the name and labels are compared here, not the value after them.
    EXPECT_TRUE(metrics.Body.contains("thermometer_alarm{port=\"COM1\",sensor=\"COM1\",kind=\"high\"}"));
    ExpectPromtoolPasses(metrics.Body);

    // The live stream: the state now, then each reading as it comes.
    const TAnswer events = Curl({"-N", "--max-time", "2", Url("/events")});
    // curl runs for two seconds and is then cut off, which is how this request is meant to end. At
    // 0.2 s about ten readings fall into that time; five are asked for, so that a busy machine
    // still passes.
    EXPECT_TRUE(events.Headers.contains(QLatin1String("content-type: text/event-stream")));
    EXPECT_GE(events.Body.count("data: {\"time\":"), 5) << events.Body.toStdString();
    EXPECT_TRUE(events.Body.startsWith("retry: 3000\n\n")) << "a client comes back by itself";

    // The page, in the browser's language.
    EXPECT_TRUE(Curl({"-H", "Accept-Language: ja,en;q=0.5", Url("/")}).Body.contains("<html lang=\"ja\" data-unit=\"C\">"));
    // The page has no German, so the next language of the list is taken, English.
    EXPECT_TRUE(Curl({"-H", "Accept-Language: de,en;q=0.5", Url("/")}).Body.contains("<html lang=\"en\" data-unit=\"C\">"));

    // It said where it serves, as it started.
    ::kill(static_cast<pid_t>(Service.processId()), SIGTERM);
    // Standard error is read once the process has ended, so that nothing is still to come.
    // TearDown() then finds the service stopped and sends no second signal.
    ASSERT_TRUE(Service.waitForFinished(15000));
    const QString said = QString::fromUtf8(Service.readAllStandardError());
    EXPECT_TRUE(said.contains(QStringLiteral("thermometer-cli: serving %1\n").arg(Url("/")))) << said.toStdString();
}

// The page, the API and the metrics give the corrected temperature in
// degrees Celsius; the API's readings carry the converter's own beside it.
TEST_F(Http, TheCalibratedReadingIsWhatEveryAnswerCarries)
{
    // The demo board reads 21.50 against a reference of 21.25, so the correction is -0.25. It is
    // kept in the store that Start() uses next, and this run has ended before the service opens
    // that store.
    const TRun point = RunCli({"--demo", "--store", Folder.filePath("readings.sqlite"), "--calibrate", "--reference",
                               "21.25", "--seconds", "3", "--interval", "0.1"},
                              QStringLiteral("21.50"));
    ASSERT_EQ(point.ExitCode, 0) << point.Err.toStdString();
    // The unit is set to F to show that the fields named celsius, and the metrics, stay in degrees
    // Celsius; it changes the page's unit.
    Start({"--interval", "0.2", "--http", QString::number(Port), "--unit", "F"}, QStringLiteral("21.50"));
    QThread::msleep(6000);  // a commit or more
    const QJsonObject now = QJsonDocument::fromJson(Curl({Url("/api/v1/now")}).Body).object();
    EXPECT_EQ(now["celsius"].toDouble(), 21.25);
    const QJsonArray readings = QJsonDocument::fromJson(Curl({Url("/api/v1/readings?format=json")}).Body).array();
    ASSERT_FALSE(readings.isEmpty());
    EXPECT_EQ(readings[0].toObject()["celsius"].toDouble(), 21.25);
    // The reading as the converter gave it, before the 0.25 was taken off.
    EXPECT_EQ(readings[0].toObject()["raw_celsius"].toDouble(), 21.5);
    EXPECT_TRUE(Curl({Url("/metrics")}).Body.contains("thermometer_celsius{port=\"COM1\",sensor=\"COM1\"} 21.25"));
    EXPECT_TRUE(Curl({Url("/")}).Body.contains("data-unit=\"F\"")) << "the page starts in the service's unit";
}

// Three sensors of the demo board: the API's sensors, one sensor's stored
// readings, refusals of a name that is not one of them, the stream naming
// each, and the metrics of each.
TEST_F(Http, EachSensorInTheApiTheStreamAndTheMetrics)
{
    // Two channels at one address and one at another, the last without a name, so that it is
    // called by its address and channel, 0x69-1. In the script a slash parts the sensors and a
    // comma the ticks.
    Start({"--http", QString::number(Port), "--interval", "0.2", "--sensor", "0x68:1=fridge", "--sensor",
           "0x68:2=freezer", "--sensor", "0x69:1", "--high", "freezer=-30", "--no-reading", "0"},
          QStringLiteral("4.10/-18.20/9.30,4.20/-18.10/9.40"));
    QThread::msleep(6000);  // a commit or more

    const QJsonObject now = QJsonDocument::fromJson(Curl({Url("/api/v1/now")}).Body).object();
    const QJsonArray sensors = now["sensors"].toArray();
    ASSERT_EQ(sensors.size(), 3) << QJsonDocument(now).toJson().toStdString();
    // In the order of the --sensor options, which the API's list has to keep.
    const struct {
        const char* Name;
        int Address;
        int Channel;
    } expected[] = {{"fridge", 0x68, 1}, {"freezer", 0x68, 2}, {"0x69-1", 0x69, 1}};
    for (int i = 0; i < 3; ++i) {
        const QJsonObject sensor = sensors[i].toObject();
        EXPECT_EQ(sensor["name"].toString(), expected[i].Name);
        EXPECT_EQ(sensor["address"].toInt(), expected[i].Address);
        EXPECT_EQ(sensor["channel"].toInt(), expected[i].Channel);
        EXPECT_TRUE(sensor["celsius"].isDouble()) << expected[i].Name;
        EXPECT_TRUE(sensor["raw_celsius"].isDouble()) << expected[i].Name;
    }
    EXPECT_EQ(now["celsius"], sensors[0].toObject()["celsius"]) << "the first fields are the first sensor's";
    EXPECT_EQ(sensors[1].toObject()["alarms"].toArray(), QJsonArray({"high"})) << "-18 °C is above -30 °C";
    // The fridge's 4 °C is above -30 °C too, so an alarm here would mean that the limit was used
    // for all the sensors.
    EXPECT_TRUE(sensors[0].toObject()["alarms"].toArray().isEmpty()) << "the freezer's limit is its own";
    // The script's values for each sensor. No value belongs to two sensors, so readings given to
    // the wrong one are noticed.
    const QList<double> read[] = {{4.1, 4.2}, {-18.2, -18.1}, {9.3, 9.4}};
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(read[i].contains(sensors[i].toObject()["celsius"].toDouble()))
            << "each sensor's own reading: " << expected[i].Name;

    // All the readings, each with its sensor; one sensor's alone.
    const QStringList all = QString::fromUtf8(Curl({Url("/api/v1/readings")}).Body).split('\n', Qt::SkipEmptyParts);
    // The header and ten ticks of three sensors. Six seconds at 0.2 s make about 30 ticks, so
    // there is room for those not yet committed.
    ASSERT_GE(all.size(), 31);
    EXPECT_EQ(all[0], "time,celsius,raw_celsius,sensor");
    // Everything from the fourth field on is the sensor's name. The first tick's three lines come
    // in the order of the options.
    EXPECT_EQ(QStringList({all[1].section(',', 3), all[2].section(',', 3), all[3].section(',', 3)}),
              QStringList({"fridge", "freezer", "0x69-1"}));
    const QJsonArray freezer =
        QJsonDocument::fromJson(Curl({Url("/api/v1/readings?sensor=freezer&format=json")}).Body).array();
    // Needed before the check below, as std::all_of is true for an empty array.
    ASSERT_GE(freezer.size(), 10);
    // -10 lies between the freezer's readings, near -18, and those of the other two, all above 0,
    // so another sensor's reading under the freezer's name would fail too.
    EXPECT_TRUE(std::all_of(freezer.begin(), freezer.end(), [](const QJsonValue& reading) {
        return reading.toObject()["sensor"].toString() == "freezer" && reading.toObject()["celsius"].toDouble() < -10;
    }));
    const QJsonArray alarms = QJsonDocument::fromJson(Curl({Url("/api/v1/alarms?sensor=freezer")}).Body).array();
    ASSERT_FALSE(alarms.isEmpty());
    EXPECT_EQ(alarms[0].toObject()["sensor"].toString(), "freezer");
    // An unknown name, a known one with a character added, an empty one, and the port's name,
    // which serves as the sensor's name only when no sensors are given, as in the first test.
    for (const char* query : {"sensor=cellar", "sensor=fridge%22", "sensor=", "sensor=COM1"}) {
        const TAnswer refused = Curl({Url(QStringLiteral("/api/v1/readings?") + query)});
        EXPECT_EQ(refused.Status, 400) << query;
        EXPECT_TRUE(refused.Body.contains("sensor")) << query << refused.Body.toStdString();
    }

    // The history: a series for each sensor.
    const QJsonArray series =
        QJsonDocument::fromJson(Curl({Url("/api/v1/history?span=600000&columns=100")}).Body).object()["series"].toArray();
    ASSERT_EQ(series.size(), 3);
    EXPECT_EQ(series[1].toObject()["name"].toString(), "freezer");
    // The freezer's own limit of -30 °C in hundredths.
    EXPECT_EQ(series[1].toObject()["upper"].toInt(), -3000);
    EXPECT_TRUE(series[1].toObject()["latest"].isArray());

    // The stream names the sensor of each reading.
    const TAnswer events = Curl({"-N", "--max-time", "2", Url("/events")});
    // The closing brace and the blank line are part of the text counted, so the sensor must be the
    // event's last field and only events that arrived whole count.
    for (const char* name : {"fridge", "freezer", "0x69-1"})
        EXPECT_GE(events.Body.count(QByteArray(",\"sensor\":\"") + name + "\"}\n\n"), 5) << name;

    const TAnswer metrics = Curl({Url("/metrics")});
    // The counter of failed readings has to be there with 0 though nothing failed: a counter that
    // appears with its first failure gives Prometheus no earlier value to count from.
    for (const char* line : {"thermometer_up{port=\"COM1\"} 1", "thermometer_alarm{port=\"COM1\",sensor=\"freezer\",kind=\"high\"} 1",
                             "thermometer_failed_readings_total{port=\"COM1\",sensor=\"0x69-1\",reason=\"no_answer\"} 0"})
        EXPECT_TRUE(metrics.Body.contains(line)) << line << '\n' << metrics.Body.toStdString();
    // The pattern ends at the space before the value, as the value changes with each tick.
    for (const char* name : {"fridge", "freezer", "0x69-1"})
        EXPECT_TRUE(metrics.Body.contains(QByteArray("thermometer_celsius{port=\"COM1\",sensor=\"") + name + "\"} "))
            << name;
    ExpectPromtoolPasses(metrics.Body);
}

// First the refusal to start without a password, then the login. The order of the requests
// matters: wrong logins from one address add up until it has to wait, and all of these come from
// the same address.
TEST_F(Http, BeyondLoopbackALoginIsNeeded)
{
    const TRun refused = RunCli({"--demo", "--record", "--http", "0.0.0.0:" + QString::number(Port)});
    // Exit code 1 stands for options that are refused; 2, in the test of bad options, for an
    // address that cannot be served.
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_TRUE(refused.Err.contains("--http-password-file")) << refused.Err.toStdString();

    QFile password(Folder.filePath("password"));
    ASSERT_TRUE(password.open(QIODevice::WriteOnly));
    // The line end is not part of the password: the login below succeeds without it. The space
    // inside is.
    password.write("s3cret pass\n");
    password.close();
    Start({"--http", "0.0.0.0:" + QString::number(Port), "--http-password-file", password.fileName(), "--http-user",
           "lab"});
    const TAnswer none = Curl({Url("/api/v1/now")});
    EXPECT_EQ(none.Status, 401);
    EXPECT_TRUE(none.Headers.contains(QLatin1String("www-authenticate: basic realm=\"thermometer\"")))
        << none.Headers.toStdString();
    EXPECT_EQ(Curl({"-u", "lab:s3cret pass", Url("/api/v1/now")}).Status, 200);
    // The password without its last letter: a comparison that stopped at the end of the shorter
    // text would accept it.
    EXPECT_EQ(Curl({"-u", "lab:s3cret pas", Url("/api/v1/now")}).Status, 401);
    // thermometer is the user when --http-user is not given, as the test of guessing shows; with
    // that option it is no longer one.
    EXPECT_EQ(Curl({"-u", "thermometer:s3cret pass", Url("/api/v1/now")}).Status, 401);
    // Guessing on is slowed: the address waits, even with the right password.
    EXPECT_EQ(Curl({"-u", "lab:guess", Url("/api/v1/now")}).Status, 401);
    // The three wrong logins above have used up this address's patience, so this request is put
    // off before its password counts.
    const TAnswer slowed = Curl({"-u", "lab:s3cret pass", Url("/api/v1/now")});
    EXPECT_EQ(slowed.Status, 429);
    EXPECT_TRUE(slowed.Headers.contains(QLatin1String("retry-after:")));
    // Just over two seconds, which must be enough to end the wait after three wrong logins.
    QThread::msleep(2100);
    EXPECT_EQ(Curl({"-u", "lab:s3cret pass", Url("/metrics")}).Status, 200) << "and may come in after the wait";
}

TEST_F(Http, ServesHttpsWithItsCertificate)
{
    const std::string folder = Folder.path().toStdString();
    ASSERT_TRUE(Ran({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                     "-keyout", "key.pem", "-out", "cert.pem", "-days", "2", "-subj", "/CN=localhost", "-addext",
                     "subjectAltName=DNS:localhost,IP:127.0.0.1"},
                    folder));
    Start({"--http", QString::number(Port), "--http-cert", Folder.filePath("cert.pem"), "--http-key",
           Folder.filePath("key.pem")});
    const QString url = QStringLiteral("https://127.0.0.1:%1/api/v1/now").arg(Port);
    // The certificate signs itself, so it serves as its own authority here.
    const TAnswer answer = Curl({"--cacert", Folder.filePath("cert.pem"), url});
    EXPECT_EQ(answer.Status, 200) << answer.Body.toStdString();
    EXPECT_TRUE(answer.Body.contains("\"port\":\"COM1\""));
    EXPECT_EQ(Curl({url}).Status, 0) << "a client that does not trust the certificate gets nothing";
}

// [http] listen and user in the settings file serve as --http and
// --http-user do.
TEST_F(Http, TheSettingsFilesKeysServeAsTheOptionsDo)
{
    // The block below closes the file, and so writes it out, before the service reads it.
    const QString settings = Folder.filePath("thermometer.ini");
    {
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("[http]\nlisten=127.0.0.1:%1\n").arg(Port).toUtf8());
    }
    // No --http here: that the port opens at all shows that the listen key was taken.
    Start({"--settings", settings});
    const TAnswer answer = Curl({Url("/api/v1/now")});
    EXPECT_EQ(answer.Status, 200) << answer.Body.toStdString();
    EXPECT_TRUE(answer.Body.contains("\"port\":\"COM1\"")) << answer.Body.toStdString();
}

TEST_F(Http, BadOptionsAreRefusedNamingTheOption)
{
    const struct {
        QStringList Arguments;
        const char* Says;
    } cases[] = {
        {{"--demo", "--http", "8080"}, "--http goes with --record"},
        {{"--demo", "--record", "--http", "localhost:8080"}, "'localhost' is not an IPv4 address"},
        {{"--demo", "--record", "--http", "70000"}, "the port must be a number from 1 to 65535"},
        {{"--demo", "--record", "--http", "[::]:8080"}, "--http-password-file"},
        {{"--demo", "--record", "--http", "8080", "--http-cert", "/nonexistent"}, "--http-cert and --http-key go"},
        {{"--demo", "--record", "--http", "8080", "--http-cert", "/etc/hostname", "--http-key", "/etc/hostname"},
         "--http-cert: /etc/hostname is not a PEM file"},
        {{"--demo", "--record", "--http-user", "x"}, "--http-user goes with --http"},
        {{"--demo", "--record", "--http", "8080", "--http-user", "a:b"}, "--http-user"},
    };
    for (const auto& c : cases) {
        const TRun run = RunCli(c.Arguments);
        EXPECT_EQ(run.ExitCode, 1) << c.Arguments.join(' ').toStdString();
        EXPECT_TRUE(run.Err.contains(QLatin1String(c.Says))) << run.Err.toStdString();
    }
    // A port another program holds.
    Start({"--http", QString::number(Port)});
    // It gets another store, so that the port is the one thing the two processes share and the
    // failure can come from nothing else.
    const TRun taken = RunCli({"--demo", "--record", "--store", Folder.filePath("other.sqlite"), "--http",
                               QString::number(Port)});
    EXPECT_EQ(taken.ExitCode, 2);
    EXPECT_TRUE(taken.Err.contains(QStringLiteral("--http: cannot serve on 127.0.0.1:%1").arg(Port)))
        << taken.Err.toStdString();
}

// Every hostile request at once, beside a slow client and streams nobody
// reads; the service answers each with its error, stays up, and reads on
// schedule throughout.
TEST_F(Http, HostileRequestsNeverTouchTheReadings)
{
    // The slow client and the unread streams are opened before the table is worked through, so
    // each answer is given while they hold their connections.
    Start({"--http", QString::number(Port), "--interval", "0.2"});
    // Status is the first 12 characters of the answer, and an empty one means that the connection
    // is closed without an answer. The request with a NUL byte gives its length, 46, because a
    // std::string made from the literal alone would end at that byte.
    const struct {
        std::string Request;
        const char* Status;
    } cases[] = {
        {"NONSENSE\r\n\r\n", ""},  // closed at once
        {"GET / HTTP/9.9\r\nHost: 127.0.0.1\r\n\r\n", "HTTP/1.1 505"},
        {"GET /api/v1/now HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: " + std::string(40000, 'a') + "\r\n\r\n",
         "HTTP/1.1 431"},
        {"GET /" + std::string(40000, 'a') + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "HTTP/1.1 414"},
        {"GET /api/v1/now HTTP/1.1\r\nHost: 127.0.0.1\r\n" + [] {
             // Each line is only 12 bytes long, yet 2000 of them make 24000: this tries the limit
             // on the headers together, where X-Big tries a single long one.
             std::string many;
             for (int i = 0; i < 2000; ++i)
                 many += "X-Again: 1\r\n";
             return many;
         }() + "\r\n",
         "HTTP/1.1 431"},
        {std::string("GET /api/v1/\0now HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 46), "HTTP/1.1 404"},
        {"GET /api/v1/%00now HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "HTTP/1.1 404"},
        {"GET /\xff\xfe HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "HTTP/1.1 404"},
        {"GET /../../etc/passwd HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "HTTP/1.1 404"},
        {"GET /%2e%2e/%2e%2e/etc/passwd HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "HTTP/1.1 404"},
        {"GET /page.js/../../etc/passwd HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "HTTP/1.1 404"},
        {"GET /api/v1/now HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\n\r\nhello", "HTTP/1.1 400"},
        {"POST /api/v1/now HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n", "HTTP/1.1 405"},
        {"DELETE /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "HTTP/1.1 405"},
        {"GET /api/v1/readings?since=%zz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "HTTP/1.1 400"},
        {"GET /api/v1/history?span=-1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "HTTP/1.1 400"},
        {"GET /api/v1/now HTTP/1.1\r\nHost: attacker.example\r\n\r\n", "HTTP/1.1 403"},
        {"GET /api/v1/now HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: http://attacker.example\r\n\r\n", "HTTP/1.1 403"},
    };
    // A client sending its request a byte a second is dropped.
    auto slow = std::async(std::launch::async, [this] {
        TRawClient client(Port);
        const std::string request = "GET /api/v1/now HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
        const QDeadlineTimer deadline(30000);
        // The request's text is 51 bytes, so at a byte a second it is still unfinished when the 30
        // s are over; the letters after it would only lengthen the last header.
        for (std::size_t i = 0; !deadline.hasExpired(); ++i) {
            // A new deadline less the old one is the time gone by: set at 5 s the old one ends at
            // 35 s, a new one made at 15 s ends at 45 s, and the difference is 10000 ms.
            if (!client.Send(std::string(1, i < request.size() ? request[i] : 'a')) || client.Closed(1000))
                return QDeadlineTimer(30000).deadline() - deadline.deadline();
        }
        // The server kept the connection for the whole 30 s. -1 fails the lower bound below.
        return qint64(-1);
    });
    // Streams nobody reads, with the smallest of buffers.
    std::vector<std::unique_ptr<TRawClient>> unread;
    // They stay open until the test ends, so the service has undelivered events for them while the
    // table runs and the readings are recorded.
    for (int i = 0; i < 20; ++i) {
        unread.push_back(std::make_unique<TRawClient>(Port, 1024));
        unread.back()->Send("GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    }
    for (const auto& c : cases) {
        TRawClient client(Port);
        ASSERT_TRUE(client.Connected);
        client.Send(c.Request);
        const std::string response = client.Receive(5000);
        EXPECT_EQ(StatusLine(response).substr(0, 12), c.Status) << c.Request.substr(0, 80);
        // Asked only of the case without a status: an empty answer alone could also mean that the
        // server is still waiting.
        EXPECT_TRUE(*c.Status || client.Closed(1000)) << c.Request.substr(0, 80);
        // The usual start of /etc/passwd, which the paths with .. reach for; no answer may contain
        // it.
        EXPECT_EQ(response.find("root:"), std::string::npos);
    }
    // Waits for the slow client's thread, about 10 s. That also gives the service time to record
    // the 50 lines asked for at the end.
    const qint64 droppedAfter = slow.get();
    // The bounds leave room around the 10 s, as the client notices the cut only between its bytes.
    EXPECT_GE(droppedAfter, 9000) << "the request has 10 s";
    EXPECT_LE(droppedAfter, 13000) << "a slow client is dropped, not kept";
    EXPECT_EQ(Curl({Url("/api/v1/now")}).Status, 200) << "the server goes on";

    ExpectReadingsOnSchedule(200, 50);
}

// Two limits in turn: 250 live streams, after which only another stream is refused, and 300
// connections in all, after which any request is. At the end one stream leaves and its place has
// to become free.
TEST_F(Http, LiveStreamsAndConnectionsAreCappedWith503)
{
    Start({"--http", QString::number(Port)});
    // From many addresses, as one holds only so many connections.
    std::vector<std::unique_ptr<TRawClient>> streams;
    for (int i = 0; i < 250; ++i) {
        streams.push_back(std::make_unique<TRawClient>(Port, 0, Source(1, i / 25).c_str()));
        streams.back()->Send("GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        ASSERT_EQ(StatusLine(streams.back()->Receive(3000, true)).substr(0, 12), "HTTP/1.1 200") << i;
    }
    // The 251st stream, from an address that holds no other, so the limit on streams is what
    // refuses it.
    TRawClient over(Port);
    over.Send("GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(StatusLine(over.Receive(3000)).substr(0, 12), "HTTP/1.1 503");
    EXPECT_EQ(Curl({Url("/api/v1/now")}).Status, 200) << "other requests are still answered";
    {
        // Past 300 connections (these say nothing yet), the rest are told to come back.
        std::vector<std::unique_ptr<TRawClient>> idle;
        // 250 streams and these 60 make 310 connections. They come from three further addresses
        // with 25, 25 and 10, so again no address reaches its own limit. Leaving the block closes
        // them, which takes the total below 300 for the last part.
        for (int i = 0; i < 60; ++i)
            idle.push_back(std::make_unique<TRawClient>(Port, 0, Source(2, i / 25).c_str()));
        // Gives the server time to accept the 60, which send nothing that it could answer.
        QThread::msleep(300);
        const TAnswer busy = Curl({Url("/api/v1/now")});
        EXPECT_EQ(busy.Status, 503);
        EXPECT_TRUE(busy.Headers.contains(QLatin1String("retry-after:")));
    }
    // A stream that goes is noticed at the server's next writes to it.
    streams.pop_back();
    std::string status;
    for (const QDeadlineTimer deadline(10000); !deadline.hasExpired() && status != "HTTP/1.1 200"; QThread::msleep(300)) {
        TRawClient again(Port, 0, Source(1, 20).c_str());
        again.Send("GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        status = StatusLine(again.Receive(3000, true)).substr(0, 12);
    }
    EXPECT_EQ(status, "HTTP/1.1 200") << "a freed place is taken again";
}


// One address opens all the connections it can, and opens them again as
// they are cut: it holds 32, every other address is answered throughout,
// and the readings keep their schedule.
TEST_F(Http, OneAddressCannotFillTheServer)
{
    Start({"--http", QString::number(Port), "--interval", "0.2"});
    const std::string greedy = Source(3, 0);
    // Drops the clients whose connection the server has closed and keeps the rest, so that the
    // size of held is the number still open.
    const auto sweep = [](std::vector<std::unique_ptr<TRawClient>>& held) {
        held.erase(std::remove_if(held.begin(), held.end(), [](const auto& client) { return client->Closed(1); }),
                   held.end());
    };
    {
        std::vector<std::unique_ptr<TRawClient>> held;
        for (int i = 0; i < 48; ++i)
            held.push_back(std::make_unique<TRawClient>(Port, 0, greedy.c_str()));
        // Time for the server to close the 16 of the 48 connections that are above the limit.
        QThread::msleep(1000);
        sweep(held);
        EXPECT_EQ(held.size(), 32u) << "the connections one address keeps";
        TRawClient more(Port, 0, greedy.c_str());
        more.Send("GET /api/v1/now HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        EXPECT_EQ(more.Receive(2000), "") << "the 33rd is closed unanswered";
        EXPECT_EQ(Curl({"--interface", QString::fromStdString(Source(3, 1)), Url("/api/v1/now")}).Status, 200);
    }
    // Set by this thread and read by the flooding one, hence atomic.
    std::atomic<bool> stop{false};
    auto flood = std::async(std::launch::async, [&] {
        std::vector<std::unique_ptr<TRawClient>> held;
        while (!stop) {
            sweep(held);
            // Filled up to 40 each round, eight above the limit, so the server has connections to
            // refuse all the time.
            while (held.size() < 40)
                held.push_back(std::make_unique<TRawClient>(Port, 0, greedy.c_str()));
            QThread::msleep(50);
        }
    });
    // Past the 10 s a request has, so that its connections are cut and
    // opened again meanwhile.
    int answered = 0;
    for (const QDeadlineTimer deadline(13000); !deadline.hasExpired(); QThread::msleep(250)) {
        const QString other = QString::fromStdString(Source(3, 2 + answered % 4));
        // Three seconds at most, so an answer held up by the flood counts as a failure and does
        // not stretch the loop.
        const TAnswer answer = Curl({"--max-time", "3", "--interface", other, Url("/api/v1/now")});
        EXPECT_EQ(answer.Status, 200) << "from " << other.toStdString();
        answered += answer.Status == 200;
    }
    // Must come before get(), which otherwise waits for a loop that does not end.
    stop = true;
    flood.get();
    // 20 answers in 13 s leave 0.65 s for each round, 0.25 s of it the pause, so a request may
    // take about 0.4 s on average.
    EXPECT_GE(answered, 20);
    ExpectReadingsOnSchedule(200, 60);
}

// Guesses from many addresses: thirty wrong logins in a minute are judged,
// then every login waits for the minute's end, the right one too, and no
// answer tells whether a password was right. Whoever gave the right
// password lately is not locked out by the others: by its address, and by
// the cookie the page set, from any address, until it guesses wrong itself.
TEST_F(Http, GuessingFromManyAddressesIsBoundedInAll)
{
    // The order of the steps is the test: two clients log in first, then exactly thirty wrong
    // logins use up the minute's allowance, and what follows has to run before that minute is
    // over.
    QFile password(Folder.filePath("password"));
    ASSERT_TRUE(password.open(QIODevice::WriteOnly));
    password.write("right-one\n");
    password.close();
    // Only the owner may read the file; otherwise the service would warn about it.
    password.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    Start({"--http", QString::number(Port), "--http-password-file", password.fileName()});
    // Sends a request from 127.0.4.(host + 1). An empty login leaves out -u altogether, which is a
    // request without credentials and not one with an empty password.
    const auto from = [this](int host, const QString& login, const QStringList& more = {},
                             const QString& path = QStringLiteral("/api/v1/now")) {
        return Curl(QStringList{"--interface", QString::fromStdString(Source(4, host)), Url(path)} + more +
                    (login.isEmpty() ? QStringList() : QStringList{"-u", login}));
    };
    const QString login = QStringLiteral("thermometer:right-one");
    // Before the guessing: one client asks for the API, a browser for the page.
    ASSERT_EQ(from(200, login).Status, 200);
    EXPECT_FALSE(from(200, login).Headers.contains(QLatin1String("set-cookie"))) << "the API sets no cookie";
    const QString jar = Folder.filePath("cookies");
    // -c writes the cookie to the jar, from which later requests from other addresses send it with
    // -b.
    const TAnswer page = from(201, login, {"-c", jar}, QStringLiteral("/"));
    ASSERT_EQ(page.Status, 200);
    EXPECT_TRUE(page.Headers.contains(QLatin1String("set-cookie: thermometer-login=")) &&
                page.Headers.contains(QLatin1String("httponly")) &&
                page.Headers.contains(QLatin1String("samesite=strict")))
        << page.Headers.toStdString();
    // The first of the thirty. It gets a jar of its own, so that the good cookie is not
    // overwritten.
    const TAnswer wrongFirst = from(203, QStringLiteral("thermometer:not-it"), {"-c", Folder.filePath("other")}, "/");
    EXPECT_EQ(wrongFirst.Status, 401);
    EXPECT_FALSE(wrongFirst.Headers.contains(QLatin1String("set-cookie"))) << "only a right login gets one";

    // One guess from each of 29 addresses, so that no single address is slowed and only the limit
    // over all of them is tried.
    for (int i = 0; i < 29; ++i)  // with the one above, thirty
        ASSERT_EQ(from(i, QStringLiteral("thermometer:guess-%1").arg(i)).Status, 401) << i;
    const TAnswer guess = from(100, QStringLiteral("thermometer:guess-100"));
    const TAnswer right = from(101, QStringLiteral("thermometer:right-one"));
    EXPECT_EQ(guess.Status, 429);
    EXPECT_EQ(right.Status, 429) << "the right password waits too";
    // Neither address has been seen before, so the password is all that differs; a different body
    // would tell a guesser which one was right.
    EXPECT_EQ(right.Body, guess.Body) << "and is told nothing more";
    // From "retry-after: 42\r\n" the first section() keeps what follows the name and the second
    // cuts at the line's end, which gives 42. Without the header the result is 0, and the lower
    // bound fails.
    const int retry = right.Headers.section(QLatin1String("retry-after: "), 1).section(QLatin1Char('\r'), 0, 0).toInt();
    EXPECT_GE(retry, 1);
    EXPECT_LE(retry, 60) << "a minute at most";
    EXPECT_EQ(from(102, QString()).Status, 429) << "a request without a login waits as well";

    EXPECT_EQ(from(200, login).Status, 200) << "an address that logged in lately is not locked out by others";
    // A second time, to show that one login does not use up the exemption.
    EXPECT_EQ(from(200, login).Status, 200);
    EXPECT_EQ(from(202, login).Status, 429) << "another address without the cookie waits";
    EXPECT_EQ(from(202, login, {"-b", jar}).Status, 200) << "but not a browser with its cookie, wherever it is";
    // A wrong login with the cookie spends it: guessing stays bounded.
    EXPECT_EQ(from(203, QStringLiteral("thermometer:guess"), {"-b", jar}).Status, 401);
    // A fresh address with the right password, so nothing but the spent cookie could have let it
    // in.
    EXPECT_EQ(from(204, login, {"-b", jar}).Status, 429) << "the cookie is of no more use";
}

// The password files of --http and --mqtt as only POSIX has them: a FIFO
// is refused at once, not waited on; a file its group or others may read is
// warned of; a password of the largest size with either line end is taken.
// What every system refuses is in Cli.APasswordFileThatCannotServeIsRefusedByName.
TEST_F(Http, PasswordFilesAreReadSafely)
{
    enum class TMake { Fifo, Bytes };
    // Empty Says means that the file is taken without a word. The limit of 4096 is for the
    // password alone: with its line end the file has 4097 or 4098 bytes and is still accepted.
    const struct {
        const char* Option;
        TMake Make;
        QByteArray Bytes;
        QFile::Permissions Mode;
        int ExitCode;
        const char* Says;  // besides the file's name, when refused or warned of
    } cases[] = {
        {"http", TMake::Fifo, {}, {}, 1, "it is not a regular file"},
        {"mqtt", TMake::Fifo, {}, {}, 1, "it is not a regular file"},
        {"http", TMake::Bytes, QByteArray(4096, 'p') + "\n", QFile::ReadOwner, 0, ""},
        {"http", TMake::Bytes, QByteArray(4096, 'p') + "\r\n", QFile::ReadOwner, 0, ""},
        {"http", TMake::Bytes, "s3cret\n", QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther, 0, "chmod 600"},
        {"http", TMake::Bytes, "s3cret\n", QFile::ReadOwner | QFile::ReadGroup, 0, "chmod 600"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A new name for each case: mkfifo() fails on a name that exists, and a file made
        // read-only could not be opened for writing again.
        const QString file = Folder.filePath(QStringLiteral("password-%1").arg(n++));
        if (c.Make == TMake::Fifo) {
            // Nobody writes to this FIFO, so a plain open for reading would block for good. Mode
            // 0600 makes sure that the kind of file, not its permissions, is the reason for the
            // refusal.
            ASSERT_EQ(mkfifo(file.toLocal8Bit().constData(), 0600), 0);
        } else {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(c.Bytes);
            out.close();
            // Set after the contents are written, as some of these modes do not let the owner
            // write. Setting them outright also leaves the umask no say.
            ASSERT_TRUE(out.setPermissions(c.Mode));
        }
        // One reading, so a run whose password file is accepted ends by itself with exit code 0.
        QStringList arguments{"--demo", "--record", "--count", "1", "--store", Folder.filePath("readings.sqlite")};
        if (QLatin1String(c.Option) == QLatin1String("http"))
            arguments << "--http" << QString::number(FreePort()) << "--http-password-file" << file;
        else
            arguments << "--mqtt" << QStringLiteral("mqtt://127.0.0.1:%1").arg(FreePort()) << "--mqtt-password-file"
                      << file;
        QElapsedTimer took;
        took.start();
        const TRun run = RunCli(arguments);
        const std::string what = std::string(c.Option) + " " + file.toStdString() + ": " + run.Err.toStdString();
        EXPECT_LT(took.elapsed(), 10000) << "nothing waits on the file: " << what;
        EXPECT_EQ(run.ExitCode, c.ExitCode) << what;
        if (*c.Says) {
            EXPECT_TRUE(run.Err.contains(QLatin1String(c.Says))) << what;
            EXPECT_TRUE(run.Err.contains(QStringLiteral("--%1-password-file: ").arg(QLatin1String(c.Option))))
                << what;
            EXPECT_TRUE(run.Err.contains(file) || run.Err.contains(QLatin1String("the password in "))) << what;
        } else {
            EXPECT_FALSE(run.Err.contains(QLatin1String("warning"))) << what;
        }
        EXPECT_FALSE(run.Err.contains(QLatin1String("pppp")) || run.Err.contains(QLatin1String("s3cret")))
            << "the password itself is never said: " << what;
    }
}

// A password sent in the clear beyond this machine is warned of once, at
// start; on loopback, or over HTTPS, it is not.
TEST_F(Http, APasswordInTheClearBeyondLoopbackIsWarnedOf)
{
    const std::string folder = Folder.path().toStdString();
    ASSERT_TRUE(Ran({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                     "-keyout", "key.pem", "-out", "cert.pem", "-days", "2", "-subj", "/CN=localhost"},
                    folder));
    QFile password(Folder.filePath("password"));
    ASSERT_TRUE(password.open(QIODevice::WriteOnly));
    password.write("pw\n");
    password.close();
    // Otherwise a warning about the file's permissions would be counted below along with the one
    // this test is about.
    password.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const QStringList tls{"--http-cert", Folder.filePath("cert.pem"), "--http-key", Folder.filePath("key.pem")};
    const struct {
        const char* Host;
        bool Tls;
        bool Warned;
    } cases[] = {{"0.0.0.0", false, true}, {"[::]", false, true}, {"127.0.0.1", false, false}, {"0.0.0.0", true, false}};
    for (const auto& c : cases) {
        const QString address = QStringLiteral("%1:%2").arg(QLatin1String(c.Host)).arg(FreePort());
        const TRun run = RunCli(QStringList{"--demo", "--record", "--count", "1", "--store",
                                            Folder.filePath("readings.sqlite"), "--http", address,
                                            "--http-password-file", password.fileName()} +
                                (c.Tls ? tls : QStringList()));
        EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        // The warnings are counted, not just looked for, so that a second copy of the message
        // fails as well.
        EXPECT_EQ(run.Err.count(QLatin1String("warning:")), c.Warned ? 1 : 0) << address.toStdString() << ": "
                                                                              << run.Err.toStdString();
        if (c.Warned) {
            EXPECT_TRUE(run.Err.contains(QLatin1String("--http-cert"))) << run.Err.toStdString();
            EXPECT_TRUE(run.Err.contains(QLatin1String("unencrypted"))) << run.Err.toStdString();
        }
    }
}

// HTTPS takes TLS 1.2 and 1.3 with forward secrecy only: an older protocol
// or a suite with RSA key exchange fails the handshake, as openssl tries
// them with an RSA certificate.
TEST_F(Http, HttpsTakesOnlyTls12OrLaterWithForwardSecrecy)
{
    const std::string folder = Folder.path().toStdString();
    // An RSA key, because the suites in the table all need one: with an EC certificate they would
    // fail for that reason, whatever the server allows.
    ASSERT_TRUE(Ran({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "key.pem", "-out",
                     "cert.pem", "-days", "2", "-subj", "/CN=localhost"},
                    folder));
    Start({"--http", QString::number(Port), "--http-cert", Folder.filePath("cert.pem"), "--http-key",
           Folder.filePath("key.pem")});
    // SECLEVEL=0 makes the client itself willing to use the old protocols and suites, so that a
    // failure is the server's refusal. Suites without ECDHE in their name use RSA key exchange;
    // TLS 1.3 has forward secrecy with a certificate in any case.
    const struct {
        QStringList Arguments;
        bool Handshakes;
    } cases[] = {
        {{"-tls1", "-cipher", "DEFAULT:@SECLEVEL=0"}, false},
        {{"-tls1_1", "-cipher", "DEFAULT:@SECLEVEL=0"}, false},
        {{"-tls1_2", "-cipher", "AES128-SHA:@SECLEVEL=0"}, false},
        {{"-tls1_2", "-cipher", "AES256-GCM-SHA384"}, false},
        {{"-tls1_2", "-cipher", "AES128-GCM-SHA256"}, false},
        {{"-tls1_2", "-cipher", "ECDHE-RSA-AES128-GCM-SHA256"}, true},
        {{"-tls1_2", "-cipher", "ECDHE-RSA-CHACHA20-POLY1305"}, true},
        {{"-tls1_3"}, true},
    };
    for (const auto& c : cases) {
        QProcess client;
        client.start(QStringLiteral("openssl"), QStringList{"s_client", "-connect", QStringLiteral("127.0.0.1:%1").arg(Port),
                                                            "-servername", "localhost", "-brief"} +
                                                    c.Arguments);
        ASSERT_TRUE(client.waitForStarted());
        // With its input at an end s_client leaves after the handshake; otherwise it would wait
        // for something to send.
        client.closeWriteChannel();
        ASSERT_TRUE(client.waitForFinished(15000));
        // Both outputs are read, as -brief reports the connection on standard error.
        const QString said = QString::fromUtf8(client.readAllStandardError() + client.readAllStandardOutput());
        EXPECT_EQ(said.contains(QLatin1String("CONNECTION ESTABLISHED")), c.Handshakes)
            << c.Arguments.join(' ').toStdString() << ": " << said.toStdString();
    }
    EXPECT_EQ(Curl({"--cacert", Folder.filePath("cert.pem"), "--resolve", QStringLiteral("localhost:%1:127.0.0.1").arg(Port),
                    QStringLiteral("https://localhost:%1/api/v1/now").arg(Port)})
                  .Status,
              200);
}

// A certificate and key that cannot serve are refused before the server
// starts, naming the file at fault.
TEST_F(Http, TlsFilesAtFaultAreNamed)
{
    const std::string folder = Folder.path().toStdString();
    ASSERT_TRUE(Ran({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                     "-keyout", "key.pem", "-out", "cert.pem", "-days", "2", "-subj", "/CN=localhost"},
                    folder));
    // A key of the same kind and curve, so that the only thing wrong with it is that it belongs to
    // another certificate.
    ASSERT_TRUE(Ran({"openssl", "genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-out",
                     "other.pem"},
                    folder));
    // The right key behind a passphrase, so the encryption alone is the reason for the refusal.
    ASSERT_TRUE(Ran({"openssl", "pkey", "-in", "key.pem", "-aes256", "-passout", "pass:secret", "-out",
                     "encrypted.pem"},
                    folder));
    QFile broken(Folder.filePath("broken.pem"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The frame is that of a PEM certificate but the contents are not one, so looking at the first
    // and last line is not enough to find the fault.
    broken.write("-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n");
    broken.close();
    // Cert and Key are what is passed; Option and File are what the message must blame. With the
    // two files swapped both options are wrong, and the certificate's is the one named.
    const struct {
        const char* Cert;
        const char* Key;
        const char* Option;  // at fault
        const char* File;
        const char* Says;
    } cases[] = {
        {"cert.pem", "other.pem", "--http-key", "other.pem", "is not the key of that certificate"},
        {"cert.pem", "encrypted.pem", "--http-key", "encrypted.pem", "is encrypted"},
        {"key.pem", "cert.pem", "--http-cert", "key.pem", "swapped"},
        {"broken.pem", "key.pem", "--http-cert", "broken.pem", "holds no certificate"},
        {"cert.pem", "cert.pem", "--http-key", "cert.pem", "holds no private key"},
    };
    for (const auto& c : cases) {
        const TRun run = RunCli({"--demo", "--record", "--http", QString::number(Port), "--http-cert",
                                 Folder.filePath(c.Cert), "--http-key", Folder.filePath(c.Key)});
        EXPECT_EQ(run.ExitCode, 1) << c.Cert << " " << c.Key << ": " << run.Err.toStdString();
        // The option, the full path and a space, as in "--http-key: /folder/other.pem ", so a
        // message that names the other file or only part of the path fails. Filling in both values
        // with one arg() keeps a percent sign in the path from being read as a marker.
        const QString named = QStringLiteral("%1: %2 ").arg(QLatin1String(c.Option), Folder.filePath(c.File));
        EXPECT_TRUE(run.Err.contains(named)) << run.Err.toStdString();
        EXPECT_TRUE(run.Err.contains(QLatin1String(c.Says))) << run.Err.toStdString();
    }
}

}  // namespace
