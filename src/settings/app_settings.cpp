/*
 * Loads the thermometer's settings from an INI file and saves them there. Load starts from the
 * defaults of TAppSettings and reads the values through TValues, so that a missing or senseless
 * one costs only itself and the rest still counts; what made no sense is listed in Bad, and
 * refused sensor lines in Skipped as well. Save writes the same keys in the forms Load reads.
 * ParseDegrees and DegreesText, like ParseInputKey and InputKey, are opposite directions of one
 * format and must change together.
 */
#include "app_settings.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

QSettings ThermometerSettings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("thermometer"),
                     QStringLiteral("thermometer"));
}

namespace {

// Load and Save share these keys, so renaming one leaves the values in existing files unread. The
// part before the slash is the section of the INI file.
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
const QString UnitKey = QStringLiteral("unit");
const QString SensorsGroup = QStringLiteral("sensors");
const QString PanelKey = QStringLiteral("panel_sensor");
// The window's language, which its language switch keeps in the same file.
const QString LanguageKey = QStringLiteral("language");

// A day is the longest hold or silence anybody means.
constexpr std::int64_t LongestSeconds = 24 * 60 * 60;

// Reads the values of a file, each with its default where it is missing;
// one that is there but makes no sense gives the default too, and is noted.
class TValues {
public:
    // Both are kept by reference: the file and the list must outlive this object.
    TValues(const QSettings& file, QStringList& bad) : File(file), Bad(bad) {}

    QString Text(const QString& key) const { return ValueText(File.value(key)); }
    // Empty or missing: none.
    std::optional<std::int32_t> Degrees(const QString& key, bool negativeAllowed = true)
    {
        const QString text = Text(key);
        if (text.trimmed().isEmpty())
            return std::nullopt;
        // The text is parsed after ValueText has rejoined it, so an unquoted 25,5 in the file,
        // which QSettings splits at the comma, still gives 2550.
        const std::optional<std::int32_t> degrees = ParseDegrees(text);
        if (!degrees || (!negativeAllowed && *degrees < 0))
            Note(key, text, negativeAllowed ? "a temperature" : "a temperature difference of 0 or more");
        return degrees && (negativeAllowed || *degrees >= 0) ? degrees : std::nullopt;
    }
    std::int64_t Milliseconds(const QString& key, std::int64_t fallback)
    {
        // Only a missing key falls back quietly; a key with an empty value is no number and is
        // noted.
        if (!File.contains(key))
            return fallback;
        const QString text = Text(key);
        bool number = false;
        const qlonglong seconds = text.trimmed().toLongLong(&number);
        // The range is checked before the multiplication, so the product is at most 86400000 and
        // cannot overflow.
        if (number && seconds >= 0 && seconds <= LongestSeconds)
            return seconds * 1000;
        Note(key, text, "whole seconds from 0 to 86400");
        return fallback;
    }
    bool Flag(const QString& key, bool fallback)
    {
        if (!File.contains(key))
            return fallback;
        const QString text = Text(key).trimmed();
        // Only the lower-case words count, as QSettings writes a bool; "1" or "True" is noted and
        // gives the fallback.
        if (text == QLatin1String("true") || text == QLatin1String("false"))
            return text == QLatin1String("true");
        Note(key, text, "true or false");
        return fallback;
    }
    void Note(const QString& key, const QString& text, const char* wanted)
    {
        // One arg call fills all three places in a single pass, so a "%3" inside the file's own
        // text is not taken for a place to fill.
        Bad << QStringLiteral("%1 = \"%2\" is not %3").arg(key, text, QLatin1String(wanted));
    }

private:
    const QSettings& File;
    QStringList& Bad;
};

// The [sensors] section: a sensor a line, its input and its name. A line
// that names no input of the family, gives a name that is not one, or names
// an input or a name a line before it already has, is skipped whole, so
// that no reading ever goes out under a wrong sensor.
std::vector<TSensorPick> ReadSensors(const QSettings& file, TValues& values, QStringList& skipped)
{
    std::vector<TSensorPick> picks;
    for (const QString& key : file.allKeys()) {
        // The slash is part of the test, so a key that merely begins with the same letters is not
        // taken for a sensor.
        if (!key.startsWith(SensorsGroup + QLatin1Char('/')))
            continue;
        const QString input = key.mid(SensorsGroup.size() + 1);
        const QString name = values.Text(key).trimmed();
        const std::optional<std::pair<std::int32_t, std::int32_t>> parsed = ParseInputKey(input);
        TSensorPick pick;
        // Null while the line is good; otherwise the words for the note on what was wanted, so the
        // first reason found is the one told.
        const char* wrong = nullptr;
        if (!parsed) {
            wrong = "a sensor on an input 0x68-1 to 0x6F-4";
        } else {
            pick.Address = parsed->first;
            pick.Channel = parsed->second;
            pick.Name = name.toStdString();
            // An empty name is accepted here and stands for the default one.
            if (!pick.Name.empty() && !ValidSensorName(pick.Name))
                wrong = "a sensor name of 1 to 32 letters, digits, - and _";
        }
        if (!wrong) {
            // The picks so far have no clash among them, so a problem in the list with this one
            // added is this line's doing. The keys 0x6A-2 and 6a-2 differ as text but are one
            // input, and the second is skipped.
            std::vector<TSensorPick> with = picks;
            with.push_back(pick);
            if (!SensorListProblem(with).empty())
                wrong = "a sensor of its own: a line before has its input or its name";
        }
        if (wrong) {
            values.Note(key, name, wrong);
            skipped << input + QLatin1Char('=') + name;
            continue;
        }
        picks.push_back(pick);
    }
    // Ordered by input, whatever the order of the keys; no two picks share an input here, so the
    // order is fully settled.
    std::sort(picks.begin(), picks.end(), [](const TSensorPick& a, const TSensorPick& b) {
        return a.Address != b.Address ? a.Address < b.Address : a.Channel < b.Channel;
    });
    return picks;
}

}  // namespace

