#pragma once

#include <optional>
#include <string>

// Where the broker is: mqtt://[USER@]HOST[:PORT] (1883) or
// mqtts://[USER@]HOST[:PORT] (8883, TLS). HOST may be an IPv6 address in
// brackets. No password: that comes from a file.
struct TMqttUrl {
    bool Tls = false;
    std::string User;  // empty: none
    std::string Host;
    int Port = 1883;
};

// None when the text is not such a URL; `why` says what is wrong.
std::optional<TMqttUrl> ParseMqttUrl(const std::string& text, std::string& why);
