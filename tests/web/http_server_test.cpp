// The web server's threads against the engine's: readings noted from one
// thread while live streams and requests are answered on the server's, and
// the server stopped with streams still open. Also run under
// ThreadSanitizer.
#include "mqtt_broker.h"  // FreePort
#include "raw_http_client.h"
#include "web/http_server.h"
#include "web/web_state.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Counts every place where the part begins: the search resumes one character after the last match,
// not after its end, so overlapping matches count too. "aa" is found twice in "aaa". The parts
// asked for below cannot overlap themselves, so here the count is the number of events.
int Count(const std::string& text, const std::string& part)
{
    // The loop ends when find gives npos; a text without the part gives 0.
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The order is the point of the test: the streams are opened first, then readings are noted on a
// second thread while the main thread makes requests, and the server is destroyed last with the
// five streams still connected.
TEST(WebServer, StreamsEveryReadingNotedOnAnotherThreadAndStopsWithStreamsOpen)
{
    TAlarmSettings alarms;
    alarms.Upper = 2500;
    // The 20 matches the engine thread below, whose noted times are 20 ms apart and which sleeps
    // 20 ms between them.
    TWebState state("COM1", alarms, 20);
    THttpSetup setup;
    setup.Address.Port = FreePort();
    // Held by pointer so that the test can destroy the server at a chosen moment while the clients
    // and the state live on. It is declared after the state, so a failed ASSERT that leaves early
    // also destroys the server first.
    auto server = std::make_unique<THttpServer>(setup, state);
    std::string error;
    ASSERT_TRUE(server->Start(error)) << error;

    std::vector<std::unique_ptr<TRawClient>> streams;
    for (int i = 0; i < 5; ++i) {
        streams.push_back(std::make_unique<TRawClient>(setup.Address.Port));
        ASSERT_TRUE(streams.back()->Send("GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    }
    // Atomic because the main thread clears it while the engine thread reads it. From the thread's
    // start to its join the checks are EXPECTs, not ASSERTs: an early return would destroy a
    // joinable std::thread, which ends the program.
    std::atomic<bool> noting{true};
    std::thread engine([&] {
        for (std::int64_t i = 1; noting; ++i) {
            // The values run from 2400 to 2599 and start over every 200 ticks. The alarm agrees
            // with the upper limit of 2500: tick 100 gives 2500 and no alarm, tick 101 gives 2501
            // and High.
            state.NoteTick({1797420000000 + i * 20, static_cast<std::int32_t>(2400 + i % 200), TGapCause::None},
                           i % 200 > 100 ? std::vector<TAlarmKind>{TAlarmKind::High} : std::vector<TAlarmKind>{});
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    int answered = 0;
    for (int i = 0; i < 20; ++i) {
        TRawClient client(setup.Address.Port);
        client.Send("GET /api/v1/now HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        const std::string response = client.Receive(3000);
        // The comparison adds 1 or 0, so one failed request does not end the loop, and the check
        // after it tells how many of the 20 were answered properly.
        answered += StatusLine(response) == "HTTP/1.1 200 OK" && response.find("\"port\":\"COM1\"") != std::string::npos;
        TRawClient history(setup.Address.Port);
        history.Send("GET /api/v1/history HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        // No StorePath was set in this test, which makes the history not found. A path that is set
        // but cannot be opened gives 503 instead, as the next test checks.
        EXPECT_EQ(StatusLine(history.Receive(3000)), "HTTP/1.1 404 Not Found") << "no store, no history";
    }
    EXPECT_EQ(answered, 20);
    std::vector<std::string> seen;
    // The streams are read while the engine still notes, so the text holds events sent during the
    // requests as well as new ones.
    for (const auto& stream : streams)
        seen.push_back(stream->Receive(500));
    noting = false;
    engine.join();
    for (const std::string& text : seen) {
        EXPECT_EQ(StatusLine(text), "HTTP/1.1 200 OK");
        // Five is a low bound on purpose: how many readings arrive depends on the machine's speed,
        // and a run under ThreadSanitizer is slow.
        EXPECT_GE(Count(text, "data: {\"time\":"), 5) << text.substr(0, 400);
        // One pattern is the start of an event and the other its end with the blank line that
        // closes it. An event that lacked its sensor, or was mixed with another, would make the
        // two counts differ.
        EXPECT_EQ(Count(text, "data: {\"time\":"), Count(text, ",\"sensor\":\"COM1\"}\n\n")) << "each names its sensor";
    }

    // Streams waiting for the next reading do not hold the stop up.
    const auto before = std::chrono::steady_clock::now();
    // Destroying the server is what stops it here. The clients in the vector have not closed their
    // ends, so the stop cannot count on them to leave.
    server.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3));
    for (const auto& stream : streams)
        EXPECT_TRUE(stream->Closed(3000));
}

// What is asked is checked before the store is looked for; a sensor's name
// too, and a refusal names what is wrong.
TEST(WebServer, BeforeTheStoreIsMadeTheHistoryIsAskedForAgainLater)
{
    TWebState state("COM1", {}, 1000);
    THttpSetup setup;
    setup.Address.Port = FreePort();
    // The directory does not exist, so no store can be opened, yet Start must still succeed.
    // Having a path at all is what turns the answer from 404 into 503.
    setup.StorePath = "/nonexistent/readings.sqlite";
    THttpServer server(setup, state);
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    // The path is a std::string because some are joined together below; the status points to
    // string literals, which outlive the table.
    struct TCase {
        std::string Path;
        const char* Status;
    };
    std::vector<TCase> cases = {
        {"/api/v1/readings", "HTTP/1.1 503 Service Unavailable"},
        {"/api/v1/alarms", "HTTP/1.1 503 Service Unavailable"},
        {"/api/v1/history?span=-1", "HTTP/1.1 400 Bad Request"},  // what is asked is wrong either way
        {"/api/v1/readings?format=xml", "HTTP/1.1 400 Bad Request"},
    };
    // Both paths get the same six sensor queries, which adds 12 cases to the four above. A name
    // that is refused for one must be refused for the other.
    for (const char* path : {"/api/v1/readings?", "/api/v1/alarms?"}) {
        // The escapes are decoded before the name is judged: %20 is a space, and %3C and %3E are
        // angle brackets. The last name is 33 plain letters, so nothing but its length can be
        // wrong.
        for (const TCase& sensor : std::vector<TCase>{
                 {"sensor=fridge", "HTTP/1.1 503 Service Unavailable"},  // well formed: then the store is looked for
                 {"sensor=COM1", "HTTP/1.1 503 Service Unavailable"},    // the run's sensor, named after the port
                 {"sensor=", "HTTP/1.1 400 Bad Request"},
                 {"sensor=two%20words", "HTTP/1.1 400 Bad Request"},
                 {"sensor=%3Cscript%3E", "HTTP/1.1 400 Bad Request"},
                 {"sensor=" + std::string(33, 'a'), "HTTP/1.1 400 Bad Request"},
             })
            cases.push_back({path + sensor.Path, sensor.Status});
    }
    for (const TCase& c : cases) {
        TRawClient client(setup.Address.Port);
        client.Send("GET " + c.Path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        const std::string response = client.Receive(3000);
        EXPECT_EQ(StatusLine(response), c.Status) << c.Path;
        // Just the refused sensor names are held to this. The bad span and the bad format are
        // checked for their status alone, and a 503 has no name to complain of.
        if (c.Path.find("sensor=") != std::string::npos && std::string(c.Status).find("400") != std::string::npos) {
            EXPECT_NE(response.find("sensor"), std::string::npos) << "the refusal names what is wrong: " << c.Path;
        }
    }
}

// Makes one GET on a connection of its own and returns the status line, headers and body as one
// text. JsonBody takes the body out of it.
std::string Get(int port, const std::string& path)
{
    TRawClient client(port);
    client.Send("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    return client.Receive(3000);
}

// The body begins after the first blank line, and the 4 skips its "\r\n\r\n". A body that is not a
// JSON object comes out as an empty object, so the callers' field checks fail instead of reading
// old data.
QJsonObject JsonBody(const std::string& response)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(response.substr(response.find("\r\n\r\n") + 4))).object();
}

// Three sensors: the API's first fields are the first sensor's as they
// always were, and "sensors" has each; the stream says each sensor's
// reading by its name; the metrics carry each sensor's label.
TEST(WebServer, EverySensorIsInTheApiTheStreamAndTheMetrics)
{
    TAlarmSettings every;
    every.Upper = 2500;
    every.NoReadingMs = 0;
    TWebState state("/dev/ttyUSB0", every, 1000);
    const std::string stable = "/dev/serial/by-id/usb-FTDI_board-if00-port0";
    // The first two sensors share address 0x68 and differ in channel alone. Their device path is
    // not the one the state was given, and the answers below must show the state's "/dev/ttyUSB0".
    state.SetSensors({{{stable, 0x68, 1}, "fridge"}, {{stable, 0x68, 2}, "freezer"}, {{stable, 0x6A, 4}, "0x6A-4"}});
    THttpSetup setup;
    setup.Address.Port = FreePort();
    THttpServer server(setup, state);
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;

    constexpr std::int64_t Time = 1797420000000;
    // The last number is the sensor's place in the list set above, and the one before it the raw
    // reading. 2612 with raw 2590 is shown as 26.12 and 25.9.
    state.NoteTick({Time, 2612, TGapCause::None, 2590, 0}, {TAlarmKind::High});
    state.NoteTick({Time, -1843, TGapCause::None, std::nullopt, 1}, {});
    state.NoteTick({Time, std::nullopt, TGapCause::NoAnswer, std::nullopt, 2}, {});
    // Places run from 0 to 2, so 3 has no sensor. The odd value 9999 makes it easy to look for in
    // the metrics at the end.
    state.NoteTick({Time, 9999, TGapCause::None, std::nullopt, 3}, {});  // no such sensor: left out

    const QJsonObject now = JsonBody(Get(setup.Address.Port, "/api/v1/now"));
    EXPECT_EQ(now["port"].toString(), "/dev/ttyUSB0");
    EXPECT_EQ(now["celsius"].toDouble(), 26.12) << "the first sensor's, as before";
    EXPECT_EQ(now["alarms"].toArray(), QJsonArray({"high"}));
    EXPECT_TRUE(QDateTime::fromString(now["time"].toString(), Qt::ISODateWithMs).isValid());
    const QJsonArray sensors = now["sensors"].toArray();
    ASSERT_EQ(sensors.size(), 3);
    // Numbers and nulls both fit a QJsonValue, so one comparison serves all three sensors. The
    // freezer was noted without a raw reading and shows its celsius value as raw too; the third
    // sensor had no answer and is null in both.
    const struct {
        const char* Name;
        int Address;
        int Channel;
        QJsonValue Celsius;
        QJsonValue Raw;
        QJsonArray Alarms;
    } expected[] = {{"fridge", 104, 1, 26.12, 25.9, {"high"}},
                    {"freezer", 104, 2, -18.43, -18.43, {}},
                    {"0x6A-4", 106, 4, QJsonValue::Null, QJsonValue::Null, {}}};
    for (int i = 0; i < 3; ++i) {
        const QJsonObject sensor = sensors[i].toObject();
        SCOPED_TRACE(expected[i].Name);
        EXPECT_EQ(sensor["name"].toString(), expected[i].Name);
        EXPECT_EQ(sensor["address"], expected[i].Address) << "a number";
        EXPECT_EQ(sensor["channel"], expected[i].Channel);
        EXPECT_EQ(sensor["celsius"], expected[i].Celsius);
        EXPECT_EQ(sensor["raw_celsius"], expected[i].Raw);
        EXPECT_EQ(sensor["alarms"].toArray(), expected[i].Alarms);
    }

    TRawClient stream(setup.Address.Port);
    stream.Send("GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    // Reading the opening events here also clears them away, so that the next Receive holds
    // nothing but the event of the tick noted after it.
    const std::string opened = stream.Receive(500);
    EXPECT_EQ(Count(opened, "data: "), 3) << "each sensor's state at once: " << opened;
    state.NoteTick({Time + 1000, -1850, TGapCause::None, std::nullopt, 1}, {});
    const std::string next = stream.Receive(1000);
    ASSERT_EQ(Count(next, "data: "), 1) << next;
    // The 6 is the length of "data: "; the JSON runs from there to the end of that line.
    const std::size_t data = next.find("data: ") + 6;
    const QJsonObject event =
        QJsonDocument::fromJson(QByteArray::fromStdString(next.substr(data, next.find('\n', data) - data))).object();
    EXPECT_EQ(event["sensor"].toString(), "freezer");
    EXPECT_EQ(event["celsius"].toDouble(), -18.5);
    EXPECT_EQ(event["interval_ms"].toInt(), 1000);
    EXPECT_EQ(event["port"].toString(), "/dev/ttyUSB0");

    // Asked for after the freezer's second tick, so its value is -18.50 and no longer -18.43.
    const std::string metrics = Get(setup.Address.Port, "/metrics");
    const std::string port = "port=\"/dev/ttyUSB0\"";
    // Each line is looked for together with its newline, so a longer number such as 26.125 would
    // not pass for 26.12. The failure count is 1 from the third sensor's single NoAnswer tick.
    for (const std::string& line : {"thermometer_up{" + port + "} 1",
                                    "thermometer_celsius{" + port + ",sensor=\"fridge\"} 26.12",
                                    "thermometer_celsius{" + port + ",sensor=\"freezer\"} -18.50",
                                    "thermometer_raw_celsius{" + port + ",sensor=\"fridge\"} 25.90",
                                    "thermometer_alarm{" + port + ",sensor=\"freezer\",kind=\"high\"} 0",
                                    "thermometer_failed_readings_total{" + port +
                                        ",sensor=\"0x6A-4\",reason=\"no_answer\"} 1"})
        EXPECT_NE(metrics.find(line + "\n"), std::string::npos) << line << '\n' << metrics;
    EXPECT_EQ(metrics.find("99.99"), std::string::npos);
}

TEST(WebServer, APortInUseIsSaid)
{
    TWebState state("COM1", {}, 1000);
    THttpSetup setup;
    setup.Address.Port = FreePort();
    // Both servers are made before either starts: the port is taken by Start, and there the second
    // one must fail.
    THttpServer first(setup, state);
    THttpServer second(setup, state);
    std::string error;
    ASSERT_TRUE(first.Start(error)) << error;
    EXPECT_FALSE(second.Start(error));
    // The first letter is left out so that "Address" and "address" both match.
    EXPECT_NE(error.find("ddress already in use"), std::string::npos) << error;
}

}  // namespace
