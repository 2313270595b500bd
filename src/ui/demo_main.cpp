// The thermometer on a simulated interface board, for trying it without the
// hardware: any port name opens, and the converter sees a room's temperature.
#include "application.h"
#include "os/native_services.h"
#include "os/port_list.h"
#include "sim/room_climate.h"
#include "sim/sim_board.h"

int main(int argc, char** argv)
{
    TNativeServices native;
    TSimBoard board([&native] { return native.ReadTicks(); });
    board.Converter().SetSampleSource(TRoomClimate());
    return RunApplication(argc, argv, board, [] { return ListSerialPorts(); });
}
