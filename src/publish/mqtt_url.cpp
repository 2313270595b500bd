/*
 * Reads a broker URL from left to right: the scheme, one closing slash, the user, the host and the
 * port, each step cutting what it has read off `rest`. The first part that does not fit fills
 * `why` and ends the parse with no result; on success `why` is left as it was.
 */
#include "mqtt_url.h"

#include <cctype>

std::optional<TMqttUrl> ParseMqttUrl(const std::string& text, std::string& why)
{
    TMqttUrl url;
    std::string rest;
    if (text.rfind("mqtt://", 0) == 0) {
        rest = text.substr(7);
    } else if (text.rfind("mqtts://", 0) == 0) {
        url.Tls = true;
        url.Port = 8883;
        rest = text.substr(8);
    } else {
        why = "it must start with mqtt:// or mqtts://";
        return std::nullopt;
    }
    if (!rest.empty() && rest.back() == '/')
        rest.pop_back();
    // The last @ ends the user, so a user name may hold one: "a@b@host" gives the user "a@b" and
    // the host "host".
    const std::size_t at = rest.rfind('@');
    if (at != std::string::npos) {
        url.User = rest.substr(0, at);
        rest = rest.substr(at + 1);
        if (url.User.empty() || url.User.find(':') != std::string::npos) {
            why = "the user goes before @, and the password in --mqtt-password-file, never in the URL";
            return std::nullopt;
        }
    }
    std::string port;
    bool hasPort = false;
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string::npos) {
            why = "an IPv6 address needs its closing ]";
            return std::nullopt;
        }
        url.Host = rest.substr(1, close - 1);
        rest = rest.substr(close + 1);
        if (!rest.empty() && rest.front() != ':') {
            why = "only a port may follow the host";
            return std::nullopt;
        }
        hasPort = !rest.empty();
        if (hasPort)
            port = rest.substr(1);
    } else {
        // The first colon ends the host, so an IPv6 address without brackets is refused further
        // down: "::1" leaves an empty host, and "fe80::1" leaves the port ":1", which is not a
        // number.
        const std::size_t colon = rest.find(':');
        url.Host = rest.substr(0, colon);
        hasPort = colon != std::string::npos;
        if (hasPort)
            port = rest.substr(colon + 1);
    }
    for (const char c : url.Host) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != ':' && c != '_') {
            why = "the host is not a name or an address";
            return std::nullopt;
        }
    }
    if (url.Host.empty()) {
        why = "it names no host";
        return std::nullopt;
    }
    if (hasPort) {
        long number = 0;
        for (const char c : port) {
            // Checked before each further digit, so that a long row of digits stops here before
            // `number` can overflow.
            if (!std::isdigit(static_cast<unsigned char>(c)) || number > 65535) {
                why = "the port is not a number from 1 to 65535";
                return std::nullopt;
            }
            number = number * 10 + (c - '0');
        }
        // Catches what the loop lets through: "host:" leaves 0, and 70000 passes the limit only
        // with its last digit.
        if (number < 1 || number > 65535) {
            why = "the port is not a number from 1 to 65535";
            return std::nullopt;
        }
        url.Port = static_cast<int>(number);
    }
    return url;
}
