#pragma once

#include <chrono>
#include <cstdint>
#include <random>

// A place's temperature as the converter sees it: slowly drifting around
// `degrees` (a room's 22.5 unless told), by up to about `swing` degrees, with
// a little noise. Each one starts at its own point of its swings.
class TRoomClimate {
public:
    explicit TRoomClimate(double degrees = 22.5, double swing = 1.2);
    // The sample, in converter counts (320 per degree).
    std::int16_t operator()();

private:
    double Degrees;
    double Swing;
    std::minstd_rand Noise;
    std::chrono::steady_clock::time_point Start;
};
