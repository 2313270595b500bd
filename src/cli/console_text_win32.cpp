/*
 * Writes UTF-8 text as UTF-16 to a console, and as unchanged bytes to a file or a pipe.
 */
#include "console_text.h"

#include <QString>

#include <io.h>
#include <windows.h>

void WriteText(std::FILE* stream, const std::string& utf8)
{
    // WriteConsoleW goes round the stream's buffer, so earlier text must leave it first to keep
    // its order.
    std::fflush(stream);
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) {
        std::fputs(utf8.c_str(), stream);  // a file or a pipe
        std::fflush(stream);
        return;
    }
    const std::wstring wide = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toStdWString();
    DWORD written = 0;
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
}
