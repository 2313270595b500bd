#pragma once

// Debian's mosquitto broker, started by a test on 127.0.0.1 on free ports:
// one listener with a password file, no anonymous access and an ACL, and
// one with TLS from a certificate authority the test makes with openssl.
// Beside it, the test's own client, which watches every topic.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mosquitto.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// A port on 127.0.0.1 that nothing listens on now, or whether something does.
inline int FreePort()
{
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}

inline bool Listening(int port)
{
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool up = connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(probe);
    return up;
}

// Runs a command to its end, for the set-up; false when it failed.
inline bool Ran(const QString& program, const QStringList& arguments, const QString& folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " " << arguments.join(' ').toStdString() << ": "
                      << process.readAll().toStdString();
        return false;
    }
    return true;
}

class TBroker {
public:
    static constexpr const char* Password = "s3cret-Thermo";
    static constexpr const char* ObserverPassword = "look";

    TBroker()
    {
        const QString dir = Folder.path();
        Port = FreePort();
        TlsPort = FreePort();
        // A certificate authority, the broker's certificate for localhost from
        // it, and another authority that signed nothing here.
        const QString ext = Write("server.ext", "subjectAltName=DNS:localhost,IP:127.0.0.1\n");
        Ok = Ran("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
                             "-days", "2", "-subj", "/CN=Thermometer test CA"},
                 dir) &&
             Ran("openssl", {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr",
                             "-subj", "/CN=localhost"},
                 dir) &&
             Ran("openssl", {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                             "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", ext},
                 dir) &&
             Ran("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "other.key", "-out",
                             "other.pem", "-days", "2", "-subj", "/CN=Another CA"},
                 dir) &&
             Ran("mosquitto_passwd", {"-b", "-c", "passwd", "thermometer", Password}, dir) &&
             Ran("mosquitto_passwd", {"-b", "passwd", "observer", ObserverPassword}, dir);
        Write("acl", "user thermometer\ntopic readwrite thermometer/#\ntopic readwrite homeassistant/#\n\n"
                     "user observer\ntopic readwrite #\n");
        Write("password", std::string(Password) + "\n");
        Write("wrong-password", "not it\n");
        Write("mosquitto.conf",
              "user root\npersistence false\nallow_anonymous false\nper_listener_settings false\n"
              "password_file " + Path("passwd") + "\nacl_file " + Path("acl") + "\nlog_dest file " + Path("broker.log") + "\n"
              "log_type all\nconnection_messages true\n"
              "listener " + std::to_string(Port) + " 127.0.0.1\n"
              "listener " + std::to_string(TlsPort) + " 127.0.0.1\ncafile " + Path("ca.pem") + "\ncertfile " +
              Path("server.pem") + "\nkeyfile " + Path("server.key") + "\n");
        if (Ok)
            Start();
    }
    ~TBroker()
    {
        if (Broker.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(Broker.processId()), SIGCONT);
            Broker.kill();
            Broker.waitForFinished(5000);
        }
    }

    void Start()
    {
        Broker.setStandardOutputFile(QProcess::nullDevice());
        Broker.setStandardErrorFile(QProcess::nullDevice());
        Broker.start(QStringLiteral("mosquitto"), {QStringLiteral("-c"), QString::fromStdString(Path("mosquitto.conf"))});
        Ok = Ok && Broker.waitForStarted(10000);
        for (int i = 0; i < 100 && Ok && !Listening(Port); ++i)
            QThread::msleep(50);
    }
    // Stopped (SIGSTOP) and let go on: a broker that takes nothing for a while.
    void Pause() { ::kill(static_cast<pid_t>(Broker.processId()), SIGSTOP); }
    void Resume() { ::kill(static_cast<pid_t>(Broker.processId()), SIGCONT); }
    // Killed outright: what it held (retained messages among it) is gone.
    void Kill()
    {
        Broker.kill();
        Broker.waitForFinished(5000);
    }
    // The broker's own log so far (in a file: a pipe nobody reads would
    // fill up and stop the broker).
    std::string TakeLog() const
    {
        QFile file(QString::fromStdString(Path("broker.log")));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }
    std::string Path(const char* name) const { return QDir(Folder.path()).filePath(QLatin1String(name)).toStdString(); }
    QString Url() const { return QStringLiteral("mqtt://thermometer@127.0.0.1:%1").arg(Port); }
    QString TlsUrl() const { return QStringLiteral("mqtts://thermometer@localhost:%1").arg(TlsPort); }

    bool Ok = false;
    int Port = 0;
    int TlsPort = 0;

