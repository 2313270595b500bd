// The web's plain rules: where it listens, what a request may ask for, the
// language, the hosts and origins let in, the query, the login throttle and
// what the page and the API write.
#include "web/http_address.h"
#include "web/web_page.h"
#include "web/web_rules.h"
#include "web/web_state.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(WebRules, Addresses)
{
    const struct {
        const char* Text;
        const char* Host;  // nullptr: refused
        int Port;
        bool Loopback;
    } cases[] = {
        {"8080", "127.0.0.1", 8080, true},
        {"127.0.0.1:80", "127.0.0.1", 80, true},
        {"127.1.2.3:80", "127.1.2.3", 80, true},
        {"0.0.0.0:8080", "0.0.0.0", 8080, false},
        {"192.168.1.20:8080", "192.168.1.20", 8080, false},
        {"[::1]:8080", "::1", 8080, true},
        {"[::]:8080", "::", 8080, false},
        {"0", nullptr, 0, false},
        {"65536", nullptr, 0, false},
        {"", nullptr, 0, false},
        {"8080x", nullptr, 0, false},
        {"localhost:8080", nullptr, 0, false},
        {"::1:8080", nullptr, 0, false},  // IPv6 goes in brackets
        {"[127.0.0.1]:8080", nullptr, 0, false},
        {"1.2.3:8080", nullptr, 0, false},
    };
    for (const auto& c : cases) {
        std::string error;
        const std::optional<THttpAddress> address = ParseHttpAddress(c.Text, error);
        // An ASSERT because the address is read below; going on without one would be undefined
        // behaviour.
        ASSERT_EQ(address.has_value(), c.Host != nullptr) << c.Text << ": " << error;
        if (!address) {
            // A refusal must come with a reason.
            EXPECT_FALSE(error.empty()) << c.Text;
            continue;
        }
        EXPECT_EQ(address->Host, c.Host) << c.Text;
        EXPECT_EQ(address->Port, c.Port) << c.Text;
        EXPECT_EQ(address->Loopback, c.Loopback) << c.Text;
    }
}

TEST(WebRules, Routes)
{
    // A path must match exactly: a slash at the end or a file name is 404. The path is judged
    // before the method, so POST to an unknown path is 404 and POST to a known one 405. HEAD is
    // routed like GET. A route is given together with status 200 and with no other.
    const struct {
        const char* Method;
        const char* Path;
        std::optional<TWebRoute> Route;
        int Status;
    } cases[] = {
        {"GET", "/", TWebRoute::Page, 200},
        {"HEAD", "/api/v1/now", TWebRoute::Now, 200},
        {"GET", "/events", TWebRoute::Events, 200},
        {"GET", "/metrics", TWebRoute::Metrics, 200},
        {"GET", "/api/v1/readings", TWebRoute::Readings, 200},
        {"POST", "/api/v1/now", std::nullopt, 405},
        {"PUT", "/", std::nullopt, 405},
        {"GET", "/api/v1/now/", std::nullopt, 404},
        {"GET", "/../etc/passwd", std::nullopt, 404},
        {"GET", "/index.html", std::nullopt, 404},
        {"GET", "//", std::nullopt, 404},
        {"POST", "/nothing", std::nullopt, 404},
    };
    for (const auto& c : cases) {
        const TRouting routing = RouteOf(c.Method, c.Path);
        EXPECT_EQ(routing.Route, c.Route) << c.Method << ' ' << c.Path;
        EXPECT_EQ(routing.Status, c.Status) << c.Method << ' ' << c.Path;
    }
}

TEST(WebRules, LanguageFollowsTheBrowser)
{
    // The language with the highest q wins, whatever its order, and one without a q counts as 1:
    // "en;q=0.5,ja;q=0.8" is Japanese. A q of 0 means not wanted, so "ja;q=0" is English, as is a
    // header that names neither language. Case does not matter, and "ja-JP" counts as Japanese.
    const struct {
        const char* Header;
        TWebLanguage Language;
    } cases[] = {
        {"", TWebLanguage::English},
        {"ja", TWebLanguage::Japanese},
        {"ja-JP,ja;q=0.9,en-US;q=0.8", TWebLanguage::Japanese},
        {"en-US,en;q=0.9,ja;q=0.8", TWebLanguage::English},
        {"en;q=0.5,ja;q=0.8", TWebLanguage::Japanese},
        {"de-DE,fr", TWebLanguage::English},
        {"ja;q=0", TWebLanguage::English},
        {"JA", TWebLanguage::Japanese},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LanguageOf(c.Header), c.Language) << c.Header;
}

