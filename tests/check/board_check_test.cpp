// The board check, step by step, on the simulated board: what each fault a
// person meets looks like, and that a working board reads.
#include "board_fixture.h"
#include "check/board_check.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Runs CheckBoard against a simulated board and compares its report, step by step, with what each
// fault or adapter should give. The fixture holds a board and a set of port facts that describe a
// healthy CH341 port; a test spoils one or both, runs the check, then reads the steps' names,
// texts and figures. Its static helpers flatten a report for comparison and also serve the
// parameterised suite, which builds its own board for each adapter timing. The report's text and
// JSON forms are tested on one and the same report.
class BoardCheck : public testing::Test {
protected:
    BoardCheck()
    {
        // The scale is 320 codes a degree, as in `degrees` further down: 6880 / 320 = 21.50.
        Board.Converter().SetSampleSource([] { return std::int16_t{6880}; });  // 21.50 °C
        Board.SetRecording(false);
        Facts.Device = "/dev/ttyUSB0";
        Facts.Exists = Facts.Serial = true;
        Facts.Driver = "ch341-uart";
    }

    // Reads Facts at the moment of the call, so a test changes them first. No sensor and no stop
    // callback are passed, so the readings are of the default sensor, 0x68:1.
    TCheckReport Check() { return CheckBoard(Fixture.Link, "ttyUSB0", Facts); }

public:
    // Folds name and outcome into one string, "port" or "port failed", so a single vector
    // comparison settles which steps ran, in what order and which of them failed. Public and
    // static because WorkingBoard, which does not derive from this class, calls it too.
    static std::vector<std::string> Names(const TCheckReport& report)
    {
        std::vector<std::string> names;
        for (const TCheckStep& step : report.Steps)
            names.push_back(step.Name + (step.Passed ? "" : " failed"));
        return names;
    }

    // The first figure of that name. A missing one is recorded as a failure and 0 returned, so the
    // test goes on; ASSERT_ macros cannot be used here, as they return without a value.
    static double Figure(const TCheckStep& step, const std::string& name)
    {
        for (const auto& [key, value] : step.Figures)
            if (key == name)
                return value;
        ADD_FAILURE() << "no figure " << name << " in " << step.Name;
        return 0;
    }

protected:
    // Must stay declared before Board: members are initialised in declaration order, and Board is
    // bound to a part of this one.
    TBoardFixture Fixture;
    TSimBoard& Board = Fixture.Board;
    TPortFacts Facts;
};

