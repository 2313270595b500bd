/*
 * Serves the thermometer's page, current state, live stream and stored history over HTTP or HTTPS
 * with libmicrohttpd. The library's polling thread admits and notes each connection, then calls
 * Answer, which checks the request and login before Serve picks the reply. Long replies are pulled
 * piece by piece through reader callbacks after Serve has returned. A live stream with nothing to
 * say is suspended, and the Keeper thread resumes it on a change or heartbeat. Lock guards what
 * these threads share: connections, streams and the login records. Stop must join the Keeper and
 * resume the suspended streams before it stops the library.
 */
#include "http_server.h"

#include "record/time_bound.h"
#include "web_data.h"
#include "web_page.h"
#include "web_state.h"

#include <microhttpd.h>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <vector>

// A live stream of readings (Server-Sent Events): it says each change of the
// run's state and, between them, a comment now and then, which finds clients
// that have gone.
struct TWebStream {
    MHD_Connection* Connection = nullptr;
    // The State change number this client has been told up to. It starts at 0, so a new client
    // gets every sensor that has changed at all.
    std::uint64_t Seen = 0;
    std::string Pending;  // said but not yet taken by the library
    std::int64_t LastSent = 0;
    bool Begun = false;
};

namespace {

// Used twice: Keep wakes the suspended streams this often, and StreamRead writes a comment once a
// stream has been silent this long.
constexpr std::int64_t HeartbeatMs = 15 * 1000;
// The longest Keep sleeps without a change, and so about how late a slow request may be noticed.
constexpr std::int64_t KeepEveryMs = 500;

// From the steady clock, so that setting the system's time neither shortens nor stretches a
// timeout, a heartbeat or a login wait.
std::int64_t MonotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A missing header and an empty one both come back as an empty string, so callers cannot tell them
// apart.
std::string Header(MHD_Connection* connection, const char* name)
{
    const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
    return value ? value : "";
}

// The key under which connections and wrong logins are counted. An unknown address gives the empty
// key, which such clients then share.
std::string ClientOf(const sockaddr* address)
{
    if (!address)
        return {};
    if (address->sa_family == AF_INET6)
        return ClientKey(reinterpret_cast<const unsigned char*>(&reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr),
                         true);
    return ClientKey(reinterpret_cast<const unsigned char*>(&reinterpret_cast<const sockaddr_in*>(address)->sin_addr),
                     false);
}

std::string ClientOf(MHD_Connection* connection)
{
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    return ClientOf(info ? info->client_addr : nullptr);
}

// Only suites with forward secrecy, over TLS 1.2 or 1.3: a key taken later
// opens no recorded session.
const char* TlsPriorities = "NORMAL:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2:-KX-ALL:+ECDHE-ECDSA:+ECDHE-RSA:+DHE-RSA:"
                            "-CIPHER-ALL:+AES-256-GCM:+AES-128-GCM:+CHACHA20-POLY1305:%SERVER_PRECEDENCE";

// The query's parameters, decoded by the library; none once one is malformed.
MHD_Result Collect(void* cls, MHD_ValueKind, const char* key, const char* value)
{
    auto& query = *static_cast<std::optional<TQuery>*>(cls);
    if (query && !AddQueryParameter(*query, key ? key : "", value ? value : ""))
        query.reset();
    // The walk goes on even after a malformed parameter, but the emptied query stays empty and
    // Answer refuses it. A key without a value counts as having an empty one.
    return MHD_YES;
}

// The headers every answer carries: the page takes nothing from elsewhere,
// runs no inline script, is framed by nobody, and nothing is guessed.
void Secure(MHD_Response* response, const char* cache)
{
    MHD_add_response_header(response, "Content-Security-Policy",
                            "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
                            "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
    MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
    MHD_add_response_header(response, "X-Frame-Options", "DENY");
    MHD_add_response_header(response, "Referrer-Policy", "no-referrer");
    MHD_add_response_header(response, "Cross-Origin-Resource-Policy", "same-origin");
    MHD_add_response_header(response, "Cache-Control", cache);
}

int Send(MHD_Connection* connection, int status, const std::string& body, const char* type,
         const char* cache = "no-store", const std::map<std::string, std::string>& more = {})
{
    // The library must copy the body, because the caller's string is often a temporary that is
    // gone before the answer has been sent.
    MHD_Response* response =
        MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
    if (!response)
        return MHD_NO;
    MHD_add_response_header(response, "Content-Type", type);
    Secure(response, cache);
    for (const auto& [name, value] : more)
        MHD_add_response_header(response, name.c_str(), value.c_str());
    const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(status), response);
    // This gives up only the reference held here; a queued response lives on until the library has
    // sent it.
    MHD_destroy_response(response);
    return queued;
}

const char* JsonType = "application/json; charset=utf-8";
const char* LoginCookie = "thermometer-login";

// A cookie's value nobody can guess: 128 bits from the system's generator.
std::string NewToken()
{
    // Four words of eight hex digits make 32 characters, and the terminating zero makes the 33 of
    // the buffer.
    std::uint32_t words[4];
    QRandomGenerator::system()->fillRange(words);
    char text[33];
    std::snprintf(text, sizeof text, "%08x%08x%08x%08x", words[0], words[1], words[2], words[3]);
    return text;
}

// There are three outcomes: a missing parameter gives the default, a good one its value, and a
// malformed one nothing, which the caller turns into a 400.
std::optional<std::int64_t> Number(const std::map<std::string, std::string>& query, const char* key,
                                   std::int64_t otherwise)
{
    const auto found = query.find(key);
    if (found == query.end())
        return otherwise;
    const std::string& text = found->second;
    // Eighteen digits stay below the limit of 64 bits, about 9.2e18, so std::stoll cannot
    // overflow. A minus sign is no digit, so negative numbers are refused too.
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoll(text);
}

std::optional<std::int64_t> TimeBound(const std::map<std::string, std::string>& query, const char* key, bool end,
                                      std::int64_t otherwise)
{
    const auto found = query.find(key);
    if (found == query.end())
        return otherwise;
    return ParseTimeBound(QString::fromUtf8(found->second.c_str()), end);
}

bool RunHasSensor(const TWebState& state, const std::string& name)
{
    const TWebState::TNow now = state.Now();
    return std::any_of(now.Sensors.begin(), now.Sensors.end(),
                       [&](const TWebState::TSensorNow& sensor) { return sensor.Sensor.Name == name; });
}

// A name as sensors are named, or the name of a run's sensor (the one
// sensor of a port is named after the port, which may hold any character).
bool SensorNameAsked(const TWebState& state, const std::string& name)
{
    return ValidSensorName(name) || RunHasSensor(state, name);
}

// One of the run's sensors, or one the store has for the port.
bool SensorKnown(const TWebState& state, TReadingStore& store, const std::string& name)
{
    const std::vector<TSensor> stored = store.Sensors(state.Port());
    return RunHasSensor(state, name) ||
           std::any_of(stored.begin(), stored.end(), [&](const TSensor& sensor) { return sensor.Name == name; });
}

// What a download needs between calls of ReadReadings. Once the response exists it belongs to the
// library, which gives it back through FreeReadings.
struct TReadingsResponse {
    std::unique_ptr<TReadingsStream> Stream;
    std::string Pending;
};

// Hands out the current piece and fetches the next only when that is used up. With room for 16384
// bytes, a piece of 20000 goes out as 16384 and then 3616.
ssize_t ReadReadings(void* cls, std::uint64_t, char* buffer, std::size_t max)
{
    auto& readings = *static_cast<TReadingsResponse*>(cls);
    try {
        while (readings.Pending.empty()) {
            readings.Pending = readings.Stream->Next();
            if (readings.Pending.empty())
                return MHD_CONTENT_READER_END_OF_STREAM;
        }
    } catch (const std::exception&) {
        // No exception may pass through the library's C code. Ending with an error breaks the
        // transfer off, so the client does not take a partial file for a complete one.
        return MHD_CONTENT_READER_END_WITH_ERROR;
    }
    const std::size_t taken = std::min(max, readings.Pending.size());
    std::memcpy(buffer, readings.Pending.data(), taken);
    readings.Pending.erase(0, taken);
    return static_cast<std::ptrdiff_t>(taken);
}

void FreeReadings(void* cls)
{
    delete static_cast<TReadingsResponse*>(cls);
}

}  // namespace

