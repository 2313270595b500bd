#include "app_settings.h"

#include <QLocale>

#include <cmath>

QSettings ThermometerSettings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("thermometer"),
                     QStringLiteral("thermometer"));
}

namespace {

const QString UpperKey = QStringLiteral("alarm/upper");
const QString LowerKey = QStringLiteral("alarm/lower");
const QString HysteresisKey = QStringLiteral("alarm/hysteresis");
const QString HoldKey = QStringLiteral("alarm/hold_seconds");
const QString NoReadingKey = QStringLiteral("alarm/no_reading_seconds");
const QString NotifyKey = QStringLiteral("alarm/notify");
const QString SoundKey = QStringLiteral("alarm/sound");
const QString PortKey = QStringLiteral("last_port");
const QString KeepKey = QStringLiteral("keep_measuring");
const QString StartKey = QStringLiteral("start_at_launch");

// A day is the longest hold or silence anybody means.
constexpr std::int64_t LongestSeconds = 24 * 60 * 60;

// A value edited by hand into nonsense gives the default, not a guess.
std::optional<std::int32_t> DegreesOf(const QSettings& file, const QString& key)
{
    return ParseDegrees(file.value(key).toString());
}

std::int64_t MillisecondsOf(const QSettings& file, const QString& key, std::int64_t fallback)
{
    bool number = false;
    const qlonglong seconds = file.value(key).toLongLong(&number);
    return number && seconds >= 0 && seconds <= LongestSeconds ? seconds * 1000 : fallback;
}

bool FlagOf(const QSettings& file, const QString& key, bool fallback)
{
    const QString text = file.value(key).toString();
    return text == QLatin1String("true") ? true : text == QLatin1String("false") ? false : fallback;
}

}  // namespace

TAppSettings TSettingsFile::Load()
{
    TAppSettings settings;
    const QSettings file = ThermometerSettings();
    if (file.status() != QSettings::NoError) {
        Trouble = TProblem::Unreadable;
        return settings;
    }
    settings.Alarm.Upper = DegreesOf(file, UpperKey);
    settings.Alarm.Lower = DegreesOf(file, LowerKey);
    if (settings.Alarm.Upper && settings.Alarm.Lower && *settings.Alarm.Lower >= *settings.Alarm.Upper)
        settings.Alarm.Upper = settings.Alarm.Lower = std::nullopt;
    const std::optional<std::int32_t> hysteresis = DegreesOf(file, HysteresisKey);
    if (hysteresis && *hysteresis >= 0)
        settings.Alarm.Hysteresis = *hysteresis;
    settings.Alarm.HoldMs = MillisecondsOf(file, HoldKey, settings.Alarm.HoldMs);
    settings.Alarm.NoReadingMs = MillisecondsOf(file, NoReadingKey, settings.Alarm.NoReadingMs);
    settings.Alarm.Notify = FlagOf(file, NotifyKey, settings.Alarm.Notify);
    settings.Alarm.Sound = FlagOf(file, SoundKey, settings.Alarm.Sound);
    settings.LastPort = file.value(PortKey).toString();
    settings.KeepMeasuring = FlagOf(file, KeepKey, settings.KeepMeasuring);
    settings.StartAtLaunch = FlagOf(file, StartKey, settings.StartAtLaunch);
    return settings;
}

void TSettingsFile::Save(const TAppSettings& settings)
{
    QSettings file = ThermometerSettings();
    const auto degrees = [](const std::optional<std::int32_t>& value) {
        return value ? DegreesText(*value) : QString();
    };
    file.setValue(UpperKey, degrees(settings.Alarm.Upper));
    file.setValue(LowerKey, degrees(settings.Alarm.Lower));
    file.setValue(HysteresisKey, DegreesText(settings.Alarm.Hysteresis));
    file.setValue(HoldKey, static_cast<qlonglong>(settings.Alarm.HoldMs / 1000));
    file.setValue(NoReadingKey, static_cast<qlonglong>(settings.Alarm.NoReadingMs / 1000));
    file.setValue(NotifyKey, settings.Alarm.Notify);
    file.setValue(SoundKey, settings.Alarm.Sound);
    file.setValue(PortKey, settings.LastPort);
    file.setValue(KeepKey, settings.KeepMeasuring);
    file.setValue(StartKey, settings.StartAtLaunch);
    file.sync();
    Trouble = file.status() == QSettings::NoError ? TProblem::None : TProblem::Unwritable;
}

QString TSettingsFile::Path() const
{
    return ThermometerSettings().fileName();
}

std::optional<std::int32_t> ParseDegrees(const QString& text)
{
    QString number = text.trimmed();
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    number.replace(QChar(0x2212), QLatin1Char('-'));  // the minus sign
    bool ok = false;
    const double degrees = QLocale::c().toDouble(number, &ok);
    if (!ok || !std::isfinite(degrees) || std::fabs(degrees) > 1000)
        return std::nullopt;
    return static_cast<std::int32_t>(std::lround(degrees * 100));
}

QString DegreesText(std::int32_t hundredths)
{
    QString text = QLocale::c().toString(hundredths / 100.0, 'f', 2);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}
