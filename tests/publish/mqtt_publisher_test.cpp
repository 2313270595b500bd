// The publisher's own thread against Debian's real broker: what the engine's
// thread hands over arrives in order with the rate rule, "offline" is the
// last word of a clean stop, and a broker that stops reading never holds the
// engine's thread up: the oldest messages are left out and counted.
#include "mqtt_broker.h"
#include "publish/mqtt_publisher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>

namespace {

constexpr std::int64_t Start = 1'800'000'000'000;

class MqttPublisher : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Broker.Ok) << Broker.TakeLog(); }

    TMqttSetup Setup() const
    {
        TMqttSetup setup;
        std::string why;
        setup.Login.Url = *ParseMqttUrl(Broker.Url().toStdString(), why);
        setup.Login.Password = TBroker::Password;
        setup.Login.ClientId = "thermometer-publisher-test";
        setup.Topics.Id = "test";
        setup.Device = {"COM1", "test"};
        setup.Alarms.Upper = 3000;
        return setup;
    }
    // Said from the publisher's thread, read from the test's.
    std::vector<std::string> Said() const
    {
        const std::lock_guard<std::mutex> guard(SaidLock);
        return Lines;
    }
    std::function<void(const std::string&)> Say()
    {
        return [this](const std::string& line) {
            const std::lock_guard<std::mutex> guard(SaidLock);
            Lines.push_back(line);
        };
    }
    bool Connected() const
    {
        for (const std::string& line : Said())
            if (line.find("connected to the broker") != std::string::npos)
                return true;
        return false;
    }

    TBroker Broker;
    TWatcher Watcher{Broker.Port};
    mutable std::mutex SaidLock;
    std::vector<std::string> Lines;
};

TEST_F(MqttPublisher, HandsOverReadingsAndAlarmsAndSaysOfflineLast)
{
    {
        TMqttPublisher publisher(Setup(), Say());
        ASSERT_TRUE(Watcher.Await([](const auto& m) {
            const auto* online = Last(m, "thermometer/test/availability");
            return online && online->Payload == "online";
        }));
        // 21.00 goes; 21.03 is within the step and waits for the floor; 21.10 goes.
        publisher.NoteTick({Start, 2100, TGapCause::None}, {});
        publisher.NoteTick({Start + 1000, 2103, TGapCause::None}, {});
        publisher.NoteTick({Start + 2000, 2110, TGapCause::None}, {});
        publisher.NoteTick({Start + 3000, 3050, TGapCause::None}, {TAlarmKind::High});
        publisher.NoteAlarm({TAlarmKind::High, true, Start + 3000, 3050, 3000}, {TAlarmKind::High});
        ASSERT_TRUE(Watcher.Await([](const auto& m) {
            const auto* alarm = Last(m, "thermometer/test/alarm/high");
            return alarm && alarm->Payload == "ON";
        }));
        publisher.Stop(2000);
        EXPECT_EQ(publisher.Dropped(), 0u);
    }
    ASSERT_TRUE(Watcher.Await([](const auto& m) {
        const auto* availability = Last(m, "thermometer/test/availability");
        return availability && availability->Payload == "offline";
    }));
    std::vector<std::string> celsius;
    for (const auto& message : Watcher.Taken())
        if (message.Topic == "thermometer/test/celsius")
            celsius.push_back(message.Payload);
    EXPECT_EQ(celsius, (std::vector<std::string>{"21.00", "21.10", "30.50"}));
}

// The broker stopped (SIGSTOP) takes nothing: the socket fills, and the
// engine's thread goes on handing over ticks that change at every one.
TEST_F(MqttPublisher, ABrokerThatStopsReadingDropsTheOldestAndCountsThem)
{
    TMqttPublisher publisher(Setup(), Say());
    for (int i = 0; i < 200 && !Connected(); ++i)
        QThread::msleep(50);
    ASSERT_TRUE(Connected());
    Broker.Pause();
    constexpr int Ticks = 200'000;
    for (int i = 0; i < Ticks; ++i)
        publisher.NoteTick({Start + i, 2000 + (i % 2) * 10, TGapCause::None}, {});
    for (int i = 0; i < 200 && publisher.Dropped() == 0; ++i)
        QThread::msleep(50);
    EXPECT_GT(publisher.Dropped(), 0u);
    // Two messages a tick at most: what was not dropped went, or waits in
    // the queue of a hundred or in the socket.
    EXPECT_LT(publisher.Dropped(), 2u * Ticks);
    const std::vector<std::string> said = Said();
    EXPECT_EQ(std::count_if(said.begin(), said.end(),
                            [](const std::string& line) { return line.find("oldest are left out") != std::string::npos; }),
              1);
    Broker.Resume();
    publisher.Stop(2000);
}

}  // namespace
