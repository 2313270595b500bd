/*
 * Switches the start at login for the current user through one value under the registry's Run key.
 * SetLoginStart writes or deletes the value, and LoginStartSet takes its presence as the answer,
 * whatever program it names.
 */
#include "login_start.h"

#include "win32_system_message.h"

#include <windows.h>

namespace {

const wchar_t RunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t ValueName[] = L"thermometer";

// Converts from the ANSI code page in two calls: without a buffer the first only returns the
// length, and the second fills the string.
std::wstring Wide(const std::string& text)
{
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

}  // namespace

std::string SetLoginStart(bool on, const std::string& program)
{
    HKEY key = nullptr;
    LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, RunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS)
        return SystemMessage(static_cast<DWORD>(status));
    if (on) {
        // Quoted: the path may hold spaces ("Program Files").
        const std::wstring command = L"\"" + Wide(program) + L"\"";
        // The size is in bytes and includes the terminating null: 10 characters take 22 bytes.
        status = RegSetValueExW(key, ValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                                static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    } else {
        status = RegDeleteValueW(key, ValueName);
        // Switching off what was never on counts as success.
        if (status == ERROR_FILE_NOT_FOUND)
            status = ERROR_SUCCESS;
    }
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? std::string() : SystemMessage(static_cast<DWORD>(status));
}

bool LoginStartSet()
{
    return RegGetValueW(HKEY_CURRENT_USER, RunKey, ValueName, RRF_RT_REG_SZ, nullptr, nullptr, nullptr) ==
           ERROR_SUCCESS;
}
