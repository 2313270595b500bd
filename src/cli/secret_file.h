#pragma once

#include <QString>

#include <optional>
#include <string>

// A password, key or certificate from a file, read at start so that no secret
// is ever on the command line. A password file holds one line (its line end
// dropped; at most 4 KB); a PEM file holds a key or certificates (at most
// 256 KB). None when the file cannot be read, is longer, or is no PEM.
std::optional<std::string> ReadPasswordFile(const QString& path);
std::optional<std::string> ReadPemFile(const QString& path);
