#pragma once

#include <string>

// A text as a JSON string, quoted, with its quotes, backslashes and control
// characters escaped; the rest (UTF-8 included) as it is.
std::string JsonString(const std::string& text);
