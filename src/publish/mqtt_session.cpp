#include "mqtt_session.h"

#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <mosquitto.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>

namespace {

std::int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A connection that is not accepted within this is given up and tried again.
constexpr std::int64_t ConnectLimitMs = 10 * 1000;
constexpr int PumpEveryMs = 250;

// The session of a libmosquitto callback.
TMqttSession& Of(void* self)
{
    return *static_cast<TMqttSession*>(self);
}

// The library sets up its sockets (Winsock) and its random numbers once
// for the program, before the first client; the program's end frees them.
void StartLibraryOnce()
{
    static std::once_flag started;
    std::call_once(started, [] { mosquitto_lib_init(); });
}

// The library's sentences end in a full stop; ours go on after them.
std::string WithoutStop(std::string words)
{
    if (!words.empty() && words.back() == '.')
        words.pop_back();
    return words;
}

// Why a connection ended, in words: the library has none for some of its
// codes, and for a system error it reads errno, which is the system's words
// only just after the failure.
std::string LossWords(int code, bool wasUp)
{
    switch (code) {
    case MOSQ_ERR_KEEPALIVE:
        return "the broker did not answer within the keep-alive time";
    case MOSQ_ERR_TIMEOUT:
        return "the broker did not accept the connection in time";
    case MOSQ_ERR_CONN_LOST:
        // Windows' refused connection comes as this too.
        return wasUp ? "the connection was lost" : "the connection could not be made";
    default:
        break;
    }
    const std::string words = mosquitto_strerror(code);
    if (words.rfind("Unknown error", 0) == 0 || words == "Success")
        return "error " + std::to_string(code) + " of the MQTT library";
    return WithoutStop(words);
}

}  // namespace

TMqttSession::TMqttSession(TMqttLogin login, TListener listener)
    : Login(std::move(login)), Listener(std::move(listener))
{
}

TMqttSession::~TMqttSession()
{
    Reader.reset();
    Writer.reset();
    Clock.reset();
    if (Handle)
        mosquitto_destroy(Handle);
}

std::string TMqttSession::Where() const
{
    const bool ipv6 = Login.Url.Host.find(':') != std::string::npos;
    return (ipv6 ? "[" + Login.Url.Host + "]" : Login.Url.Host) + ":" + std::to_string(Login.Url.Port);
}

void TMqttSession::Open()
{
    StartLibraryOnce();
    Handle = mosquitto_new(Login.ClientId.c_str(), true, this);
    if (!Handle) {
        Tell("broken", "the MQTT client could not be made (out of memory)");
        return;
    }
    mosquitto_int_option(Handle, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_connect_callback_set(Handle, &TMqttSession::OnConnect);
    mosquitto_disconnect_callback_set(Handle, &TMqttSession::OnDisconnect);
    mosquitto_message_callback_set(Handle, &TMqttSession::OnMessage);
    mosquitto_publish_callback_set(Handle, &TMqttSession::OnPublish);
    mosquitto_log_callback_set(Handle, &TMqttSession::OnLog);
    if (!Login.Url.User.empty())
        mosquitto_username_pw_set(Handle, Login.Url.User.c_str(),
                                  Login.Password.empty() ? nullptr : Login.Password.c_str());
    if (!Login.Will.Topic.empty())
        mosquitto_will_set(Handle, Login.Will.Topic.c_str(), static_cast<int>(Login.Will.Payload.size()),
                           Login.Will.Payload.data(), Login.Will.Qos, Login.Will.Retain);
    if (Login.Url.Tls) {
        // The broker's certificate and its host name are always verified.
        const int set = Login.CaFile.empty() ? mosquitto_tls_set(Handle, nullptr, "/etc/ssl/certs", nullptr, nullptr, nullptr)
                                             : mosquitto_tls_set(Handle, Login.CaFile.c_str(), nullptr, nullptr, nullptr,
                                                                 nullptr);
        if (set != MOSQ_ERR_SUCCESS) {
            Tell("broken", std::string("TLS cannot be set up: ") + mosquitto_strerror(set));
            return;
        }
        mosquitto_tls_opts_set(Handle, 1 /* SSL_VERIFY_PEER */, nullptr, nullptr);
        mosquitto_tls_insecure_set(Handle, false);
    }
    Clock = std::make_unique<QTimer>();
    QObject::connect(Clock.get(), &QTimer::timeout, [this] { Pump(); });
    Clock->start(PumpEveryMs);
    Try();
}

void TMqttSession::Try()
{
    Connecting = true;
    ConnectBegan = SteadyMs();
    LastError.clear();
    const int code = mosquitto_connect_async(Handle, Login.Url.Host.c_str(), Login.Url.Port, KeepAliveSeconds);
    if (code != MOSQ_ERR_SUCCESS) {
        Lost(code);
        return;
    }
    WatchSocket();
}

// The notifiers are made for each socket and go with it.
void TMqttSession::WatchSocket()
{
    Unwatch();
    const int socket = mosquitto_socket(Handle);
    if (socket < 0)
        return;
    Reader = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
    QObject::connect(Reader.get(), &QSocketNotifier::activated, [this] {
        const int code = mosquitto_loop_read(Handle, 1);
        if (code != MOSQ_ERR_SUCCESS)
            Lost(code);
        else
            Pump();
    });
    Writer = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Write);
    QObject::connect(Writer.get(), &QSocketNotifier::activated, [this] {
        const int code = mosquitto_loop_write(Handle, 1);
        if (code != MOSQ_ERR_SUCCESS)
            Lost(code);
        else
            Pump();
    });
    Writer->setEnabled(mosquitto_want_write(Handle));
}

