#pragma once

#include "sim_board.h"

// A board with several sensors for the demos: an MCP3424 at 0x68 with a
// fridge (about 4 degrees), a freezer (-18), the room (21) and an incubator
// (37) on its four channels, and an MCP3422 at 0x69 with the outside air
// (about 9) and a cellar (13); each drifts a little.
void UseDemoSensors(TSimBoard& board);
