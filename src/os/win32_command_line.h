#pragma once

#include <string>
#include <vector>

// A command line that Windows' CommandLineToArgvW (and so every program
// built with MinGW or MSVC, Qt's arguments too) splits back into exactly
// `arguments`, after `program` in quotes. `program` is a path, which holds
// no quote.
std::wstring JoinCommandLine(const std::wstring& program, const std::vector<std::wstring>& arguments);

// One argument as CommandLineToArgvW reads it back: as it is when it needs
// no quotes, else in quotes, each quote behind a backslash and the
// backslashes before a quote (or before the closing one) doubled.
std::wstring QuotedArgument(const std::wstring& argument);