TEST(WebRules, HostsAndOrigins)
{
    // The port may be there or not, and upper case is the same as lower case.
    for (const char* host : {"127.0.0.1:8080", "localhost:8080", "LOCALHOST", "[::1]:8080", "127.0.0.1"})
        EXPECT_TRUE(LoopbackHostAllowed(host)) << host;
    for (const char* host : {"", "attacker.example", "attacker.example:8080", "127.0.0.1.attacker.example", "[::2]"})
        EXPECT_FALSE(LoopbackHostAllowed(host)) << host;
    // An empty origin passes, since browsers leave the header out of many plain requests.
    EXPECT_TRUE(SameOrigin("", "127.0.0.1:8080"));
    EXPECT_TRUE(SameOrigin("http://127.0.0.1:8080", "127.0.0.1:8080"));
    // The scheme is not compared, just the host and port, so a page reached over https still
    // matches.
    EXPECT_TRUE(SameOrigin("https://thermo.lan:8443", "thermo.lan:8443"));
    EXPECT_FALSE(SameOrigin("http://attacker.example", "127.0.0.1:8080"));
    // The same host at another port is another origin.
    EXPECT_FALSE(SameOrigin("http://127.0.0.1:8081", "127.0.0.1:8080"));
    // Browsers send the word null when a page has no origin of its own to name, and that matches
    // no host.
    EXPECT_FALSE(SameOrigin("null", "127.0.0.1:8080"));
}

TEST(WebRules, Queries)
{
    const struct {
        // Pairs in a list and not a map, so that a case can give the same name twice. That is
        // refused, while an empty value is accepted and an empty name is not.
        std::vector<std::pair<std::string, std::string>> Parameters;
        bool Taken;
    } cases[] = {
        {{}, true},
        {{{"since", "2026-12-15"}, {"format", "csv"}}, true},
        {{{"since", "2026-12-15T09:30+09:00"}, {"b", ""}}, true},
        {{{"a", "1"}, {"a", "2"}}, false},  // which one?
        {{{"", "1"}}, false},
        {{{"a", std::string(600, 'x')}, {"b", std::string(600, 'y')}}, false},
    };
    for (const auto& c : cases) {
        TQuery query;
        // After the first refusal nothing more is added, because && does not call the function
        // again.
        bool taken = true;
        for (const auto& [key, value] : c.Parameters)
            taken = taken && AddQueryParameter(query, key, value);
        // The first case has no parameters, so front() may not be called on it.
        EXPECT_EQ(taken, c.Taken) << (c.Parameters.empty() ? "" : c.Parameters.front().first);
        if (taken) {
            // Every accepted parameter is kept, the empty value included.
            EXPECT_EQ(query.size(), c.Parameters.size());
        }
    }
}

