// The pieces of the Windows service that need no service manager: the
// command line it is registered with, its name, what a failure says, and
// the rights of its folder.
#include "os/win32_command_line.h"
#include "os/win32_service_control.h"
#include "os/win32_service_folder.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

// How the program started with `line` reads it back.
std::vector<std::wstring> Split(const std::wstring& line)
{
    int count = 0;
    wchar_t** words = CommandLineToArgvW(line.c_str(), &count);
    // The words and their texts lie in one block, so they are copied before the single LocalFree
    // releases them all.
    std::vector<std::wstring> split(words, words + count);
    LocalFree(words);
    return split;
}

TEST(Win32ServiceControl, EveryArgumentComesBackAsItWent)
{
    const std::wstring program = L"C:\\Program Files\\Thermometer\\thermometer-cli.exe";
    // Backslashes are literal except before a quote, where they must be doubled. The word with two
    // backslashes and a quote inside therefore needs five backslashes before that quote: four for
    // the two, one for the quote itself. An empty argument has to be written as a pair of quotes,
    // or it would vanish and shift the ones after it.
    const std::vector<std::wstring> arguments = {
        L"--as-service",
        L"COM3",
        L"C:\\ProgramData\\thermometer\\COM3.ini",
        L"C:\\with space\\readings.sqlite",
        L"",
        L"say \"hi\"",
        L"ends in a backslash\\",
        L"C:\\trailing\\",
        L"two\\\\\"quoted",
        L"tab\there",
        L"notify.cmd \"%THERMOMETER_EVENT%\" \\\\server\\share\\",
        L"°C",
    };
    const std::wstring line = JoinCommandLine(program, arguments);
    // The program is the first word of the line, and its path has a space, so it too must come
    // back as one word.
    std::vector<std::wstring> expected{program};
    expected.insert(expected.end(), arguments.begin(), arguments.end());
    EXPECT_EQ(Split(line), expected);
    EXPECT_EQ(QuotedArgument(L"COM3"), L"COM3") << "a plain word goes unquoted";
    // The space calls for quotes, and the final backslash is doubled; a single one would escape
    // the closing quote and run on into the next argument.
    EXPECT_EQ(QuotedArgument(L"a b\\"), L"\"a b\\\\\"");
}

TEST(Win32ServiceControl, OnlyAPlainPortNamesAService)
{
    // The two long names mark the limit: 32 characters pass, 33 are refused. The others refused
    // are empty, start with a digit, or hold a space, a dot, a slash, a quote or a letter outside
    // ASCII.
    const struct {
        const char* Port;
        const char* Name;  // none: refused
    } cases[] = {
        {"COM3", "thermometer-COM3"},
        {"COM256", "thermometer-COM256"},
        {"usb-adapter_2", "thermometer-usb-adapter_2"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ123456", "thermometer-ABCDEFGHIJKLMNOPQRSTUVWXYZ123456"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567", nullptr},
        {"", nullptr},
        {"3COM", nullptr},
        {"COM 3", nullptr},
        {"..\\COM3", nullptr},
        {"\\\\.\\COM3", nullptr},
        {"COM3/x", nullptr},
        {"COM3\"", nullptr},
        {"COM\xc3\xa9", nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> name = ServiceNameFor(c.Port);
        // The null is turned into nullopt by hand, since a std::string must not be built from a
        // null pointer.
        EXPECT_EQ(name, c.Name ? std::optional<std::string>(c.Name) : std::nullopt) << c.Port;
    }
}

TEST(Win32ServiceControl, AFailureSaysWhatToDo)
{
    EXPECT_EQ(ServiceFailureText("--install-service", ERROR_ACCESS_DENIED),
              "--install-service needs administrator rights: run it from a command prompt opened as administrator");
    EXPECT_EQ(ServiceFailureText("--remove-service", ERROR_ACCESS_DENIED),
              "--remove-service needs administrator rights: run it from a command prompt opened as administrator");
    EXPECT_EQ(ServiceFailureText("--install-service", ERROR_SERVICE_EXISTS),
              "--install-service: the service is installed already; remove it first with --remove-service");
    EXPECT_EQ(ServiceFailureText("--remove-service", ERROR_SERVICE_DOES_NOT_EXIST),
              "--remove-service: no such service is installed");
    // The rest in the system's words.
    const std::string other = ServiceFailureText("--install-service", ERROR_INVALID_NAME);
    // The system's text depends on its language, so only the form is checked: the option first,
    // something after it, and no line break, which system messages usually end with.
    EXPECT_EQ(other.rfind("--install-service: ", 0), 0u) << other;
    EXPECT_GT(other.size(), std::string("--install-service: ").size()) << other;
    EXPECT_EQ(other.find('\n'), std::string::npos);
}

// A descriptor's access rules in SDDL, as Windows writes them (its own
// order of flags); the descriptor is freed.
std::wstring SddlOf(PSECURITY_DESCRIPTOR descriptor)
{
    wchar_t* text = nullptr;
    std::wstring rights;
    if (ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                             &text, nullptr))
        rights = text;
    // Both frees run whether or not the conversion worked: text is still null after a failure, and
    // LocalFree accepts null. The caller must not use the descriptor afterwards.
    LocalFree(text);
    LocalFree(descriptor);
    return rights;
}

