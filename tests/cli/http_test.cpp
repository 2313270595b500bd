// thermometer-cli --record --http as a person and as an attacker meet it:
// the API, the stream and the metrics through curl, the headers, the login
// and HTTPS, and a table of hostile requests over raw sockets while the
// readings must keep their schedule. The demo board reads.
#include "cli_process.h"
#include "mqtt_broker.h"  // FreePort, Ran
#include "raw_http_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <future>

namespace {

struct TAnswer {
    int Status = 0;
    QString Headers;  // lower case
    QByteArray Body;
};

// A request with Debian's curl, the headers and the body apart.
TAnswer Curl(const QStringList& arguments)
{
    QTemporaryDir folder;
    const QString headers = folder.filePath(QStringLiteral("headers"));
    QProcess curl;
    curl.start(QStringLiteral("curl"), QStringList{"-sS", "--max-time", "20", "-D", headers} + arguments);
    if (!curl.waitForFinished(30000))
        return {};
    TAnswer answer;
    answer.Body = curl.readAllStandardOutput();
    QFile file(headers);
    if (file.open(QIODevice::ReadOnly))
        answer.Headers = QString::fromUtf8(file.readAll()).toLower();
    answer.Status = answer.Headers.section(QLatin1Char(' '), 1, 1).toInt();
    return answer;
}

class Http : public testing::Test {
protected:
    void SetUp() override { Port = FreePort(); }
    void TearDown() override
    {
        if (Service.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(Service.processId()), SIGTERM);
            Service.waitForFinished(15000);
        }
    }
    void Start(const QStringList& more, const QString& script = QStringLiteral("21.50,21.75,22.00"))
    {
        StartDemo(Service, QStringLiteral("THERMO_DEMO_SCRIPT"), script,
                  QStringList{"--record", "--store", Folder.filePath("readings.sqlite")} + more);
        ASSERT_TRUE(Service.waitForStarted());
        const QDeadlineTimer deadline(15000);
        while (!Listening(Port) && !deadline.hasExpired())
            QThread::msleep(50);
        ASSERT_TRUE(Listening(Port)) << Service.readAllStandardError().toStdString();
    }
    QString Url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(Port).arg(path); }

    QTemporaryDir Folder;
    QProcess Service;
    int Port = 0;
};