// Each fault stops the check at the step it makes meaningless, says what was
// found and what to try, and leaves the port closed.
TEST_F(BoardCheck, EachFaultStopsAtItsStepAndSaysWhatToTry)
{
    // Make spoils the board, the port facts or both. Steps is the whole expected list, while Found
    // and Advice are fragments looked for in the last step only.
    const struct {
        const char* Fault;
        std::function<void(TSimBoard&, TPortFacts&)> Make;
        std::vector<std::string> Steps;
        const char* Found;
        const char* Advice;
    } cases[] = {
        {"a missing port", [](TSimBoard&, TPortFacts& f) { f.Exists = false; }, {"port failed"},
         "does not exist", "--list"},
        {"not a serial device", [](TSimBoard&, TPortFacts& f) { f.Serial = false; }, {"port failed"},
         "not a serial device, so it was not opened", "--list"},
        {"a port the system cannot open", [](TSimBoard& b, TPortFacts&) { b.SetOpenFailure("File not found."); },
         {"port failed"}, "; driver ch341-uart; it does not open: File not found.", "plug the adapter in"},
        {"refused at the open as no serial device",
         [](TSimBoard& b, TPortFacts&) { b.SetOpenFailure("-", TOpenRefusal::NotSerial); }, {"port failed"},
         "not a serial device, so it was not opened", "--list"},
        {"a busy port",
         [](TSimBoard& b, TPortFacts& f) {
             // A refusal takes both halves: the board gives the kind of refusal, the facts give
             // the holder, and the expected text joins them as "busy: held by minicom (pid 4242)".
             b.SetOpenFailure("Device or resource busy", TOpenRefusal::Busy);
             f.Holders = {"minicom (pid 4242)"};
         },
         {"port failed"}, "busy: held by minicom (pid 4242)", "close the program"},
        {"no permission",
         [](TSimBoard& b, TPortFacts& f) {
             b.SetOpenFailure("Permission denied", TOpenRefusal::Denied);
             f.Group = "dialout";
             f.InGroup = false;
         },
         {"port failed"}, "group dialout, which you are not in", "usermod -aG dialout"},
        {"no board, CTS off", [](TSimBoard& b, TPortFacts&) { b.SetCts(TSimBoard::TCts::StuckOff); },
         {"port", "adapter", "board failed"}, "CTS stays off", "RTS and CTS wires"},
        {"a CDC-ACM adapter, CTS on",
         [](TSimBoard& b, TPortFacts& f) {
             // The finding, "CTS stays on", is the same as for the bus held low below; the advice
             // is what tells the two cases apart.
             b.SetCts(TSimBoard::TCts::StuckOn);
             f.Driver = "cdc_acm";
         },
         {"port", "adapter", "board failed"}, "CTS stays on", "real modem lines"},
        {"the bus held low", [](TSimBoard& b, TPortFacts&) { b.SetFault(TSimBoard::TFault::SdaStuckLow); },
         {"port", "adapter", "board failed"}, "CTS stays on", "hold the data line low"},
        {"no converter", [](TSimBoard& b, TPortFacts&) { b.SetFault(TSimBoard::TFault::NoConverter); },
         {"port", "adapter", "board", "converter failed"}, "nothing answers at 0x68, nor", "supply"},
        // Another address answers: its channels are read, but the one
        // sensor read without --sensor is at 0x68.
        {"the converter at 0x6A", [](TSimBoard& b, TPortFacts&) { b.Converter().SetAddress(0x6A); },
         {"port", "adapter", "board", "converter", "channels", "readings failed"},
         "nothing answers at 0x68, where the sensor 0x68:1 is read; converters answer at 0x6A", "--sensor 0x6A:1"},
    };
    for (const auto& c : cases) {
        // A new board for each case, and a copy of the facts, so that one case's fault cannot leak
        // into the next.
        TBoardFixture fixture;
        fixture.Board.SetRecording(false);
        TPortFacts facts = Facts;
        c.Make(fixture.Board, facts);
        const TCheckReport report = CheckBoard(fixture.Link, "ttyUSB0", facts);
        EXPECT_EQ(Names(report), c.Steps) << c.Fault;
        const TCheckStep& last = report.Steps.back();
        EXPECT_NE(TextOf(last.Found).find(c.Found), std::string::npos) << c.Fault << ": " << TextOf(last.Found);
        EXPECT_NE(TextOf(last.Advice).find(c.Advice), std::string::npos) << c.Fault << ": " << TextOf(last.Advice);
        EXPECT_FALSE(report.ReadingsWork()) << c.Fault;
        EXPECT_FALSE(fixture.Board.PortOpen()) << c.Fault;
    }
}

// A port never named a serial device is not opened at all.
TEST_F(BoardCheck, APortThatIsNotThereOrNotSerialIsNotOpened)
{
    // Serial is left at its default, so this is a path that exists without being named a serial
    // device. The other entry of the loop is wholly default facts.
    TPortFacts notSerial;
    notSerial.Device = "/dev/null";
    notSerial.Exists = true;
    for (const TPortFacts& facts : {TPortFacts{}, notSerial}) {
        // The fixture's constructor turned recording off; it is turned on here because this test
        // looks at what the board was asked to do.
        Board.SetRecording(true);
        CheckBoard(Fixture.Link, "ttyUSB0", facts);
        EXPECT_TRUE(Board.OpenedPorts().empty());
        // No close either: the port was not opened and shut again behind the check's back.
        EXPECT_EQ(Board.CloseCalls(), 0);
    }
}

