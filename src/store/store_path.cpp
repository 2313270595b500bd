/*
 * Returns a non-empty THERMO_STORE whole, ignoring `name`; otherwise only builds a path, creating
 * neither folder nor file.
 */
#include "store_path.h"

#include <QDir>
#include <QStandardPaths>

QString StoreFilePath(const QString& name)
{
    const QString chosen = qEnvironmentVariable("THERMO_STORE");
    if (!chosen.isEmpty())
        return chosen;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(data).filePath(QStringLiteral("thermometer/") + name);
}