TEST(WebRules, WrongLoginsAreSlowedThenForgotten)
{
    // All the steps use this one throttle, so each row depends on those before it.
    TLoginThrottle throttle;
    // Two failures are free and the third costs a second. Each later failure comes just as the
    // wait ends, 20 + 1000 = 1020 and then 1020 + 2000 = 3020, and doubles the wait. After the
    // right login the failure at 7030 is a first one again.
    const struct {
        std::int64_t At;
        bool Fails;
        std::int64_t WaitAfter;
    } steps[] = {
        {0, true, 0},         {10, true, 0},        {20, true, 1000},  // the third failure: a second's wait
        {1020, true, 2000},   {3020, true, 4000},   {7020, false, 0},  // doubling; a right login clears it
        {7030, true, 0},
    };
    for (const auto& step : steps) {
        if (step.Fails)
            throttle.Failed("192.0.2.1", step.At);
        else
            throttle.Succeeded("192.0.2.1");
        // The wait is asked for at the moment of the step itself, so it is the full wait and not
        // what is left of it.
        EXPECT_EQ(throttle.WaitFor("192.0.2.1", step.At), step.WaitAfter) << step.At;
    }
    EXPECT_EQ(throttle.WaitFor("192.0.2.2", 7030), 0) << "other addresses are not held up";
    // Doubling from the third failure on would make the twentieth cost 131072 seconds, so the
    // limit is plainly what answers here.
    for (int i = 0; i < 20; ++i)
        throttle.Failed("192.0.2.3", 10000);
    EXPECT_EQ(throttle.WaitFor("192.0.2.3", 10000), 60000) << "at most a minute";
    // Only so many addresses are kept: the oldest failures go first.
    for (std::size_t i = 0; i < TLoginThrottle::Remembered; ++i)
        throttle.Failed("10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256), 20000 + static_cast<std::int64_t>(i));
    // One millisecond later 59999 would be left if the address were still kept; 0 shows that the
    // newer ones pushed it out.
    EXPECT_EQ(throttle.WaitFor("192.0.2.3", 10001), 0);
}

TEST(WebRules, AClientsFailuresAreForgottenAfterAQuarterOfAnHour)
{
    TLoginThrottle throttle;
    // Ten failures would double to 128 seconds, which the limit cuts to 60.
    for (int i = 0; i < 10; ++i)
        throttle.Failed("192.0.2.1", 1000);
    EXPECT_EQ(throttle.WaitFor("192.0.2.1", 1000), 60000);
    // A failure just inside the quarter of an hour still counts the old ones.
    throttle.Failed("192.0.2.1", 1000 + TLoginThrottle::ForgetMs - 1);
    // The time to forget runs from the last failure. One millisecond short of it the ten old
    // failures still count, and this one is the eleventh.
    EXPECT_EQ(throttle.WaitFor("192.0.2.1", 1000 + TLoginThrottle::ForgetMs - 1), 60000);
    // A quarter of an hour after the last failure, a failure is a first again.
    const std::int64_t later = 1000 + 2 * TLoginThrottle::ForgetMs;
    // The last failure was at 1000 + ForgetMs - 1, so ForgetMs + 1 has passed since, and the count
    // begins anew with a free failure.
    throttle.Failed("192.0.2.1", later);
    EXPECT_EQ(throttle.WaitFor("192.0.2.1", later), 0);
    throttle.Failed("192.0.2.1", later);
    throttle.Failed("192.0.2.1", later);
    EXPECT_EQ(throttle.WaitFor("192.0.2.1", later), 1000) << "the third failure since: a second's wait";
}

// Many addresses guess no faster than one: thirty wrong logins a minute are
// judged, then everybody waits for the minute's end, and a new minute
// begins with the next wrong login.
TEST(WebRules, GuessingIsBoundedAcrossAllClients)
{
    TLoginBudget budget;
    // The minute starts at a failure and not on the clock: from 5000 it runs to 65000, so at 30000
    // there are 35000 left. Once it is over, the next failure starts another, here at 70000, which
    // ends at 130000. The last row makes all thirty at one moment and so waits the whole minute.
    const struct {
        std::int64_t At;
        int Failures;
        std::int64_t WaitAfter;
    } steps[] = {
        {0, 0, 0},          // nothing yet
        {5000, 29, 0},      // 29 in the minute that began at 5 s
        {30000, 1, 35000},  // the thirtieth: all wait until 65 s
        {64999, 0, 1},
        {65000, 0, 0},      // the minute is over
        {70000, 29, 0},     // a new minute begins at 70 s
        {129999, 1, 1},
        {130000, 0, 0},
        {200000, 30, 60000},
    };
    for (const auto& step : steps) {
        // A row with no failures just asks for the wait, to show that time alone ends it.
        for (int i = 0; i < step.Failures; ++i)
            budget.Failed(step.At);
        // No address is passed in: the budget is one for all clients, unlike the throttle, which
        // keeps a count for each.
        EXPECT_EQ(budget.WaitFor(step.At), step.WaitAfter) << step.At;
    }
}

// A right login is remembered for a day, by its address and by its cookie;
// a cookie is forgotten at its first wrong login; only so many are kept,
// the oldest going first.
TEST(WebRules, ARightLoginIsRememberedForADay)
{
    TLoginMemory memory;
    EXPECT_FALSE(memory.KnowsClient("127.0.0.1", 0));
    EXPECT_FALSE(memory.KnowsToken("", 0)) << "no cookie is none remembered";
    // The address and the cookie are remembered apart, and each can be known without the other.
    memory.Succeeded("127.0.0.1", "abc", 1000);
    // A login without a cookie makes the address known and must not make the empty cookie known,
    // as the second case below checks.
    memory.Succeeded("127.0.0.2", "", 1000);
    // The day ends sharply: one millisecond before it is over both are known, and at DayMs exactly
    // neither is.
    const struct {
        std::int64_t At;
        const char* Client;
        const char* Token;
        bool Client_;
        bool Token_;
    } cases[] = {
        {1000, "127.0.0.1", "abc", true, true},
        {1000, "127.0.0.2", "", true, false},
        {1000, "127.0.0.3", "abd", false, false},
        {1000 + TLoginMemory::DayMs - 1, "127.0.0.1", "abc", true, true},
        {1000 + TLoginMemory::DayMs, "127.0.0.1", "abc", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(memory.KnowsClient(c.Client, c.At), c.Client_) << c.Client << " at " << c.At;
        EXPECT_EQ(memory.KnowsToken(c.Token, c.At), c.Token_) << c.Token << " at " << c.At;
    }
    // The checks after this go back to time 2000, after the table has asked about a time past the
    // day. Asking must not have removed the address, or it could not still be known.
    memory.Failed("abc");
    EXPECT_FALSE(memory.KnowsToken("abc", 2000)) << "a wrong login with it: the cookie is of no more use";
    EXPECT_TRUE(memory.KnowsClient("127.0.0.1", 2000)) << "its address is still known";

    // The <= makes one login more than are kept. The times go up by one each, so t0 is the oldest
    // of these and the first of them to go, while t1 just stays.
    for (std::size_t i = 0; i <= TLoginMemory::Remembered; ++i)
        memory.Succeeded("10.0.0." + std::to_string(i), "t" + std::to_string(i), 3000 + static_cast<std::int64_t>(i));
    EXPECT_FALSE(memory.KnowsToken("t0", 5000)) << "the oldest is forgotten first";
    EXPECT_TRUE(memory.KnowsToken("t1", 5000));
    // The newest must be there too: making room may not cost the login that has just come in.
    EXPECT_TRUE(memory.KnowsToken("t" + std::to_string(TLoginMemory::Remembered), 5000));
}

TEST(WebRules, AClientIsItsIpv4AddressOrItsIpv6Slash64)
{
    // An IPv6 client is known by its first eight bytes, since one client often has a whole /64 to
    // choose addresses from. The third and fourth rows differ in the last eight bytes and share a
    // key; the fifth differs in the eighth byte and has another. An IPv4 address written as IPv6,
    // with ten zero bytes and then ff ff, gets its plain IPv4 key. The last row also holds ff
    // bytes there, but does not begin with zeros and stays IPv6.
    const struct {
        std::vector<unsigned char> Address;
        const char* Key;
    } cases[] = {
        {{127, 0, 0, 1}, "127.0.0.1"},
        {{192, 0, 2, 255}, "192.0.2.255"},
        {{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1}, "2001:db8:0:1::/64"},
        {{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 1, 0xde, 0xad, 0xbe, 0xef, 1, 2, 3, 4}, "2001:db8:0:1::/64"},
        {{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1}, "2001:db8:0:2::/64"},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, "0:0:0:0::/64"},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 198, 51, 100, 7}, "198.51.100.7"},
        {{0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, "fe80:0:0:0::/64"},
    };
    // The function gets a bare pointer, so the flag must tell it whether 4 or 16 bytes follow.
    for (const auto& c : cases)
        EXPECT_EQ(ClientKey(c.Address.data(), c.Address.size() == 16), c.Key) << c.Key;
}

