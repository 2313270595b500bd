#pragma once

#include <QImage>

#include <cstdint>
#include <optional>

// The tray icon's picture: the temperature in whole degrees, drawn in block
// digits that stay sharp at 16 and 24 pixels (a font's outlines blur there),
// white on navy, or on red while an alarm is on. No reading, or one the
// three places cannot hold, shows as "--".
QImage TrayPicture(std::optional<std::int32_t> hundredths, bool alarm, int size);

// What the picture says: "23", "-5", "100" or "--".
QByteArray TrayText(std::optional<std::int32_t> hundredths);

// The block digit for '0'..'9' and '-': five rows of three cells, the
// highest bit leftmost.
const std::uint8_t* TrayGlyph(char character);
constexpr int TrayGlyphWidth = 3;
constexpr int TrayGlyphHeight = 5;
