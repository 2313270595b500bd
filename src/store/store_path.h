#pragma once

#include <QString>

// Where the user's readings are kept: THERMO_STORE when set, otherwise
// `name` in the platform's folder for application data (Linux:
// $XDG_DATA_HOME/thermometer, by default ~/.local/share/thermometer;
// Windows: %LOCALAPPDATA%\thermometer).
QString StoreFilePath(const QString& name = QStringLiteral("readings.sqlite"));

// Where a system service keeps its readings: THERMO_SYSTEM_STORE when set,
// otherwise /var/lib/thermometer/readings.sqlite on Linux (the package's
// service) and %ProgramData%\thermometer\readings.sqlite on Windows.
QString SystemStoreFilePath();
