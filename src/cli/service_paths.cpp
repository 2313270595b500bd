#include "service_paths.h"

#include "store/store_path.h"

#include <QDir>
#include <QFileInfo>

QString ServiceFolder()
{
    return QFileInfo(SystemStoreFilePath()).absolutePath();
}

QString ServiceStorePath(bool demo)
{
    return demo ? QDir(ServiceFolder()).filePath(QStringLiteral("demo-readings.sqlite")) : SystemStoreFilePath();
}

QString ServiceSettingsPath(const QString& port)
{
    return QDir(ServiceFolder()).filePath(QStringLiteral("thermometer-") + port + QStringLiteral(".ini"));
}

QString ServiceLogPath(const QString& serviceName)
{
    return QDir(ServiceFolder()).filePath(serviceName + QStringLiteral(".log"));
}

QString ServiceOldLogPath(const QString& serviceName)
{
    return ServiceLogPath(serviceName) + QStringLiteral(".old");
}