// QSettings gives an unquoted INI value with commas as a list of strings, for which toString would
// return an empty text; joining the parts brings the commas back.
QString ValueText(const QVariant& value)
{
    return value.typeId() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char(',')) : value.toString();
}

// Compares whole keys, case included. The alarm's limits and times and the sensors are not in the
// list; a new key that only the window uses has to be added.
bool WindowOnlyKey(const QString& key)
{
    for (const QString& own : {NotifyKey, SoundKey, PortKey, KeepKey, StartKey, UnitKey, PanelKey, LanguageKey})
        if (key == own)
            return true;
    return false;
}

QString InputKey(std::int32_t address, std::int32_t channel)
{
    return QString::fromStdString(DefaultSensorName(address, channel));
}

std::optional<std::pair<std::int32_t, std::int32_t>> ParseInputKey(const QString& key)
{
    // The last dash becomes the colon ParseSensorPick expects, so "0x6A-2" is parsed as "0x6A:2"
    // and the ranges of address and channel are checked in one place.
    const qsizetype dash = key.lastIndexOf(QLatin1Char('-'));
    if (dash < 0)
        return std::nullopt;
    const std::optional<TSensorPick> pick =
        ParseSensorPick((key.left(dash) + QLatin1Char(':') + key.mid(dash + 1)).toStdString());
    if (!pick)
        return std::nullopt;
    return std::make_pair(pick->Address, pick->Channel);
}

QSettings TSettingsFile::Open() const
{
    // A QSettings can be neither copied nor moved; this works because both branches create the
    // returned object in place.
    return Named.isEmpty() ? ThermometerSettings() : QSettings(Named, QSettings::IniFormat);
}

TAppSettings TSettingsFile::Load()
{
    TAppSettings settings;
    // Emptied first, so that after a second Load the lists tell of that load alone.
    Bad.clear();
    Skipped.clear();
    const QSettings file = Open();
    // A file that does not exist yet is no error to QSettings and simply gives the defaults; one
    // that cannot be read or parsed ends here with the defaults untouched.
    if (file.status() != QSettings::NoError) {
        Trouble = TProblem::Unreadable;
        return settings;
    }
    TValues values(file, Bad);
    settings.Alarm.Upper = values.Degrees(UpperKey);
    settings.Alarm.Lower = values.Degrees(LowerKey);
    // Each limit may be fine by itself, but a lower one of 30 with an upper one of 25 leaves no
    // room between them, and equal ones do not either. Nothing tells which is wrong, so both are
    // dropped.
    if (settings.Alarm.Upper && settings.Alarm.Lower && *settings.Alarm.Lower >= *settings.Alarm.Upper) {
        values.Note(LowerKey, values.Text(LowerKey), "below alarm/upper");
        settings.Alarm.Upper = settings.Alarm.Lower = std::nullopt;
    }
    // None means missing, empty or already noted, and the default hysteresis stays.
    if (const std::optional<std::int32_t> hysteresis = values.Degrees(HysteresisKey, false))
        settings.Alarm.Hysteresis = *hysteresis;
    settings.Alarm.HoldMs = values.Milliseconds(HoldKey, settings.Alarm.HoldMs);
    settings.Alarm.NoReadingMs = values.Milliseconds(NoReadingKey, settings.Alarm.NoReadingMs);
    settings.Alarm.Notify = values.Flag(NotifyKey, settings.Alarm.Notify);
    settings.Alarm.Sound = values.Flag(SoundKey, settings.Alarm.Sound);
    settings.LastPort = values.Text(PortKey);
    settings.KeepMeasuring = values.Flag(KeepKey, settings.KeepMeasuring);
    settings.StartAtLaunch = values.Flag(StartKey, settings.StartAtLaunch);
    if (file.contains(UnitKey)) {
        const QString letter = values.Text(UnitKey).trimmed();
        if (const std::optional<TTempUnit> unit = UnitFromLetter(letter.toStdString()))
            settings.Unit = *unit;
        else
            values.Note(UnitKey, letter, "C, F or K");
    }
    settings.Sensors = ReadSensors(file, values, Skipped);
    if (file.contains(PanelKey)) {
        const QString input = values.Text(PanelKey).trimmed();
        settings.PanelInput = ParseInputKey(input);
        if (!settings.PanelInput)
            values.Note(PanelKey, input, "an input 0x68-1 to 0x6F-4");
    }
    return settings;
}

