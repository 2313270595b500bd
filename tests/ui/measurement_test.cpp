/*
 * Drives the main window against a simulated board and checks a measurement from Start through the
 * ticks to Stop or close, with the failures that can come in between. Clicks and ticks go in
 * through the shared fixture, the raw value in Fixture.Sample comes back as the panel's text, and
 * the board's record of ports, closes, bus transactions and line calls tells what the window did
 * with the hardware. Two outcomes are kept apart: a port that cannot be used or is lost leaves the
 * window idle with a box shown, while a bad reading only blanks the panel and the run goes on. The
 * last test swaps the simulation for the system's own services.
 */
#include "form_fixture.h"
#include "os/native_services.h"

#include <QApplication>
#include <QTest>

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// 0xD0 is the address 0x68 shifted left by one with the write bit clear; a read from the same
// converter starts with 0xD1 instead.
const TBusTransaction Configuration{{0xD0, true, true}, {0x99, true, true}};

class Measurement : public testing::Test {
protected:
    // Must stay the first member: members are initialised in the order they are declared, and the
    // two references below bind to parts of it.
    TFormFixture Fixture;
    TForm1& Form = Fixture.Form;
    TSimBoard& Board = Fixture.Board;

    // Counts the transactions equal to Configuration in every byte and flag, so readings in the
    // same log are left out. A count of 2 means that the settings were written a second time.
    std::size_t ConfigurationsWritten() const
    {
        std::size_t count = 0;
        for (const TBusTransaction& transaction : Board.Converter().Transactions())
            count += transaction == Configuration;
        return count;
    }
};

TEST_F(Measurement, StartTicksStopAndStartAgain)
{
    Fixture.Click(Form.StartBtn);
    EXPECT_TRUE(Fixture.Measuring());
    EXPECT_EQ(Form.Timer1->Interval(), 1000);
    EXPECT_EQ(Board.OpenedPorts(), std::vector<std::string>{"COM1"});
    EXPECT_EQ(Board.Converter().Transactions(), std::vector<TBusTransaction>{Configuration});
    EXPECT_EQ(Form.TempPnl->text(), "25.00℃") << "no reading is taken at Start";
    EXPECT_TRUE(Fixture.Dialogs.Messages.empty());

    // A degree is 320 counts, so 8000 is 25.00. The panel showed that text before any reading, so
    // it is the -200 further down (-0.625, shown as -0.62) that proves a tick changes it.
    Fixture.Sample = 8000;
    Fixture.Tick();
    EXPECT_EQ(Form.TempPnl->text(), "25.00℃");
    // The column is the temperature plus 50 high: 25 + 50 = 75.
    EXPECT_EQ(Form.TempShape->height(), 75);
    Fixture.Sample = -200;
    Fixture.Tick();
    EXPECT_EQ(Form.TempPnl->text(), "-0.62℃");

    Form.cbPort->setEditText("COM2");  // no effect until the next Start
    Fixture.Click(Form.StopBtn);
    EXPECT_TRUE(Fixture.Idle());
    EXPECT_EQ(Board.CloseCalls(), 1);
    EXPECT_EQ(Form.TempPnl->text(), "-0.62℃") << "the last reading stays";

    Fixture.Click(Form.StartBtn);
    EXPECT_TRUE(Fixture.Measuring());
    // The extra parentheses are needed: the preprocessor does not see braces as grouping and would
    // split the macro's arguments at the comma.
    EXPECT_EQ(Board.OpenedPorts(), (std::vector<std::string>{"COM1", "COM2"}));
    EXPECT_EQ(ConfigurationsWritten(), 2u);
    Form.close();
}

// On a port that answers at once a tick is the reading's bus transaction and
// nothing more: exactly 128 line calls.
TEST_F(Measurement, ATickOnAFastPortIsExactly128LineCalls)
{
    Fixture.Click(Form.StartBtn);
    // Cleared after Start, so that the calls which opened the port and wrote the settings are not
    // counted with the tick's.
    Board.ClearRecord();
    Fixture.Sample = 8000;
    Fixture.Tick();
    EXPECT_EQ(Form.TempPnl->text(), "25.00℃");
    // The board records its tick reads in the same list as the line calls; they are no line calls
    // and are left out of the sum.
    std::size_t calls = 0;
    for (const TSimBoard::TEvent& event : Board.Events())
        calls += event.Kind != TSimBoard::TEvent::Tick;
    EXPECT_EQ(calls, 128u);
    Form.close();
}

