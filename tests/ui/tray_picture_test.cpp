// The tray icon's picture read back as a person reads it: the white cells
// found, split into characters at the blank columns between them, and each
// character's cells matched against the digits. A picture that blurs, runs
// digits together or crops one reads wrong.
#include "ui/tray_icon.h"
#include "ui/tray_picture.h"

#include <QColor>
#include <QDateTime>
#include <QImage>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

bool Lit(const QImage& picture, int x, int y)
{
    return picture.pixelColor(x, y) == QColor(Qt::white);
}

// Every pixel is the background, white, or a corner's edge: no grey
// smudges inside the digits.
bool Crisp(const QImage& picture, const QColor& background)
{
    const int size = picture.width();
    for (int y = size / 6; y < size - size / 6; ++y)
        for (int x = size / 6; x < size - size / 6; ++x) {
            const QColor colour = picture.pixelColor(x, y);
            if (colour != QColor(Qt::white) && colour != background)
                return false;
        }
    return true;
}

std::string Read(const QImage& picture)
{
    const int size = picture.width();
    std::vector<bool> column(size, false);
    int top = size;
    int bottom = -1;
    for (int x = 0; x < size; ++x)
        for (int y = 0; y < size; ++y)
            if (Lit(picture, x, y)) {
                column[x] = true;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    std::string text;
    for (int x = 0; x < size;) {
        if (!column[x]) {
            ++x;
            continue;
        }
        int end = x;
        while (end < size && column[end])
            ++end;
        // A character's cells: its lit columns are one, two or three cells
        // wide, and "1" and "-" may leave blank cells at its sides; the
        // digit's height is five cells.
        const double cellHigh = (bottom - top + 1) / 5.0;
        std::string best = "?";
        for (const char candidate : std::string("0123456789-")) {
            const std::uint8_t* glyph = TrayGlyph(candidate);
            int first = 3, last = -1;
            for (int row = 0; row < 5; ++row)
                for (int c = 0; c < 3; ++c)
                    if (glyph[row] & (4 >> c)) {
                        first = std::min(first, c);
                        last = std::max(last, c);
                    }
            const double cellWide = static_cast<double>(end - x) / (last - first + 1);
            bool same = true;
            for (int row = 0; row < 5 && same; ++row)
                for (int c = first; c <= last && same; ++c) {
                    const int px = x + static_cast<int>((c - first + 0.5) * cellWide);
                    const int py = top + static_cast<int>((row + 0.5) * cellHigh);
                    same = Lit(picture, px, py) == bool(glyph[row] & (4 >> c));
                }
            if (same) {
                best = std::string(1, candidate);
                break;
            }
        }
        text += best;
        x = end;
    }
    return text;
}

TEST(TrayPicture, ReadsBackAtEverySize)
{
    const struct {
        std::optional<std::int32_t> Hundredths;
        const char* Shown;
    } cases[] = {{2349, "23"}, {2350, "24"}, {-512, "-5"}, {-49, "0"}, {10000, "100"}, {-1234, "-12"},
                 {888, "9"},   {std::nullopt, "--"}, {123456, "--"}};
    for (const int size : {16, 24, 32}) {
        for (const auto& test : cases) {
            SCOPED_TRACE(std::to_string(size) + " px, " + test.Shown);
            EXPECT_EQ(TrayText(test.Hundredths), QByteArray(test.Shown));
            const QImage picture = TrayPicture(test.Hundredths, false, size);
            ASSERT_EQ(picture.size(), QSize(size, size));
            if (std::string(test.Shown) != "--") {  // dashes alone: see below
                EXPECT_EQ(Read(picture), test.Shown);
            }
            EXPECT_TRUE(Crisp(picture, QColor(0x00, 0x00, 0x80)));
        }
    }
}

// Two dashes side by side, level with the middle of a digit.
TEST(TrayPicture, NoReadingIsTwoDashes)
{
    for (const int size : {16, 24}) {
        const QImage dashes = TrayPicture(std::nullopt, false, size);
        const QImage eight = TrayPicture(8800, false, size);
        int runs = 0;
        bool inRun = false;
        for (int x = 0; x < size; ++x) {
            bool any = false;
            for (int y = 0; y < size; ++y) {
                if (!Lit(dashes, x, y))
                    continue;
                any = true;
                EXPECT_TRUE(Lit(eight, x, y)) << "a dash is the middle bar of an eight";
            }
            runs += any && !inRun;
            inRun = any;
        }
        EXPECT_EQ(runs, 2) << size;
    }
}

// Two digits fill most of 16 pixels: strokes of two pixels, never one.
TEST(TrayPicture, TwoDigitsAreBoldAtSixteenPixels)
{
    const QImage picture = TrayPicture(2500, false, 16);
    int lit = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            lit += Lit(picture, x, y);
    EXPECT_GE(lit, 2 * 2 * (11 + 11));  // "2" and "5" have eleven cells each, of 2×2 pixels
}

TEST(TrayPicture, RedWhileAnAlarmIsOn)
{
    const QImage calm = TrayPicture(2500, false, 16);
    const QImage alarm = TrayPicture(2500, true, 16);
    EXPECT_EQ(calm.pixelColor(8, 1), QColor(0x00, 0x00, 0x80));
    EXPECT_EQ(alarm.pixelColor(8, 1), QColor(0xFF, 0x00, 0x00));
    EXPECT_TRUE(Crisp(alarm, QColor(0xFF, 0x00, 0x00)));
    EXPECT_EQ(Read(alarm), "25");
}

}  // namespace

