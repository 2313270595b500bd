#pragma once

#include <chrono>
#include <cstdint>
#include <random>

// A room's temperature as the converter sees it: slowly drifting around
// 22.5 degrees, with a little noise.
class TRoomClimate {
public:
    TRoomClimate();
    // The sample, in converter counts (320 per degree).
    std::int16_t operator()();

private:
    std::chrono::steady_clock::time_point Start;
    std::minstd_rand Noise;
};