TEST_F(Measurement, TheTimerTakesAReadingEverySecond)
{
    Fixture.Sample = 6400;
    Fixture.Click(Form.StartBtn);
    ASSERT_TRUE(Fixture.Measuring());
    // No Fixture.Tick here: the form's own timer has to fire. Its interval is 1000 ms, so the 3000
    // ms limit leaves room for a late tick.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Form.TempPnl->text() == "20.00℃"; }, 3000));
    Form.close();
}

TEST_F(Measurement, PortThatDoesNotOpenLeavesTheWindowIdle)
{
    Board.SetOpenFailure("No such file or directory");
    Fixture.Click(Form.StartBtn);
    ASSERT_EQ(Fixture.Dialogs.Messages.size(), 1u);
    EXPECT_EQ(Fixture.Dialogs.Messages[0], "初期化に失敗しました\nCOM1: No such file or directory");
    EXPECT_TRUE(Fixture.Dialogs.Errors.empty());
    EXPECT_TRUE(Fixture.Idle());
    // Nothing was opened, so there is nothing to close; a start that fails after the open has to
    // count one close instead.
    EXPECT_EQ(Board.CloseCalls(), 0);
}

TEST_F(Measurement, EmptyPortNameShowsTheErrorBoxAndChangesNothing)
{
    Form.cbPort->setEditText("");
    Fixture.Click(Form.StartBtn);
    // An empty name goes to the error box and not to the message box, and it is refused before the
    // board is asked to open anything.
    ASSERT_EQ(Fixture.Dialogs.Errors.size(), 1u);
    EXPECT_FALSE(Fixture.Dialogs.Errors[0].isEmpty());
    EXPECT_TRUE(Fixture.Dialogs.Messages.empty());
    EXPECT_TRUE(Fixture.Idle());
    EXPECT_TRUE(Board.OpenedPorts().empty());
    EXPECT_TRUE(Board.Events().empty()) << "no line was touched";
}

TEST_F(Measurement, ConverterThatDoesNotAnswerAtStartClosesThePortBeforeTheBox)
{
    Board.SetFault(TSimBoard::TFault::NoConverter);
    // Starts as true, so the test also fails if the hook never runs while the box is up.
    bool openDuringBox = true;
    Fixture.Dialogs.WhileShown = [&] { openDuringBox = Board.PortOpen(); };
    Fixture.Click(Form.StartBtn);
    ASSERT_EQ(Fixture.Dialogs.Messages.size(), 1u);
    EXPECT_TRUE(Fixture.Dialogs.Messages[0].startsWith("初期化に失敗しました\nCOM1: "));
    EXPECT_FALSE(openDuringBox) << "the box must not hold the port";
    EXPECT_TRUE(Fixture.Idle());
    EXPECT_EQ(Board.CloseCalls(), 1);
}

// A port with no board on it, or an adapter that cannot read CTS: the start
// fails at once and says so, instead of running on with no readings.
TEST_F(Measurement, APortWithoutTheBoardSaysSoAtStart)
{
    // Both stuck states of CTS must give the same message, which differs from the one for a
    // converter that does not answer.
    const struct {
        TSimBoard::TCts Cts;
        const char* Message;
    } cases[] = {
        {TSimBoard::TCts::StuckOn, "インターフェースボードが見つかりません\nCOM1: CTS "},
        {TSimBoard::TCts::StuckOff, "インターフェースボードが見つかりません\nCOM1: CTS "},
    };
    for (const auto& c : cases) {
        Board.SetCts(c.Cts);
        bool openDuringBox = true;
        Fixture.Dialogs.WhileShown = [&] { openDuringBox = Board.PortOpen(); };
        Fixture.Click(Form.StartBtn);
        ASSERT_EQ(Fixture.Dialogs.Messages.size(), 1u);
        EXPECT_TRUE(Fixture.Dialogs.Messages[0].startsWith(QString::fromUtf8(c.Message)))
            << Fixture.Dialogs.Messages[0].toStdString();
        EXPECT_FALSE(openDuringBox);
        EXPECT_TRUE(Fixture.Idle());
        // The board is looked for before the settings are written, so none may have gone out on
        // the bus.
        EXPECT_EQ(ConfigurationsWritten(), 0u);
        // The same fixture serves both cases; without this the count of one message would fail in
        // the second.
        Fixture.Dialogs.Messages.clear();
    }
}