// The library's callbacks, each handing over to the server.
namespace {

// A message longer than 511 characters is cut to fit the buffer.
void LogFromLibrary(void* cls, const char* format, va_list arguments)
{
    char line[512];
    std::vsnprintf(line, sizeof line, format, arguments);
    static_cast<THttpServer*>(cls)->Log(line);
}

// Called for each connection before it is taken on, on the server's thread.
MHD_Result Admitted(void* cls, const sockaddr* address, socklen_t)
{
    return static_cast<THttpServer*>(cls)->Admit(ClientOf(address)) ? MHD_YES : MHD_NO;
}

void ConnectionNoted(void* cls, MHD_Connection* connection, void**, MHD_ConnectionNotificationCode code)
{
    static_cast<THttpServer*>(cls)->NoteConnection(connection, code == MHD_CONNECTION_NOTIFY_STARTED);
}

void RequestCompleted(void* cls, MHD_Connection* connection, void**, MHD_RequestTerminationCode)
{
    static_cast<THttpServer*>(cls)->NoteCompleted(connection);
}

MHD_Result Access(void* cls, MHD_Connection* connection, const char* url, const char* method, const char*,
                  const char*, std::size_t* uploadSize, void** request)
{
    return static_cast<THttpServer*>(cls)->Answer(connection, url, method, uploadSize, request) == MHD_YES ? MHD_YES
                                                                                                          : MHD_NO;
}

// Stays at one address on the heap until FreeStream, because Streams and Suspended hold pointers
// to the Stream inside it.
struct TStreamContext {
    THttpServer* Server;
    TWebStream Stream;
};

ssize_t ReadStream(void* cls, std::uint64_t, char* buffer, std::size_t max)
{
    auto* context = static_cast<TStreamContext*>(cls);
    return context->Server->StreamRead(context->Stream, buffer, max);
}

void FreeStream(void* cls)
{
    auto* context = static_cast<TStreamContext*>(cls);
    // Taken out of the server's sets before the memory goes, or Keep and Stop could resume a
    // stream that no longer exists.
    context->Server->StreamEnded(&context->Stream);
    delete context;
}

}  // namespace

