/*
 * Judges web requests by their path, language, host, origin and query, and works out how long a
 * login has to wait. The free functions keep nothing between calls. The login classes do, and read
 * no clock: the caller passes `now` in milliseconds, which has to come from one clock throughout.
 * TLoginThrottle and TLoginMemory find a client by a string such as ClientKey makes, while
 * TLoginBudget counts all clients together. None of them locks, so use from several threads needs
 * a lock around it.
 */
#include "web_rules.h"

#include "http_address.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace {

const struct {
    const char* Path;
    TWebRoute Route;
} Routes[] = {{"/", TWebRoute::Page},
              {"/page.js", TWebRoute::Script},
              {"/page.css", TWebRoute::Style},
              {"/events", TWebRoute::Events},
              {"/api/v1/now", TWebRoute::Now},
              {"/api/v1/readings", TWebRoute::Readings},
              {"/api/v1/alarms", TWebRoute::Alarms},
              {"/api/v1/history", TWebRoute::History},
              {"/metrics", TWebRoute::Metrics}};

std::string Lower(std::string text)
{
    // std::tolower is undefined for negative values other than EOF, and bytes above 0x7f are
    // negative where char is signed, hence the unsigned parameter.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    // Blank or empty text has to leave here, as substr throws when it starts at npos.
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The host without its port: "[::1]:8080" → "[::1]", "localhost:80" → "localhost".
std::string HostName(const std::string& host)
{
    // Colons inside the brackets belong to the address, so the name ends at the bracket. Without a
    // closing one, npos + 1 wraps to 0 and the name is empty.
    if (!host.empty() && host.front() == '[')
        return host.substr(0, host.find(']') + 1);
    return host.substr(0, host.find(':'));
}

}  // namespace

TRouting RouteOf(const std::string& method, const std::string& path)
{
    const auto* found = std::find_if(std::begin(Routes), std::end(Routes),
                                     [&](const auto& route) { return path == route.Path; });
    // The path is judged before the method: a POST to an unknown path gets 404, to a known one
    // 405.
    if (found == std::end(Routes))
        return {std::nullopt, 404};
    if (method != "GET" && method != "HEAD")
        return {std::nullopt, 405};
    return {found->Route, 200};
}

TWebLanguage LanguageOf(const std::string& acceptLanguage)
{
    // "ja,en-US;q=0.9,en;q=0.8": the first of the two by weight, then order.
    double japanese = -1;
    // -1 marks a language not named so far, so the first entry of each counts: in "ja,ja-JP;q=0.2"
    // Japanese keeps the weight 1.
    double english = -1;
    std::size_t start = 0;
    // `<=` lets an empty header pass through once, as one empty item; the loop ends because
    // `start` becomes size + 1 after the last item.
    while (start <= acceptLanguage.size()) {
        std::size_t end = acceptLanguage.find(',', start);
        if (end == std::string::npos)
            end = acceptLanguage.size();
        const std::string item = Lower(acceptLanguage.substr(start, end - start));
        start = end + 1;
        const std::string tag = Trimmed(item.substr(0, item.find(';')));
        double weight = 1;
        if (const std::size_t q = item.find(";q="); q != std::string::npos)
            weight = std::strtod(item.c_str() + q + 3, nullptr);
        const std::string primary = tag.substr(0, tag.find('-'));
        if (primary == "ja" && japanese < 0)
            japanese = weight;
        else if (primary == "en" && english < 0)
            english = weight;
    }
    return japanese > 0 && japanese > english ? TWebLanguage::Japanese : TWebLanguage::English;
}

bool LoopbackHostAllowed(const std::string& host)
{
    const std::string name = Lower(HostName(host));
    if (name == "localhost" || name == "[::1]")
        return true;
    std::string error;
    // The Host's own port is gone by now; ":1" only gives the parser a port to read, and nothing
    // looks at it afterwards.
    const std::optional<THttpAddress> address = ParseHttpAddress(name + ":1", error);
    return address && !address->V6 && address->Loopback;
}

bool SameOrigin(const std::string& origin, const std::string& host)
{
    if (origin.empty())
        return true;
    const std::string lower = Lower(origin);
    const std::string wanted = Lower(host);
    return lower == "http://" + wanted || lower == "https://" + wanted;
}

