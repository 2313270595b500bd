#pragma once

#include "http_address.h"
#include "sensor/temp_unit.h"
#include "web_rules.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>

struct MHD_Connection;
struct MHD_Daemon;
class TWebState;
struct TWebStream;

struct THttpSetup {
    THttpAddress Address;
    std::string User = "thermometer";
    std::string Password;  // empty: anyone who reaches it may look (loopback only)
    std::string CertPem;   // both empty: plain HTTP
    std::string KeyPem;
    std::string StorePath;  // where the history is read; empty: none kept
    TTempUnit Unit = TTempUnit::Celsius;  // the page's, until a browser chooses
};

// The thermometer on the web, through GNU libmicrohttpd: the page, its live
// stream of readings, the read-only API and the metrics. It answers from
// one polling thread of its own (so that local times are never worked out
// on two of its threads at once), with a keeper thread beside it, and only
// ever takes copies of the run's state, so the bus, the store and the engine
// never wait for it. Slow, greedy or hostile clients meet the caps in
// TWebLimits.
class THttpServer {
public:
    THttpServer(THttpSetup setup, const TWebState& state);
    ~THttpServer();
    THttpServer(const THttpServer&) = delete;
    THttpServer& operator=(const THttpServer&) = delete;

    // Listens; false with `error` when it cannot.
    bool Start(std::string& error);
    void Stop();

    // What the library calls, with the server as its `cls`.
    bool Admit(const std::string& client);
    void NoteConnection(MHD_Connection* connection, bool started);
    void NoteCompleted(MHD_Connection* connection);
    int Answer(MHD_Connection* connection, const std::string& url, const std::string& method,
               std::size_t* uploadSize, void** request);
    std::ptrdiff_t StreamRead(TWebStream& stream, char* buffer, std::size_t max);
    void StreamEnded(TWebStream* stream);
    void Log(const std::string& line);

private:
    int Refuse(MHD_Connection* connection, int status, const std::string& why);
    int Serve(MHD_Connection* connection, TWebRoute route, const std::map<std::string, std::string>& query,
              const std::string& language, const std::string& cookie);
    int OpenStream(MHD_Connection* connection);
    // Whether the request may be answered; when not, the refusal queued.
    // `cookie`: for the page, what remembers a right login (empty: none).
    bool LoggedIn(MHD_Connection* connection, const std::string& client, bool page, int& refusal,
                  std::string& cookie);
    void Keep();

    const THttpSetup Setup;
    const TWebState& State;
    MHD_Daemon* Daemon = nullptr;
    std::string StartLog;  // all the library said while starting
    std::atomic<bool> Starting{false};

    std::mutex Lock;  // the connections, streams and throttle below
    // Each connection: its client, and since when it waits for a request (0:
    // one is being answered).
    struct TConnection {
        std::string Client;
        std::int64_t WaitingSince = 0;
    };
    std::unordered_map<MHD_Connection*, TConnection> Connections;
    std::unordered_map<std::string, unsigned> PerClient;  // connections by ClientKey
    std::set<TWebStream*> Streams;
    std::set<TWebStream*> Suspended;
    TLoginThrottle Throttle;
    TLoginBudget Budget;
    TLoginMemory Memory;

    std::atomic<bool> Stopping{false};
    std::thread Keeper;  // wakes streams, drops slow clients
};
