/*
 * Computes each sample from the time since construction, so the drift follows the clock and not
 * the number of calls.
 */
#include "room_climate.h"

#include <cmath>

TRoomClimate::TRoomClimate() : Start(std::chrono::steady_clock::now()), Noise(std::random_device{}()) {}

std::int16_t TRoomClimate::operator()()
{
    constexpr double Pi = 3.14159265358979323846;
    const double minutes = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count() / 60;
    // Two slow swings (10 and 37 minutes) and noise of a few hundredths.
    const double degrees = 22.5 + 0.8 * std::sin(2 * Pi * minutes / 10) + 0.4 * std::sin(2 * Pi * minutes / 37 + 1) +
                           std::uniform_real_distribution<double>(-0.04, 0.04)(Noise);
    // At most 23.74 degrees, 23.74 * 320 rounds to 7597, well inside 16 bits.
    return static_cast<std::int16_t>(std::lround(degrees * 320));
}