TEST(WebRules, TheNowAndThePageSayNoWrongThing)
{
    TWebState::TNow now;
    // With no sensors the first fields are null and the lists empty, yet every field is there, so
    // a reader need not test for missing ones.
    EXPECT_EQ(NowJson(now, "COM1"), R"({"time":null,"celsius":null,"port":"COM1","alarms":[],"sensors":[]})");
    TWebState::TSensorNow sensor;
    sensor.Sensor.Id = TSensorId{"COM1", 0x6B, 3};
    sensor.Sensor.Name = "a\"b";
    // Two copies of one sensor: the first is given a reading below and the second stays as made,
    // which stands for a sensor not yet read.
    now.Sensors = {sensor, sensor};
    now.Sensors[0].Time = 1797420000000;  // 2026-12-16T11:20:00Z
    // Below zero on purpose, and with a zero after the point: -505 must become -5.05, not -5.5.
    now.Sensors[0].Hundredths = -505;
    now.Sensors[0].Raw = -498;
    now.Sensors[0].AlarmsOn = {TAlarmKind::Low, TAlarmKind::NoReading};
    const std::string json = NowJson(now, "/dev/tty\"USB\\0\n");
    // Just the date is compared, and the time of day after the T is left open.
    EXPECT_EQ(json.find(R"({"time":"2026-12-16T)"), 0u) << json;
    EXPECT_NE(json.find(R"(,"celsius":-5.05,"port":"/dev/tty\"USB\\0\u000a","alarms":["low","no_reading"],"sensors":[)"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find(R"({"name":"a\"b","address":107,"channel":3,"time":"2026-12-16T)"), std::string::npos) << json;
    // The comma at the end shows that the second sensor follows; the next check ends with the
    // brackets that close the list and the whole object.
    EXPECT_NE(json.find(R"(,"celsius":-5.05,"raw_celsius":-4.98,"alarms":["low","no_reading"]},)"), std::string::npos)
        << json;
    EXPECT_NE(json.find(R"({"name":"a\"b","address":107,"channel":3,"time":null,"celsius":null,"raw_celsius":null,)"
                        R"("alarms":[]}]})"),
              std::string::npos)
        << "a sensor not yet read: " << json;
    // Another unit: beside degrees Celsius, named as the command line's JSON names it.
    for (const auto& [unit, field] : {std::pair(TTempUnit::Fahrenheit, R"("celsius":-5.05,"fahrenheit":22.91,)"),
                                      std::pair(TTempUnit::Kelvin, R"("celsius":-5.05,"kelvin":268.10,)")}) {
        // -5.05 °C is -5.05 × 1.8 + 32 = 22.91 °F and -5.05 + 273.15 = 268.10 K. Celsius stays in
        // every answer, so a reader of that field is not affected by the unit chosen.
        const std::string inUnit = NowJson(now, "COM1", unit);
        EXPECT_NE(inUnit.find(std::string(",") + field + R"("port":)"), std::string::npos) << "the first's: " << inUnit;
        // The raw reading follows at once and stays in degrees Celsius.
        EXPECT_NE(inUnit.find(std::string(field) + R"("raw_celsius":-4.98,)"), std::string::npos) << inUnit;
        // A sensor not yet read has the unit's field too, as null; converting a missing value must
        // not give 32 or 273.15.
        EXPECT_NE(inUnit.find(R"("celsius":null,")" + UnitWord(unit) + R"(":null,)"), std::string::npos) << inUnit;
    }
    // An event is about one sensor, so it has the sensor's name at the end, escaped like the
    // others, and no list of sensors.
    const std::string event = SensorEventJson(now.Sensors[0], "COM1", 1000);
    EXPECT_NE(event.find(R"(,"celsius":-5.05,"port":"COM1","alarms":["low","no_reading"],"interval_ms":1000,)"
                         R"("sensor":"a\"b"})"),
              std::string::npos)
        << event;

    // The port name is written into the HTML, so its angle brackets must become entities or the
    // browser would run it.
    const std::string page = PageHtml(TWebLanguage::Japanese, "<script>alert(1)</script>", TTempUnit::Celsius);
    EXPECT_EQ(page.find("<script>alert"), std::string::npos) << "a port name is text, never markup";
    EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(page.find("<h1>デジタル温度計</h1>"), std::string::npos);
    // Texts are put in place of marks that begin with two braces. One left over would mean a text
    // missing in this language, so both languages are checked.
    EXPECT_EQ(page.find("{{"), std::string::npos) << "every text is filled in";
    const std::string english = PageHtml(TWebLanguage::English, "COM1", TTempUnit::Kelvin);
    EXPECT_EQ(english.find("{{"), std::string::npos);
    EXPECT_NE(english.find("<h1>Digital Thermometer</h1>"), std::string::npos);
    EXPECT_NE(english.find(R"(data-unit="K")"), std::string::npos) << "the service's unit, until the browser chooses";
    EXPECT_EQ(page.find("<script>"), std::string::npos) << "no inline script";
    EXPECT_FALSE(PageScript().empty());
    EXPECT_FALSE(PageStyle().empty());
}

}  // namespace
