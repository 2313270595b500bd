// A stand-in for a person's --on-alarm command: appends what it was told in
// its environment, one line a call, to the file named by its argument.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    std::FILE* log = std::fopen(argv[1], "a");
    if (!log)
        return 1;
    const auto value = [](const char* name) {
        const char* text = std::getenv(name);
        return text ? text : "(unset)";
    };
    std::fprintf(log, "%s %s [%s] [%s] %s %s %s\n", value("THERMOMETER_EVENT"), value("THERMOMETER_ALARM"),
                 value("THERMOMETER_CELSIUS"), value("THERMOMETER_LIMIT"), value("THERMOMETER_PORT"),
                 value("THERMOMETER_SENSOR"), value("THERMOMETER_TIME"));
    return std::fclose(log) == 0 ? 0 : 1;
}