TEST_F(Measurement, ALineCallThatFailsDuringConfigurationIsAFailedStartWithTheSystemsReason)
{
    // Set before the click, so the failing call falls within the start itself. The box has to give
    // the text passed here as the reason.
    Board.FailLineCall(30, "Protocol error");
    Fixture.Click(Form.StartBtn);
    ASSERT_EQ(Fixture.Dialogs.Messages.size(), 1u);
    EXPECT_EQ(Fixture.Dialogs.Messages[0], "初期化に失敗しました\nCOM1: Protocol error");
    EXPECT_TRUE(Fixture.Idle());
}

// Call 40 of a reading is the sample of bit 6 of the high byte: failed, it
// read 1 and turned 25.00 into 76.20 degrees, shown as a good reading.
TEST_F(Measurement, AReadingWithAFailedLineCallIsNoReadingAndTheRunGoesOn)
{
    Fixture.Click(Form.StartBtn);
    ASSERT_TRUE(Fixture.Measuring());
    Fixture.Sample = 8000;
    // Counted from here, after Start, so that it lands in the next reading. Bit 6 of the high byte
    // is worth 16384 counts, or 51.20 degrees: 25.00 + 51.20 = 76.20. The failure happens once,
    // and the second tick reads well again.
    Board.FailLineCall(40, "Protocol error");
    Fixture.Tick();
    EXPECT_EQ(Form.TempPnl->text(), "--.--℃");
    EXPECT_EQ(Form.TempShape->height(), 0);
    EXPECT_TRUE(Fixture.Measuring());
    EXPECT_TRUE(Fixture.Dialogs.Messages.empty());

    Fixture.Tick();
    EXPECT_EQ(Form.TempPnl->text(), "25.00℃");
    Form.close();
}

TEST_F(Measurement, AConverterThatLostItsSettingsIsSetUpAgainAndTheNextTickReadsRight)
{
    Fixture.Click(Form.StartBtn);
    Fixture.Sample = 3200;
    Fixture.Tick();
    EXPECT_EQ(Form.TempPnl->text(), "10.00℃");

    Board.Converter().PowerCycle();
    Fixture.Tick();
    // The tick that finds the settings gone shows no reading and writes them again, which makes
    // the count 2; only the tick after it shows a temperature.
    EXPECT_EQ(Form.TempPnl->text(), "--.--℃");
    EXPECT_EQ(ConfigurationsWritten(), 2u);
    Fixture.Tick();
    EXPECT_EQ(Form.TempPnl->text(), "10.00℃");
    EXPECT_EQ(Board.OpenedPorts(), std::vector<std::string>{"COM1"}) << "on the open port";
    EXPECT_TRUE(Fixture.Measuring());
    EXPECT_TRUE(Fixture.Dialogs.Messages.empty());
    Form.close();
}

