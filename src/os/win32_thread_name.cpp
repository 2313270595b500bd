#include "thread_name.h"

#include <windows.h>

#include <string>

void NameThisThread(const char* name)
{
    const std::string narrow(name);
    SetThreadDescription(GetCurrentThread(), std::wstring(narrow.begin(), narrow.end()).c_str());
}
