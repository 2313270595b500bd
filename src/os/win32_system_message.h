#pragma once

#include <string>

// The system's message for an error code, in the ANSI code page like every
// text here, without its line end.
std::string SystemMessage(unsigned long error);
