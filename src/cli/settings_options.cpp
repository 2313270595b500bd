#include "settings_options.h"

#include "option_table.h"
#include "settings/app_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringDecoder>

#include <algorithm>

namespace {

const QString SensorsSection = QStringLiteral("sensors");
const QString GeneralSection = QStringLiteral("General");

// "[mqtt] url", as the file writes it; a key outside any section is
// QSettings' [General].
QString Place(const QString& section, const QString& key)
{
    return QStringLiteral("[%1] %2").arg(section, key);
}

QStringList KeysOf(const QString& section)
{
    QStringList keys;
    for (const TOptionEntry& entry : Options())
        if (entry.Section && section == QLatin1String(entry.Section))
            keys << QLatin1String(entry.Key);
    return keys;
}

// A password kept in the file itself, under whatever key: the secrets have
// files of their own, which the service's user alone may read.
bool PasswordKey(const QString& key)
{
    const QString lower = key.toLower();
    return (lower.contains(QLatin1String("password")) || lower.contains(QLatin1String("passwd"))) &&
           !lower.endsWith(QLatin1String("-file"));
}

// mqtt://user:secret@host: a password in the URL's user part.
bool UrlWithPassword(const QString& url)
{
    const qsizetype scheme = url.indexOf(QLatin1String("://"));
    const QString authority = url.mid(scheme < 0 ? 0 : scheme + 3).section(QLatin1Char('/'), 0, 0);
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    return at >= 0 && authority.left(at).contains(QLatin1Char(':'));
}

// A line of [sensors]: "0x6A-2=freezer", an input of the family and a name
// (empty: its default), neither of them taken by a line before.
QString AddSensor(const QString& input, const QString& name, TSettingsValues& values)
{
    const std::optional<std::pair<std::int32_t, std::int32_t>> parsed = ParseInputKey(input);
    if (!parsed)
        return QStringLiteral("no sensor input: an input is 0x68-1 to 0x6F-4, the converter's address and its "
                              "channel");
    TSensorPick pick{parsed->first, parsed->second, name.toStdString()};
    if (!pick.Name.empty() && !ValidSensorName(pick.Name))
        return QStringLiteral("%1 is no sensor name: letters, digits, - and _, at most %2")
            .arg(name)
            .arg(SensorNameMost);
    std::vector<TSensorPick> with = values.Sensors;
    with.push_back(pick);
    if (const std::string problem = SensorListProblem(with); !problem.empty())
        return QString::fromStdString(problem);
    values.Sensors = with;
    return {};
}

// What is wrong with one key of the file and its value; empty: nothing, and
// the value is taken.
QString TakeKey(const QString& section, const QString& key, const QString& value, const QString& folder,
                TSettingsValues& values)
{
    if (PasswordKey(key))
        return QStringLiteral("a password is never kept in the settings file: put it in a file of its own that "
                              "only the service's user may read, and name that file with password-file");
    if (value.size() > SettingsValueMost)
        return QStringLiteral("a value of more than %1 characters").arg(SettingsValueMost);
    if (section == SensorsSection)
        return AddSensor(key, value, values);
    if (WindowOnlyKey(section == GeneralSection ? key : section + QLatin1Char('/') + key))
        return {};
    const TOptionEntry* entry = FindKey(section, key);
    if (!entry) {
        if (section == GeneralSection)
            return QStringLiteral("no such key outside a section; the sections are %1")
                .arg(SettingsSections().join(QStringLiteral(", ")));
        if (!SettingsSections().contains(section))
            return QStringLiteral("no such section; the sections are %1").arg(SettingsSections().join(QStringLiteral(", ")));
        return QStringLiteral("no such key; the keys of [%1] are %2")
            .arg(section, KeysOf(section).join(QStringLiteral(", ")));
    }
    if (value.isEmpty())
        return {};
    if (entry->Kind == TValueKind::Url && UrlWithPassword(value))
        return QStringLiteral("a password in the URL: give the user only (mqtt://USER@HOST) and the password in a "
                              "file of its own, named by password-file");
    const bool path = entry->Kind == TValueKind::File || entry->Kind == TValueKind::Folder;
    values.Values[QLatin1String(entry->Name)] =
        path ? QDir::cleanPath(QDir(folder).absoluteFilePath(value)) : value;
    return {};
}

// What is wrong with the file's lines, before QSettings reads them (it
// passes over what it cannot make sense of): none but UTF-8 text, a line
// each a [section], a KEY=VALUE or a comment.
QString LinesProblem(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8);
    const QString text = decoder(bytes);
    if (decoder.hasError())
        return QStringLiteral("not a text file in UTF-8");
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (std::any_of(line.begin(), line.end(), [](QChar c) { return c.category() == QChar::Other_Control && c != QLatin1Char('\t'); }))
            return QStringLiteral("line %1: a control character").arg(i + 1);
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) ? !line.endsWith(QLatin1Char(']')) : !line.contains(QLatin1Char('=')))
            return QStringLiteral("line %1: neither a [section] nor a KEY=VALUE line").arg(i + 1);
    }
    return {};
}

}  // namespace

