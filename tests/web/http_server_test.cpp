// The web server's threads against the engine's: readings noted from one
// thread while live streams and requests are answered on the server's, and
// the server stopped with streams still open. Also run under
// ThreadSanitizer.
#include "mqtt_broker.h"  // FreePort
#include "raw_http_client.h"
#include "web/http_server.h"
#include "web/web_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Moving on by one character, not by the length of `part`, counts overlapping matches too: "aa" is
// found twice in "aaa".
int Count(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The order matters: streams open first, then the engine thread notes readings while other
// requests are answered, then the engine is joined, and only then is the server stopped.
TEST(WebServer, StreamsEveryReadingNotedOnAnotherThreadAndStopsWithStreamsOpen)
{
    TAlarmSettings alarms;
    alarms.Upper = 2500;
    TWebState state("COM1", alarms, 20);
    THttpSetup setup;
    setup.Address.Port = FreePort();
    // Held by pointer so that the test can destroy the server at a chosen moment, while `state`
    // and the client streams live on.
    auto server = std::make_unique<THttpServer>(setup, state);
    std::string error;
    ASSERT_TRUE(server->Start(error)) << error;

    std::vector<std::unique_ptr<TRawClient>> streams;
    for (int i = 0; i < 5; ++i) {
        streams.push_back(std::make_unique<TRawClient>(setup.Address.Port));
        ASSERT_TRUE(streams.back()->Send("GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    }
    std::atomic<bool> noting{true};
    // The thread uses `state` and `noting` by reference and must be joined before they go. Until
    // the join, only EXPECT is used: a failing ASSERT would return from the test and destroy a
    // joinable thread, which ends the whole program.
    std::thread engine([&] {
        for (std::int64_t i = 1; noting; ++i) {
            // Values run from 2400 to 2599 and start again. The alarm agrees with the upper limit
            // of 2500: at i = 100 the value is 2500 and no alarm is on, at i = 101 it is 2501 and
            // High is.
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
        answered += StatusLine(response) == "HTTP/1.1 200 OK" && response.find("\"port\":\"COM1\"") != std::string::npos;
        TRawClient history(setup.Address.Port);
        history.Send("GET /api/v1/history HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        // This setup gives no StorePath, so the history is not found at all; with a path whose
        // store cannot be opened yet, the next test expects 503.
        EXPECT_EQ(StatusLine(history.Receive(3000)), "HTTP/1.1 404 Not Found") << "no store, no history";
    }
    EXPECT_EQ(answered, 20);
    std::vector<std::string> seen;
    for (const auto& stream : streams)
        seen.push_back(stream->Receive(500));
    noting = false;
    engine.join();
    for (const std::string& text : seen) {
        EXPECT_EQ(StatusLine(text), "HTTP/1.1 200 OK");
        EXPECT_GE(Count(text, "data: {\"time\":"), 5) << text.substr(0, 400);
    }

    // Streams waiting for the next reading do not hold the stop up.
    const auto before = std::chrono::steady_clock::now();
    // The engine has already been joined, so no further reading can wake the streams: the stop
    // itself has to end them.
    server.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3));
    for (const auto& stream : streams)
        EXPECT_TRUE(stream->Closed(3000));
}

// A missing store file must not keep the server from starting. Requests that need it get 503, a
// passing state, while a malformed query gets 400, so the query is judged before the store's
// absence is reported.
TEST(WebServer, BeforeTheStoreIsMadeTheHistoryIsAskedForAgainLater)
{
    TWebState state("COM1", {}, 1000);
    THttpSetup setup;
    setup.Address.Port = FreePort();
    setup.StorePath = "/nonexistent/readings.sqlite";
    THttpServer server(setup, state);
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    const struct {
        const char* Path;
        const char* Status;
    } cases[] = {
        {"/api/v1/readings", "HTTP/1.1 503 Service Unavailable"},
        {"/api/v1/alarms", "HTTP/1.1 503 Service Unavailable"},
        {"/api/v1/history?span=-1", "HTTP/1.1 400 Bad Request"},  // what is asked is wrong either way
        {"/api/v1/readings?format=xml", "HTTP/1.1 400 Bad Request"},
    };
    for (const auto& c : cases) {
        TRawClient client(setup.Address.Port);
        client.Send(std::string("GET ") + c.Path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        const std::string response = client.Receive(3000);
        EXPECT_EQ(StatusLine(response), c.Status) << c.Path;
    }
}

TEST(WebServer, APortInUseIsSaid)
{
    TWebState state("COM1", {}, 1000);
    THttpSetup setup;
    setup.Address.Port = FreePort();
    // Both servers share one setup and so one port; `first` has to stay alive while `second` tries
    // to start.
    THttpServer first(setup, state);
    THttpServer second(setup, state);
    std::string error;
    ASSERT_TRUE(first.Start(error)) << error;
    EXPECT_FALSE(second.Start(error));
    // The first letter is left out so that the system's message matches with either a capital or a
    // small "a".
    EXPECT_NE(error.find("ddress already in use"), std::string::npos) << error;
}

}  // namespace
