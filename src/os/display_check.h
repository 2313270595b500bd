#pragma once

#include <cstdlib>
#include <cstring>

// Whether a window can be shown: on Linux, an X or Wayland display, unless
// a Qt platform is chosen (-platform, QT_QPA_PLATFORM: offscreen, vnc ...).
// Asked before Qt starts, which otherwise ends the program with an abort.
// Windows and macOS always have their desktop.
inline bool DisplayAvailable(int argc, char** argv)
{
#ifdef __linux__
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    if (set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM"))
        return true;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strncmp(argv[i], "-platform=", 10) == 0 ||
            std::strcmp(argv[i], "--platform") == 0)
            return true;
    return false;
#else
    static_cast<void>(argc);
    static_cast<void>(argv);
    return true;
#endif
}
