/*
 * Builds the alarm settings of a run from its options. The values are laid down in layers:
 * defaults first, then the settings file, then each option given, so a later layer wins. The first
 * thing that makes no sense sets Error and ends the work, which leaves the settings half filled; a
 * caller has to look at Error before it uses the rest.
 */
#include "alarm_options.h"

#include "settings/app_settings.h"

#include <QDir>
#include <QFileInfo>

namespace {

constexpr qlonglong LongestSeconds = 24 * 60 * 60;

// Fills `into` from the option's value; false (with the error set) when the
// value makes no sense.
bool Degrees(const std::optional<QString>& value, const char* name, std::optional<std::int32_t>& into,
             TAlarmChoice& choice)
{
    // An option not given leaves `into` alone, so the file's value or the default stands.
    if (!value)
        return true;
    into = ParseDegrees(*value);
    if (!into)
        choice.Error = QStringLiteral("--%1 must be a temperature in degrees Celsius, such as 30 or -2.5")
                           .arg(QLatin1String(name));
    return into.has_value();
}

bool Seconds(const std::optional<QString>& value, const char* name, std::int64_t& into, TAlarmChoice& choice)
{
    if (!value)
        return true;
    bool number = false;
    const qlonglong seconds = value->trimmed().toLongLong(&number);
    // The range is checked before the multiplication below, so the milliseconds cannot overflow:
    // at most 86400 s, or 86400000 ms. Zero is allowed, a fraction is not.
    if (!number || seconds < 0 || seconds > LongestSeconds) {
        choice.Error = QStringLiteral("--%1 must be whole seconds from 0 to 86400").arg(QLatin1String(name));
        return false;
    }
    into = seconds * 1000;
    return true;
}

// The alarm keys of the window's settings file; the rest of it is the
// window's own.
bool FromFile(const QString& path, TAlarmChoice& choice)
{
    if (!QFileInfo(path).isFile()) {
        choice.Error = QStringLiteral("--settings: %1 is not a file").arg(QDir::toNativeSeparators(path));
        return false;
    }
    TSettingsFile file(path);
    // Problem and BadValues are asked after Load, as they tell how the reading went.
    choice.Settings = file.Load().Alarm;
    if (file.Problem() != TSettingsFile::TProblem::None) {
        choice.Error = QStringLiteral("--settings: cannot read %1").arg(QDir::toNativeSeparators(path));
        return false;
    }
    for (const QString& bad : file.BadValues()) {
        // A bad value under another key does not stop the run, since only the alarms are taken
        // from the file.
        if (bad.startsWith(QLatin1String("alarm/"))) {
            choice.Error = QStringLiteral("--settings: %1: %2").arg(QDir::toNativeSeparators(path), bad);
            return false;
        }
    }
    return true;
}

}  // namespace

TAlarmChoice ChooseAlarms(const std::function<std::optional<QString>(const char* name)>& option)
{
    TAlarmChoice choice;
    choice.Settings.NoReadingMs = 0;
    choice.Settings.Notify = false;  // a service has no desktop
    const std::optional<QString> settings = option("settings");
    // This return comes before Any is set, so a refused file shows in Error alone.
    if (settings && !FromFile(*settings, choice))
        return choice;
    TAlarmSettings& alarms = choice.Settings;
    const std::optional<QString> high = option("high");
    const std::optional<QString> low = option("low");
    const std::optional<QString> hysteresis = option("hysteresis");
    const std::optional<QString> hold = option("hold");
    const std::optional<QString> noReading = option("no-reading");
    choice.Any = settings || high || low || hysteresis || hold || noReading;
    // Set before --no-reading is parsed, so that option can still replace it, even with 0. With a
    // settings file, the file's own value stands.
    if (!settings && choice.Any)
        alarms.NoReadingMs = 60 * 1000;
    // Hysteresis goes through a local first, so a negative one is refused before it reaches the
    // settings.
    std::optional<std::int32_t> band;
    // The || stops at the first bad option, so its message is not overwritten by a later one.
    if (!Degrees(high, "high", alarms.Upper, choice) || !Degrees(low, "low", alarms.Lower, choice) ||
        !Degrees(hysteresis, "hysteresis", band, choice) || !Seconds(hold, "hold", alarms.HoldMs, choice) ||
        !Seconds(noReading, "no-reading", alarms.NoReadingMs, choice))
        return choice;
    if (band && *band < 0) {
        choice.Error = QStringLiteral("--hysteresis must be 0 or more");
        return choice;
    }
    if (band)
        alarms.Hysteresis = *band;
    // Compared only after merging, since the limits may come from different places: --low 30
    // against a high of 25 from the file is refused, and so are equal limits.
    if (alarms.Upper && alarms.Lower && *alarms.Lower >= *alarms.Upper)
        choice.Error = QStringLiteral("the low limit (--low) must be below the high one (--high)");
    return choice;
}
