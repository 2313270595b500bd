// What handing a tick to the MQTT publisher costs the engine's thread, with
// Debian's mosquitto broker on loopback taking the messages: a reading that
// stays within the rate's step (nothing to send), one that moves at every
// tick (two messages queued and the publisher's thread woken), and the same
// for a board of eight sensors, a tick of each in turn.
#include "publish/mqtt_publisher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>

namespace {

// The broker, anonymous, on a free port of 127.0.0.1, for as long as it lives.
class TLoopbackBroker {
public:
    TLoopbackBroker()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        Port = probe.serverPort();
        probe.close();
        QFile config(Folder.filePath(QStringLiteral("mosquitto.conf")));
        config.open(QIODevice::WriteOnly);
        config.write(QStringLiteral("user root\npersistence false\nallow_anonymous true\nlog_dest none\n"
                                    "listener %1 127.0.0.1\n")
                         .arg(Port)
                         .toUtf8());
        config.close();
        Broker.start(QStringLiteral("mosquitto"), {QStringLiteral("-c"), config.fileName()});
        Broker.waitForStarted();
        QThread::msleep(300);
    }
    ~TLoopbackBroker()
    {
        Broker.kill();
        Broker.waitForFinished();
    }
    int Port = 0;

private:
    QTemporaryDir Folder;
    QProcess Broker;
};

TMqttSetup SetupFor(int port)
{
    TMqttSetup setup;
    std::string why;
    setup.Login.Url = *ParseMqttUrl("mqtt://127.0.0.1:" + std::to_string(port), why);
    setup.Login.ClientId = "thermometer-bench";
    setup.Topics.Id = "bench";
    setup.Device = {"COM1", "bench"};
    setup.Alarms.Upper = 3000;
    return setup;
}

void NoteTick(benchmark::State& state, bool moving, int sensors)
{
    TLoopbackBroker broker;
    std::atomic<bool> connected{false};
    TMqttPublisher publisher(SetupFor(broker.Port), [&connected](const std::string& line) {
        if (line.find("connected") != std::string::npos)
            connected = true;
    });
    std::vector<TSensorPick> picks;
    for (int i = 0; sensors > 1 && i < sensors; ++i)
        picks.push_back({TSensorId::FirstAddress + i / 4, 1 + i % 4, ""});
    publisher.SetSensors(SensorsOf(picks, "COM1", "COM1"));
    for (int i = 0; i < 100 && !connected; ++i)
        QThread::msleep(50);
    if (!connected) {
        state.SkipWithError("the broker did not accept the connection");
        return;
    }
    std::int64_t time = 1'800'000'000'000;
    std::int32_t hundredths = 2000;
    std::uint8_t sensor = 0;
    const std::vector<TAlarmKind> alarmsOn;
    for (auto _ : state) {
        sensor = static_cast<std::uint8_t>((sensor + 1) % sensors);
        if (sensor == 0) {
            time += 1000;
            if (moving)
                hundredths = hundredths == 2000 ? 2010 : 2000;
        }
        TTick tick{time, hundredths, TGapCause::None};
        tick.Sensor = sensor;
        publisher.NoteTick(tick, alarmsOn);
    }
    publisher.Stop(2000);
    state.counters["dropped"] = static_cast<double>(publisher.Dropped());
}

void BM_NoteTickSteady(benchmark::State& state) { NoteTick(state, false, 1); }
void BM_NoteTickMoving(benchmark::State& state) { NoteTick(state, true, 1); }
void BM_NoteTickEightSensorsMoving(benchmark::State& state) { NoteTick(state, true, 8); }

}  // namespace

BENCHMARK(BM_NoteTickSteady)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NoteTickMoving)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NoteTickEightSensorsMoving)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
