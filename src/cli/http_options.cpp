/*
 * Checks the web server's options and gathers them into one setup, reading the password,
 * certificate and key files on the way. The address comes first, because whether it is loopback
 * decides if a password is required and if plain HTTP draws a warning. The first problem found
 * once an address is given ends the work with an error.
 */
#include "http_options.h"

#include "secret_file.h"
#ifndef _WIN32
#include "web/tls_pair.h"
#endif

#include <QDir>

// `option` gives an option's value, or nothing when it was not given. Setup is assigned only at
// the very end, so a choice returned with an error carries no half-filled one.
THttpChoice ChooseHttp(const std::function<std::optional<QString>(const char* name)>& option)
{
    THttpChoice choice;
    const std::optional<QString> address = option("http");
    if (!address) {
        // Without an address the other options have nothing to act on. A later name replaces the
        // error of an earlier one: given both http-user and http-key, the message names http-key.
        for (const char* name : {"http-password-file", "http-user", "http-cert", "http-key"})
            if (option(name))
                choice.Error = QStringLiteral("--%1 goes with --http").arg(QLatin1String(name));
        return choice;
    }
    THttpSetup setup;
    std::string why;
    const std::optional<THttpAddress> parsed = ParseHttpAddress(address->toStdString(), why);
    if (!parsed) {
        choice.Error = QStringLiteral("--http %1: %2").arg(*address, QString::fromStdString(why));
        return choice;
    }
    setup.Address = *parsed;
    if (const std::optional<QString> user = option("http-user")) {
        const std::string name = user->toStdString();
        // The length is counted in UTF-8 bytes, so 33 two-byte letters make 66 and are refused.
        if (name.empty() || name.size() > 64 || name.find_first_of(":\r\n") != std::string::npos) {
            choice.Error = QStringLiteral("--http-user: a name of 1 to 64 characters without a colon");
            return choice;
        }
        setup.User = name;
    }
    if (const std::optional<QString> file = option("http-password-file")) {
        const TSecret password = ReadPasswordFile(*file);
        if (!password.Text) {
            choice.Error = QStringLiteral("--http-password-file: %1").arg(password.Error);
            return choice;
        }
        // A warning does not stop the start; it is handed back beside the setup.
        if (!password.Warning.isEmpty())
            choice.Warnings << QStringLiteral("--http-password-file: %1").arg(password.Warning);
        // A password given for a loopback address is kept as well; there it is optional.
        setup.Password = *password.Text;
    } else if (!setup.Address.Loopback) {
        choice.Error = QStringLiteral("--http %1 can be reached from other machines: give --http-password-file FILE, "
                                      "whose password they must log in with")
                           .arg(*address);
        return choice;
    }
    const std::optional<QString> cert = option("http-cert");
    const std::optional<QString> key = option("http-key");
    // Past this test both are given or neither is, which is why `key` can be dereferenced below
    // after checking `cert` alone.
    if (cert.has_value() != key.has_value()) {
        choice.Error = QStringLiteral("--http-cert and --http-key go together");
        return choice;
    }
    if (cert) {
#ifdef _WIN32
        choice.Error = QStringLiteral("--http-cert: HTTPS is not available in the Windows program; serve on "
                                      "loopback, or use the Linux program");
        return choice;
#endif
        // Each entry pairs an option's name and file with the setup field to fill, so an error
        // names the option whose file could not be read.
        for (const auto& [name, file, into] : {std::tuple("http-cert", *cert, &setup.CertPem),
                                               std::tuple("http-key", *key, &setup.KeyPem)}) {
            const TSecret pem = ReadPemFile(file);
            if (!pem.Text) {
                choice.Error = QStringLiteral("--%1: %2").arg(QLatin1String(name), pem.Error);
                return choice;
            }
            *into = *pem.Text;
        }
#ifndef _WIN32
        // Checked here so that a bad pair is reported against its option and file before the
        // server is started.
        if (const std::optional<TTlsProblem> problem = CheckTlsPair(setup.CertPem, setup.KeyPem)) {
            const bool inKey = problem->File == TTlsProblem::TFile::Key;
            choice.Error = QStringLiteral("--%1: %2 %3")
                               .arg(QLatin1String(inKey ? "http-key" : "http-cert"),
                                    QDir::toNativeSeparators(inKey ? *key : *cert), QString::fromStdString(problem->Why));
            return choice;
        }
#endif
    } else if (!setup.Password.empty() && !setup.Address.Loopback) {
        // Only a warning: plain HTTP beyond loopback is allowed once a password is set. On
        // loopback nothing is said.
        choice.Warnings << QStringLiteral("--http %1: without --http-cert the password crosses the network "
                                          "unencrypted, readable by anyone on the way")
                               .arg(*address);
    }
    choice.Setup = setup;
    return choice;
}