void TSettingsFile::Save(const TAppSettings& settings)
{
    QSettings file = Open();
    const auto degrees = [](const std::optional<std::int32_t>& value) {
        // No limit is written as an empty text, which Degrees reads back as none without a note.
        return value ? DegreesText(*value) : QString();
    };
    file.setValue(UpperKey, degrees(settings.Alarm.Upper));
    file.setValue(LowerKey, degrees(settings.Alarm.Lower));
    file.setValue(HysteresisKey, DegreesText(settings.Alarm.Hysteresis));
    // The file holds whole seconds, so a part of a second is cut off: 1500 ms is saved as 1.
    file.setValue(HoldKey, static_cast<qlonglong>(settings.Alarm.HoldMs / 1000));
    file.setValue(NoReadingKey, static_cast<qlonglong>(settings.Alarm.NoReadingMs / 1000));
    file.setValue(NotifyKey, settings.Alarm.Notify);
    file.setValue(SoundKey, settings.Alarm.Sound);
    file.setValue(PortKey, settings.LastPort);
    file.setValue(KeepKey, settings.KeepMeasuring);
    file.setValue(StartKey, settings.StartAtLaunch);
    file.setValue(UnitKey, QString::fromStdString(UnitLetter(settings.Unit)));
    // Cleared before it is written anew, or a sensor taken off the list would come back at the
    // next Load. Other keys Save does not set, such as the language, stay in the file.
    file.remove(SensorsGroup);
    for (const TSensorPick& pick : settings.Sensors)
        file.setValue(SensorsGroup + QLatin1Char('/') + InputKey(pick.Address, pick.Channel),
                      QString::fromStdString(pick.Name.empty() ? DefaultSensorName(pick.Address, pick.Channel)
                                                               : pick.Name));
    if (settings.PanelInput)
        file.setValue(PanelKey, InputKey(settings.PanelInput->first, settings.PanelInput->second));
    else
        file.remove(PanelKey);
    // setValue changes only the copy in memory; the status tells of a failed write only after sync
    // has tried it.
    file.sync();
    Trouble = file.status() == QSettings::NoError ? TProblem::None : TProblem::Unwritable;
}

QString TSettingsFile::Path() const
{
    return Open().fileName();
}

std::optional<std::int32_t> ParseDegrees(const QString& text)
{
    // A decimal comma and the typographic minus are accepted whatever the system's language:
    // "−5,5" becomes "-5.5" and gives -550. A comma is never a thousands separator, so "1,000" is
    // one degree.
    QString number = text.trimmed();
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    number.replace(QChar(0x2212), QLatin1Char('-'));  // the minus sign
    bool ok = false;
    const double degrees = QLocale::c().toDouble(number, &ok);
    // The C locale also accepts "inf" and "nan", so these are refused by name; the limit of 1000
    // keeps the hundredths within 100000, far inside 32 bits.
    if (!ok || !std::isfinite(degrees) || std::fabs(degrees) > 1000)
        return std::nullopt;
    // Rounded, not cut: 0.29 * 100 is slightly under 29 in a double and would otherwise become 28.
    return static_cast<std::int32_t>(std::lround(degrees * 100));
}

QString DegreesText(std::int32_t hundredths)
{
    QString text = QLocale::c().toString(hundredths / 100.0, 'f', 2);
    // There are always two decimals, so the loop stops at the point at the latest and whole
    // degrees keep their zeros: 10000 goes from "100.00" to "100." and then "100", and 2550
    // becomes "25.5".
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}
