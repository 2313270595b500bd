/*
 * Checks the MQTT options one after another and gathers them into a setup for the publisher. The
 * first bad value ends the work with an error naming its option, and the setup is handed over only
 * after the last check has passed. So a refused choice holds no setup, though it may still carry a
 * warning gathered earlier.
 */
#include "mqtt_options.h"

#include "secret_file.h"

#include <QDir>
#include <QFileInfo>

TMqttChoice ChooseMqtt(const std::function<std::optional<QString>(const char* name)>& option, const std::string& port,
                       const std::string& stableName, const std::string& version)
{
    TMqttChoice choice;
    const std::optional<QString> url = option("mqtt");
    if (!url) {
        // Without --mqtt its companion options are refused. When several are given, the error
        // names the last of them in this list, as each match overwrites the one before. With none
        // given, both Setup and Error stay empty: nothing is to be published.
        for (const char* name : {"mqtt-password-file", "mqtt-cafile", "mqtt-id", "mqtt-topic", "mqtt-interval",
                                 "mqtt-discovery-prefix"})
            if (option(name))
                choice.Error = QStringLiteral("--%1 goes with --mqtt").arg(QLatin1String(name));
        return choice;
    }
    TMqttSetup setup;
    std::string why;
    const std::optional<TMqttUrl> parsed = ParseMqttUrl(url->toStdString(), why);
    if (!parsed) {
        choice.Error = QStringLiteral("--mqtt %1: %2").arg(*url, QString::fromStdString(why));
        return choice;
    }
#ifdef _WIN32
    if (parsed->Tls) {
        choice.Error = QStringLiteral("--mqtt: mqtts:// is not available in the Windows program; use mqtt:// on a "
                                      "network you trust, or the Linux program");
        return choice;
    }
#endif
    setup.Login.Url = *parsed;
    if (const std::optional<QString> file = option("mqtt-password-file")) {
        const TSecret password = ReadPasswordFile(*file);
        if (!password.Text) {
            choice.Error = QStringLiteral("--mqtt-password-file: %1").arg(password.Error);
            return choice;
        }
        if (!password.Warning.isEmpty())
            choice.Warnings << QStringLiteral("--mqtt-password-file: %1").arg(password.Warning);
        setup.Login.Password = *password.Text;
    }
    if (const std::optional<QString> file = option("mqtt-cafile")) {
        if (!QFileInfo(*file).isFile()) {
            choice.Error = QStringLiteral("--mqtt-cafile: %1 is not a file").arg(QDir::toNativeSeparators(*file));
            return choice;
        }
        setup.Login.CaFile = QDir::toNativeSeparators(*file).toStdString();
    }
    // The id derived from the port is the default, and --mqtt-id replaces it below.
    setup.Topics.Id = MqttIdFor(port, stableName);
    if (const std::optional<QString> id = option("mqtt-id")) {
        if (!IsMqttId(id->toStdString())) {
            choice.Error = QStringLiteral("--mqtt-id: only letters, digits, _ and - (at most 64)");
            return choice;
        }
        setup.Topics.Id = id->toStdString();
    }
    // Each option name is paired with the field it fills. The field is written only after the
    // prefix passes its check, and keeps its default when the option is absent.
    for (const auto& [name, into] : {std::pair<const char*, std::string*>{"mqtt-topic", &setup.Topics.Prefix},
                                     std::pair<const char*, std::string*>{"mqtt-discovery-prefix",
                                                                          &setup.Topics.DiscoveryPrefix}}) {
        if (const std::optional<QString> topic = option(name)) {
            const std::string prefix = topic->toStdString();
            if (const std::string problem = MqttPrefixProblem(prefix); !problem.empty()) {
                choice.Error = QStringLiteral("--%1 is no topic prefix: %2")
                                   .arg(QLatin1String(name), QString::fromStdString(problem));
                return choice;
            }
            *into = prefix;
        }
    }
    if (const std::optional<QString> seconds = option("mqtt-interval")) {
        bool number = false;
        const double value = seconds->toDouble(&number);
        // Written as a negated range so that NaN, which fails both comparisons, is refused too.
        if (!number || !(value >= 1 && value <= 86400)) {
            choice.Error = QStringLiteral("--mqtt-interval must be a number of seconds from 1 to 86400");
            return choice;
        }
        // Seconds become whole milliseconds with the rest cut off: 2.5 gives 2500, and 1.0009
        // gives 1000.
        setup.FloorMs = static_cast<std::int64_t>(value * 1000);
    }
    // Must come after --mqtt-id is applied: the id lab gives thermometer-lab.
    setup.Login.ClientId = "thermometer-" + setup.Topics.Id;
    setup.Device = {port, version};
    choice.Setup = setup;
    return choice;
}
