#pragma once

#include <QString>

#include <optional>
#include <string>

// A password, key or certificate from a file, read at start so that no secret
// is ever on the command line. Only a regular file is read. A password file
// holds one line (its line end dropped): at most TPasswordLimit bytes, none of
// them a control character. A PEM file holds a key or certificates (at most
// 256 KB).
constexpr std::size_t TPasswordLimit = 4096;

struct TSecret {
    std::optional<std::string> Text;  // none: refused, and Error says why
    QString Error;                    // "<file> is not a regular file", naming the file
    QString Warning;                  // a file others may read, naming it
};

TSecret ReadPasswordFile(const QString& path);
TSecret ReadPemFile(const QString& path);