THttpServer::THttpServer(THttpSetup setup, const TWebState& state) : Setup(std::move(setup)), State(state) {}

// Stops first, because destroying a std::thread that is still joinable ends the program.
THttpServer::~THttpServer()
{
    Stop();
}

// Gathers what the library says while it starts, as the reason Start reports on failure. Trailing
// dots and newlines go, so "bind failed.\n" and "no port\n" become "bind failed; no port".
void THttpServer::Log(const std::string& line)
{
    if (!Starting)
        return;
    std::string said = line;
    while (!said.empty() && (said.back() == '\n' || said.back() == '.'))
        said.pop_back();
    StartLog += (StartLog.empty() ? "" : "; ") + said;
}

// Starts the library's thread and then the Keeper. On failure it returns false with the reason in
// error, and no thread of the server is left running.
bool THttpServer::Start(std::string& error)
{
    const bool tls = !Setup.CertPem.empty();
    if (tls && MHD_is_feature_supported(MHD_FEATURE_TLS) != MHD_YES) {
        error = "this build of the web server library has no HTTPS";
        return false;
    }
    // A local is enough: the library needs the address only while MHD_start_daemon binds the
    // socket.
    sockaddr_storage address{};
    if (Setup.Address.V6) {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(static_cast<std::uint16_t>(Setup.Address.Port));
        inet_pton(AF_INET6, Setup.Address.Host.c_str(), &v6.sin6_addr);
    } else {
        auto& v4 = reinterpret_cast<sockaddr_in&>(address);
        v4.sin_family = AF_INET;
        v4.sin_port = htons(static_cast<std::uint16_t>(Setup.Address.Port));
        inet_pton(AF_INET, Setup.Address.Host.c_str(), &v4.sin_addr);
    }
    // The polling flag makes the library run the callbacks on a thread of its own. StreamRead may
    // suspend a connection only because suspending is allowed here.
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ERROR_LOG;
#ifdef __linux__
    flags |= MHD_USE_EPOLL;
#else
    flags |= MHD_USE_AUTO;
#endif
    if (Setup.Address.V6)
        flags |= MHD_USE_IPv6;
    if (tls)
        flags |= MHD_USE_TLS;
    Starting = true;
    // The library reads this array up to its MHD_OPTION_END entry, so anything added must go in
    // before that one.
    std::vector<MHD_OptionItem> options{
        {MHD_OPTION_SOCK_ADDR, 0, &address},
        {MHD_OPTION_EXTERNAL_LOGGER, reinterpret_cast<intptr_t>(&LogFromLibrary), this},
        {MHD_OPTION_NOTIFY_CONNECTION, reinterpret_cast<intptr_t>(&ConnectionNoted), this},
        {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&RequestCompleted), this},
        {MHD_OPTION_CONNECTION_LIMIT, TWebLimits::Connections, nullptr},
        {MHD_OPTION_CONNECTION_TIMEOUT, TWebLimits::IdleSeconds, nullptr},
        {MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<intptr_t>(TWebLimits::RequestBytes * 2), nullptr}};
    // A library built without HTTPS refuses even the mention of its options.
    if (tls) {
        options.push_back({MHD_OPTION_HTTPS_MEM_KEY, 0, const_cast<char*>(Setup.KeyPem.c_str())});
        options.push_back({MHD_OPTION_HTTPS_MEM_CERT, 0, const_cast<char*>(Setup.CertPem.c_str())});
        options.push_back({MHD_OPTION_HTTPS_PRIORITIES, 0, const_cast<char*>(TlsPriorities)});
    }
    options.push_back({MHD_OPTION_END, 0, nullptr});
    // The port argument is 0 because the socket address in the options already carries the port.
    Daemon = MHD_start_daemon(flags, 0, &Admitted, this, &Access, this, MHD_OPTION_ARRAY, options.data(),
                              MHD_OPTION_END);
    Starting = false;
    if (!Daemon) {
        error = StartLog.empty() ? std::string("the web server did not start") : StartLog;
        return false;
    }
    // Started only when the daemon runs, so Stop can take a set Daemon to mean that there is a
    // Keeper to join.
    Keeper = std::thread([this] { Keep(); });
    return true;
}

