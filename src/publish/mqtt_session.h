#pragma once

#include "mqtt_url.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

struct mosquitto;
class QSocketNotifier;
class QTimer;

// One message for the broker.
struct TMqttMessage {
    std::string Topic;
    std::string Payload;  // empty and retained: the topic's retained message goes
    int Qos = 0;
    bool Retain = false;
};

// What the session is connected with.
struct TMqttLogin {
    TMqttUrl Url;
    std::string Password;     // empty: none
    std::string CaFile;       // empty: the system's certificate authorities
    std::string ClientId;
    TMqttMessage Will;        // sent by the broker when the session is lost
};

// A connection to an MQTT broker through libmosquitto, driven by the event
// loop of the thread that made it: its socket in socket notifiers, its
// keep-alive and the reconnections on a timer. Nothing here ever blocks for
// the network but a host name's lookup. A lost or refused connection is
// tried again, 1 s after a loss and doubling up to 60 s; a refused login or
// a certificate that does not verify is tried again every 60 s. Each change
// is told once, never once a try.
class TMqttSession {
public:
    struct TListener {
        // Connected (again): what is retained is to be sent now.
        std::function<void()> Connected;
        // The connection ended, or was refused.
        std::function<void()> Down;
        // A line for the person: lost, refused, back.
        std::function<void(const std::string&)> Said;
        // A message on a topic subscribed to, `retained` when the broker
        // kept it from before the subscription. Longer ones never come here.
        std::function<void(const std::string& topic, const std::string& payload, bool retained)> Received;
        // The socket can take more: the next messages may go.
        std::function<void()> Writable;
        // A QoS 1 message was taken by the broker.
        std::function<void()> Acknowledged;
    };
    static constexpr int KeepAliveSeconds = 30;
    static constexpr std::int64_t LongestWaitMs = 60 * 1000;
    // What the thermometer reads back is its own short messages, and Home
    // Assistant's word: anything longer is no message of either.
    static constexpr std::size_t LongestTopic = 512;
    static constexpr std::size_t LongestPayload = 16 * 1024;

    TMqttSession(TMqttLogin login, TListener listener);
    ~TMqttSession();
    TMqttSession(const TMqttSession&) = delete;
    TMqttSession& operator=(const TMqttSession&) = delete;

    void Open();
    bool Connected() const { return Up; }
    // Whether the socket still holds what was given before.
    bool Busy() const;
    // Hands a message to the connection; false when there is none.
    bool Send(const TMqttMessage& message);
    void Subscribe(const std::string& topic);
    // Closes cleanly: what was given is sent first, within `ms`.
    void Close(int ms);

private:
    static void OnConnect(mosquitto*, void* self, int code);
    static void OnDisconnect(mosquitto*, void* self, int code);
    static void OnMessage(mosquitto*, void* self, const struct mosquitto_message* message);
    static void OnPublish(mosquitto*, void* self, int mid);
    static void OnLog(mosquitto*, void* self, int level, const char* text);

    void Later(std::function<void()> work);
    void Try();
    void Lost(int code);
    void Refused(const std::string& why);
    void WatchSocket();
    void Unwatch();
    void Pump();
    void Tell(const std::string& state, const std::string& line);
    std::string Where() const;

    TMqttLogin Login;
    TListener Listener;
    mosquitto* Handle = nullptr;
    std::unique_ptr<QSocketNotifier> Reader;
    std::unique_ptr<QSocketNotifier> Writer;
    std::unique_ptr<QTimer> Clock;  // keep-alive, the connect's time limit, the next try
    bool Up = false;
    bool Connecting = false;
    bool Closing = false;
    std::set<int> InFlight;         // QoS 1 messages the broker has not acknowledged yet
    std::int64_t WaitMs = 1000;     // before the next try after a loss
    std::int64_t NextTry = 0;       // steady ms
    std::int64_t ConnectBegan = 0;  // steady ms
    std::string LastSaid;           // the state told last, so that each is told once
    std::string LastError;          // what the library said last, for a TLS failure
};
