/*
 * Works out where the store files lie, as paths alone: nothing here makes a folder or looks for a
 * file.
 */
#include "store_path.h"

#include <QDir>
#include <QStandardPaths>

#ifdef _WIN32
#include "os/win32_known_folders.h"
#endif

QString StoreFilePath(const QString& name)
{
    // A variable set to nothing counts as not set; a chosen path is used whole, without `name`.
    const QString chosen = qEnvironmentVariable("THERMO_STORE");
    if (!chosen.isEmpty())
        return chosen;
    // This folder is shared by all programs, so the thermometer folder is added below.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(data).filePath(QStringLiteral("thermometer/") + name);
}

QString SystemStoreFilePath()
{
    const QString chosen = qEnvironmentVariable("THERMO_SYSTEM_STORE");
    if (!chosen.isEmpty())
        return chosen;
#ifdef _WIN32
    // The same for a service as for the person who installs it.
    QString programData = QString::fromStdWString(ProgramDataFolder());
    if (programData.isEmpty())
        programData = QStringLiteral("C:/ProgramData");
    return QDir(QDir::fromNativeSeparators(programData)).filePath(QStringLiteral("thermometer/readings.sqlite"));
#else
    return QStringLiteral("/var/lib/thermometer/readings.sqlite");
#endif
}
