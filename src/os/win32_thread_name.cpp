#include "thread_name.h"

#include <windows.h>

#include <string>

// SetThreadDescription came with Windows 10 1607 and is not in MinGW's
// headers: it is looked up, and older systems go without names.
void NameThisThread(const char* name)
{
    using TSetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    const FARPROC found = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription");
    if (!found)
        return;
    const auto setDescription = reinterpret_cast<TSetDescription>(reinterpret_cast<void (*)()>(found));
    const std::string narrow(name);
    setDescription(GetCurrentThread(), std::wstring(narrow.begin(), narrow.end()).c_str());
}
