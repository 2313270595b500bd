/*
 * Copies the path the shell returns, then frees the shell's buffer whether or not the call
 * succeeded.
 */
#include "win32_program_data.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

std::wstring ProgramDataFolder()
{
    wchar_t* path = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &path)))
        folder = path;
    CoTaskMemFree(path);
    return folder;
}
