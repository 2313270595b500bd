#include "design_fonts.h"

#include <QFontDatabase>

namespace {

bool Installed(const QString& family)
{
    if (QFontDatabase::hasFamily(family))
        return true;
    for (const QString& substitute : QFont::substitutes(family))
        if (QFontDatabase::hasFamily(substitute))
            return true;
    return false;
}

}  // namespace

void DesignFonts::Register()
{
    // The IPA Gothic fonts are drawn to the same metrics as the designed ones.
    QFont::insertSubstitutions(Proportional(), {QStringLiteral("IPAPGothic"), QStringLiteral("IPA Pゴシック")});
    QFont::insertSubstitutions(FixedPitch(), {QStringLiteral("IPAGothic"), QStringLiteral("IPAゴシック")});
}

// The designed fonts, and the IPA fonts standing in for them, hold every
// character the windows show. Letting Qt look for other fonts to fill gaps
// costs a fontconfig search per family and script as the window starts (a
// fifth of its start-up), so it is asked only where neither is installed.
QFont DesignFonts::Font(const QString& family, int pixels)
{
    QFont font(family);
    font.setPixelSize(pixels);
    if (Installed(family))
        font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}