TSettingsValues ReadSettingsValues(const QString& path)
{
    TSettingsValues values;
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    if (!info.isFile()) {
        values.Error = QStringLiteral("--settings: %1 is not a file").arg(shown);
        return values;
    }
    if (info.size() > SettingsFileMost) {
        values.Error = QStringLiteral("%1: more than %2 KiB; a settings file is a few lines")
                           .arg(shown)
                           .arg(SettingsFileMost / 1024);
        return values;
    }
    QFile raw(path);
    if (!raw.open(QIODevice::ReadOnly)) {
        values.Error = QStringLiteral("--settings: cannot read %1").arg(shown);
        return values;
    }
    if (const QString problem = LinesProblem(raw.read(SettingsFileMost)); !problem.isEmpty()) {
        values.Error = QStringLiteral("%1: %2").arg(shown, problem);
        return values;
    }
    const QSettings file(path, QSettings::IniFormat);
    if (file.status() != QSettings::NoError) {
        values.Error = file.status() == QSettings::AccessError
                           ? QStringLiteral("--settings: cannot read %1").arg(shown)
                           : QStringLiteral("%1: not a settings file of sections and KEY=VALUE lines").arg(shown);
        return values;
    }
    const QString folder = info.absolutePath();
    for (const QString& name : file.allKeys()) {
        const qsizetype slash = name.indexOf(QLatin1Char('/'));
        const QString section = slash < 0 ? GeneralSection : name.left(slash);
        const QString key = slash < 0 ? name : name.mid(slash + 1);
        const QVariant stored = file.value(name);
        const QString value = ValueText(stored).trimmed();
        if (stored.typeId() != QMetaType::QString && stored.typeId() != QMetaType::QStringList) {
            values.Error = QStringLiteral("%1: %2: not a text value").arg(shown, Place(section, key));
            return values;
        }
        if (const QString wrong = TakeKey(section, key, value, folder, values); !wrong.isEmpty()) {
            values.Error = QStringLiteral("%1: %2: %3").arg(shown, Place(section, key), wrong);
            return values;
        }
    }
    values.HasSensors = !values.Sensors.empty();
    std::sort(values.Sensors.begin(), values.Sensors.end(), [](const TSensorPick& a, const TSensorPick& b) {
        return a.Address != b.Address ? a.Address < b.Address : a.Channel < b.Channel;
    });
    return values;
}

QString SettingsPlace(const QString& path, const QString& option)
{
    const TOptionEntry* entry = FindOption(option);
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path),
                                         entry && entry->Section ? Place(QLatin1String(entry->Section),
                                                                         QLatin1String(entry->Key))
                                                                 : QStringLiteral("--%1").arg(option));
}