// Does nothing when the server is not running, so a second call, such as the destructor's after an
// explicit one, is harmless.
void THttpServer::Stop()
{
    if (!Daemon)
        return;
    // Set before WakeAll, so that Keep sees it as soon as its wait ends. The join comes before
    // Lock is taken here, because Keep takes Lock itself and would otherwise be waited for
    // forever.
    Stopping = true;
    State.WakeAll();
    Keeper.join();
    {
        // The library must not be stopped with a connection suspended.
        MHD_quiesce_daemon(Daemon);
        const std::lock_guard<std::mutex> hold(Lock);
        // Each resumed stream is read once more, and StreamRead then ends it because Stopping is
        // set.
        for (TWebStream* stream : Suspended)
            MHD_resume_connection(stream->Connection);
        Suspended.clear();
    }
    // Called with Lock released: stopping runs the callbacks for closed connections and ended
    // streams, and those take Lock.
    MHD_stop_daemon(Daemon);
    Daemon = nullptr;
}

// Wakes the streams when the state changes, and every so often to keep them
// alive; drops clients slower than TWebLimits::RequestMs to send a request.
void THttpServer::Keep()
{
    std::uint64_t seen = State.Now().Change;
    std::int64_t lastBeat = MonotonicMs();
    while (!Stopping) {
        // Returns on a change or after KeepEveryMs, whichever comes first. It waits without Lock,
        // so requests are not held up meanwhile.
        const std::uint64_t change = State.AwaitChange(seen, KeepEveryMs);
        if (Stopping)
            return;
        const std::int64_t now = MonotonicMs();
        const bool beat = now - lastBeat >= HeartbeatMs;
        const std::lock_guard<std::mutex> hold(Lock);
        if (change != seen || beat) {
            seen = change;
            if (beat)
                lastBeat = now;
            for (TWebStream* stream : Suspended)
                MHD_resume_connection(stream->Connection);
            // Emptied so that no connection is resumed twice; a stream that again has nothing to
            // say puts itself back.
            Suspended.clear();
        }
        for (auto& [connection, noted] : Connections) {
            // A WaitingSince of 0 marks a connection whose request has arrived and is being
            // answered. However long that takes, as with a live stream, it is not cut off here.
            if (noted.WaitingSince == 0 || now - noted.WaitingSince < TWebLimits::RequestMs)
                continue;
            const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
            if (info)
                shutdown(info->connect_fd, 2);  // both ways; the library then closes it
            // Cleared so that the same connection is not shut down again on the next round.
            noted.WaitingSince = 0;
        }
    }
}

// One client may hold only so many connections, so that nobody can fill
// the server for everyone else; the library then closes the new one unread.
bool THttpServer::Admit(const std::string& client)
{
    // Only looks at the count; NoteConnection raises it once the connection has been taken on. A
    // client not in the map has no connections.
    const std::lock_guard<std::mutex> hold(Lock);
    const auto found = PerClient.find(client);
    return found == PerClient.end() || found->second < TWebLimits::PerClient;
}

void THttpServer::NoteConnection(MHD_Connection* connection, bool started)
{
    const std::lock_guard<std::mutex> hold(Lock);
    if (started) {
        const std::string client = ClientOf(connection);
        ++PerClient[client];
        // The client's key is kept with the connection, so that closing it lowers the same count
        // that opening it raised. The time allowed for the first request starts here.
        Connections[connection] = {client, MonotonicMs()};
        return;
    }
    const auto found = Connections.find(connection);
    if (found == Connections.end())
        return;
    // A count that falls to 0 is removed, so the map holds only clients with open connections and
    // does not grow with every address seen.
    if (const auto counted = PerClient.find(found->second.Client); counted != PerClient.end() && --counted->second == 0)
        PerClient.erase(counted);
    Connections.erase(found);
}

