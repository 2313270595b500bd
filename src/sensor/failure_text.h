#pragma once

#include "link/sensor_link.h"

#include <string>

enum class TLanguage { Japanese, English };

// A failure of the link as one line for the user: where, and why. The window
// shows it in Japanese, the command-line program in English; the system's own
// words are passed on as they are.
std::string FailureText(const TLinkFailure& failure, TLanguage language);

// What a failed start is called in English, before the failure's own line:
// no board on the port, or the start failed for another reason. (The window
// has its own titles, in Japanese.)
std::string StartFailureTitle(const TLinkFailure& failure);
