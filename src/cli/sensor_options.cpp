#include "sensor_options.h"

namespace {

// Why a value of --sensor is not a sensor: the part it goes wrong in.
QString Refusal(const QString& value)
{
    const QString prefix = QStringLiteral("--sensor %1: ").arg(value);
    const int colon = value.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return prefix + QStringLiteral("give ADDR:CHANNEL[=NAME], such as 0x68:1 or 0x6A:2=freezer");
    const int equals = value.indexOf(QLatin1Char('='), colon);
    if (!ParseSensorPick(value.left(colon).toStdString() + ":1"))
        return prefix + QStringLiteral("the address must be 0x68 to 0x6F (or 68 to 6F), as the converter's address "
                                       "pins set it");
    if (!ParseSensorPick("68:" + value.mid(colon + 1, equals < 0 ? -1 : equals - colon - 1).toStdString()))
        return prefix + QStringLiteral("the channel must be 1 to 4");
    return prefix + QStringLiteral("a name is letters, digits, - and _, at most %1 of them").arg(SensorNameMost);
}

// The sensor with the name its input is known by, where it has been given
// one: a default name known never replaces the port's own for 0x68:1.
TSensor AsKnown(TSensor sensor, const std::vector<TSensor>& known)
{
    for (const TSensor& other : known)
        if (other.Id.Address == sensor.Id.Address && other.Id.Channel == sensor.Id.Channel &&
            other.Name != DefaultSensorName(sensor.Id.Address, sensor.Id.Channel))
            sensor.Name = other.Name;
    return sensor;
}

}  // namespace

TSensorChoice ChooseSensors(const QStringList& values)
{
    TSensorChoice choice;
    for (const QString& value : values) {
        const std::optional<TSensorPick> pick = ParseSensorPick(value.toStdString());
        if (!pick) {
            choice.Error = Refusal(value);
            return choice;
        }
        choice.Picks.push_back(*pick);
    }
    const std::string problem = SensorListProblem(choice.Picks);
    if (!problem.empty())
        choice.Error = QStringLiteral("--sensor: %1").arg(QString::fromStdString(problem));
    return choice;
}

std::vector<TSensor> EveryInput(const std::string& stablePort, const std::string& portName,
                                const std::vector<TSensor>& known)
{
    std::vector<TSensor> inputs;
    for (std::int32_t address = TSensorId::FirstAddress; address <= TSensorId::LastAddress; ++address)
        for (std::int32_t channel = 1; channel <= TSensorId::Channels; ++channel)
            inputs.push_back(AsKnown({{stablePort, address, channel},
                                      address == TSensorId::FirstAddress && channel == 1
                                          ? portName
                                          : DefaultSensorName(address, channel)},
                                     known));
    return inputs;
}

std::optional<TSensor> FindSensor(const QString& text, const std::string& stablePort,
                                  const std::vector<TSensor>& known, QString& error)
{
    const std::string wanted = text.toStdString();
    if (const std::optional<TSensorPick> pick = ParseSensorPick(wanted)) {
        const TSensor sensor = SensorsOf({*pick}, stablePort, {}).front();
        return pick->Name.empty() ? AsKnown(sensor, known) : sensor;
    }
    for (const TSensor& sensor : known)
        if (sensor.Name == wanted)
            return TSensor{{stablePort, sensor.Id.Address, sensor.Id.Channel}, sensor.Name};
    for (std::int32_t address = TSensorId::FirstAddress; address <= TSensorId::LastAddress; ++address)
        for (std::int32_t channel = 1; channel <= TSensorId::Channels; ++channel)
            if (DefaultSensorName(address, channel) == wanted)
                return AsKnown({{stablePort, address, channel}, wanted}, known);
    error = ValidSensorName(wanted) ? QStringLiteral("--sensor %1: no sensor of the port is called that; name it by "
                                                     "its address and channel, such as 0x68:1")
                                          .arg(text)
                                    : Refusal(text);
    return std::nullopt;
}
