#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

// What a request asks for, decided before anything is read: the paths are a
// fixed table, and nothing of a path ever names a file.
enum class TWebRoute { Page, Script, Style, Events, Now, Readings, Alarms, History, Metrics };

struct TRouting {
    std::optional<TWebRoute> Route;
    int Status = 200;  // 404 for an unknown path, 405 for another method
};
TRouting RouteOf(const std::string& method, const std::string& path);

// The page's language from Accept-Language: Japanese where the browser
// prefers it to English, English otherwise.
enum class TWebLanguage { English, Japanese };
TWebLanguage LanguageOf(const std::string& acceptLanguage);

// Whether the Host header names this machine, for a server on loopback: a
// page elsewhere whose name is made to point here (DNS rebinding) sends
// its own name, and is refused.
bool LoopbackHostAllowed(const std::string& host);
// Whether a request's Origin (when it has one) is the page's own: only the
// page itself may ask.
bool SameOrigin(const std::string& origin, const std::string& host);

// A request's query, its parameters as the library has decoded them.
using TQuery = std::map<std::string, std::string>;
constexpr std::size_t TQueryLimit = 1024;
// Adds a parameter; false when the query is malformed: an empty key, a key
// given twice, or more than TQueryLimit bytes in all.
bool AddQueryParameter(TQuery& query, const std::string& key, const std::string& value);

// The client a connection counts against, from its address (4 or 16 bytes):
// an IPv4 address as itself, an IPv6 address by its /64, which one network,
// and so one person, holds whole. An IPv4 address mapped into IPv6 counts as
// the IPv4 address.
std::string ClientKey(const unsigned char* address, bool v6);

// Slows down guessing by one client: after a few wrong logins it is refused
// for a while, twice as long after each further failure (1 s up to 60 s). A
// right login clears it, and so do 15 minutes without a failure. Only so
// many clients are remembered; the oldest failure is forgotten first.
class TLoginThrottle {
public:
    static constexpr std::size_t Remembered = 1024;
    static constexpr int FreeFailures = 3;
    static constexpr std::int64_t ForgetMs = 15 * 60 * 1000;

    // How long the client must still wait before a login is looked at, in
    // milliseconds (0: it may try now).
    std::int64_t WaitFor(const std::string& client, std::int64_t now) const;
    void Failed(const std::string& client, std::int64_t now);
    void Succeeded(const std::string& client) { Failures.erase(client); }

private:
    struct TFailures {
        int Count = 0;
        std::int64_t Last = 0;
        std::int64_t Until = 0;
    };
    std::map<std::string, TFailures> Failures;
};

// Bounds guessing in all, whatever the number of addresses it comes from:
// only so many wrong logins are judged a minute; past them every login
// waits for the minute's end, the right one too.
class TLoginBudget {
public:
    static constexpr int Judged = 30;
    static constexpr std::int64_t MinuteMs = 60 * 1000;

    // How long every login must still wait, in milliseconds (0: none).
    std::int64_t WaitFor(std::int64_t now) const;
    void Failed(std::int64_t now);

private:
    std::int64_t MinuteStart = 0;  // of the minute's first wrong login
    int Failures = 0;              // in that minute
};

// Who has given the right password in the last day, so that others'
// guessing never locks them out: by their address (ClientKey) and by a
// cookie the page's answer sets. An address remembered skips the waits of
// TLoginBudget, not its own TLoginThrottle; a cookie skips both, and is
// forgotten at its first wrong login, so that guessing stays bounded. Only
// so many of each are remembered; the oldest is forgotten first.
class TLoginMemory {
public:
    static constexpr std::size_t Remembered = 1024;
    static constexpr std::int64_t DayMs = 24 * 3600 * 1000LL;

    // A right login from `client`, carrying `token` (empty: none), the
    // cookie's value to remember along with it.
    void Succeeded(const std::string& client, const std::string& token, std::int64_t now);
    // A wrong login: its cookie is of no more use.
    void Failed(const std::string& token) { Tokens.erase(token); }
    bool KnowsClient(const std::string& client, std::int64_t now) const { return Known(Clients, client, now); }
    bool KnowsToken(const std::string& token, std::int64_t now) const { return Known(Tokens, token, now); }

private:
    using TSince = std::map<std::string, std::int64_t>;  // when last right
    static bool Known(const TSince& since, const std::string& key, std::int64_t now);
    static void Note(TSince& since, const std::string& key, std::int64_t now);
    TSince Clients;
    TSince Tokens;
};

// Caps on what the server takes on.
struct TWebLimits {
    static constexpr unsigned Connections = 400;    // then the server refuses at once
    static constexpr unsigned Busy = 300;           // then 503
    static constexpr unsigned Streams = 250;        // live streams, then 503
    static constexpr unsigned PerClient = 32;       // connections of one client (ClientKey), then refused
    static constexpr std::size_t RequestBytes = 16 * 1024;  // request line and headers
    static constexpr std::int64_t RequestMs = 10 * 1000;    // to send a whole request
    static constexpr unsigned IdleSeconds = 10;
    static constexpr int HistoryColumns = 2000;
};