bool AddQueryParameter(TQuery& query, const std::string& key, const std::string& value)
{
    std::size_t size = key.size() + value.size();
    for (const auto& [had, its] : query)
        size += had.size() + its.size();
    // The tests run before emplace, so a refused parameter leaves the query as it was, and a
    // repeated key keeps its first value. With 1000 bytes held, a key of 4 and a value of 20 just
    // fit.
    return !key.empty() && size <= TQueryLimit && query.emplace(key, value).second;
}

std::string ClientKey(const unsigned char* address, bool v6)
{
    static const unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    // Calls itself once at most, as the second call passes false for `v6`.
    if (v6 && std::equal(std::begin(mapped), std::end(mapped), address))
        return ClientKey(address + 12, false);
    char text[48];
    if (!v6) {
        std::snprintf(text, sizeof text, "%u.%u.%u.%u", address[0], address[1], address[2], address[3]);
        return text;
    }
    // Only the first 8 of the 16 bytes count: 20 01 0d b8 00 01 00 02 gives "2001:db8:1:2::/64".
    std::snprintf(text, sizeof text, "%x:%x:%x:%x::/64", address[0] << 8 | address[1], address[2] << 8 | address[3],
                  address[4] << 8 | address[5], address[6] << 8 | address[7]);
    return text;
}

std::int64_t TLoginThrottle::WaitFor(const std::string& client, std::int64_t now) const
{
    const auto found = Failures.find(client);
    return found == Failures.end() ? 0 : std::max<std::int64_t>(0, found->second.Until - now);
}

void TLoginThrottle::Failed(const std::string& client, std::int64_t now)
{
    // Stale entries go first, so that a client whose 15 minutes are over starts again from a count
    // of 0, and so that nobody is pushed out while there are stale ones to drop.
    for (auto it = Failures.begin(); it != Failures.end();)
        it = now - it->second.Last >= ForgetMs ? Failures.erase(it) : std::next(it);
    // A client already in the map needs no new place, so it pushes nobody out.
    if (Failures.size() >= Remembered && !Failures.count(client)) {
        const auto oldest = std::min_element(Failures.begin(), Failures.end(), [](const auto& a, const auto& b) {
            return a.second.Last < b.second.Last;
        });
        Failures.erase(oldest);
    }
    TFailures& failures = Failures[client];
    ++failures.Count;
    failures.Last = now;
    if (failures.Count >= FreeFailures) {
        // The third failure waits 1 s, the fourth 2 s, the eighth 32 s; the ninth would wait 64 s
        // and is cut to 60 s. Stopping at 6 doublings keeps the shift in range however high the
        // count goes.
        const int doublings = std::min(failures.Count - FreeFailures, 6);
        failures.Until = now + std::min<std::int64_t>(1000LL << doublings, 60 * 1000);
    }
}

std::int64_t TLoginBudget::WaitFor(std::int64_t now) const
{
    // The minute runs from its first failure, not from the clock's full minute: begun at 10000
    // with 30 failures, it leaves 45000 to wait at 25000.
    return Failures >= Judged && now < MinuteStart + MinuteMs ? MinuteStart + MinuteMs - now : 0;
}

void TLoginBudget::Failed(std::int64_t now)
{
    if (Failures == 0 || now >= MinuteStart + MinuteMs) {
        MinuteStart = now;
        Failures = 0;
    }
    ++Failures;
}

bool TLoginMemory::Known(const TSince& since, const std::string& key, std::int64_t now)
{
    // An empty key is never known, so a request without a cookie cannot pass as one with a
    // remembered token.
    const auto found = key.empty() ? since.end() : since.find(key);
    return found != since.end() && now - found->second < DayMs;
}

void TLoginMemory::Note(TSince& since, const std::string& key, std::int64_t now)
{
    for (auto it = since.begin(); it != since.end();)
        it = now - it->second >= DayMs ? since.erase(it) : std::next(it);
    if (since.size() >= Remembered && !since.count(key))
        since.erase(std::min_element(since.begin(), since.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; }));
    since[key] = now;
}

void TLoginMemory::Succeeded(const std::string& client, const std::string& token, std::int64_t now)
{
    Note(Clients, client, now);
    // An empty token would only take up one of the remembered places, since Known never finds it.
    if (!token.empty())
        Note(Tokens, token, now);
}
