#include "design_fonts.h"

void DesignFonts::Register()
{
    // The IPA Gothic fonts are drawn to the same metrics as the designed ones.
    QFont::insertSubstitutions(Proportional(), {QStringLiteral("IPAPGothic"), QStringLiteral("IPA Pゴシック")});
    QFont::insertSubstitutions(FixedPitch(), {QStringLiteral("IPAGothic"), QStringLiteral("IPAゴシック")});
}

QFont DesignFonts::Font(const QString& family, int pixels)
{
    QFont font(family);
    font.setPixelSize(pixels);
    return font;
}
