/*
 * Checks a sensor board from the bottom up: the port, the adapter's timing, the data line's echo,
 * the converters, a reading of their channels, then repeated readings of one sensor. Each step
 * builds on what the one before it proved, so the first that returns false ends the chain, and the
 * report holds only the steps begun. A step gathers sentences, advice and figures; sentences stay
 * as English sources with arguments apart, so that they can be translated later. The steps share
 * the link, which the first one opens, the echo's result and the list of addresses that answered.
 */
#include "board_check.h"

#include "sensor/failure_text.h"
#include "sensor/mcp342x.h"
#include "sensor/raw_to_temp.h"
#include "sensor/temp_text.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdarg>
#include <vector>

namespace {

using TClock = TLinkClock;

// Enough calls to show the rare slow ones; the median of 60 is the value at index 30 once sorted,
// the upper of the two middle ones.
constexpr int TimedCalls = 60;
// Tries at the chosen sensor in the last step; answered or not, each counts towards this number.
constexpr int Readings = 10;

// printf-style formatting into a string. The compiler does not convert variadic arguments to what
// the format asks for, so pass plain numbers that fit it, never a std::string.
std::string Format(const char* format, ...)
{
    // Text beyond 511 characters is cut, and vsnprintf still ends it with a zero. The callers here
    // format a few numbers at a time, far below that.
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

// Keeps the fraction, since line calls can take well under a millisecond: 1500 microseconds give
// 1.5, where a cast to whole milliseconds would give 1.
double Milliseconds(TClock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// How long `work` takes, in milliseconds.
template <typename TWork>
double MillisecondsOf(TWork&& work)
{
    // What `work` returns is dropped, so a caller that needs a result has to capture a variable by
    // reference, as the readings step does.
    const TClock::time_point began = TClock::now();
    work();
    return Milliseconds(TClock::now() - began);
}

// Has no unit of its own: the same type carries milliseconds, seconds and degrees, and the
// caller's text or figure name says which.
struct TSpread {
    double Min = 0, Median = 0, Max = 0;
};

// Takes the values by copy because it sorts them; the caller's list keeps its order.
TSpread SpreadOf(std::vector<double> values)
{
    // front() and back() of an empty vector are undefined, so no values give three zeros. A caller
    // that must tell that from real zeros checks for emptiness first.
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    // For an even count the median is the upper middle value, not a mean of two: 1, 2, 3, 4 gives
    // index 2, which is 3.
    return {values.front(), values[values.size() / 2], values.back()};
}

// Adds three figures whose names are built from `name`: "line_call_ms" becomes line_call_ms_min,
// line_call_ms_median and line_call_ms_max. Anything that looks figures up by name depends on
// these endings.
void AddSpread(TCheckStep& step, const std::string& name, const TSpread& spread)
{
    step.Figures.push_back({name + "_min", spread.Min});
    step.Figures.push_back({name + "_median", spread.Median});
    step.Figures.push_back({name + "_max", spread.Max});
}

// The minimum, median and maximum; the unit is the sentence's.
std::string SpreadText(const TSpread& spread)
{
    // The order must stay min, median, max, because the adapter step's sentence names it so.
    return Format("%.2f / %.2f / %.2f", spread.Min, spread.Median, spread.Max);
}

// A part of the report: its English source (marked where it is written, for
// the translations) and what goes into it.
TCheckText Said(const char* source, std::vector<std::string> args = {})
{
    // `source` must be the very literal marked with QT_TRANSLATE_NOOP, placeholders included,
    // since a translation is looked up by that text. Values go into `args`, never into the source.
    return {source, std::move(args)};
}

// One pointer shared by two rows of the driver table and by the board step, which compares
// addresses to learn whether the driver is of this kind. A second copy of the text would break
// that comparison.
const char* const CdcAcmNote =
    QT_TRANSLATE_NOOP("TBoardCheck", "a CDC-ACM adapter reports no real CTS, so the data line cannot come back "
                                     "through it; the board needs an adapter with modem lines (FTDI, CP210x, "
                                     "CH340, PL2303)");

// What the common drivers are known for, where it matters to the board.
const char* DriverNote(const std::string& driver)
{
    struct TNote {
        const char* Driver;
        const char* Note;
    };
    // The first row whose name occurs in the driver's text wins, so a name that contains another
    // would have to come before it.
    static const TNote notes[] = {
        {"cdc_acm", CdcAcmNote},
        {"USBSER", CdcAcmNote},  // Windows's own CDC-ACM driver: \Device\USBSER000
        {"ch341", QT_TRANSLATE_NOOP("TBoardCheck", "a CH340/CH341 sends its modem lines when they change, so CTS is "
                                                   "a copy that comes late; reads wait for it")},
        {"pl2303", QT_TRANSLATE_NOOP("TBoardCheck", "a PL2303 reports its modem lines through an interrupt endpoint, "
                                                    "so CTS is a copy that comes late; reads wait for it")},
        // Linux's driver asks the chip for its lines on every look; Windows'
        // FTDI driver (its ports are \Device\VCPn) answers from the copy that
        // comes with the chip's status packets.
        {"ftdi_sio", QT_TRANSLATE_NOOP("TBoardCheck", "Linux's ftdi_sio asks an FTDI chip for its modem lines on each "
                                                      "look, so CTS comes with the call (on Windows, FTDI's driver "
                                                      "reports the copy in the chip's status packets instead)")},
        {"\\Device\\VCP", QT_TRANSLATE_NOOP("TBoardCheck", "FTDI's Windows driver reports CTS from the copy in the "
                                                         "chip's status packets, sent every latency timer (16 ms by "
                                                         "default, in the port's advanced settings); reads wait "
                                                         "for it")},
        {"cp210x", QT_TRANSLATE_NOOP("TBoardCheck", "a CP210x is asked for its modem lines on each look, so CTS comes "
                                                    "with the call")},
    };
    // A substring match, with case counting, because a driver name may carry a number:
    // \Device\VCP0 and \Device\VCP12 both match the \Device\VCP row.
    for (const TNote& note : notes)
        if (driver.find(note.Driver) != std::string::npos)
            return note.Note;
    // An unknown or empty driver gives null, which callers must test before making a text of it.
    return nullptr;
}

// Holds one run of the check. Run is meant to be called once, since the steps append to Report and
// Found and nothing empties them.
class TBoardCheck {
public:
    // Link, name, facts and `wanted` are held by reference, so they must outlive the object; only
    // the sensor to read is copied.
    TBoardCheck(TSensorLink& link, const std::string& portName, const TPortFacts& facts,
                const std::function<bool()>& wanted, const TSensorPick& reading)
        : Link(link), PortName(portName), Facts(facts), Wanted(wanted), Reading(reading)
    {
        Report.Port = portName;
    }

    TCheckReport Run()
    {
        // && gives the order and the early stop: a later step runs only if the earlier ones
        // returned true, and `wanted` is asked again before each. A step may return true and still
        // have found a problem, as the adapter step does when the echo fails. CheckReadings is
        // last and returns nothing, as no step depends on it.
        if (StillWanted() && CheckPort() && StillWanted() && CheckAdapter() && StillWanted() && CheckBoard() &&
            StillWanted() && CheckConverter() && StillWanted() && CheckChannels() && StillWanted())
            CheckReadings();
        // Reached whichever step ended the chain, so the port does not stay held after a failed or
        // stopped check.
        Link.ClosePort();
        return Report;
    }

private:
    // An empty function means that nobody can stop the check. It is tested first because calling
    // an empty std::function throws.
    bool StillWanted() const { return !Wanted || Wanted(); }

    // The reference points into the Steps vector, and the next call may move its elements. So each
    // check calls this once, at its start, and does not keep the reference beyond its own run.
    TCheckStep& Step(const char* name)
    {
        // A step starts as not passed, so every early way out leaves it failed without saying so;
        // only success has to be set.
        Report.Steps.push_back({name, false, {}, {}, {}});
        return Report.Steps.back();
    }

    // A line call failed: what the system said ends the step.
    bool LineFault(TCheckStep& step)
    {
        // Replaces sentences the step already had, while figures already added stay.
        // Link.Failure() must still be the failed call's, so make no other link call before coming
        // here.
        step.Found = {Said(QT_TRANSLATE_NOOP("TBoardCheck", "a line call failed: %1"),
                           {FailureText(Link.Failure(), TLanguage::English)})};
        // A vanished adapter needs only plugging in again; any other line fault suggests a port
        // that cannot drive or read modem lines at all.
        step.Advice = {Said(Link.Failure().DeviceGone
                                ? QT_TRANSLATE_NOOP("TBoardCheck", "the adapter was unplugged; plug it in and check again")
                                : QT_TRANSLATE_NOOP("TBoardCheck", "a device without modem lines (a pseudo-terminal, "
                                                                   "some Bluetooth ports) cannot carry the board: use a "
                                                                   "real serial port or USB-serial adapter; with one, "
                                                                   "unplug it, plug it in again and check again"))};
        // Always false, so that a check can end with `return LineFault(step)`.
        return false;
    }

    // The only step that opens the port. It judges by the facts gathered beforehand first, and
    // opens only what exists and is known as serial.
    bool CheckPort()
    {
        TCheckStep& step = Step("port");
        const std::vector<std::string> leads = {PortName, Facts.Device};
        // Shared by two ways of finding out: the facts say so before opening, or the link refuses
        // the device when it is asked to open it.
        const auto notSerial = [&] {
            step.Found = {Said(QT_TRANSLATE_NOOP("TBoardCheck", "%1 is %2, which is not a serial device, so it was not "
                                                                "opened"),
                               leads)};
            step.Advice = {Said(QT_TRANSLATE_NOOP("TBoardCheck", "name a serial port; '%1' shows them"),
                                {"thermometer-cli --list"})};
            return false;
        };
        // Comes before the serial test, so that a missing device is reported as missing rather
        // than as something other than a serial port.
        if (!Facts.Exists) {
            step.Found = {Said(QT_TRANSLATE_NOOP("TBoardCheck", "%1 is %2, which does not exist"), leads)};
            step.Advice = {Said(QT_TRANSLATE_NOOP("TBoardCheck", "plug the adapter in, or name a port that '%1' shows"),
                                {"thermometer-cli --list"})};
            return false;
        }
        if (!Facts.Serial)
            return notSerial();
        // Each part brings its own leading "; ", so they can be appended in any number after the
        // main sentence, and an empty fact leaves no stray separator.
        TCheckSentence details;
        if (!Facts.Driver.empty())
            details.push_back(Said(QT_TRANSLATE_NOOP("TBoardCheck", "; driver %1"), {Facts.Driver}));
        if (!Facts.Hardware.empty())
            details.push_back(Said(QT_TRANSLATE_NOOP("TBoardCheck", "; %1"), {Facts.Hardware}));
        if (!Facts.StableName.empty())
            details.push_back(Said(QT_TRANSLATE_NOOP("TBoardCheck", "; also %1"), {Facts.StableName}));
        if (Link.OpenPort(PortName)) {
            step.Found = {Said(QT_TRANSLATE_NOOP("TBoardCheck", "%1 is %2, a serial device"), leads)};
            step.Found.insert(step.Found.end(), details.begin(), details.end());
            step.Passed = true;
            return true;
        }
        // The link's reason for refusing picks the advice. Every case below ends in false, either
        // by its own return or by the one after the switch.
        const TLinkFailure& failure = Link.Failure();
        switch (failure.Refusal) {
        case TOpenRefusal::Busy: {
            // Joined with single spaces and none in front; with no holders known the sentence
            // leaves out "held by" altogether.
            std::string holders;
            for (const std::string& holder : Facts.Holders)
                holders += (holders.empty() ? "" : " ") + holder;
            step.Found = {holders.empty()
                              ? Said(QT_TRANSLATE_NOOP("TBoardCheck", "%1 is %2, busy"), leads)
                              : Said(QT_TRANSLATE_NOOP("TBoardCheck", "%1 is %2, busy: held by %3"),
                                     {PortName, Facts.Device, holders})};
            step.Advice = {Said(QT_TRANSLATE_NOOP("TBoardCheck", "close the program that holds it (a terminal, a modem "
                                                                 "manager, another thermometer)"))};
            break;
        }
        case TOpenRefusal::Denied:
            // Joining the group is advised only if its name is known and the user is not in it;
            // otherwise it would not help, and the general advice is given.
            if (!Facts.Group.empty() && !Facts.InGroup) {
                step.Found = {Said(QT_TRANSLATE_NOOP("TBoardCheck", "%1 is %2, which you may not open: it belongs to "
                                                                    "the group %3, which you are not in"),
                                   {PortName, Facts.Device, Facts.Group})};
                // Group membership is taken up at login, so without logging out and in the command
                // would seem to have done nothing.
                step.Advice = {Said(QT_TRANSLATE_NOOP("TBoardCheck", "%1, then log out and in again"),
                                    {"sudo usermod -aG " + Facts.Group + " \"$USER\""})};
            } else {
                step.Found = {Said(QT_TRANSLATE_NOOP("TBoardCheck", "%1 is %2, which you may not open"), leads)};
                step.Advice = {Said(QT_TRANSLATE_NOOP("TBoardCheck", "ask whoever runs this machine for access to the "
                                                                     "port"))};
            }
            break;
        case TOpenRefusal::NotSerial:
            return notSerial();
        default:
            step.Found = {Said(QT_TRANSLATE_NOOP("TBoardCheck", "%1 is %2"), leads)};
            step.Found.insert(step.Found.end(), details.begin(), details.end());
            // For a refusal with no case of its own, the link's reason is passed on as it stands,
            // after the driver and hardware details that may explain it.
            step.Found.push_back(Said(QT_TRANSLATE_NOOP("TBoardCheck", "; it does not open: %1"), {failure.Reason}));
            step.Advice = {Said(QT_TRANSLATE_NOOP("TBoardCheck", "plug the adapter in, or name a port that '%1' shows; "
                                                                 "an adapter that is there: unplug it, plug it in "
                                                                 "again and check again"),
                                {"thermometer-cli --list"})};
        }
        return false;
    }

    // Measures the adapter rather than the board: how long a look at CTS takes, and how late CTS
    // follows the data line. A failed echo does not fail this step; it is kept for the next one to
    // explain.
    bool CheckAdapter()
    {
        TCheckStep& step = Step("adapter");
        std::vector<double> calls;
        // Only the time counts here, so the level that CtsOn returns is ignored.
        for (int call = 0; call < TimedCalls; ++call)
            calls.push_back(MillisecondsOf([this] { Link.CtsOn(); }));
        const TSpread callTime = SpreadOf(calls);
        AddSpread(step, "line_call_ms", callTime);
        step.Found = {Said(QT_TRANSLATE_NOOP("TBoardCheck", "a line call takes %1 ms (min / median / max of %2)"),
                           {SpreadText(callTime), std::to_string(TimedCalls)})};
        // Given as advice even when the step passes, because it explains the figures rather than a
        // fault.
        if (const char* note = DriverNote(Facts.Driver))
            step.Advice = {Said(note)};
        // Kept in a member because CheckBoard decides by it. A line call that failed ends the
        // check here, while an echo that merely did not follow lets it go on.
        EchoPassed = Link.CheckEcho();
        if (!EchoPassed && Link.Failure().Kind == TLinkFailure::LineCall)
            return LineFault(step);
        // The line calls work, which is all that this step asks of the adapter.
        step.Passed = true;
        if (!EchoPassed) {
            // "Below" means the board step, which Run starts next and which says whether CTS stays
            // on or off.
            step.Found.push_back(Said(QT_TRANSLATE_NOOP("TBoardCheck", "; how late CTS is cannot be told, since it "
                                                                       "does not follow the data line (below)")));
            return true;
        }
        std::vector<double> released;
        std::vector<double> driven;
        int atFirstLook = 0;
        const std::vector<TEchoTime>& echoes = Link.EchoTimes();
        // The echoes alternate, beginning with a release: even indexes are released, odd ones
        // driven low. Times 0.4, 1.1, 0.5, 1.2 split into 0.4 and 0.5 released, 1.1 and 1.2
        // driven. They are kept apart because the two edges can take different times.
        for (std::size_t i = 0; i < echoes.size(); ++i) {
            (i % 2 == 0 ? released : driven).push_back(Milliseconds(echoes[i].Took));
            atFirstLook += echoes[i].AtFirstLook;
        }
        AddSpread(step, "cts_released_ms", SpreadOf(released));
        AddSpread(step, "cts_driven_ms", SpreadOf(driven));
        step.Figures.push_back({"cts_at_first_look", atFirstLook});
        // The wait the link itself settled on, not a figure worked out here from the two lists.
        step.Figures.push_back({"read_wait_ms", Milliseconds(Link.CtsLag())});
        step.Found.push_back(Said(QT_TRANSLATE_NOOP("TBoardCheck", "; a change of the data line shows on CTS after %1 "
                                                                   "ms released, %2 ms driven low (%3 of %4 at the "
                                                                   "first look)"),
                                  {SpreadText(SpreadOf(released)), SpreadText(SpreadOf(driven)),
                                   std::to_string(atFirstLook), std::to_string(echoes.size())}));
        // Compares the duration itself with zero, not its text with two decimals, so the sentence
        // about not waiting appears only when there is no wait at all.
        step.Found.push_back(Link.CtsLag() == TClock::duration::zero()
                                 ? Said(QT_TRANSLATE_NOOP("TBoardCheck", "; CTS follows at once, and reads do not wait"))
                                 : Said(QT_TRANSLATE_NOOP("TBoardCheck", "; each read of the data line allows CTS %1 ms"),
                                        {Format("%.2f", Milliseconds(Link.CtsLag()))}));
        return true;
    }

    bool CheckBoard()
    {
        TCheckStep& step = Step("board");
        if (!EchoPassed) {
            // Reads the failure that CheckEcho left in the adapter step. No link call may be put
            // between the two, or this could describe another failure.
            const bool on = Link.Failure().Echo == TEchoFault::CtsStuckOn;
            step.Found = {Said(on ? QT_TRANSLATE_NOOP("TBoardCheck", "CTS stays on whatever the data line does: the "
                                                                     "line does not come back through the board")
                                  : QT_TRANSLATE_NOOP("TBoardCheck", "CTS stays off whatever the data line does: the "
                                                                     "line does not come back through the board"))};
            // Compares pointers, which works because the driver table holds this same pointer.
            // With such an adapter a CTS stuck on is put down to the adapter, so the wiring advice
            // is skipped; a CTS stuck off still gets it.
            if (on && DriverNote(Facts.Driver) == CdcAcmNote) {
                step.Advice = {Said(QT_TRANSLATE_NOOP("TBoardCheck", "use an adapter with real modem lines: ")),
                               Said(CdcAcmNote)};
                return false;
            }
            step.Advice = {Said(QT_TRANSLATE_NOOP("TBoardCheck", "check that the board is plugged into this port, that "
                                                                 "it has power, and the RTS and CTS wires between the "
                                                                 "port and the board (%1)"),
                                {"docs/board.md"})};
            // A data line held low looks the same as a CTS stuck on, so this further cause is
            // named only in that case.
            if (on)
                step.Advice.push_back(Said(QT_TRANSLATE_NOOP("TBoardCheck", "; a device may also hold the data line "
                                                                            "low: take the board's power away for a "
                                                                            "moment (unplug the adapter) and check "
                                                                            "again")));
            return false;
        }
        // SCL is released again and so is SDA; nothing may hold the bus.
        if (!Link.GetSda()) {
            // The echo has passed by now, so a low level is a true reading of the line and not a
            // fault of the way back. Going on would be pointless, as no transfer can start on a
            // held bus.
            step.Found = {Said(QT_TRANSLATE_NOOP("TBoardCheck", "the data line comes back through CTS, but it stays low "
                                                                "with the bus released: a device holds it, a converter "
                                                                "that stopped in the middle of a transfer"))};
            step.Advice = {Said(QT_TRANSLATE_NOOP("TBoardCheck", "take the board's power away for a moment (unplug the "
                                                                 "adapter) and check again"))};
            return false;
        }
        step.Passed = true;
        step.Found = {Said(QT_TRANSLATE_NOOP("TBoardCheck", "the data line comes back through CTS both ways, and the "
                                                            "bus is idle high"))};
        return true;
    }

    // Two upper-case hex digits after 0x, as data sheets write addresses: 104 becomes 0x68.
    static std::string AddressText(std::int32_t address) { return Format("0x%02X", static_cast<unsigned>(address)); }

    // Addresses in the order they were found, with a space between: 0x68 0x6A.
    std::string FoundText() const
    {
        std::string addresses;
        for (const std::int32_t address : Found)
            addresses += (addresses.empty() ? "" : " ") + AddressText(address);
        return addresses;
    }

    // Every address of the family is asked; the configuration is written to
    // and read back from the converter of the sensor to read, or the first
    // that answers.
    bool CheckConverter()
    {
        TCheckStep& step = Step("converter");
        // Both ends are included, and going upwards keeps Found sorted. No answer is the normal
        // case for most addresses, so only a failed line call ends the search.
        for (std::int32_t address = TSensorId::FirstAddress; address <= TSensorId::LastAddress; ++address) {
            if (Link.ConverterAnswers(address))
                Found.push_back(address);
            else if (Link.Failure().Kind == TLinkFailure::LineCall)
                return LineFault(step);
        }
        step.Figures.push_back({"converters", static_cast<double>(Found.size())});
        // Failing here also guarantees the later steps at least one address, which Found.front()
        // relies on.
        if (Found.empty()) {
            step.Found = {Said(QT_TRANSLATE_NOOP("TBoardCheck", "nothing answers at 0x68, nor at any other address "
                                                                "of the MCP342x family (0x69 to 0x6F)"))};
            step.Advice = {Said(QT_TRANSLATE_NOOP("TBoardCheck", "check the converter's supply and its SCL and SDA "
                                                                 "wires to the board's inverters (%1)"),
                                {"docs/board.md"})};
            return false;
        }
        // With 0x68 and 0x6A found, a sensor at 0x6A is tested at 0x6A, while one at 0x6C falls
        // back to 0x68. The mismatch is no failure here: the converter can still be tested, and
        // the readings step reports it.
        const std::int32_t address =
            std::find(Found.begin(), Found.end(), Reading.Address) != Found.end() ? Reading.Address : Found.front();
        step.Figures.push_back({"address", address});
        const std::string configuration = Format("0x%02X", Mcp342x::Configuration);
        // A refused configuration has two causes with different advice: the line call failed, or
        // the device did not acknowledge the byte.
        if (!Link.ConfigureChannel(address, 1))
            return Link.Failure().Kind == TLinkFailure::LineCall
                       ? LineFault(step)
                       : NotConfigured(step, address,
                                       Said(QT_TRANSLATE_NOOP("TBoardCheck", "a device answers at %1, but the "
                                                                             "configuration %2 was not acknowledged"),
                                            {AddressText(address), configuration}));
        // At 16 bits the converter sends two data bytes and then its configuration, so the first
        // two are read only to reach the third. The last read passes 1 where the others pass 0,
        // since an I2C master leaves the final byte unacknowledged before the stop.
        Link.I2CStart();
        Link.I2CWrite(Mcp342x::ReadAddressOf(address));
        Link.I2CRead(0);
        Link.I2CRead(0);
        const std::uint8_t status = Link.I2CRead(1);
        Link.I2CStop();
        step.Figures.push_back({"status", status});
        // Only the bits in SettingsMask are compared; the others may differ from what was written
        // without failing the step.
        if ((status & Mcp342x::SettingsMask) != (Mcp342x::Configuration & Mcp342x::SettingsMask))
            return NotConfigured(step, address,
                                 Said(QT_TRANSLATE_NOOP("TBoardCheck", "a device answers at %1, but the "
                                                                       "configuration %2 was read back as %3"),
                                      {AddressText(address), configuration, Format("0x%02X", status)}));
        step.Passed = true;
        // With several converters the sentence lists all of them but says which one was
        // configured, as the others were only asked for an answer.
        step.Found = {Found.size() == 1
                          ? Said(QT_TRANSLATE_NOOP("TBoardCheck", "an MCP342x answers at %1; its configuration %2 (16 "
                                                                  "bits, gain 2, continuous) reads back as written"),
                                 {AddressText(address), configuration})
                          : Said(QT_TRANSLATE_NOOP("TBoardCheck", "MCP342x converters answer at %1; the configuration "
                                                                  "%2 (16 bits, gain 2, continuous) of the one at %3 "
                                                                  "reads back as written"),
                                 {FoundText(), configuration, AddressText(address)})};
        return true;
    }

    // Shared by the two ways a device can answer its address and still fail: the configuration is
    // not acknowledged, or it reads back different. Always false, for the caller to return.
    bool NotConfigured(TCheckStep& step, std::int32_t address, TCheckText found)
    {
        step.Found = {std::move(found)};
        step.Advice = {Said(QT_TRANSLATE_NOOP("TBoardCheck", "make sure the device at %1 is an MCP3421 to MCP3428; if "
                                                             "it is, the bits are lost on the way: check the board's "
                                                             "wiring and try another adapter"),
                            {AddressText(address)})};
        return false;
    }

    // One reading of each channel of each converter that answered, so that
    // a person sees which inputs have a sensor on them before naming any.
    bool CheckChannels()
    {
        TCheckStep& step = Step("channels");
        // The total for the stop message: two converters of four channels make 8 readings.
        const int readings = static_cast<int>(Found.size()) * TSensorId::Channels;
        int answered = 0;
        int failed = 0;
        for (const std::int32_t address : Found) {
            std::string values;
            for (std::int32_t channel = 1; channel <= TSensorId::Channels; ++channel) {
                // Asked before each reading, so a stop waits for one reading at most. The message
                // replaces the values gathered so far, and false keeps the readings step from
                // starting.
                if (!StillWanted()) {
                    step.Found = {Said(QT_TRANSLATE_NOOP("TBoardCheck", "the check was stopped after %1 of %2 readings"),
                                       {std::to_string(answered + failed), std::to_string(readings)})};
                    return false;
                }
                std::int16_t sample = 0;
                const TReading result = Link.ReadChannel(address, channel, sample);
                // Only a lost port ends the step; any other failure counts as unanswered, and the
                // next channel is tried.
                if (result == TReading::PortLost)
                    return LineFault(step);
                const bool read = result == TReading::Sample;
                (read ? answered : failed) += 1;
                // An unanswered channel shows as --.-- and keeps its place, so the position in the
                // list still tells the channel.
                values += (channel > 1 ? " / " : "") + (read ? TempText(RawToTemp(sample)) : std::string("--.--"));
            }
            // A separator only between converters, so a single one gives a plain sentence.
            if (!step.Found.empty())
                step.Found.push_back(Said(QT_TRANSLATE_NOOP("TBoardCheck", "; ")));
            step.Found.push_back(Said(QT_TRANSLATE_NOOP("TBoardCheck", "at %1, channels 1 to 4: %2 °C"),
                                      {AddressText(address), values}));
        }
        step.Figures.push_back({"channels_answered", answered});
        step.Figures.push_back({"channels_unanswered", failed});
        // One unanswered reading fails the step, and with it Run leaves out the repeated readings.
        step.Passed = failed == 0;
        step.Advice = {step.Passed ? Said(QT_TRANSLATE_NOOP("TBoardCheck", "a converter of two channels (MCP3422, "
                                                                           "MCP3423) reads channels 1 and 2 again as 3 "
                                                                           "and 4; a channel with nothing wired reads "
                                                                           "some value near 0 °C or at the end of the "
                                                                           "scale"))
                                   : Said(QT_TRANSLATE_NOOP("TBoardCheck", "a converter answered its address but not "
                                                                           "every reading: check the adapter step's "
                                                                           "figures and try another adapter"))};
        return step.Passed;
    }

    // Reads the chosen sensor several times to show how steady it is and how often it can be read.
    void CheckReadings()
    {
        TCheckStep& step = Step("readings");
        // Can happen although the converter step passed, since that one falls back to the first
        // converter that answers.
        if (std::find(Found.begin(), Found.end(), Reading.Address) == Found.end()) {
            // An example of a sensor that would work, made from the first address that answered
            // and channel 1, such as 0x68:1.
            const std::string input = Format("0x%02X:%d", static_cast<unsigned>(Found.front()), 1);
            step.Found = {Said(QT_TRANSLATE_NOOP("TBoardCheck", "nothing answers at %1, where the sensor %2 is read; "
                                                                "converters answer at %3"),
                               {AddressText(Reading.Address),
                                Format("0x%02X:%d", static_cast<unsigned>(Reading.Address), Reading.Channel),
                                FoundText()})};
            step.Advice = {Said(QT_TRANSLATE_NOOP("TBoardCheck", "set the converter's address pins (Adr0 and Adr1) for "
                                                                 "%1 (see its data sheet), or name the sensors at the "
                                                                 "addresses that answer, such as %2"),
                                {AddressText(Reading.Address), "--sensor " + input})};
            return;
        }
        std::vector<double> temperatures;
        std::vector<double> times;
        int failed = 0;
        for (int reading = 0; reading < Readings && StillWanted(); ++reading) {
            std::int16_t sample = 0;
            TReading result = TReading::NoAnswer;
            // Timed whether or not it is answered, so `times` counts the tries made and the
            // longest time takes in the failed ones. Divided by 1000 because these figures are in
            // seconds.
            times.push_back(
                MillisecondsOf([&] { result = Link.ReadChannel(Reading.Address, Reading.Channel, sample); }) / 1000);
            if (result == TReading::PortLost) {
                LineFault(step);
                return;
            }
            // RawToTemp gives hundredths of a degree: 2150 becomes 21.5.
            if (result == TReading::Sample)
                temperatures.push_back(RawToTemp(sample) / 100.0);
            else
                ++failed;
        }
        // Fewer tries than planned can only mean a stop, because a lost port has already returned.
        // The step then stays failed and gives no figures, as they would rest on too few readings.
        const int taken = static_cast<int>(times.size());
        if (taken < Readings) {
            step.Found = {Said(QT_TRANSLATE_NOOP("TBoardCheck", "the check was stopped after %1 of %2 readings"),
                               {std::to_string(taken), std::to_string(Readings)})};
            return;
        }
        const TSpread took = SpreadOf(times);
        const double longest = took.Max;
        // A fifth more than the longest reading, rounded up to a tenth and never below 0.1 s. A
        // longest of 0.283 s gives 0.3396, then 3.396 tenths, rounded up to 4, so 0.4 s.
        const double interval = std::max(0.1, std::ceil(longest * 1.2 * 10) / 10);
        step.Figures.push_back({"readings", Readings});
        step.Figures.push_back({"answered", static_cast<double>(temperatures.size())});
        step.Figures.push_back({"reading_s_median", took.Median});
        step.Figures.push_back({"reading_s_max", longest});
        step.Figures.push_back({"shortest_interval_s", interval});
        // Made once, because it ends the sentence both when some readings were answered and when
        // none was.
        const TCheckText timing = Said(QT_TRANSLATE_NOOP("TBoardCheck", "one reading takes %1 s (longest %2 s), so "
                                                                        "readings can come every %3 s at the "
                                                                        "shortest"),
                                       {Format("%.3f", took.Median), Format("%.3f", longest), Format("%.1f", interval)});
        // Must come before the temperatures are summed up: the spread of no values is all zeros,
        // which would read as a measured 0 °C.
        if (temperatures.empty()) {
            step.Found = {Said(QT_TRANSLATE_NOOP("TBoardCheck", "none of %1 readings was answered; "),
                               {std::to_string(Readings)}),
                          timing};
            step.Advice = {Said(QT_TRANSLATE_NOOP("TBoardCheck", "the converter answered its address but not the "
                                                                 "readings: check the adapter step's figures and try "
                                                                 "another adapter"))};
            return;
        }
        const TSpread celsius = SpreadOf(temperatures);
        step.Figures.push_back({"celsius_min", celsius.Min});
        step.Figures.push_back({"celsius_max", celsius.Max});
        // Goes back to whole hundredths by rounding, since the doubles are not exact: 0.29 * 100
        // is slightly below 29, and a plain cast would give 28.
        step.Found = {Said(QT_TRANSLATE_NOOP("TBoardCheck", "%1 of %2 answered, %3 to %4 °C (spread %5 °C); "),
                           {std::to_string(temperatures.size()), std::to_string(Readings),
                            TempText(static_cast<std::int32_t>(std::lround(celsius.Min * 100))),
                            TempText(static_cast<std::int32_t>(std::lround(celsius.Max * 100))),
                            Format("%.2f", celsius.Max - celsius.Min)}),
                      timing};
        // The range is reported even if some readings failed, but the step passes only when all of
        // them were answered.
        step.Passed = failed == 0;
        if (!step.Passed)
            step.Advice = {Said(QT_TRANSLATE_NOOP("TBoardCheck", "some readings got no answer: the adapter's timing may "
                                                                 "vary more than it did while it was measured; check "
                                                                 "again, and try another adapter"))};
    }

    TSensorLink& Link;
    // This and the next two refer to the caller's objects, which must stay alive and unchanged
    // during Run.
    const std::string& PortName;
    const TPortFacts& Facts;
    const std::function<bool()>& Wanted;
    const TSensorPick Reading;  // the sensor the readings are of
    TCheckReport Report;
    // Set by the adapter step; the board step reads it and ends the check when it is false, so the
    // later steps can count on a working echo.
    bool EchoPassed = false;
    // Filled in rising order by the converter step and only read after it: the channels step goes
    // through it, and the readings step looks the sensor's address up in it.
    std::vector<std::int32_t> Found;  // the converters that answer, by address
};

}  // namespace

// Blocks the calling thread until the check ends or `wanted` returns false at one of the points
// where it is asked; a line call under way is not cut short.
TCheckReport CheckBoard(TSensorLink& link, const std::string& portName, const TPortFacts& facts,
                        const std::function<bool()>& wanted, const TSensorPick& reading)
{
    // The checker lives only for this statement, so its references to the arguments cannot dangle;
    // the report comes back by value.
    return TBoardCheck(link, portName, facts, wanted, reading).Run();
}
