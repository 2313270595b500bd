/*
 * Turns typed requests such as "0x6a:2=freezer" into picks, looks for clashes in a list of them
 * and makes the sensors of a run. ParseSensorPick judges one request alone, while
 * SensorListProblem compares the picks with each other. SensorsOf takes its list as it is, so the
 * check belongs before it. Both give an unnamed pick its DefaultSensorName, so the name checked is
 * the name the sensor gets.
 */
#include "sensor_id.h"

#include <cctype>
#include <cstdio>
#include <set>

bool ValidSensorName(const std::string& name)
{
    if (name.empty() || name.size() > SensorNameMost)
        return false;
    for (const char c : name) {
        // isalnum needs a value in the range of unsigned char and, in some locales, accepts bytes
        // above 0x7F; the limit of 0x80 keeps names ASCII.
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

std::optional<TSensorPick> ParseSensorPick(const std::string& text)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    std::string address = text.substr(0, colon);
    if (address.size() > 2 && address[0] == '0' && (address[1] == 'x' || address[1] == 'X'))
        address = address.substr(2);
    // Exactly two hexadecimal digits, so stoi below can neither throw nor overflow; a bare "0x"
    // fails on its x.
    if (address.size() != 2 || !std::isxdigit(static_cast<unsigned char>(address[0])) ||
        !std::isxdigit(static_cast<unsigned char>(address[1])))
        return std::nullopt;
    TSensorPick pick;
    pick.Address = static_cast<std::int32_t>(std::stoi(address, nullptr, 16));
    if (pick.Address < TSensorId::FirstAddress || pick.Address > TSensorId::LastAddress)
        return std::nullopt;

    const std::size_t equals = text.find('=', colon);
    const std::string channel = text.substr(colon + 1, equals == std::string::npos ? std::string::npos : equals - colon - 1);
    if (channel.size() != 1 || channel[0] < '1' || channel[0] > '0' + TSensorId::Channels)
        return std::nullopt;
    pick.Channel = channel[0] - '0';
    // "0x6a:2=" is refused, as its name is there but empty; without the = Name stays empty, which
    // means the default.
    if (equals != std::string::npos) {
        pick.Name = text.substr(equals + 1);
        if (!ValidSensorName(pick.Name))
            return std::nullopt;
    }
    return pick;
}

std::string SensorListProblem(const std::vector<TSensorPick>& picks)
{
    std::set<std::pair<std::int32_t, std::int32_t>> inputs;
    std::set<std::string> names;
    for (const TSensorPick& pick : picks) {
        if (!inputs.insert({pick.Address, pick.Channel}).second)
            return "the sensor " + DefaultSensorName(pick.Address, pick.Channel) + " is named twice";
        // An unnamed pick counts under its default name, so 0x68:1 without a name clashes with
        // 0x68:2 called "0x68-1".
        const std::string name = pick.Name.empty() ? DefaultSensorName(pick.Address, pick.Channel) : pick.Name;
        if (!names.insert(name).second)
            return "two sensors are called " + name;
    }
    return {};
}

std::vector<TSensor> SensorsOf(const std::vector<TSensorPick>& picks, const std::string& stablePort,
                               const std::string& portName)
{
    if (picks.empty())
        return {TSensor{TSensorId{stablePort, TSensorId::FirstAddress, 1}, portName}};
    std::vector<TSensor> sensors;
    sensors.reserve(picks.size());
    for (const TSensorPick& pick : picks)
        sensors.push_back({TSensorId{stablePort, pick.Address, pick.Channel},
                           pick.Name.empty() ? DefaultSensorName(pick.Address, pick.Channel) : pick.Name});
    return sensors;
}
