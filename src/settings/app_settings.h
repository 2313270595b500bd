#pragma once

#include "alarm/alarm_rules.h"
#include "sensor/sensor_id.h"
#include "sensor/temp_unit.h"

#include <QSettings>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// The program's settings file, in the platform's usual place for a user's
// settings (an INI file under ~/.config on Linux, %APPDATA% on Windows).
QSettings ThermometerSettings();

// What the window remembers across starts besides its language.
struct TAppSettings {
    TAlarmSettings Alarm;
    QString LastPort;  // empty: none yet
    // Closing the window hides it to the tray while a run is under way.
    bool KeepMeasuring = false;
    // The program starts measuring on the last port when it starts.
    bool StartAtLaunch = false;
    // The unit temperatures are shown and typed in.
    TTempUnit Unit = TTempUnit::Celsius;
    // The sensors read on the port, in the order of their inputs; none: the
    // one at 0x68 channel 1, named after the port. Kept in the file's
    // [sensors] section, a line an input: "0x6A-2=freezer".
    std::vector<TSensorPick> Sensors;
    // The input of the sensor the panel shows (address, channel); none:
    // the first.
    std::optional<std::pair<std::int32_t, std::int32_t>> PanelInput;
};

// Reads and writes them: the user's own file, or the one at a path (a
// service's copy of a person's settings). A file that cannot be read gives
// the defaults, and one that cannot be written keeps what it had; either way
// Problem says which file, and the program goes on. A value edited by hand
// into nonsense gives its default, and is named in BadValues.
class TSettingsFile {
public:
    enum class TProblem { None, Unreadable, Unwritable };

    TSettingsFile() = default;
    explicit TSettingsFile(QString path) : Named(std::move(path)) {}

    TAppSettings Load();
    void Save(const TAppSettings& settings);

    TProblem Problem() const { return Trouble; }
    QString Path() const;
    // What the last Load could not use, a line each: the key, its value and
    // what is wrong with it.
    const QStringList& BadValues() const { return Bad; }
    // The lines of the [sensors] section the last Load skipped, as written
    // ("0x70-1=probe").
    const QStringList& SkippedSensors() const { return Skipped; }

private:
    QSettings Open() const;

    QString Named;
    TProblem Trouble = TProblem::None;
    QStringList Bad;
    QStringList Skipped;
};

// A value of the file as text: an INI line "30,5" reads as a list, which is
// one value here (a comma is a decimal sign to a person).
QString ValueText(const QVariant& value);

// The keys of the file that only the window reads ("last_port",
// "alarm/notify", its language...): the command line knows them, and leaves
// them be.
bool WindowOnlyKey(const QString& key);

// A sensor's input as the file writes it, "0x6A-2", and back (none for
// anything but an input of the family: 0x68 to 0x6F, channel 1 to 4).
QString InputKey(std::int32_t address, std::int32_t channel);
std::optional<std::pair<std::int32_t, std::int32_t>> ParseInputKey(const QString& key);

// A temperature typed by a person or kept in the file, "25", "-3.5" or
// "30,25", in hundredths of a degree; none when it is not a number within
// a thousand degrees. Finer than a hundredth is rounded.
std::optional<std::int32_t> ParseDegrees(const QString& text);
// The same, back to text: "30.5" for 3050, "-3" for -300.
QString DegreesText(std::int32_t hundredths);