void THttpServer::NoteCompleted(MHD_Connection* connection)
{
    // The connection may carry another request, which must come in time too.
    const std::lock_guard<std::mutex> hold(Lock);
    if (const auto found = Connections.find(connection); found != Connections.end())
        found->second.WaitingSince = MonotonicMs();
}

// Answers with a small JSON error. A 405 also names the allowed methods, and a 429 or 503 tells
// the client to come back in five seconds.
int THttpServer::Refuse(MHD_Connection* connection, int status, const std::string& why)
{
    return Send(connection, status, "{\"error\":" + JsonString(why) + "}\n", JsonType, "no-store",
                status == 405 ? std::map<std::string, std::string>{{"Allow", "GET, HEAD"}}
                : status == 503 || status == 429 ? std::map<std::string, std::string>{{"Retry-After", "5"}}
                                                 : std::map<std::string, std::string>{});
}

// On false an answer is already queued and its result is in refusal, which the caller must return
// as it is. The cookie is filled only when a new token was made. Without a password in the setup
// everyone passes.
bool THttpServer::LoggedIn(MHD_Connection* connection, const std::string& client, bool page, int& refusal,
                           std::string& cookie)
{
    if (Setup.Password.empty())
        return true;
    const char* sent = MHD_lookup_connection_value(connection, MHD_COOKIE_KIND, LoginCookie);
    const std::string token = sent ? sent : "";
    {
        // Decided before the login is looked at: a refusal tells nothing of
        // it. Whoever has logged in lately waits only for its own guesses.
        const std::lock_guard<std::mutex> hold(Lock);
        const std::int64_t now = MonotonicMs();
        // A known token skips both waits, a known client without one waits only for its own wrong
        // guesses, and anybody else waits for the longer of its own and the shared budget's. The
        // token spares the waiting alone; the name and password are still checked below.
        const bool byToken = Memory.KnowsToken(token, now);
        const std::int64_t others = byToken || Memory.KnowsClient(client, now) ? 0 : Budget.WaitFor(now);
        if (const std::int64_t wait = std::max(others, byToken ? 0 : Throttle.WaitFor(client, now))) {
            // Rounded up to whole seconds, so that the client does not return too early: 1 ms
            // becomes 1 and 1500 ms becomes 2.
            refusal = Send(connection, 429, "{\"error\":\"too many wrong logins; wait a little\"}\n", JsonType,
                           "no-store", {{"Retry-After", std::to_string((wait + 999) / 1000)}});
            return false;
        }
    }
    char* password = nullptr;
    // Both strings are allocated by the library and must be given back with MHD_free, whether or
    // not the login is right.
    char* user = MHD_basic_auth_get_username_password(connection, &password);
    bool right = false;
    if (user && password) {
        // Compared in full whatever differs, so that the time taken tells nothing.
        const std::string given = std::string(user) + '\n' + password;
        const std::string wanted = Setup.User + '\n' + Setup.Password;
        // A difference in length is noted first, since the loop runs over the given text alone.
        // The remainder keeps the index inside the wanted text when the given one is longer; its
        // newline means that text is never empty.
        unsigned char differs = given.size() != wanted.size();
        for (std::size_t i = 0; i < given.size(); ++i)
            differs |= static_cast<unsigned char>(given[i] ^ wanted[i % wanted.size()]);
        right = differs == 0;
    }
    if (user)
        MHD_free(user);
    if (password)
        MHD_free(password);
    {
        const std::lock_guard<std::mutex> hold(Lock);
        const std::int64_t now = MonotonicMs();
        if (right) {
            Throttle.Succeeded(client);
            // The browser asks for the page first: its answer sets the cookie.
            const bool known = Memory.KnowsToken(token, now);
            // A known token is kept, the page gets a new one, and any other request gets none, so
            // scripts that log in each time do not collect tokens.
            const std::string kept = known ? token : page ? NewToken() : std::string();
            Memory.Succeeded(client, kept, now);
            // The cookie lasts 86400 seconds, one day. Secure is added only with a certificate,
            // because browsers do not send such a cookie back over plain HTTP.
            if (!known && !kept.empty())
                cookie = std::string(LoginCookie) + "=" + kept + "; Max-Age=86400; Path=/; HttpOnly; SameSite=Strict" +
                         (Setup.CertPem.empty() ? "" : "; Secure");
            return true;
        }
        // A request without a login is no wrong guess: browsers send the first one that way and
        // ask the user after the 401.
        if (user) {
            Memory.Failed(token);
            Throttle.Failed(client, now);
            Budget.Failed(now);
        }
    }
    // Not sent through Send, because the library's own call must queue this answer: it adds the
    // status 401 and the header that makes a browser ask for the login.
    const std::string body = "{\"error\":\"a login is needed\"}\n";
    MHD_Response* response =
        MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
    MHD_add_response_header(response, "Content-Type", JsonType);
    Secure(response, "no-store");
    refusal = MHD_queue_basic_auth_fail_response(connection, "thermometer", response);
    MHD_destroy_response(response);
    return false;
}

