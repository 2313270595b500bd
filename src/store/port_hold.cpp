#include "port_hold.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace {

QString LockName(const std::string& storePath, const std::string& port)
{
    return QString::fromStdString(PortHoldPath(storePath, port));
}

std::unique_ptr<QLockFile> TryLock(const QString& name, int waitMs = 0)
{
    auto lock = std::make_unique<QLockFile>(name);
    // Only a lock whose program is gone is stale, however old.
    lock->setStaleLockTime(0);
    lock->tryLock(waitMs);
    return lock;
}

// Each asking holds the port's lock for a moment only.
constexpr int TurnWaitMs = 10000;

}  // namespace

std::string PortHoldPath(const std::string& storePath, const std::string& port)
{
    // A port's name may hold slashes and colons: its hash names the file.
    const QByteArray hash = QCryptographicHash::hash(QByteArray::fromStdString(port), QCryptographicHash::Sha1);
    return storePath + ".port-" + hash.toHex().left(16).toStdString() + ".lock";
}

TPortHold::TPortHold(const std::string& storePath, const std::string& port)
{
    const QString name = LockName(storePath, port);
    QDir().mkpath(QFileInfo(name).absolutePath());
    Lock = TryLock(name);
}

void TPortHold::Retake()
{
    if (!Taken())
        Lock->tryLock(0);
}

std::optional<bool> PortHeld(const std::string& storePath, const std::string& port)
{
    const QString name = LockName(storePath, port);
    const std::unique_ptr<QLockFile> turn = TryLock(name + QStringLiteral(".asking"), TurnWaitMs);
    if (!turn->isLocked())
        return std::nullopt;
    const std::unique_ptr<QLockFile> lock = TryLock(name);
    if (lock->isLocked())
        return false;  // let go again as it goes
    if (lock->error() == QLockFile::LockFailedError)
        return true;
    return std::nullopt;
}