// A check no longer wanted ends before its next step or reading, with the
// steps done so far, and the port closed.
TEST_F(BoardCheck, ACheckNoLongerWantedEndsThere)
{
    // Counting the asks: 3 covers port, adapter and board, and the fourth is refused before the
    // converter step. 8 is five steps up to channels plus three channels. 13 is those five steps,
    // all four channels, the readings step and three readings. A stop between steps adds no failed
    // step; a stop inside one marks that step failed and says how far it got.
    const struct {
        int Asks;  // how many times it is still wanted
        std::vector<std::string> Steps;
        const char* Last;
    } cases[] = {{0, {}, ""},
                 {3, {"port", "adapter", "board"}, "the data line comes back"},
                 // Asked before each step, each channel and each reading.
                 {8, {"port", "adapter", "board", "converter", "channels failed"},
                  "the check was stopped after 3 of 4 readings"},
                 {13, {"port", "adapter", "board", "converter", "channels", "readings failed"},
                  "the check was stopped after 3 of 10 readings"}};
    for (const auto& c : cases) {
        // Starts again at 0 for each case. The callback counts the ask before comparing, so it
        // says yes exactly Asks times and no from then on.
        int asked = 0;
        const TCheckReport report =
            CheckBoard(Fixture.Link, "ttyUSB0", Facts, [&asked, &c] { return ++asked <= c.Asks; });
        EXPECT_EQ(Names(report), c.Steps) << c.Asks;
        // With no ask granted the report has no steps, and back() on an empty vector is undefined.
        if (!report.Steps.empty()) {
            // rfind with position 0 can match only at the start, so this means "begins with".
            EXPECT_EQ(TextOf(report.Steps.back().Found).rfind(c.Last, 0), 0u) << TextOf(report.Steps.back().Found);
        }
        // Holds also where every step listed has passed, as after 3 asks: a check cut short does
        // not count as a working board.
        EXPECT_FALSE(report.ReadingsWork());
        EXPECT_FALSE(Board.PortOpen());
    }
}