// The library calls this more than once for a request: first when the headers are in, then for any
// body data, and last with an upload size of 0, when the answer is due. A null *request marks the
// first call; any other pointer would do as well as this one.
int THttpServer::Answer(MHD_Connection* connection, const std::string& url, const std::string& method,
                        std::size_t* uploadSize, void** request)
{
    if (*request == nullptr) {
        // The headers are in: the request came in time. It is answered
        // once the library has read all of it.
        {
            const std::lock_guard<std::mutex> hold(Lock);
            if (const auto found = Connections.find(connection); found != Connections.end())
                found->second.WaitingSince = 0;
        }
        *request = this;
        // Nothing here takes a body: one is refused before it is read.
        const std::string length = Header(connection, "Content-Length");
        if ((!length.empty() && length != "0") || !Header(connection, "Transfer-Encoding").empty())
            return Refuse(connection, 400, "a request here has no body");
        return MHD_YES;
    }
    // Setting the size to 0 tells the library that the data has been taken; the answer waits for
    // the last call.
    if (*uploadSize != 0) {
        *uploadSize = 0;  // a body nobody asked for is read and dropped
        return MHD_YES;
    }

    if (url.size() > 256 || url.find('\0') != std::string::npos)
        return Refuse(connection, 400, "the path is not one of this server's");
    const std::string host = Header(connection, "Host");
    // On a loopback address the Host header must name this machine too, so a page reached under
    // another name that leads here gets no answer.
    if (Setup.Address.Loopback && !LoopbackHostAllowed(host))
        return Refuse(connection, 403, "this server answers to its own address only");
    if (!SameOrigin(Header(connection, "Origin"), host))
        return Refuse(connection, 403, "only the thermometer's own page may ask");
    {
        const std::lock_guard<std::mutex> hold(Lock);
        // Counts the open connections, this one included, whatever each is doing.
        if (Connections.size() > TWebLimits::Busy)
            return Refuse(connection, 503, "too busy; try again soon");
    }
    // Worked out before the login, which needs to know whether the page is asked for. An unknown
    // path or method is reported only afterwards, so nobody learns without a login which paths
    // exist.
    const TRouting routing = RouteOf(method, url);
    int refusal = MHD_NO;
    std::string cookie;
    if (!LoggedIn(connection, ClientOf(connection), routing.Route == TWebRoute::Page, refusal, cookie))
        return refusal;
    if (!routing.Route)
        return routing.Status == 405 ? Refuse(connection, 405, "only GET and HEAD are answered")
                                     : Refuse(connection, 404, "no such page");
    // Starts as an empty query rather than as none, because Collect takes none to mean that a
    // parameter was malformed.
    std::optional<TQuery> query = TQuery();
    MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, &Collect, &query);
    if (!query)
        return Refuse(connection, 400, "the query is malformed");
    return Serve(connection, *routing.Route, *query, Header(connection, "Accept-Language"), cookie);
}

