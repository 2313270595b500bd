/*
 * Pins the way from a converter sample to the text shown: the sample to hundredths of a degree,
 * then those to text.
 */
#include "sensor/raw_to_temp.h"
#include "sensor/temp_text.h"

#include <gtest/gtest.h>

namespace {

TEST(RawToTemp, HundredthsOfADegreeTruncatedTowardZero)
{
    // One count is 5/16 of a hundredth: 7999 gives 2499.69, cut to 2499, and -1 gives -0.31, cut
    // to 0.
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

TEST(TempText, WholeDegreesAndTwoDigitsWithTheSignOnlyBelowZero)
{
    // -1 and -99 have 0 whole degrees, so the sign cannot come from the whole part.
    const struct {
        std::int32_t Hundredths;
        const char* Text;
    } cases[] = {
        {2500, "25.00"}, {2499, "24.99"}, {0, "0.00"},       {1, "0.01"},           {-1, "-0.01"},
        {-99, "-0.99"},  {-905, "-9.05"}, {10239, "102.39"}, {-10240, "-102.40"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TempText(c.Hundredths), c.Text) << c.Hundredths;
}

}  // namespace
