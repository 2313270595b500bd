/*
 * Reads up to a limit from a regular file and reports a failed step through Error.
 */
#include "small_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TSmallFile ReadSmallFile(const std::filesystem::path& path, std::size_t limit)
{
    TSmallFile file;
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        file.Error = std::strerror(errno);
        return file;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        file.Error = "it is not a regular file";
        return file;
    }
    file.OthersMayRead = (status.st_mode & (S_IRGRP | S_IROTH)) != 0;
    // One byte past the limit tells a longer file from one that just fits: with limit 4, got
    // reaches 5, TooLong is set and Bytes keeps 4.
    std::string bytes(limit + 1, '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t read = ::read(fd, &bytes[got], bytes.size() - got);
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0) {
            // Taken before close, which may change errno.
            file.Error = std::strerror(errno);
            close(fd);
            return file;
        }
        if (read == 0)
            break;
        got += static_cast<std::size_t>(read);
    }
    close(fd);
    file.TooLong = got > limit;
    bytes.resize(std::min(got, limit));
    file.Bytes = std::move(bytes);
    return file;
}
