/*
 * Turns a reading in hundredths into a small square image of block digits. TrayPicture paints the
 * background, gets its characters from TrayText, and looks up each one's bit rows through
 * TrayGlyph. Nothing is kept between calls.
 */
#include "tray_picture.h"

#include <QPainter>

#include <algorithm>

namespace {

constexpr std::uint8_t Glyphs[11][TrayGlyphHeight] = {
    {07, 05, 05, 05, 07},  // 0
    {02, 06, 02, 02, 07},  // 1
    {07, 01, 07, 04, 07},  // 2
    {07, 01, 07, 01, 07},  // 3
    {05, 05, 07, 01, 01},  // 4
    {07, 04, 07, 01, 07},  // 5
    {07, 04, 07, 05, 07},  // 6
    {07, 01, 01, 01, 01},  // 7
    {07, 05, 07, 05, 07},  // 8
    {07, 05, 07, 01, 07},  // 9
    {00, 00, 07, 00, 00},  // -
};

const QColor Navy(0x00, 0x00, 0x80);
const QColor Red(0xFF, 0x00, 0x00);

}  // namespace

// Gives nullptr for a character without a glyph; the drawing loop doesn't test for it, so TrayText
// may produce only digits and '-'.
const std::uint8_t* TrayGlyph(char character)
{
    if (character >= '0' && character <= '9')
        return Glyphs[character - '0'];
    return character == '-' ? Glyphs[10] : nullptr;
}

QByteArray TrayText(std::optional<std::int32_t> hundredths)
{
    if (!hundredths)
        return "--";
    // To the nearest degree, halves away from zero: 23.50 is 24.
    const std::int32_t whole = (*hundredths >= 0 ? *hundredths + 50 : *hundredths - 50) / 100;
    // Tested after rounding: 99949 still gives 999, while 99950 gives 1000 and so "--".
    if (whole < -99 || whole > 999)
        return "--";
    return QByteArray::number(whole);
}

QImage TrayPicture(std::optional<std::int32_t> hundredths, bool alarm, int size)
{
    QImage picture(size, size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    // Without a pen, each rectangle covers exactly its own cells; an outline would spill into the
    // gaps.
    painter.setPen(Qt::NoPen);
    painter.setBrush(alarm ? Red : Navy);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal corner = size / 6.0;
    painter.drawRoundedRect(QRectF(0, 0, size, size), corner, corner);
    painter.setRenderHint(QPainter::Antialiasing, false);

    // Whole cells only: the tallest digits that leave a margin, and the
    // widest that fit side by side with a cell's gap between them.
    const QByteArray text = TrayText(hundredths);
    const int count = text.size();
    // At size 16 this is 12 / 5 = 2, so digits stand 10 pixels high.
    const int cellHigh = std::max(1, size * 3 / 4 / TrayGlyphHeight);
    int cellWide = 1;
    // Widths count in cells, gaps included: at size 16, "23" needs 7, so cells grow to 2 pixels
    // (14 fits in 14), but "100" needs 11 and stays at 1.
    while ((count * TrayGlyphWidth + count - 1) * (cellWide + 1) <= size - 2)
        ++cellWide;
    const int gap = cellWide;
    const int width = count * TrayGlyphWidth * cellWide + (count - 1) * gap;
    const int left = (size - width) / 2;
    const int top = (size - TrayGlyphHeight * cellHigh) / 2;
    painter.setBrush(Qt::white);
    for (int n = 0; n < count; ++n) {
        const std::uint8_t* glyph = TrayGlyph(text[n]);
        const int x0 = left + n * (TrayGlyphWidth * cellWide + gap);
        for (int row = 0; row < TrayGlyphHeight; ++row)
            for (int column = 0; column < TrayGlyphWidth; ++column)
                if (glyph[row] & (1 << (TrayGlyphWidth - 1 - column)))
                    painter.drawRect(x0 + column * cellWide, top + row * cellHigh, cellWide, cellHigh);
    }
    return picture;
}
