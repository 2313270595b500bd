#pragma once

#include <string>

// Folders as the system knows them, whoever asks; empty when the system
// does not say. A service's environment may say otherwise (Wine gives
// services C:\users\Public for %ProgramData%).
// Every user's application data: C:\ProgramData.
std::wstring ProgramDataFolder();
// The programs installed for every user: C:\Program Files.
std::wstring ProgramFilesFolder();
