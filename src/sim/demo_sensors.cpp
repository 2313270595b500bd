#include "demo_sensors.h"

#include "room_climate.h"

namespace {

struct TDemoSensor {
    std::uint8_t Address;
    int Channel;
    double Degrees;
    double Swing;
};

// Each place drifts as its kind does: a freezer's compressor swings it
// widely, an incubator holds tight, the outside air wanders most.
constexpr TDemoSensor DemoSensors[] = {
    {0x68, 1, 4.0, 0.6},  {0x68, 2, -18.0, 1.0}, {0x68, 3, 21.0, 1.2},
    {0x68, 4, 37.0, 0.15}, {0x69, 1, 9.0, 2.5},   {0x69, 2, 13.0, 0.3},
};

}  // namespace

void UseDemoSensors(TSimBoard& board)
{
    board.AddConverter(0x68, 4);
    board.AddConverter(0x69, 2);
    for (const TDemoSensor& sensor : DemoSensors)
        board.ConverterAt(sensor.Address)->SetSampleSource(sensor.Channel, TRoomClimate(sensor.Degrees, sensor.Swing));
}
