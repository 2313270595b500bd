#pragma once

// A connection of a test's own to a web server on loopback, for what no
// well-behaved client sends, and for clients that never read.
#include <QDeadlineTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string>

class TRawClient {
public:
    // `source`: the loopback address it comes from (127.x.y.z), so that a
    // test can be many clients at once.
    explicit TRawClient(int port, int receiveBuffer = 0, const char* source = nullptr)
    {
        Socket = socket(AF_INET, SOCK_STREAM, 0);
        if (receiveBuffer)
            setsockopt(Socket, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        if (source) {
            sockaddr_in from{};
            from.sin_family = AF_INET;
            inet_pton(AF_INET, source, &from.sin_addr);
            bind(Socket, reinterpret_cast<sockaddr*>(&from), sizeof from);
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        Connected = connect(Socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~TRawClient() { close(Socket); }
    TRawClient(const TRawClient&) = delete;
    TRawClient& operator=(const TRawClient&) = delete;

    bool Send(const std::string& bytes)
    {
        return ::send(Socket, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // What comes back until a whole response is in (or only its status line,
    // with `statusOnly`), the server closes, or `ms` pass.
    std::string Receive(int ms, bool statusOnly = false)
    {
        std::string got;
        const QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            pollfd wait{Socket, POLLIN, 0};
            if (poll(&wait, 1, static_cast<int>(std::max<qint64>(1, deadline.remainingTime()))) <= 0)
                break;
            char buffer[4096];
            const ssize_t read = recv(Socket, buffer, sizeof buffer, 0);
            if (read <= 0)
                break;
            got.append(buffer, static_cast<std::size_t>(read));
            if (statusOnly ? got.find("\r\n") != std::string::npos : Whole(got))
                break;
        }
        return got;
    }
    // Whether the server closes the connection within `ms`; what it still
    // sends is read and dropped.
    bool Closed(int ms)
    {
        const QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            pollfd wait{Socket, POLLIN, 0};
            if (poll(&wait, 1, static_cast<int>(std::max<qint64>(1, deadline.remainingTime()))) <= 0)
                return false;
            char buffer[4096];
            if (recv(Socket, buffer, sizeof buffer, 0) <= 0)
                return true;
        }
        return false;
    }
    bool Connected = false;

private:
    // Whether a response has all its headers and its whole body.
    static bool Whole(const std::string& got)
    {
        const std::size_t end = got.find("\r\n\r\n");
        if (end == std::string::npos)
            return false;
        std::string headers = got.substr(0, end);
        std::transform(headers.begin(), headers.end(), headers.begin(), [](unsigned char c) { return std::tolower(c); });
        const std::size_t length = headers.find("content-length: ");
        return length != std::string::npos &&
               got.size() - end - 4 >= std::stoul(headers.substr(length + 16, headers.find("\r", length) - length - 16));
    }

    int Socket = -1;
};

inline std::string StatusLine(const std::string& response)
{
    return response.substr(0, response.find("\r\n"));
}
