/*
 * Has Windows word an error code, falling back to the bare number, as in "error 433".
 */
#include "win32_system_message.h"

#include <windows.h>

std::string SystemMessage(unsigned long error)
{
    char* text = nullptr;
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length ? std::string(text, length) : "error " + std::to_string(error);
    // FormatMessageA allocated this buffer, so it is freed here, after the copy; null is harmless
    // to LocalFree.
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    return message;
}
