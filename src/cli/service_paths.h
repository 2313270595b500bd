#pragma once

#include <QString>

// Where a system service keeps its files: the folder of the system's store
// (%ProgramData%\thermometer on Windows, /var/lib/thermometer on Linux).
QString ServiceFolder();
// Its store, unless --store names one; the demo's apart from the real ones.
QString ServiceStorePath(bool demo);
// The settings file a service of `port` reads unless --settings names one:
// thermometer-PORT.ini in the service's folder, as Windows opens no file
// called COM3.ini (COM3 is the port's device, whatever follows the dot).
QString ServiceSettingsPath(const QString& port);
// What the service of that name says, and the log before it.
QString ServiceLogPath(const QString& serviceName);
QString ServiceOldLogPath(const QString& serviceName);
