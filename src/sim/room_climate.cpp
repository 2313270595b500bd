#include "room_climate.h"

#include <cmath>

TRoomClimate::TRoomClimate(double degrees, double swing)
    : Degrees(degrees), Swing(swing), Noise(std::random_device{}()),
      Start(std::chrono::steady_clock::now() - std::chrono::seconds(Noise() % (37 * 60)))
{
}

std::int16_t TRoomClimate::operator()()
{
    constexpr double Pi = 3.14159265358979323846;
    const double minutes = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count() / 60;
    // Two slow swings (10 and 37 minutes, two thirds and a third of the
    // whole) and noise of a few hundredths.
    const double degrees = Degrees + Swing * (2 * std::sin(2 * Pi * minutes / 10) + std::sin(2 * Pi * minutes / 37 + 1)) / 3 +
                           std::uniform_real_distribution<double>(-0.04, 0.04)(Noise);
    return static_cast<std::int16_t>(std::lround(degrees * 320));
}