// The folder's own rights, in SDDL.
std::wstring RightsOf(const std::wstring& folder)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // Only the descriptor is asked for. It is allocated for the caller, and SddlOf frees it; a
    // failure gives an empty string.
    if (GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                              nullptr, &descriptor) != ERROR_SUCCESS)
        return {};
    return SddlOf(descriptor);
}

// Whether this is Wine, which keeps no rights on a file beyond its mode bits.
bool UnderWine()
{
    // Wine's ntdll exports this function and Windows' own does not. The module is loaded in every
    // process, so a handle to it is enough.
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

bool SameSid(PSID sid, WELL_KNOWN_SID_TYPE type)
{
    // The buffer has room for the largest SID there is; size goes in as that room and comes back
    // as the length used. A SID that cannot be made counts as different.
    BYTE known[SECURITY_MAX_SID_SIZE] = {};
    DWORD size = sizeof known;
    return CreateWellKnownSid(type, nullptr, known, &size) && EqualSid(sid, known);
}

TEST(Win32ServiceControl, TheFolderLetsTheServiceWriteAndUsersRead)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(ServiceFolderRights, SDDL_REVISION_1,
                                                                     &descriptor, nullptr));
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(descriptor, &control, &revision));
    EXPECT_TRUE(control & SE_DACL_PROTECTED) << "nothing from ProgramData, where every user may write";
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL acl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted));
    // A DACL that is present but null would grant everyone full access, so the pointer is checked
    // too.
    ASSERT_TRUE(present && acl);
    // The order counts, as entry i is compared with rule i. The service may read, write and delete
    // but lacks full access, so its rule does not let it change the folder's rights or owner.
    const struct {
        WELL_KNOWN_SID_TYPE Who;
        DWORD Rights;
    } expected[] = {
        {WinLocalSystemSid, FILE_ALL_ACCESS},
        {WinBuiltinAdministratorsSid, FILE_ALL_ACCESS},
        {WinLocalServiceSid, FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE},
        {WinBuiltinUsersSid, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE},
    };
    // Fatal, because the loop indexes expected by the descriptor's own count.
    ASSERT_EQ(acl->AceCount, std::size(expected));
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        ACCESS_ALLOWED_ACE* ace = nullptr;
        ASSERT_TRUE(GetAce(acl, i, reinterpret_cast<void**>(&ace)));
        EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE) << i;
        // Equality also rules out an inherit-only flag, so each rule holds for the folder itself
        // as well as for what is made in it.
        EXPECT_EQ(ace->Header.AceFlags, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE) << "inherited by the files " << i;
        // A SID varies in length: SidStart is merely its first four bytes, so its address is
        // passed.
        EXPECT_TRUE(SameSid(&ace->SidStart, expected[i].Who)) << i;
        EXPECT_EQ(ace->Mask, expected[i].Rights) << i;
    }
    LocalFree(descriptor);
}

// The rights as Windows writes them back (its own order of flags).
std::wstring Canonical(const wchar_t* sddl)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr))
        return {};
    return SddlOf(descriptor);
}

TEST(Win32ServiceControl, TheFolderIsMadeWithItsRightsAndAnOldOneGetsThem)
{
    wchar_t temp[MAX_PATH] = {};
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    // The process id keeps test runs at the same time apart. GetTempPathW ends its path with a
    // backslash, so none is added.
    const std::wstring folder = std::wstring(temp) + L"thermometer-service-folder-" + std::to_wstring(GetCurrentProcessId());
    const std::wstring expected = Canonical(ServiceFolderRights);
    // RightsOf gives an empty string when it fails; an empty expectation would then match it and
    // hide both failures.
    ASSERT_FALSE(expected.empty());
    EXPECT_NE(expected.find(L"(A;OICI;FA;;;SY)"), std::wstring::npos) << "inherited by what is made in it";

    // Wine keeps only what the mode bits hold: the rights read back are
    // compared on Windows.
    const bool kept = !UnderWine();
    EXPECT_EQ(MakeServiceFolder(folder, false), 0u);
    EXPECT_EQ(GetFileAttributesW(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY, DWORD{FILE_ATTRIBUTE_DIRECTORY});
    if (kept) {
        EXPECT_EQ(RightsOf(folder), expected);
    }
    EXPECT_EQ(MakeServiceFolder(folder, false), 0u) << "a folder that is there is no failure";
    // Has to succeed, or the CreateDirectoryW below would fail on the name still being there.
    ASSERT_TRUE(RemoveDirectoryW(folder.c_str()));

    // Made without them, then given them.
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    // The folder now exists with the rights it took from the temporary folder, so equality below
    // shows that passing true replaced them.
    EXPECT_EQ(MakeServiceFolder(folder, true), 0u);
    if (kept) {
        EXPECT_EQ(RightsOf(folder), expected);
    }
    RemoveDirectoryW(folder.c_str());
}

}  // namespace
