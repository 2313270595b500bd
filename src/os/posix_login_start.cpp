/*
 * Keeps the login setting as a single file whose presence is the setting: turning it on writes the
 * file, turning it off removes it, and LoginStartSet looks whether it is there. The path is worked
 * out from the environment at each call, so nothing is remembered between calls.
 */
#include "login_start.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

namespace {

std::string EntryFolder()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative path is ignored, as the XDG rules ask, and the default under HOME is used.
    if (config && *config == '/')
        return std::string(config) + "/autostart";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.config/autostart";
}

std::string EntryPath()
{
    return EntryFolder() + "/thermometer.desktop";
}

// A desktop entry's Exec quotes its arguments, escaping these four.
std::string Quoted(const std::string& argument)
{
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

// The folder and its parents; those already there are fine.
bool MakeFolders(const std::string& path)
{
    // The search starts at 1 to skip the root slash: /home/u/.config makes /home, /home/u, then
    // the whole path, when no slash is left and substr takes everything.
    for (std::size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

}  // namespace

std::string SetLoginStart(bool on, const std::string& program)
{
    const std::string path = EntryPath();
    if (!on) {
        // An entry already gone counts as success, so turning off twice is no error.
        if (std::remove(path.c_str()) != 0 && errno != ENOENT)
            return path + ": " + std::strerror(errno);
        return {};
    }
    if (!MakeFolders(EntryFolder()))
        return EntryFolder() + ": " + std::strerror(errno);
    // Written beside it, then renamed over it: never half an entry.
    const std::string written = path + ".new";
    {
        std::ofstream entry(written, std::ios::trunc);
        entry << "[Desktop Entry]\n"
                 "Type=Application\n"
                 "Name=Digital thermometer\n"
                 "Name[ja]=デジタル温度計\n"
                 "Exec="
              << Quoted(program)
              << "\n"
                 "Icon=thermometer\n"
                 "X-GNOME-Autostart-enabled=true\n";
        // Pushes the buffered text out now, so that a full disk shows in the stream's state before
        // the rename replaces the old entry.
        entry.flush();
        if (!entry)
            return written + ": " + std::strerror(errno);
    }
    if (std::rename(written.c_str(), path.c_str()) != 0) {
        // Saved first, because the remove below may overwrite errno.
        const int error = errno;
        std::remove(written.c_str());
        return path + ": " + std::strerror(error);
    }
    return {};
}

bool LoginStartSet()
{
    struct stat facts {};
    // A failure of any kind, not just a missing file, reads as not set.
    return stat(EntryPath().c_str(), &facts) == 0;
}