TEST_F(Measurement, APortThatIsLostStopsTheRunAndSaysSo)
{
    Form.show();
    // Qt reports a focus widget only for the active window, so the check on StartBtn below needs
    // the form shown and active.
    QApplication::setActiveWindow(&Form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
    Fixture.Click(Form.StartBtn);
    Fixture.Tick();
    ASSERT_TRUE(Fixture.Measuring());

    bool openDuringBox = true;
    Fixture.Dialogs.WhileShown = [&] { openDuringBox = Board.PortOpen(); };
    Board.Unplug();
    // Unlike a converter that stops answering, a lost port ends the run: the port is closed first,
    // then the box comes up once.
    Fixture.Tick();
    ASSERT_EQ(Fixture.Dialogs.Messages.size(), 1u);
    EXPECT_EQ(Fixture.Dialogs.Messages[0], "接続が切れました\nCOM1: Input/output error");
    EXPECT_FALSE(openDuringBox);
    EXPECT_TRUE(Fixture.Idle());
    EXPECT_EQ(Board.CloseCalls(), 1);
    EXPECT_EQ(Form.TempPnl->text(), "--.--℃");
    EXPECT_EQ(QApplication::focusWidget(), Form.StartBtn);

    // Start fails while the adapter is out and works once it is back.
    Fixture.Click(Form.StartBtn);
    // The list was not cleared, so the second message is the one from this failed start.
    ASSERT_EQ(Fixture.Dialogs.Messages.size(), 2u);
    EXPECT_TRUE(Fixture.Idle());
    Board.PlugIn();
    Fixture.Click(Form.StartBtn);
    EXPECT_TRUE(Fixture.Measuring());
    Fixture.Sample = -200;
    Fixture.Tick();
    EXPECT_EQ(Form.TempPnl->text(), "-0.62℃");
    Form.close();
}

TEST_F(Measurement, ConverterLostDuringARunShowsNoReadingAndTheRunGoesOn)
{
    Fixture.Click(Form.StartBtn);
    Fixture.Tick();
    // The port still works and only the converter is silent, so this counts as a missed reading:
    // no box, and the timer keeps running.
    Board.SetFault(TSimBoard::TFault::NoConverter);
    Fixture.Tick();
    EXPECT_EQ(Form.TempPnl->text(), "--.--℃");
    EXPECT_EQ(Form.TempShape->height(), 0);
    EXPECT_TRUE(Fixture.Measuring());

    Board.SetFault(TSimBoard::TFault::None);
    Fixture.Sample = 3200;
    Fixture.Tick();
    EXPECT_EQ(Form.TempPnl->text(), "10.00℃");
    EXPECT_TRUE(Fixture.Dialogs.Messages.empty());
    Form.close();
}

TEST_F(Measurement, ClosingTheWindowReleasesThePortOnlyWhenOpen)
{
    Form.close();
    EXPECT_EQ(Board.CloseCalls(), 0) << "idle: no port call";

    // The closed form still exists and can be clicked, so one test covers closing it both idle and
    // measuring.
    Fixture.Click(Form.StartBtn);
    ASSERT_TRUE(Board.PortOpen());
    Form.close();
    EXPECT_EQ(Board.CloseCalls(), 1);
    EXPECT_FALSE(Board.PortOpen());
}

// Start first asks, off the window's thread, whether a recording holds the
// port; a window closed meanwhile opens nothing.
TEST_F(Measurement, AStartStillAskingWhenTheWindowClosesOpensNothing)
{
    // A bare click returns while the start is still asking, so the close gets in before the
    // answer. Sync then lets the answer arrive, and it must not open the port.
    QTest::mouseClick(Form.StartBtn, Qt::LeftButton);
    Form.close();
    Fixture.Sync();
    EXPECT_EQ(Board.OpenCalls(), 0);
    EXPECT_FALSE(Board.PortOpen());
    EXPECT_TRUE(Form.StartBtn->isEnabled());
}

// The system's own services: a device that is not there says which and why.
TEST(MeasurementOnTheSystem, MissingDeviceNamesThePathAndTheReason)
{
    TNativeServices services;
    TDialogLog dialogs;
    QTemporaryDir folder;
    TForm1 form(services, dialogs, [] { return std::vector<TPortInfo>{}; }, folder.filePath("readings.sqlite"));
    form.cbPort->setEditText("thermometer-test-no-such-port");
    QTest::mouseClick(form.StartBtn, Qt::LeftButton);
    // The order matters: the question about a recording is settled first, then the link's thread
    // tries to open the port, and Deliver hands the outcome to the window, which shows the message
    // checked below.
    form.AwaitWatcher();  // no recording holds it
    form.Engine.Link().AwaitIdle();
    form.Engine.Link().Deliver();
    ASSERT_EQ(dialogs.Messages.size(), 1u);
#ifdef _WIN32
    const QString path = "\\\\.\\thermometer-test-no-such-port: ";
#else
    const QString path = "/dev/thermometer-test-no-such-port: ";
#endif
    const QString firstLine = QStringLiteral("初期化に失敗しました\n");
    EXPECT_TRUE(dialogs.Messages[0].startsWith(firstLine + path)) << dialogs.Messages[0].toStdString();
    EXPECT_GT(dialogs.Messages[0].size(), firstLine.size() + path.size()) << "the system's reason follows";
#ifndef _WIN32
    // Checked only here, because on Windows the wording of the reason depends on the system's
    // language.
    EXPECT_TRUE(dialogs.Messages[0].endsWith("No such file or directory"));
#endif
    EXPECT_TRUE(form.StartBtn->isEnabled());
    EXPECT_FALSE(form.Timer1->Enabled());
}

}  // namespace
