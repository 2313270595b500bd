#include "sensor_id.h"

#include <cctype>
#include <cstdio>
#include <set>

bool ValidSensorName(const std::string& name)
{
    if (name.empty() || name.size() > SensorNameMost)
        return false;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (!(std::isalnum(u) && u < 0x80) && c != '-' && c != '_')
            return false;
    }
    return true;
}

std::string DefaultSensorName(std::int32_t address, std::int32_t channel)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X-%d", static_cast<unsigned>(address & 0xFF), static_cast<int>(channel));
    return text;
}

std::optional<TSensorSpec> ParseSensorSpec(const std::string& text)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    std::string address = text.substr(0, colon);
    if (address.size() > 2 && address[0] == '0' && (address[1] == 'x' || address[1] == 'X'))
        address = address.substr(2);
    if (address.size() != 2 || !std::isxdigit(static_cast<unsigned char>(address[0])) ||
        !std::isxdigit(static_cast<unsigned char>(address[1])))
        return std::nullopt;
    TSensorSpec spec;
    spec.Address = static_cast<std::int32_t>(std::stoi(address, nullptr, 16));
    if (spec.Address < TSensorId::FirstAddress || spec.Address > TSensorId::LastAddress)
        return std::nullopt;

    const std::size_t equals = text.find('=', colon);
    const std::string channel = text.substr(colon + 1, equals == std::string::npos ? std::string::npos : equals - colon - 1);
    if (channel.size() != 1 || channel[0] < '1' || channel[0] > '0' + TSensorId::Channels)
        return std::nullopt;
    spec.Channel = channel[0] - '0';
    if (equals != std::string::npos) {
        spec.Name = text.substr(equals + 1);
        if (!ValidSensorName(spec.Name))
            return std::nullopt;
    }
    return spec;
}

std::string SensorListProblem(const std::vector<TSensorSpec>& specs)
{
    std::set<std::pair<std::int32_t, std::int32_t>> inputs;
    std::set<std::string> names;
    for (const TSensorSpec& spec : specs) {
        if (!inputs.insert({spec.Address, spec.Channel}).second)
            return "the sensor " + DefaultSensorName(spec.Address, spec.Channel) + " is named twice";
        const std::string name = spec.Name.empty() ? DefaultSensorName(spec.Address, spec.Channel) : spec.Name;
        if (!names.insert(name).second)
            return "two sensors are called " + name;
    }
    return {};
}

std::vector<TSensor> SensorsOf(const std::vector<TSensorSpec>& specs, const std::string& stablePort,
                               const std::string& portName)
{
    if (specs.empty())
        return {TSensor{TSensorId{stablePort, TSensorId::FirstAddress, 1}, portName}};
    std::vector<TSensor> sensors;
    sensors.reserve(specs.size());
    for (const TSensorSpec& spec : specs)
        sensors.push_back({TSensorId{stablePort, spec.Address, spec.Channel},
                           spec.Name.empty() ? DefaultSensorName(spec.Address, spec.Channel) : spec.Name});
    return sensors;
}
