#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

// A small file read whole at start: a password, a key, a certificate. It is
// opened without waiting, and anything but a regular file is refused before
// a byte is read, so that a FIFO or a device named by mistake cannot hold up
// the start.
struct TSmallFile {
    std::string Bytes;           // at most the limit
    std::string Error;           // why it was not read; empty when it was
    bool TooLong = false;        // it holds more than the limit
    bool OthersMayRead = false;  // its group or others may read it
};

TSmallFile ReadSmallFile(const std::filesystem::path& path, std::size_t limit);
