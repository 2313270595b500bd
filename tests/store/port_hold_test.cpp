// A recording's hold on its port: seen by others at once, let go with the
// run, never taken by those who only ask.
#include "store/port_hold.h"
#include "store/store_recorder.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

namespace {

TEST(PortHold, IsSeenAtOnceAndLetGoWithTheRun)
{
    QTemporaryDir folder;
    const std::string store = folder.filePath(QStringLiteral("readings.sqlite")).toStdString();
    const std::string port = "/dev/serial/by-id/usb-FTDI_A1-if00-port0";
    EXPECT_EQ(PortHeld(store, port), false);
    {
        TPortHold hold(store, port);
        ASSERT_TRUE(hold.Taken());
        EXPECT_EQ(PortHeld(store, port), true);
        EXPECT_EQ(PortHeld(store, "COM1"), false) << "each port has its own";
        EXPECT_EQ(PortHeld(store + "-other", port), false) << "and each store";
        EXPECT_FALSE(TPortHold(store, port).Taken()) << "one holder at a time";
    }
    EXPECT_EQ(PortHeld(store, port), false);

    // A recorder holds the port from its run's start, before it writes anything.
    TStoreRecorder recorder(store, TStoreTimes{}, [](const TStoreNotice&) {});
    recorder.BeginRun(1, port, 0, {});
    EXPECT_EQ(PortHeld(store, port), true);
    recorder.EndRun(1, 1);
    EXPECT_EQ(PortHeld(store, port), false);
}

// Many asking at once never see each other as a holder; a hold missed
// (another had the lock for a moment) is taken at the next try.
TEST(PortHold, AskingNeverTakesTheHold)
{
    QTemporaryDir folder;
    const std::string store = folder.filePath(QStringLiteral("readings.sqlite")).toStdString();
    std::atomic<int> seenHeld{0};
    std::vector<std::thread> askers;
    for (int i = 0; i < 4; ++i)
        askers.emplace_back([&] {
            for (int n = 0; n < 5; ++n)
                if (PortHeld(store, "COM1") != false)
                    ++seenHeld;
        });
    for (std::thread& asker : askers)
        asker.join();
    EXPECT_EQ(seenHeld.load(), 0);

    std::optional<TPortHold> first(std::in_place, store, "COM1");
    TPortHold second(store, "COM1");
    ASSERT_FALSE(second.Taken());
    first.reset();
    second.Retake();
    EXPECT_TRUE(second.Taken());
    EXPECT_EQ(PortHeld(store, "COM1"), true);
}

}  // namespace