TEST_F(Http, TheApiAnswersWithTheReadingsAlarmsAndMetrics)
{
    Start({"--http", QString::number(Port), "--high", "21.6", "--no-reading", "0", "--interval", "0.2"});
    QThread::msleep(7000);  // the store commits every few seconds

    const TAnswer now = Curl({Url("/api/v1/now")});
    ASSERT_EQ(now.Status, 200) << now.Headers.toStdString();
    const QJsonObject state = QJsonDocument::fromJson(now.Body).object();
    EXPECT_EQ(state["port"].toString(), "COM1");
    EXPECT_TRUE(QDateTime::fromString(state["time"].toString(), Qt::ISODateWithMs).isValid()) << now.Body.toStdString();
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
    EXPECT_EQ(WithoutTimes(lines.mid(0, 4).join('\n')), "time,celsius\nTIME,21.50\nTIME,21.75\nTIME,22.00");
    const QJsonArray json = QJsonDocument::fromJson(Curl({Url("/api/v1/readings?format=json")}).Body).array();
    ASSERT_GE(json.size(), lines.size() - 1);
    EXPECT_EQ(json[1].toObject()["celsius"].toDouble(), 21.75);
    const TAnswer bounded = Curl({Url("/api/v1/readings?since=2001-01-01T00:00%2B09:00&until=2001-01-02")});
    EXPECT_EQ(bounded.Status, 200) << "a time with its offset, the + encoded";
    EXPECT_EQ(bounded.Body, "time,celsius\n") << "a span with nothing stored";

    // The high alarm started at the first 21.75 and ended at 21.50.
    const QJsonArray alarms = QJsonDocument::fromJson(Curl({Url("/api/v1/alarms")}).Body).array();
    ASSERT_FALSE(alarms.isEmpty());
    EXPECT_EQ(alarms[0].toObject()["kind"].toString(), "high");
    EXPECT_EQ(alarms[0].toObject()["limit"].toDouble(), 21.6);
    EXPECT_TRUE(alarms[0].toObject()["end"].isString());

    // The history the page draws: columns, figures, the alarms and limits.
    const QJsonObject history =
        QJsonDocument::fromJson(Curl({Url("/api/v1/history?span=600000&columns=100")}).Body).object();
    EXPECT_EQ(history["columns"].toArray().size(), 100);
    EXPECT_EQ(history["upper"].toInt(), 2160);
    EXPECT_EQ(history["highest"].toArray()[1].toInt(), 2200);
    EXPECT_EQ(history["lowest"].toArray()[1].toInt(), 2150);

    // The metrics as Prometheus reads them.
    const TAnswer metrics = Curl({Url("/metrics")});
    EXPECT_TRUE(metrics.Headers.contains(QLatin1String("content-type: text/plain; version=0.0.4")));
    EXPECT_TRUE(metrics.Body.contains("thermometer_up{port=\"COM1\"} 1")) << metrics.Body.toStdString();
    EXPECT_TRUE(metrics.Body.contains("thermometer_alarm{port=\"COM1\",kind=\"high\"}"));
    QFile file(Folder.filePath("metrics.prom"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(metrics.Body);
    file.close();
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("promtool")).isEmpty()) << "Debian's prometheus";
    QProcess promtool;
    promtool.setStandardInputFile(file.fileName());
    promtool.start(QStringLiteral("promtool"), {"check", "metrics"});
    ASSERT_TRUE(promtool.waitForFinished(30000));
    EXPECT_EQ(promtool.exitCode(), 0) << promtool.readAllStandardError().toStdString()
                                      << promtool.readAllStandardOutput().toStdString();

    // The live stream: the state now, then each reading as it comes.
    const TAnswer events = Curl({"-N", "--max-time", "2", Url("/events")});
    EXPECT_TRUE(events.Headers.contains(QLatin1String("content-type: text/event-stream")));
    EXPECT_GE(events.Body.count("data: {\"time\":"), 5) << events.Body.toStdString();
    EXPECT_TRUE(events.Body.startsWith("retry: 3000\n\n")) << "a client comes back by itself";

    // The page, in the browser's language.
    EXPECT_TRUE(Curl({"-H", "Accept-Language: ja,en;q=0.5", Url("/")}).Body.contains("<html lang=\"ja\">"));
    EXPECT_TRUE(Curl({"-H", "Accept-Language: de,en;q=0.5", Url("/")}).Body.contains("<html lang=\"en\">"));
}