// A working board on the ports people have: every step passes, with the
// figures measured, and the readings are the converter's.
struct TWorkingCase {
    const char* Adapter;
    // What the simulated board is given as its call delay; the fields below it are its CTS lag and
    // its CTS polling period.
    std::chrono::microseconds Call;
    std::chrono::milliseconds Lag;
    std::chrono::milliseconds Polling;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TWorkingCase. Without it a failing case would be shown as raw bytes instead of the adapter's
// description.
void PrintTo(const TWorkingCase& c, std::ostream* out)
{
    *out << c.Adapter;
}

// Each adapter timing runs as a test of its own, so one failing does not hide the others.
class WorkingBoard : public testing::TestWithParam<TWorkingCase> {};

TEST_P(WorkingBoard, PassesEveryStep)
{
    const TWorkingCase& c = GetParam();
    TBoardFixture fixture;
    fixture.Board.SetRecording(false);
    fixture.Board.Converter().SetSampleSource([] { return std::int16_t{6880}; });
    fixture.Board.SetCallDelay(c.Call);
    fixture.Board.SetCtsLag(c.Lag);
    fixture.Board.SetCtsPolling(c.Polling);
    TPortFacts facts;
    facts.Device = "/dev/ttyUSB0";
    facts.Exists = facts.Serial = true;
    const TCheckReport report = CheckBoard(fixture.Link, "ttyUSB0", facts);
    // Fatal on a mismatch, because the steps are then taken by position, up to index 5.
    ASSERT_EQ(BoardCheck::Names(report),
              (std::vector<std::string>{"port", "adapter", "board", "converter", "channels", "readings"}));
    EXPECT_TRUE(report.ReadingsWork());
    const TCheckStep& adapter = report.Steps[1];
    // A floating-point duration keeps the fraction: 200 µs becomes 0.2 ms, where whole
    // milliseconds would give 0.
    const double callMs = std::chrono::duration<double, std::milli>(c.Call).count();
    EXPECT_GE(BoardCheck::Figure(adapter, "line_call_ms_min"), callMs);
    // The timings are checked as lower bounds, since a measured time may exceed the simulated
    // delay. The wait before a read has to cover lag and polling together: 4 + 0 = 4 ms for the
    // late copy, 0 + 8 = 8 ms for the fetched one.
    EXPECT_GE(BoardCheck::Figure(adapter, "read_wait_ms"), static_cast<double>((c.Lag + c.Polling).count()));
    EXPECT_GE(BoardCheck::Figure(adapter, "cts_released_ms_max"), static_cast<double>(c.Lag.count()));
    EXPECT_EQ(TextOf(report.Steps[4].Found), "at 0x68, channels 1 to 4: 21.50 / 21.50 / 21.50 / 21.50 °C");
    const TCheckStep& readings = report.Steps[5];
    EXPECT_EQ(BoardCheck::Figure(readings, "answered"), 10);
    // Exact comparison of doubles works here because 21.5 has an exact binary form.
    EXPECT_EQ(BoardCheck::Figure(readings, "celsius_min"), 21.5);
    EXPECT_EQ(BoardCheck::Figure(readings, "celsius_max"), 21.5);
    // The interval offered to the user must leave room for the slowest reading measured.
    EXPECT_GE(BoardCheck::Figure(readings, "shortest_interval_s"), BoardCheck::Figure(readings, "reading_s_max"));
    EXPECT_NE(TextOf(readings.Found).find("10 of 10 answered, 21.50 to 21.50 °C"), std::string::npos) << TextOf(readings.Found);
    EXPECT_FALSE(fixture.Board.PortOpen());
}

INSTANTIATE_TEST_SUITE_P(Adapters, WorkingBoard,
                         testing::Values(TWorkingCase{"the machine's own port", 0us, 0ms, 0ms},
                                         TWorkingCase{"a slow adapter with live CTS", 1000us, 0ms, 0ms},
                                         TWorkingCase{"a copy of CTS 4 ms late", 200us, 4ms, 0ms},
                                         TWorkingCase{"a copy fetched every 8 ms", 200us, 0ms, 8ms}));

// The same report as text for a person and as JSON for a bug report.
TEST_F(BoardCheck, TheReportReadsAsTextAndAsJson)
{
    // Away from 0x68 the converter is found and its channels read, but the default sensor is not
    // there. One report thus holds passed steps, a note, a failed step and its advice.
    Board.Converter().SetAddress(0x6B);
    Facts.Hardware = "QinHeng Electronics USB Serial (1a86:7523)";
    const TCheckReport report = Check();
    const std::string text = ReportText(report);
    // The expected beginning stops just before the line call's time, which differs from run to
    // run.
    EXPECT_EQ(text.rfind("Checking ttyUSB0\n[ ok ] port: ttyUSB0 is /dev/ttyUSB0, a serial device; driver ch341-uart; "
                         "QinHeng Electronics USB Serial (1a86:7523)\n[ ok ] adapter: a line call takes ",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("\n       Note: a CH340/CH341"), std::string::npos) << text;
    EXPECT_NE(text.find("\n[ ok ] converter: an MCP342x answers at 0x6B; its configuration 0x99"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\n[ ok ] channels: at 0x6B, channels 1 to 4: 21.50 / "), std::string::npos) << text;
    EXPECT_NE(text.find("\n[FAIL] readings: nothing answers at 0x68"), std::string::npos) << text;
    EXPECT_NE(text.find("\n       Try: set the converter's address pins"), std::string::npos) << text;
    // 29 is the length of the closing sentence with its newline, so nothing may follow it; a
    // change of wording needs a new count.
    EXPECT_EQ(text.substr(text.size() - 29), "The board does not read yet.\n");

    QJsonParseError error{};
    const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(ReportJson(report)), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << ReportJson(report);
    EXPECT_EQ(json["port"].toString(), QStringLiteral("ttyUSB0"));
    EXPECT_FALSE(json["readings_work"].toBool());
    const QJsonArray steps = json["steps"].toArray();
    ASSERT_EQ(steps.size(), 6);
    EXPECT_EQ(steps[3]["step"].toString(), QStringLiteral("converter"));
    EXPECT_TRUE(steps[3]["passed"].toBool());
    EXPECT_EQ(steps[3]["measured"]["address"].toInt(), 0x6B);
    EXPECT_EQ(steps[3]["measured"]["converters"].toInt(), 1);
    EXPECT_EQ(steps[4]["measured"]["channels_answered"].toInt(), 4);
    EXPECT_FALSE(steps[5]["passed"].toBool());
    // Only the type is checked, as the measured time itself varies.
    EXPECT_TRUE(steps[1]["measured"]["line_call_ms_median"].isDouble());
    EXPECT_NE(steps[0]["found"].toString().indexOf(QStringLiteral("QinHeng")), -1);
}

// Several converters: each that answers is named and each of its channels
// read once, a two-channel part showing its channels again as 3 and 4; the
// readings are of the sensor asked for.
TEST_F(BoardCheck, NamesEveryConverterAndReadsEachChannelOnce)
{
    // Turns a temperature into a source of converter codes: 30 gives 9600, and the highest used
    // here, 40, gives 12800, well within 16 bits. The inner lambda holds its own copy of
    // `celsius`, since it is called after this one has returned.
    const auto degrees = [](double celsius) {
        return [celsius] { return static_cast<std::int16_t>(celsius * 320); };
    };
    // Channel 1 keeps the fixture's 21.50, so the two channels differ and their repeat as 3 and 4
    // shows: 21.50 / 30.00 / 21.50 / 30.00.
    Board.Converter().SetSampleSource(2, degrees(30));
    TMcp342xModel& four = Board.AddConverter(0x6E, 4);
    // A different temperature on each channel, 10 to 40, so that channels read in the wrong order
    // would show.
    for (int channel = 1; channel <= 4; ++channel)
        four.SetSampleSource(channel, degrees(channel * 10));
    // The empty braces pass no stop callback. The sensor picked is channel 3 at 0x6E, which reads
    // 3 × 10 = 30, the lowest and highest expected of the readings below.
    const TCheckReport report = CheckBoard(Fixture.Link, "ttyUSB0", Facts, {}, TSensorPick{0x6E, 3, "shelf"});
    ASSERT_EQ(Names(report), (std::vector<std::string>{"port", "adapter", "board", "converter", "channels",
                                                      "readings"}));
    EXPECT_TRUE(report.ReadingsWork());
    EXPECT_EQ(TextOf(report.Steps[3].Found).rfind("MCP342x converters answer at 0x68 0x6E; ", 0), 0u)
        << TextOf(report.Steps[3].Found);
    EXPECT_EQ(Figure(report.Steps[3], "converters"), 2);
    EXPECT_EQ(TextOf(report.Steps[4].Found), "at 0x68, channels 1 to 4: 21.50 / 30.00 / 21.50 / 30.00 °C; "
                                             "at 0x6E, channels 1 to 4: 10.00 / 20.00 / 30.00 / 40.00 °C");
    EXPECT_NE(TextOf(report.Steps[4].Advice).find("reads channels 1 and 2 again as 3 and 4"), std::string::npos);
    EXPECT_EQ(Figure(report.Steps[5], "celsius_min"), 30);
    EXPECT_EQ(Figure(report.Steps[5], "celsius_max"), 30);

}

// The note on the adapter says what holds for its driver on its system: an
// FTDI chip's CTS is read live on Linux, and is the status packets' late
// copy on Windows.
TEST_F(BoardCheck, TheAdapterNoteFitsTheDriverAndItsSystem)
{
    const struct {
        const char* Driver;
        const char* Note;
    } cases[] = {
        {"ftdi_sio", "Note: Linux's ftdi_sio asks an FTDI chip for its modem lines on each look, so CTS comes with "
                     "the call"},
        {"\\Device\\VCP0", "Note: FTDI's Windows driver reports CTS from the copy in the chip's status packets, "
                             "sent every latency timer (16 ms by default"},
        {"ch341-uart", "Note: a CH340/CH341 sends its modem lines when they change"},
        {"cp210x", "Note: a CP210x is asked for its modem lines on each look"},
        {"\\Device\\Serial0", ""},
    };
    for (const auto& c : cases) {
        Facts.Driver = c.Driver;
        const std::string text = ReportText(Check());
        // The adapter's note is the one below its line.
        const std::size_t adapter = text.find("\n[ ok ] adapter: ");
        // Searching from one past the adapter line's own newline finds the next step's line. Notes
        // and advice are indented, so they do not begin with a bracket and stay inside the slice.
        const std::size_t next = text.find("\n[", adapter + 1);
        const std::string below = text.substr(adapter, next - adapter);
        // A driver with no note needs the opposite check: a search for an empty text succeeds in
        // any string and would prove nothing.
        if (*c.Note == '\0')
            EXPECT_EQ(below.find("Note: "), std::string::npos) << c.Driver << ": " << text;
        else
            EXPECT_NE(below.find(c.Note), std::string::npos) << c.Driver << ": " << text;
    }
}

}  // namespace
