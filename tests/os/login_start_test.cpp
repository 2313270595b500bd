// The entry that starts the program at login: made, made again over itself,
// and removed, in a place of the test's own (a folder for XDG_CONFIG_HOME on
// Linux; the Run key of Wine's own registry on Windows).
#include "os/login_start.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
// Returns an empty string when the value is missing, and also when the read fails for another
// reason, so the test reads a removed entry as L"".
std::wstring RunValue()
{
    wchar_t value[1024] = {};
    // RegGetValueW counts in bytes, not characters: 1024 wide characters of two bytes give 2048.
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", L"thermometer",
                     RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return {};
    return value;
}
#else
// Points XDG_CONFIG_HOME at a new folder for as long as the object lives. The variable belongs to
// the whole process, so two of these must not overlap, and the destructor unsets it rather than
// putting an earlier value back.
class ConfigFolder {
public:
    ConfigFolder()
    {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char folder[] = "/tmp/login-start-XXXXXX";
        Path = mkdtemp(folder);
        setenv("XDG_CONFIG_HOME", Path.c_str(), 1);
    }
    ~ConfigFolder()
    {
        // Innermost first, because rmdir removes only empty folders. Failures are ignored: after a
        // removal the entry is already gone.
        std::remove(Entry().c_str());
        rmdir((Path + "/autostart").c_str());
        rmdir(Path.c_str());
        unsetenv("XDG_CONFIG_HOME");
    }
    std::string Entry() const { return Path + "/autostart/thermometer.desktop"; }
    std::string Path;
};

std::string Contents(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}
#endif

TEST(LoginStart, IsMadeAndRemoved)
{
#ifdef _WIN32
    const std::string program = "C:\\Program Files\\Thermometer\\thermometer.exe";
#else
    const ConfigFolder config;
    // The space, the quotes and the dollar sign each put the quoting of the Exec line to the test.
    const std::string program = "/opt/my \"lab\" $tools/thermometer";
#endif
    EXPECT_EQ(SetLoginStart(false, program), "") << "removing none is no error";
    EXPECT_FALSE(LoginStartSet());
    ASSERT_EQ(SetLoginStart(true, program), "");
    ASSERT_EQ(SetLoginStart(true, program), "") << "made again over itself";
    EXPECT_TRUE(LoginStartSet());
#ifdef _WIN32
    EXPECT_EQ(RunValue(), L"\"C:\\Program Files\\Thermometer\\thermometer.exe\"") << "quoted for its spaces";
#else
    const std::string entry = Contents(config.Entry());
    EXPECT_NE(entry.find("[Desktop Entry]\n"), std::string::npos);
    EXPECT_NE(entry.find("Type=Application\n"), std::string::npos);
    // Without the C++ escapes the line reads Exec="/opt/my \"lab\" \$tools/thermometer".
    EXPECT_NE(entry.find("Exec=\"/opt/my \\\"lab\\\" \\$tools/thermometer\"\n"), std::string::npos) << entry;
    struct stat facts {};
    EXPECT_NE(stat((config.Entry() + ".new").c_str(), &facts), 0) << "nothing left beside it";
#endif
    ASSERT_EQ(SetLoginStart(false, program), "");
    EXPECT_FALSE(LoginStartSet());
#ifdef _WIN32
    EXPECT_EQ(RunValue(), L"");
#endif
}

#ifndef _WIN32
TEST(LoginStart, AFolderThatCannotBeMadeIsTold)
{
    const ConfigFolder config;
    // The temporary stream closes at the end of this statement, so the file is there before the
    // call. It blocks the folder even for root, whom permission bits would not stop.
    std::ofstream(config.Path + "/autostart") << "a file where the folder goes";
    const std::string error = SetLoginStart(true, "/usr/bin/thermometer");
    EXPECT_NE(error.find("autostart"), std::string::npos) << error;
    EXPECT_FALSE(LoginStartSet());
    // The destructor uses rmdir on this name, which fails on a regular file and would leave the
    // temporary folder behind.
    std::remove((config.Path + "/autostart").c_str());
}
#endif

}  // namespace