// The routes of the switch are answered from memory; those that leave it with break go on to the
// store.
int THttpServer::Serve(MHD_Connection* connection, TWebRoute route, const std::map<std::string, std::string>& query,
                       const std::string& language, const std::string& cookie)
{
    const std::int64_t wallNow = QDateTime::currentMSecsSinceEpoch();
    // The unit asked for, beside degrees Celsius.
    const auto unitAsked = query.find("unit");
    // Without the parameter the unit is Celsius, and an unknown letter gives none. Only the two
    // routes that use the unit refuse that, so it is set wherever it is read below.
    const std::optional<TTempUnit> unit =
        unitAsked == query.end() ? TTempUnit::Celsius : UnitFromLetter(unitAsked->second);
    if ((route == TWebRoute::Now || route == TWebRoute::Readings) && !unit)
        return Refuse(connection, 400, "unit is C, F or K");
    switch (route) {
    case TWebRoute::Page: {
        const TWebLanguage chosen = LanguageOf(language);
        // The page depends on the language header, so Vary keeps a cache from giving the Japanese
        // page to an English reader.
        std::map<std::string, std::string> headers{
            {"Vary", "Accept-Language"}, {"Content-Language", chosen == TWebLanguage::Japanese ? "ja" : "en"}};
        if (!cookie.empty())
            headers.emplace("Set-Cookie", cookie);
        return Send(connection, 200, PageHtml(chosen, State.Port(), Setup.Unit), "text/html; charset=utf-8", "no-cache",
                    headers);
    }
    case TWebRoute::Script:
        return Send(connection, 200, PageScript(), "text/javascript; charset=utf-8", "no-cache");
    case TWebRoute::Style:
        return Send(connection, 200, PageStyle(), "text/css; charset=utf-8", "no-cache");
    case TWebRoute::Events:
        return OpenStream(connection);
    case TWebRoute::Now:
        return Send(connection, 200, NowJson(State.Now(), State.Port(), *unit) + "\n", JsonType);
    case TWebRoute::Metrics:
        return Send(connection, 200, State.MetricsText(), "text/plain; version=0.0.4; charset=utf-8");
    case TWebRoute::Readings:
    case TWebRoute::Alarms:
    case TWebRoute::History: break;
    }
    if (Setup.StorePath.empty())
        return Refuse(connection, 404, "this service keeps no history");
    // What is asked is checked before the store is touched.
    const std::optional<std::int64_t> since = TimeBound(query, "since", false, 0);
    const std::optional<std::int64_t> until = TimeBound(query, "until", true, wallNow);
    if (!since || !until)
        return Refuse(connection, 400, "since and until are times as 2026-12-15T09:30 or a date");
    // By default the history covers the last ten minutes, 600000 ms, in 600 columns.
    const std::optional<std::int64_t> span = Number(query, "span", 10 * 60 * 1000);
    const std::optional<std::int64_t> end = Number(query, "end", wallNow);
    const std::optional<std::int64_t> columns = Number(query, "columns", 600);
    // The span runs from one minute to 400 days, which is 34560000000 ms and too large for 32
    // bits; LL makes the last multiplication a 64-bit one. These bounds hold for each store route,
    // even one that does not use the values.
    if (!span || !end || !columns || *span < 60 * 1000 || *span > 400 * 24 * 3600 * 1000LL || *columns < 10 ||
        *columns > TWebLimits::HistoryColumns)
        return Refuse(connection, 400, "span, end and columns are numbers within their bounds");
    const auto format = query.find("format");
    const bool csv = format == query.end() || format->second == "csv";
    // A missing format counts as csv, so the iterator is read here only when the parameter exists.
    if (!csv && format->second != "json")
        return Refuse(connection, 400, "format is csv or json");
    const auto sensor = query.find("sensor");
    const std::string sensorName = sensor == query.end() ? std::string() : sensor->second;
    if (sensor != query.end() && !SensorNameAsked(State, sensorName))
        return Refuse(connection, 400,
                      "sensor is a sensor's name: 1 to 32 letters, digits, - and _, or the port's name for its one "
                      "sensor");
    // The service makes its store as it starts; a moment before, there is none.
    if (!QFile::exists(QString::fromStdString(Setup.StorePath)))
        return Refuse(connection, 503, "nothing is stored yet; try again soon");
    try {
        // Each request opens the store for itself, for reading only. A download takes it along
        // into its stream; otherwise it is closed on return.
        auto store = std::make_unique<TReadingStore>(Setup.StorePath, TReadingStore::TAccess::Read, wallNow);
        // The second check of the name: its form was checked without the store, but whether the
        // port ever had such a sensor may need it.
        if (!sensorName.empty() && !SensorKnown(State, *store, sensorName))
            return Refuse(connection, 400, "this port has no sensor named " + sensorName);
        if (route == TWebRoute::Alarms)
            return Send(connection, 200,
                        AlarmsJson(*store, State.Port(), *since, *until, sensorName, State.Now().Sensors), JsonType);
        if (route == TWebRoute::History)
            return Send(connection, 200, HistoryJson(*store, State, *end - *span, *end, static_cast<int>(*columns)),
                        JsonType);
        // The readings are sent after this method has returned, so the stream and the store inside
        // it must belong to the response and not to this call.
        auto readings = std::make_unique<TReadingsResponse>();
        readings->Stream = std::make_unique<TReadingsStream>(std::move(store), State.Port(), *since, *until,
                                                             csv ? TLogFormat::Csv : TLogFormat::Json, sensorName,
                                                             *unit);
        MHD_Response* response =
            MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 16 * 1024, &ReadReadings, readings.get(), &FreeReadings);
        if (!response)
            return MHD_NO;
        // From here on FreeReadings deletes the object. Released any earlier, it would leak when
        // no response could be made; kept, it would be deleted twice.
        readings.release();
        MHD_add_response_header(response, "Content-Type", csv ? "text/csv; charset=utf-8" : JsonType);
        if (csv)
            MHD_add_response_header(response, "Content-Disposition", "attachment; filename=\"readings.csv\"");
        Secure(response, "no-store");
        const MHD_Result queued = MHD_queue_response(connection, MHD_HTTP_OK, response);
        MHD_destroy_response(response);
        return queued;
    } catch (const std::exception& error) {
        // Catches what fails before the answer is queued. A failure while the readings are being
        // sent comes too late for a 500 and is handled in ReadReadings.
        return Refuse(connection, 500, std::string("the stored readings cannot be read: ") + error.what());
    }
}

