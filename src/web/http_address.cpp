/*
 * Turns the text of a listening address into a checked numeric host and port, and back into the
 * form a URL uses. Parsing also decides whether the address is loopback, which the server's Host
 * check relies on.
 */
#include "http_address.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif

#include <cstring>

std::optional<THttpAddress> ParseHttpAddress(const std::string& text, std::string& error)
{
    THttpAddress address;
    std::string port = text;
    // The last colon splits, so "[::1]:8080" gives "[::1]" and "8080". Without a colon the whole
    // text is the port and the default host stays.
    if (const std::size_t colon = text.rfind(':'); colon != std::string::npos) {
        std::string host = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
            address.V6 = true;
            host = host.substr(1, host.size() - 2);
        }
        address.Host = host;
    }
    // The length is tested before std::stoi, which then meets at most 99999 and cannot overflow.
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(port) < 1 || std::stoi(port) > 65535) {
        error = "the port must be a number from 1 to 65535";
        return std::nullopt;
    }
    address.Port = std::stoi(port);
    if (address.V6) {
        in6_addr bytes{};
        if (inet_pton(AF_INET6, address.Host.c_str(), &bytes) != 1) {
            error = "'" + address.Host + "' is not an IPv6 address";
            return std::nullopt;
        }
        static const in6_addr loopback = IN6ADDR_LOOPBACK_INIT;
        address.Loopback = std::memcmp(&bytes, &loopback, sizeof bytes) == 0;
    } else {
        in_addr bytes{};
        if (inet_pton(AF_INET, address.Host.c_str(), &bytes) != 1) {
            error = "'" + address.Host + "' is not an IPv4 address (an IPv6 one goes in brackets)";
            return std::nullopt;
        }
        address.Loopback = (ntohl(bytes.s_addr) >> 24) == 127;
    }
    return address;
}

std::string HostAndPort(const THttpAddress& address)
{
    return (address.V6 ? "[" + address.Host + "]" : address.Host) + ":" + std::to_string(address.Port);
}