private:
    QString Write(const char* name, const std::string& text)
    {
        QFile file(QString::fromStdString(Path(name)));
        file.open(QIODevice::WriteOnly);
        file.write(text.c_str());
        return file.fileName();
    }

    QTemporaryDir Folder;
    QProcess Broker;
};

// The test's own client: every message on every topic, retained or not.
class TWatcher {
public:
    struct TMessage {
        std::string Topic;
        std::string Payload;
        bool Retained;
    };

    explicit TWatcher(int port)
    {
        mosquitto_lib_init();
        Client = mosquitto_new(nullptr, true, this);
        mosquitto_username_pw_set(Client, "observer", TBroker::ObserverPassword);
        mosquitto_message_callback_set(Client, [](mosquitto*, void* self, const mosquitto_message* message) {
            auto& watcher = *static_cast<TWatcher*>(self);
            const std::lock_guard<std::mutex> guard(watcher.Lock);
            watcher.Messages.push_back({message->topic,
                                        std::string(static_cast<const char*>(message->payload),
                                                    static_cast<std::size_t>(message->payloadlen)),
                                        message->retain});
            watcher.Changed.notify_all();
        });
        mosquitto_connect_callback_set(Client, [](mosquitto* client, void*, int code) {
            if (code == 0)
                mosquitto_subscribe(client, nullptr, "#", 1);
        });
        mosquitto_subscribe_callback_set(Client, [](mosquitto*, void* self, int, int, const int*) {
            auto& watcher = *static_cast<TWatcher*>(self);
            const std::lock_guard<std::mutex> guard(watcher.Lock);
            watcher.Subscribed = true;
            watcher.Changed.notify_all();
        });
        mosquitto_connect(Client, "127.0.0.1", port, 30);
        mosquitto_loop_start(Client);
        // Watching from here on: what comes later is seen.
        std::unique_lock<std::mutex> guard(Lock);
        Changed.wait_for(guard, std::chrono::seconds(10), [this] { return Subscribed; });
    }
    ~TWatcher()
    {
        mosquitto_disconnect(Client);
        mosquitto_loop_stop(Client, true);
        mosquitto_destroy(Client);
    }
    void Publish(const std::string& topic, const std::string& payload, bool retain = false)
    {
        mosquitto_publish(Client, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 1, retain);
    }
    // Waits until `done` holds for the messages so far; false after `ms`.
    bool Await(const std::function<bool(const std::vector<TMessage>&)>& done, int ms = 15000)
    {
        std::unique_lock<std::mutex> guard(Lock);
        return Changed.wait_for(guard, std::chrono::milliseconds(ms), [&] { return done(Messages); });
    }
    std::vector<TMessage> Taken()
    {
        const std::lock_guard<std::mutex> guard(Lock);
        return Messages;
    }
    void Clear()
    {
        const std::lock_guard<std::mutex> guard(Lock);
        Messages.clear();
    }

private:
    mosquitto* Client = nullptr;
    std::mutex Lock;
    std::condition_variable Changed;
    std::vector<TMessage> Messages;
    bool Subscribed = false;
};

// The last message on `topic` in `messages`, or none.
inline const TWatcher::TMessage* Last(const std::vector<TWatcher::TMessage>& messages, const std::string& topic)
{
    for (auto message = messages.rbegin(); message != messages.rend(); ++message)
        if (message->Topic == topic)
            return &*message;
    return nullptr;
}
