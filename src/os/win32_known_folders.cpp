/*
 * Asks the shell for a folder by its id, through one helper that both public functions share.
 */
#include "win32_known_folders.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

namespace {

std::wstring KnownFolder(REFKNOWNFOLDERID id)
{
    wchar_t* path = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path)))
        folder = path;
    // The buffer is the caller's to free even after a failed call; a null pointer is fine here.
    CoTaskMemFree(path);
    return folder;
}

}  // namespace

std::wstring ProgramDataFolder()
{
    return KnownFolder(FOLDERID_ProgramData);
}

std::wstring ProgramFilesFolder()
{
    return KnownFolder(FOLDERID_ProgramFiles);
}
