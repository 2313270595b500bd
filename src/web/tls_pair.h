#pragma once

#include <optional>
#include <string>

// What is wrong with a certificate and key for HTTPS, found before the server
// starts so that the person is told which of the two files is at fault: the
// library itself only says that TLS did not start.
struct TTlsProblem {
    enum class TFile { Certificate, Key };
    TFile File;
    std::string Why;  // "is encrypted; ...", to follow the file's name
};

std::optional<TTlsProblem> CheckTlsPair(const std::string& certPem, const std::string& keyPem);
