#include "secret_file.h"

#include "os/small_file.h"

#include <QDir>

#include <algorithm>

namespace {

QString Native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString PasswordTooLong(const QString& path)
{
    return QStringLiteral("the password in %1 is too long (more than %2 bytes)").arg(Native(path)).arg(TPasswordLimit);
}

// The file's bytes, or why they cannot be had. With `warnIfShared`, a file
// its group or others may read is said, since a secret should be its
// owner's alone.
TSecret ReadSecret(const QString& path, std::size_t limit, const QString& tooLong, bool warnIfShared)
{
    TSecret secret;
    const TSmallFile file = ReadSmallFile(std::filesystem::u8path(path.toStdString()), limit);
    if (!file.Error.empty()) {
        secret.Error = QStringLiteral("cannot read %1: %2").arg(Native(path), QString::fromLocal8Bit(file.Error.c_str()));
        return secret;
    }
    if (file.TooLong) {
        secret.Error = tooLong;
        return secret;
    }
    if (warnIfShared && file.OthersMayRead)
        secret.Warning = QStringLiteral("%1 can be read by its group or others; make it yours alone: chmod 600 %1")
                             .arg(Native(path));
    secret.Text = file.Bytes;
    return secret;
}

}  // namespace

TSecret ReadPasswordFile(const QString& path)
{
    // Room for the line end, which is not the password's.
    TSecret secret = ReadSecret(path, TPasswordLimit + 2, PasswordTooLong(path), true);
    if (!secret.Text)
        return secret;
    std::string& text = *secret.Text;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    QString refusal;
    if (text.empty())
        refusal = QStringLiteral("%1 holds no password").arg(Native(path));
    else if (text.size() > TPasswordLimit)
        refusal = PasswordTooLong(path);
    else if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
        refusal = QStringLiteral("the password in %1 holds a NUL or another control character, which no login can "
                                 "send")
                      .arg(Native(path));
    if (!refusal.isEmpty()) {
        secret.Text.reset();
        secret.Error = refusal;
        secret.Warning.clear();
    }
    return secret;
}

TSecret ReadPemFile(const QString& path)
{
    // A certificate is public, and a key's folder may be shared with a group
    // (Debian's ssl-cert): no warning for either.
    TSecret secret =
        ReadSecret(path, 256 * 1024, QStringLiteral("%1 is too long for a PEM file").arg(Native(path)), false);
    if (secret.Text && secret.Text->find("-----BEGIN ") == std::string::npos) {
        secret.Text.reset();
        secret.Error = QStringLiteral("%1 is not a PEM file").arg(Native(path));
    }
    return secret;
}