int THttpServer::OpenStream(MHD_Connection* connection)
{
    auto context = std::make_unique<TStreamContext>();
    context->Server = this;
    context->Stream.Connection = connection;
    {
        const std::lock_guard<std::mutex> hold(Lock);
        // Counted and entered under one hold of Lock, before the response is made, so the limit
        // also covers streams that are still being opened.
        if (Streams.size() >= TWebLimits::Streams)
            return Refuse(connection, 503, "too many live streams; try again soon");
        Streams.insert(&context->Stream);
    }
    MHD_Response* response =
        MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 1024, &ReadStream, context.get(), &FreeStream);
    if (!response) {
        // Without a response FreeStream is never called, so the stream is taken out here before
        // context deletes it.
        const std::lock_guard<std::mutex> hold(Lock);
        Streams.erase(&context->Stream);
        return MHD_NO;
    }
    context.release();
    MHD_add_response_header(response, "Content-Type", "text/event-stream; charset=utf-8");
    Secure(response, "no-store");
    const MHD_Result queued = MHD_queue_response(connection, MHD_HTTP_OK, response);
    MHD_destroy_response(response);
    return queued;
}

// Fills the buffer with waiting text, or makes new text from the state. With nothing to say it
// suspends the connection and returns 0, and the library calls again once Keep has resumed it.
std::ptrdiff_t THttpServer::StreamRead(TWebStream& stream, char* buffer, std::size_t max)
{
    const std::lock_guard<std::mutex> hold(Lock);
    // Looked at under the lock, so that no stream is suspended once Stop
    // has resumed them all.
    if (Stopping)
        return MHD_CONTENT_READER_END_OF_STREAM;
    if (stream.Pending.empty()) {
        const TWebState::TNow now = State.Now();
        const std::int64_t time = MonotonicMs();
        if (!stream.Begun) {
            // Clients come back this soon after the service restarts.
            stream.Pending = "retry: 3000\n\n";
            stream.Begun = true;
        }
        // With Seen at 7 and the state at 9, a sensor changed at 8 is sent and one changed at 5 is
        // not. Several changes of one sensor between two reads make a single event with its newest
        // reading.
        if (now.Change != stream.Seen) {
            // Each sensor changed since, in the run's order, with its newest.
            for (const TWebState::TSensorNow& sensor : now.Sensors)
                if (sensor.Change > stream.Seen)
                    stream.Pending += "data: " + SensorEventJson(sensor, State.Port(), State.IntervalMs()) + "\n\n";
            stream.Seen = now.Change;
        } else if (stream.Pending.empty() && time - stream.LastSent >= HeartbeatMs) {
            // A wake by the heartbeat does not always write this. A stream that last sent at 5 s
            // is silent for only 10 s at the beat of 15 s and sleeps on; at the beat of 30 s it
            // writes.
            stream.Pending = ": still here\n\n";
        }
        if (stream.Pending.empty()) {
            // Suspended and entered in the set under one hold of Lock. A change that comes after
            // State.Now() leaves Keep waiting for Lock, and it then finds the stream in the set,
            // so no wake is lost.
            MHD_suspend_connection(stream.Connection);
            Suspended.insert(&stream);
            return 0;
        }
        stream.LastSent = time;
    }
    // Text longer than the buffer goes out over several calls, 1500 bytes as 1024 and then 476
    // with room for 1024. The state is not looked at again until all of it is taken.
    const std::size_t taken = std::min(max, stream.Pending.size());
    std::memcpy(buffer, stream.Pending.data(), taken);
    stream.Pending.erase(0, taken);
    return static_cast<std::ptrdiff_t>(taken);
}

// Removes the stream from both sets, whether or not it was suspended; after this its memory may be
// freed.
void THttpServer::StreamEnded(TWebStream* stream)
{
    const std::lock_guard<std::mutex> hold(Lock);
    Streams.erase(stream);
    Suspended.erase(stream);
}
