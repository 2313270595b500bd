#include "win32_service_folder.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

// Protected (P); inherited by what is made in it (OICI): full control (FA)
// for SYSTEM and Administrators, modify (read, write, execute, delete) for
// LocalService, read and execute for Users.
const wchar_t ServiceFolderRights[] =
    L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;LS)(A;OICI;0x1200a9;;;BU)";

unsigned long MakeServiceFolder(const std::wstring& folder, bool fixExisting)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(ServiceFolderRights, SDDL_REVISION_1, &descriptor,
                                                              nullptr))
        return GetLastError();
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    DWORD error = CreateDirectoryW(folder.c_str(), &attributes) ? ERROR_SUCCESS : GetLastError();
    if (error == ERROR_ALREADY_EXISTS && !fixExisting) {
        error = ERROR_SUCCESS;
    } else if (error == ERROR_ALREADY_EXISTS) {
        BOOL present = FALSE;
        BOOL defaulted = FALSE;
        PACL acl = nullptr;
        GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted);
        error = SetNamedSecurityInfoW(const_cast<wchar_t*>(folder.c_str()), SE_FILE_OBJECT,
                                      DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                      nullptr, acl, nullptr);
    }
    LocalFree(descriptor);
    return error;
}
