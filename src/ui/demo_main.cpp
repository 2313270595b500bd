// The thermometer on a simulated interface board, for trying it without the
// hardware: any port name opens, and the converter sees a room's temperature.
// THERMO_DEMO_ADAPTER names the kind of port the board is reached through
// (see sim/adapter_profile.h); the default is a port on the motherboard.
// THERMO_DEMO_SENSORS=1 gives a board with several converters and sensors
// (see sim/demo_sensors.h) to choose from with センサー… in the menu.
#include "application.h"
#include "os/native_services.h"
#include "os/port_list.h"
#include "sim/adapter_profile.h"
#include "sim/demo_sensors.h"
#include "sim/room_climate.h"
#include "sim/sim_board.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    TNativeServices native;
    TSimBoard board([&native] { return native.ReadTicks(); });
    board.Converter().SetSampleSource(TRoomClimate());
    const char* sensors = std::getenv("THERMO_DEMO_SENSORS");
    if (sensors && std::string(sensors) == "1")
        UseDemoSensors(board);
    const char* adapter = std::getenv("THERMO_DEMO_ADAPTER");
    if (adapter && *adapter && !UseAdapter(adapter, board)) {
        std::fprintf(stderr, "thermometer-demo: THERMO_DEMO_ADAPTER: no adapter called '%s'\n", adapter);
        return 1;
    }
    const std::string adapterName = adapter ? adapter : "";
    return RunApplication(argc, argv, board, [] { return ListSerialPorts(); },
                          [adapterName](const std::string&) { return SimulatedPortFacts(adapterName); },
                          // The simulated readings are kept apart from real ones.
                          QStringLiteral("demo-readings.sqlite"));
}
