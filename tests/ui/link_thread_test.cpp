// The bus off the window's thread: no line call and no tick read is ever made
// on it, the window handles its events while a reading is under way, a tick
// that comes meanwhile is skipped, and Stop and closing end the run after the
// reading in hand, with no line call after the close.
#include "form_fixture.h"
#include "held_reading.h"
#include "sim/adapter_profile.h"

#include <QApplication>
#include <QTest>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <utility>

namespace {

using namespace std::chrono_literals;

class LinkThread : public testing::Test {
protected:
    // Starts a run and holds its first reading inside the transaction.
    void StartAndHoldAReading()
    {
        Fixture.Click(Form.StartBtn);
        ASSERT_TRUE(Fixture.Measuring());
        Board.Converter().SetSampleSource([this] { return (*Held)(); });
        Board.Converter().ClearLog();
        Form.Timer1Timer();
        Held->AwaitReached();
    }
    std::size_t ReadsOnTheBus() const
    {
        std::size_t reads = 0;
        for (const TBusTransaction& transaction : Board.Converter().Transactions())
            reads += !transaction.empty() && transaction[0].Value == 0xD1;
        return reads;
    }

    TFormFixture Fixture;
    TForm1& Form = Fixture.Form;
    TSimBoard& Board = Fixture.Board;
    std::shared_ptr<THeldReading> Held = std::make_shared<THeldReading>();
};

TEST_F(LinkThread, NoLineCallIsMadeOnTheWindowsThreadFromStartToClose)
{
    Fixture.Click(Form.StartBtn);
    Fixture.Tick();
    Fixture.Board.Converter().PowerCycle();
    Fixture.Tick();  // the settings written again
    Fixture.Click(Form.StopBtn);
    Fixture.Click(Form.StartBtn);
    Fixture.Tick();
    Form.close();
    ASSERT_FALSE(Board.PortOpen());
    ASSERT_FALSE(Board.CallingThreads().empty());
    for (const std::thread::id caller : Board.CallingThreads())
        EXPECT_NE(caller, std::this_thread::get_id());
}

TEST(LinkThreadStartUp, TheWindowDoesNotCalibrateOnItsOwnThread)
{
    const std::thread::id window = std::this_thread::get_id();
    std::atomic<bool> readOnWindow{false};
    std::atomic<std::uint32_t> now{0};
    TSimBoard board([&] {
        readOnWindow = readOnWindow || std::this_thread::get_id() == window;
        return now++ / 300;  // a tick step every 300 reads
    });
    TDialogLog dialogs;
    {
        QTemporaryDir folder;
        TForm1 form(board, dialogs, [] { return std::vector<TPortInfo>{}; }, folder.filePath("readings.sqlite"));
        form.Engine.Link().AwaitIdle();
        EXPECT_GT(now.load(), 0u) << "it did calibrate";
    }
    EXPECT_FALSE(readOnWindow);
}

TEST_F(LinkThread, TheWindowHandlesEventsWhileAReadingIsUnderWayAndSkipsTheTicksMeanwhile)
{
    StartAndHoldAReading();
    bool handled = false;
    QMetaObject::invokeMethod(&Form, [&] { handled = true; }, Qt::QueuedConnection);
    QCoreApplication::processEvents();
    EXPECT_TRUE(handled) << "the window's thread is free during the reading";

    Form.Timer1Timer();  // the next tick comes while the reading is held
    Form.Timer1Timer();
    Held->Let();
    Fixture.Sync();
    EXPECT_EQ(Form.TempPnl->text(), "25.00℃");
    // A reading may take more than one read transaction (the first waits for
    // its conversion): the ticks are counted as the window kept them.
    ASSERT_EQ(Form.History.All().size(), 1u);
    EXPECT_EQ(Form.History.All()[0].Readings.Size(), 1u) << "the ticks meanwhile were skipped, not queued";

    const std::size_t reads = ReadsOnTheBus();
    Fixture.Tick();  // and the next tick after it reads again
    EXPECT_EQ(Form.History.All()[0].Readings.Size(), 2u);
    EXPECT_GT(ReadsOnTheBus(), reads);
    Form.close();
}

TEST_F(LinkThread, StopDuringAReadingClosesThePortAfterIt)
{
    StartAndHoldAReading();
    QTest::mouseClick(Form.StopBtn, Qt::LeftButton);
    EXPECT_TRUE(Form.StartBtn->isEnabled()) << "the buttons go back at once";
    EXPECT_FALSE(Form.Timer1->Enabled());
    Held->Let();
    Fixture.Sync();
    EXPECT_TRUE(Fixture.Idle());
    ASSERT_EQ(Board.Converter().Transactions().size(), 1u);
    EXPECT_EQ(Board.Converter().Transactions()[0].size(), 4u) << "the reading ran to its end before the close";
    EXPECT_EQ(Form.TempPnl->text(), "25.00℃");
    EXPECT_EQ(Board.CloseCalls(), 1);
}

TEST_F(LinkThread, ClosingTheWindowDuringAReadingWaitsForItAndNoCallComesAfterTheClose)
{
    StartAndHoldAReading();
    std::thread letGo([this] { Held->Let(); });
    Form.close();
    letGo.join();
    EXPECT_FALSE(Board.PortOpen());
    EXPECT_EQ(Board.CloseCalls(), 1);
    ASSERT_EQ(Board.Converter().Transactions().size(), 1u);
    EXPECT_EQ(Board.Converter().Transactions()[0].size(), 4u);

    const std::size_t calls = Board.Events().size();
    QTest::qWait(1200);  // a tick would have come by now
    Form.Engine.Link().AwaitIdle();
    EXPECT_EQ(Board.Events().size(), calls) << "no line call after the close";
}

// On a slow USB-serial adapter with a late CTS the window shows the right
// temperature on every tick of its own timer.
TEST_F(LinkThread, TheSlowAdapterShowsTheRightTemperatureEverySecond)
{
    ASSERT_TRUE(UseAdapter("usb-late-cts", Board));
    Fixture.Sample = 6400;
    Fixture.Click(Form.StartBtn);
    ASSERT_TRUE(Fixture.Measuring());
    EXPECT_TRUE(QTest::qWaitFor([&] { return Form.TempPnl->text() == "20.00℃"; }, 3000));
    Form.Engine.Link().AwaitIdle();
    Fixture.Sample = -200;
    EXPECT_TRUE(QTest::qWaitFor([&] { return Form.TempPnl->text() == "-0.62℃"; }, 3000));
    Form.close();
}

}  // namespace
