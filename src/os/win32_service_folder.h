#pragma once

#include <string>

// The folder a service keeps its readings and its log in, in ProgramData:
// SYSTEM and Administrators may do anything in it, LocalService (the
// service) may write, Users may read; nothing comes from ProgramData's own
// rights, which let every user write. Makes it when it is missing; with
// `fixExisting`, gives a folder that is there already those rights too.
// Returns Windows' error code, 0 when it went well.
unsigned long MakeServiceFolder(const std::wstring& folder, bool fixExisting);

// The rights above in Windows' SDDL.
extern const wchar_t ServiceFolderRights[];
