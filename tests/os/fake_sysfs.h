#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>

// A sysfs tree in a temporary folder, laid out as the kernel lays out
// character devices: the device's own folder devices/<parent>/<class>/<name>
// with its `dev` numbers, a `subsystem` link to class/<class> and, where
// hardware is behind it, a `device` link to that hardware; class/<class>/<name>
// and dev/char/<major>:<minor> lead to the folder.
class TFakeSysfs {
public:
    TFakeSysfs()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "fake-sysfs-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            Base = pattern;
    }
    ~TFakeSysfs()
    {
        std::error_code ignored;
        if (!Base.empty())
            std::filesystem::remove_all(Base, ignored);
    }
    TFakeSysfs(const TFakeSysfs&) = delete;
    TFakeSysfs& operator=(const TFakeSysfs&) = delete;

    const std::filesystem::path& Root() const { return Base; }

    // A device of `className`; `hardware` is the path under devices/ of the
    // device it hangs off, or empty for a virtual one. Returns the hardware's
    // folder (or the device's own, for a virtual one).
    std::filesystem::path AddDevice(const std::string& className, const std::string& name, unsigned major,
                                    unsigned minor, const std::string& hardware)
    {
        namespace fs = std::filesystem;
        const fs::path parent = Base / "devices" / (hardware.empty() ? "virtual" : hardware);
        const fs::path own = parent / className / name;
        fs::create_directories(own);
        fs::create_directories(Base / "class" / className);
        fs::create_directories(Base / "dev" / "char");
        Write(own / "dev", std::to_string(major) + ":" + std::to_string(minor));
        fs::create_symlink(fs::relative(Base / "class" / className, own), own / "subsystem");
        if (!hardware.empty())
            fs::create_symlink(fs::relative(parent, own), own / "device");
        fs::create_symlink(fs::relative(own, Base / "class" / className), Base / "class" / className / name);
        fs::create_symlink(fs::relative(own, Base / "dev" / "char"),
                           Base / "dev" / "char" / (std::to_string(major) + ":" + std::to_string(minor)));
        return hardware.empty() ? own : parent;
    }

    static void Write(const std::filesystem::path& file, const std::string& text)
    {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text << '\n';
    }

private:
    std::filesystem::path Base;
};
