#pragma once

// Debian's mosquitto broker, started by a test on 127.0.0.1 on free ports:
// one listener with a password file, no anonymous access and an ACL, and
// one with TLS from a certificate authority the test makes with openssl.
// Beside it, the test's own client, which watches every topic.
#include "child_process.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <random>
#include <string>
#include <vector>

// An IPv4 address and port, as the socket calls take it.
inline sockaddr_in Ipv4Address(std::uint32_t host, int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(host);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
}

// A port that nothing has bound now, on any address. It is taken from below
// the system's range for outgoing connections (32768 up), so that the
// clients of tests running beside this one never take it meanwhile; picked
// at random, so that those tests do not pick it too.
inline int FreePort()
{
    static std::mt19937 pick{std::random_device{}()};
    std::uniform_int_distribution<int> below(20000, 32767);
    for (;;) {
        const int port = below(pick);
        const int probe = socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in address = Ipv4Address(INADDR_ANY, port);
        const bool free = bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        close(probe);
        if (free)
            return port;
    }
}

// Whether something listens on the port on 127.0.0.1.
inline bool Listening(int port)
{
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = Ipv4Address(INADDR_LOOPBACK, port);
    const bool up = connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(probe);
    return up;
}

// Runs a command to its end in `folder`, for the set-up; false when it failed.
inline bool Ran(const std::vector<std::string>& arguments, const std::string& folder)
{
    TChildProcess process;
    const int status = process.Start(arguments, folder) ? process.Wait(60000) : -1;
    if (status != 0) {
        std::string command;
        for (const std::string& argument : arguments)
            command += argument + " ";
        ADD_FAILURE() << command << "ended with " << status;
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
        const std::string dir = Folder.path().toStdString();
        Port = FreePort();
        TlsPort = FreePort();
        // A certificate authority, the broker's certificate for localhost from
        // it, and another authority that signed nothing here.
        const std::string ext = Write("server.ext", "subjectAltName=DNS:localhost,IP:127.0.0.1\n").toStdString();
        Ok = Ran({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
                             "-days", "2", "-subj", "/CN=Thermometer test CA"},
                 dir) &&
             Ran({"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", "server.key", "-out", "server.csr",
                             "-subj", "/CN=localhost"},
                 dir) &&
             Ran({"openssl", "x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                             "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", ext},
                 dir) &&
             Ran({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", "other.key", "-out",
                             "other.pem", "-days", "2", "-subj", "/CN=Another CA"},
                 dir) &&
             Ran({"mosquitto_passwd", "-b", "-c", "passwd", "thermometer", Password}, dir) &&
             Ran({"mosquitto_passwd", "-b", "passwd", "observer", ObserverPassword}, dir);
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
    void Start()
    {
        Ok = Ok && Broker.Start({"mosquitto", "-c", Path("mosquitto.conf")});
        for (int i = 0; i < 100 && Ok && !Listening(Port); ++i)
            QThread::msleep(50);
    }
    // Stopped (SIGSTOP) and let go on: a broker that takes nothing for a while.
    void Pause() { Broker.Signal(SIGSTOP); }
    void Resume() { Broker.Signal(SIGCONT); }
    // Killed outright: what it held (retained messages among it) is gone.
    void Kill() { Broker.Kill(); }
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
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);  // as secrets are kept
        return file.fileName();
    }

    QTemporaryDir Folder;
    TChildProcess Broker;
};

// The test's own client, Debian's mosquitto_sub: every message on every
// topic, retained or not, read on the test's thread; mosquitto_pub for what
// the test says.
class TWatcher {
public:
    struct TMessage {
        std::string Topic;
        std::string Payload;
        bool Retained;
    };

    explicit TWatcher(int port) : Port(port)
    {
        Sub.Start(Login("mosquitto_sub", {"-q", "1", "-F", "%r %t %p", "-t", "#"}), {}, true);
        // Watching from here on: a mark said now comes back once subscribed
        // (after the retained messages, which are kept).
        const auto ready = [](const TMessage& message) { return message.Topic == "watcher/ready"; };
        for (int i = 0; i < 50; ++i) {
            Publish("watcher/ready", "yes");
            if (Await([&](const std::vector<TMessage>& m) { return std::any_of(m.begin(), m.end(), ready); }, 300))
                break;
        }
        Take(300);  // a mark said twice
        Messages.erase(std::remove_if(Messages.begin(), Messages.end(), ready), Messages.end());
    }
    void Publish(const std::string& topic, const std::string& payload, bool retain = false) const
    {
        std::vector<std::string> arguments = Login("mosquitto_pub", {"-q", "1", "-t", topic, "-m", payload});
        if (retain)
            arguments.push_back("-r");
        TChildProcess publish;
        if (publish.Start(arguments))
            publish.Wait(10000);
    }
    // Waits until `done` holds for the messages so far; false after `ms`.
    bool Await(const std::function<bool(const std::vector<TMessage>&)>& done, int ms = 15000)
    {
        const QDeadlineTimer deadline(ms);
        for (;;) {
            Take(0);
            if (done(Messages))
                return true;
            if (deadline.hasExpired())
                return false;
            Take(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 100)));
        }
    }
    std::vector<TMessage> Taken()
    {
        Take(0);
        return Messages;
    }
    void Clear()
    {
        Take(0);
        Messages.clear();
    }

private:
    std::vector<std::string> Login(const char* program, std::vector<std::string> more) const
    {
        std::vector<std::string> arguments = {program, "-h", "127.0.0.1", "-p", std::to_string(Port), "-u", "observer",
                                              "-P", TBroker::ObserverPassword};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    }
    // The lines come within `ms`, each "RETAIN TOPIC PAYLOAD"; topics here
    // have no spaces.
    void Take(int ms)
    {
        std::string line;
        while (Sub.ReadLine(line, ms)) {
            ms = 0;
            const std::size_t topicEnd = line.find(' ', 2);
            if (line.size() < 3 || topicEnd == std::string::npos)
                continue;
            Messages.push_back({line.substr(2, topicEnd - 2), line.substr(topicEnd + 1), line[0] == '1'});
        }
    }

    int Port;
    TChildProcess Sub;
    std::vector<TMessage> Messages;
};

// The last message on `topic` in `messages`, or none.
inline const TWatcher::TMessage* Last(const std::vector<TWatcher::TMessage>& messages, const std::string& topic)
{
    for (auto message = messages.rbegin(); message != messages.rend(); ++message)
        if (message->Topic == topic)
            return &*message;
    return nullptr;
}