TEST_F(Http, BeyondLoopbackALoginIsNeeded)
{
    const TRun refused = RunCli({"--demo", "--record", "--http", "0.0.0.0:" + QString::number(Port)});
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_TRUE(refused.Err.contains("--http-password-file")) << refused.Err.toStdString();

    QFile password(Folder.filePath("password"));
    ASSERT_TRUE(password.open(QIODevice::WriteOnly));
    password.write("s3cret pass\n");
    password.close();
    Start({"--http", "0.0.0.0:" + QString::number(Port), "--http-password-file", password.fileName(), "--http-user",
           "lab"});
    const TAnswer none = Curl({Url("/api/v1/now")});
    EXPECT_EQ(none.Status, 401);
    EXPECT_TRUE(none.Headers.contains(QLatin1String("www-authenticate: basic realm=\"thermometer\"")))
        << none.Headers.toStdString();
    EXPECT_EQ(Curl({"-u", "lab:s3cret pass", Url("/api/v1/now")}).Status, 200);
    EXPECT_EQ(Curl({"-u", "lab:s3cret pas", Url("/api/v1/now")}).Status, 401);
    EXPECT_EQ(Curl({"-u", "thermometer:s3cret pass", Url("/api/v1/now")}).Status, 401);
    // Guessing on is slowed: the address waits, even with the right password.
    EXPECT_EQ(Curl({"-u", "lab:guess", Url("/api/v1/now")}).Status, 401);
    const TAnswer slowed = Curl({"-u", "lab:s3cret pass", Url("/api/v1/now")});
    EXPECT_EQ(slowed.Status, 429);
    EXPECT_TRUE(slowed.Headers.contains(QLatin1String("retry-after:")));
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
    const TAnswer answer = Curl({"--cacert", Folder.filePath("cert.pem"), url});
    EXPECT_EQ(answer.Status, 200) << answer.Body.toStdString();
    EXPECT_TRUE(answer.Body.contains("\"port\":\"COM1\""));
    EXPECT_EQ(Curl({url}).Status, 0) << "a client that does not trust the certificate gets nothing";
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
         "--http-cert: cannot read a PEM file"},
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
    Start({"--http", QString::number(Port), "--interval", "0.2"});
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
        for (std::size_t i = 0; !deadline.hasExpired(); ++i) {
            if (!client.Send(std::string(1, i < request.size() ? request[i] : 'a')) || client.Closed(1000))
                return QDeadlineTimer(30000).deadline() - deadline.deadline();
        }
        return qint64(-1);
    });
    // Streams nobody reads, with the smallest of buffers.
    std::vector<std::unique_ptr<TRawClient>> unread;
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
        EXPECT_TRUE(*c.Status || client.Closed(1000)) << c.Request.substr(0, 80);
        EXPECT_EQ(response.find("root:"), std::string::npos);
    }
    const qint64 droppedAfter = slow.get();
    EXPECT_GE(droppedAfter, 9000) << "the request has 10 s";
    EXPECT_LE(droppedAfter, 13000) << "a slow client is dropped, not kept";
    EXPECT_EQ(Curl({Url("/api/v1/now")}).Status, 200) << "the server goes on";

    // Every reading came on time through all of it: 5 a second.
    ::kill(static_cast<pid_t>(Service.processId()), SIGTERM);
    ASSERT_TRUE(Service.waitForFinished(15000));
    const TRun stored = RunCli({"--export", "--format", "csv", "--store", Folder.filePath("readings.sqlite")});
    const QStringList readings = stored.Out.split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(readings.size(), 50);
    QDateTime last;
    qint64 latest = 0;
    for (const QString& line : readings.mid(1)) {
        const QDateTime time = QDateTime::fromString(line.section(',', 0, 0), Qt::ISODateWithMs);
        ASSERT_TRUE(time.isValid()) << line.toStdString();
        if (last.isValid())
            latest = std::max(latest, last.msecsTo(time) - 200);
        last = time;
        EXPECT_NE(line.section(',', 1), "") << "a reading each tick";
    }
    // A reading that waited for the web would be seconds late (a slow client
    // holds on for 10 s); a busy machine (the sanitizers, a browser beside)
    // may delay one a little.
    EXPECT_LE(latest, 400) << "a reading was held up";
}

TEST_F(Http, LiveStreamsAndConnectionsAreCappedWith503)
{
    Start({"--http", QString::number(Port)});
    std::vector<std::unique_ptr<TRawClient>> streams;
    for (int i = 0; i < 250; ++i) {
        streams.push_back(std::make_unique<TRawClient>(Port));
        streams.back()->Send("GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        ASSERT_EQ(StatusLine(streams.back()->Receive(3000, true)).substr(0, 12), "HTTP/1.1 200") << i;
    }
    TRawClient over(Port);
    over.Send("GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(StatusLine(over.Receive(3000)).substr(0, 12), "HTTP/1.1 503");
    EXPECT_EQ(Curl({Url("/api/v1/now")}).Status, 200) << "other requests are still answered";
    {
        // Past 300 connections (these say nothing yet), the rest are told to come back.
        std::vector<std::unique_ptr<TRawClient>> idle;
        for (int i = 0; i < 60; ++i)
            idle.push_back(std::make_unique<TRawClient>(Port));
        QThread::msleep(300);
        const TAnswer busy = Curl({Url("/api/v1/now")});
        EXPECT_EQ(busy.Status, 503);
        EXPECT_TRUE(busy.Headers.contains(QLatin1String("retry-after:")));
    }
    // A stream that goes is noticed at the server's next writes to it.
    streams.pop_back();
    std::string status;
    for (const QDeadlineTimer deadline(10000); !deadline.hasExpired() && status != "HTTP/1.1 200"; QThread::msleep(300)) {
        TRawClient again(Port);
        again.Send("GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        status = StatusLine(again.Receive(3000, true)).substr(0, 12);
    }
    EXPECT_EQ(status, "HTTP/1.1 200") << "a freed place is taken again";
}

}  // namespace