// The library may have closed the socket already: its notifiers are turned
// off at once, so that the event loop no longer watches it, and deleted once
// the loop is back (one may be in its own signal).
void TMqttSession::Unwatch()
{
    for (std::unique_ptr<QSocketNotifier>* notifier : {&Reader, &Writer})
        if (*notifier) {
            (*notifier)->setEnabled(false);
            notifier->release()->deleteLater();
        }
}

void TMqttSession::Pump()
{
    if (!Handle || Closing)
        return;
    const std::int64_t now = SteadyMs();
    if (Up || Connecting) {
        const int code = mosquitto_loop_misc(Handle);
        if (code != MOSQ_ERR_SUCCESS && code != MOSQ_ERR_NO_CONN) {
            Lost(code);
            return;
        }
        if (Connecting && now - ConnectBegan > ConnectLimitMs) {
            mosquitto_disconnect(Handle);
            Lost(MOSQ_ERR_TIMEOUT);
            return;
        }
    } else if (now >= NextTry) {
        Try();
        return;
    }
    const bool pending = mosquitto_want_write(Handle);
    if (Writer)
        Writer->setEnabled(pending);
    if (Up && !pending && Listener.Writable)
        Listener.Writable();
}

// The library's callbacks run under its own locks: what they lead to (a
// publication, a subscription, a disconnection) waits for the event loop,
// so that the library is never entered again from inside itself.
void TMqttSession::Later(std::function<void()> work)
{
    QTimer::singleShot(0, Clock.get(), std::move(work));
}

void TMqttSession::OnConnect(mosquitto*, void* self, int code)
{
    TMqttSession& session = Of(self);
    if (code != 0) {
        // Not tried again, nor taken for a loss, before the refusal is told.
        session.Up = session.Connecting = false;
        session.NextTry = SteadyMs() + LongestWaitMs;
    }
    session.Later([&session, code] {
        if (code != 0) {
            session.Refused(WithoutStop(mosquitto_connack_string(code)));
            return;
        }
        session.Up = true;
        session.Connecting = false;
        session.InFlight.clear();
        session.WaitMs = 1000;
        session.Tell("up", "connected to the broker at " + session.Where());
        if (session.Listener.Connected)
            session.Listener.Connected();
    });
}

void TMqttSession::OnDisconnect(mosquitto*, void* self, int code)
{
    TMqttSession& session = Of(self);
    if (!session.Closing && code != 0)
        session.Later([&session, code] { session.Lost(code); });
}

// What comes from the broker is bounded here, before it is copied.
void TMqttSession::OnMessage(mosquitto*, void* self, const mosquitto_message* message)
{
    TMqttSession& session = Of(self);
    if (!session.Listener.Received || !message->topic || message->payloadlen < 0 ||
        static_cast<std::size_t>(message->payloadlen) > LongestPayload || (message->payloadlen > 0 && !message->payload))
        return;
    // A topic ends within its bound, or it is none of the thermometer's.
    if (!std::memchr(message->topic, '\0', LongestTopic + 1))
        return;
    std::string payload;
    if (message->payloadlen > 0)
        payload.assign(static_cast<const char*>(message->payload), static_cast<std::size_t>(message->payloadlen));
    session.Later([&session, topic = std::string(message->topic), payload = std::move(payload),
                   retained = message->retain] { session.Listener.Received(topic, payload, retained); });
}

