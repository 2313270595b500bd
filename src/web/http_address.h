#pragma once

#include <optional>
#include <string>

// Where the web server listens: "[ADDR:]PORT", the address a numeric IPv4
// or bracketed IPv6 one ("8080", "0.0.0.0:8080", "[::1]:8080", "[::]:80").
// No address is this machine alone (127.0.0.1). Names are not looked up.
struct THttpAddress {
    std::string Host = "127.0.0.1";  // as given, without brackets
    int Port = 0;
    bool V6 = false;
    // Only this machine can reach it: no login is needed there.
    bool Loopback = true;
};

// The address, or none with `error` saying what is wrong.
std::optional<THttpAddress> ParseHttpAddress(const std::string& text, std::string& error);

// The address as a URL names it: "127.0.0.1:8080", "[::1]:8080".
std::string HostAndPort(const THttpAddress& address);
