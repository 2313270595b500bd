#pragma once

#include "calibration/calibration_rules.h"
#include "command_line_run.h"
#include "store_export.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// What the command line asks for: one mode (a read or a recording, a list,
// a check, an export, a calibration) and how it goes.
struct TCommand {
    TRunPlan Plan;
    TLogFormat Format = TLogFormat::Text;
    bool Record = false;
    QString StorePath;       // empty: the user's own store
    QString TracePath;       // empty: no trace
    std::uint64_t TraceLimit = 0;  // bytes
    bool Demo = false;
    bool List = false;
    bool Check = false;
    bool Export = false;
    TExportPlan ExportPlan;
    bool MqttForget = false;
    bool Calibrate = false;
    bool ShowCalibration = false;
    bool ClearCalibration = false;
    // For a calibration and an export: the one sensor named by --sensor,
    // as given (a name, or its input); empty: none named.
    QString SensorNamed;
    std::optional<TSensor> Measured;  // for --calibrate: the sensor, once found
    TCalibrationPoint Point;  // for --calibrate: the reference and the note
    int Seconds = 30;
    // The Windows service of the port: registered (with the options given,
    // checked as a recording's), removed, or run by the service manager.
    bool InstallService = false;
    bool RemoveService = false;
    bool AsService = false;
    QString SettingsPath;  // the settings file read; empty: none
    TTempUnit Unit = TTempUnit::Celsius;
};

// Fills `command` from the command line; returns an exit code when the
// program should end at once (help, version or a bad option, said on
// standard error).
std::optional<int> ParseCommandLine(const QStringList& arguments, TCommand& command);
// The store of the user who runs it (or --store; a service's, the
// system's), the demo's apart from the real ones.
QString StoreFor(const TCommand& command);
// A bad option said, with the hint to --help: the exit code.
int BadOption(const QString& message);
