#pragma once

#include <string>

// The folder for every user's application data (C:\ProgramData), as the
// system knows it: a service's environment may say otherwise (Wine gives
// services C:\users\Public), empty when the system does not say.
std::wstring ProgramDataFolder();
