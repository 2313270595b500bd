#include "sensor/raw_to_temp.h"

#include <gtest/gtest.h>

namespace {

TEST(RawToTemp, HundredthsOfADegreeTruncatedTowardZero)
{
    const struct {
        std::int32_t Raw;
        std::int32_t Hundredths;
    } cases[] = {
        {8000, 2500}, {7999, 2499}, {320, 100},   {3, 0},         {4, 1},           {-4, -1},
        {-1, 0},      {-320, -100}, {-321, -100}, {32767, 10239}, {-32768, -10240}, {0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RawToTemp(c.Raw), c.Hundredths) << "raw " << c.Raw;
}

}  // namespace