// Called for a QoS 0 message as it is written, for a QoS 1 one as the broker
// acknowledges it.
void TMqttSession::OnPublish(mosquitto*, void* self, int mid)
{
    TMqttSession& session = Of(self);
    if (session.InFlight.erase(mid) == 0)
        return;
    if (session.Listener.Acknowledged)
        session.Later([&session] { session.Listener.Acknowledged(); });
}

void TMqttSession::OnLog(mosquitto*, void* self, int level, const char* text)
{
    if (level == MOSQ_LOG_ERR && text)
        Of(self).LastError = text;
}

// A connection that ended or could not be made: tried again after a wait
// that doubles up to a minute. A TLS failure is a refusal: the same
// certificate will not verify a second later.
void TMqttSession::Lost(int code)
{
    if (!Up && !Connecting)
        return;
    const bool wasUp = Up;
    Up = Connecting = false;
    Unwatch();
    if (Listener.Down)
        Listener.Down();
    if (code == MOSQ_ERR_TLS || code == MOSQ_ERR_TLS_HANDSHAKE) {
        Refused("the TLS connection failed" + (LastError.empty() ? std::string() : ": " + LastError) +
                " (the broker's certificate or host name does not verify against " +
                (Login.CaFile.empty() ? std::string("the system's certificate authorities") : Login.CaFile) + ")");
        return;
    }
    const std::string why = LossWords(code, wasUp) + (LastError.empty() ? std::string() : " (" + LastError + ")");
    Tell("down", (wasUp ? "lost the broker at " : "cannot reach the broker at ") + Where() + ": " + why +
                     "; the readings go on, and it is tried again");
    NextTry = SteadyMs() + WaitMs;
    WaitMs = std::min(WaitMs * 2, LongestWaitMs);
}

void TMqttSession::Refused(const std::string& why)
{
    Up = Connecting = false;
    if (Handle)
        mosquitto_disconnect(Handle);
    if (Listener.Down)
        Listener.Down();
    Tell("refused " + why, "the broker at " + Where() + " refused the connection: " + why +
                               "; it is tried again every 60 s");
    WaitMs = LongestWaitMs;
    NextTry = SteadyMs() + WaitMs;
}

// Said once for each change of state: a broker that stays away is not told
// again at every try.
void TMqttSession::Tell(const std::string& state, const std::string& line)
{
    if (state == LastSaid)
        return;
    LastSaid = state;
    if (Listener.Said)
        Listener.Said(line);
}

bool TMqttSession::Busy() const
{
    return Handle && mosquitto_want_write(Handle);
}

bool TMqttSession::Send(const TMqttMessage& message)
{
    if (!Up)
        return false;
    int mid = 0;
    const int code = mosquitto_publish(Handle, &mid, message.Topic.c_str(), static_cast<int>(message.Payload.size()),
                                       message.Payload.empty() ? nullptr : message.Payload.data(), message.Qos,
                                       message.Retain);
    if (code == MOSQ_ERR_SUCCESS && message.Qos > 0)
        InFlight.insert(mid);
    if (Writer)
        Writer->setEnabled(mosquitto_want_write(Handle));
    return code == MOSQ_ERR_SUCCESS;
}

void TMqttSession::Subscribe(const std::string& topic)
{
    if (Up)
        mosquitto_subscribe(Handle, nullptr, topic.c_str(), 1);
}

void TMqttSession::Close(int ms)
{
    if (!Handle)
        return;
    const QDeadlineTimer deadline(ms);
    if (Up) {
        // What was given goes first, and is acknowledged, then the farewell:
        // the library closes the socket as soon as it has written it, and an
        // acknowledgement still unread there would have the system reset the
        // connection, which the broker may take for a loss before it reads
        // the farewell (and send the will).
        while ((mosquitto_want_write(Handle) || !InFlight.empty()) && !deadline.hasExpired())
            if (mosquitto_loop(Handle, 50, 1) != MOSQ_ERR_SUCCESS)
                break;
        Closing = true;
        mosquitto_disconnect(Handle);
        while (mosquitto_want_write(Handle) && !deadline.hasExpired())
            if (mosquitto_loop(Handle, 50, 1) != MOSQ_ERR_SUCCESS)
                break;
    }
    Closing = true;
    Up = Connecting = false;
    Reader.reset();
    Writer.reset();
    Clock.reset();
}
