/*
 * Reads up to a limit from a regular file, with Windows' own words in Error when the open or a
 * read fails. The handle is closed on each way out after a successful open, and OthersMayRead
 * keeps its default of false.
 */
#include "small_file.h"

#include "win32_system_message.h"

#include <windows.h>

TSmallFile ReadSmallFile(const std::filesystem::path& path, std::size_t limit)
{
    TSmallFile file;
    // A pipe or a device opens as a handle of another type, and a folder
    // (opened only with backup semantics) has its attribute: each refused
    // unread.
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        file.Error = SystemMessage(GetLastError());
        return file;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        CloseHandle(handle);
        file.Error = "it is not a regular file";
        return file;
    }
    // The extra byte shows whether there is more: with limit 4, a 4-byte file stops at got 4, a
    // longer one reaches 5 and is cut back to 4.
    std::string bytes(limit + 1, '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        DWORD read = 0;
        if (!ReadFile(handle, &bytes[got], static_cast<DWORD>(bytes.size() - got), &read, nullptr)) {
            // Fetched before CloseHandle, which may replace the last error.
            file.Error = SystemMessage(GetLastError());
            CloseHandle(handle);
            return file;
        }
        // At the end of a file ReadFile succeeds with zero bytes.
        if (read == 0)
            break;
        got += read;
    }
    CloseHandle(handle);
    file.TooLong = got > limit;
    bytes.resize(got < limit ? got : limit);
    file.Bytes = std::move(bytes);
    return file;
}
