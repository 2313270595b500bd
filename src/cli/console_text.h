#pragma once

#include <cstdio>
#include <string>

// Writes text in UTF-8 to `stream`, as files and pipes get everything the
// program writes. A Windows console is given the text as Unicode instead,
// so that it shows "°C" whatever its code page.
void WriteText(std::FILE* stream, const std::string& utf8);