// What the icon says beside its picture: the tooltip and the menu.
namespace {

TEST(TrayIcon, TheTooltipGivesTheTemperatureItsTimeAndThePort)
{
    int shown = 0, startedOrStopped = 0, quit = 0;
    TTrayIcon tray([&] { ++shown; }, [&] { ++startedOrStopped; }, [&] { ++quit; });
    const QDateTime at(QDate(2026, 12, 16), QTime(9, 5, 7));
    tray.SetReading(2512, at.toMSecsSinceEpoch(), QStringLiteral("ttyUSB0"), false, TTempUnit::Celsius);
    EXPECT_EQ(tray.Icon.toolTip(), QStringLiteral("25.12℃  09:05:07  ttyUSB0"));
    tray.SetReading(std::nullopt, at.toMSecsSinceEpoch(), QStringLiteral("ttyUSB0"), true, TTempUnit::Celsius);
    EXPECT_EQ(tray.Icon.toolTip(), QStringLiteral("--.--℃  09:05:07  ttyUSB0"));
    tray.SetReading(-4000, at.toMSecsSinceEpoch(), QStringLiteral("ttyUSB0"), false, TTempUnit::Fahrenheit);
    EXPECT_EQ(tray.Icon.toolTip(), QStringLiteral("-40.00°F  09:05:07  ttyUSB0"));
    tray.SetReading(2500, at.toMSecsSinceEpoch(), QStringLiteral("ttyUSB0"), false, TTempUnit::Kelvin);
    EXPECT_EQ(tray.Icon.toolTip(), QStringLiteral("298.15 K  09:05:07  ttyUSB0"));

    tray.SetMeasuring(true);
    EXPECT_EQ(tray.StartStopAction->text(), QStringLiteral("停止(&S)"));
    tray.SetMeasuring(false);
    EXPECT_EQ(tray.StartStopAction->text(), QStringLiteral("測定(&M)"));
    tray.ShowAction->trigger();
    tray.StartStopAction->trigger();
    tray.QuitAction->trigger();
    EXPECT_EQ(shown + startedOrStopped + quit, 3);
    EXPECT_EQ(shown * startedOrStopped * quit, 1);
}

}  // namespace
