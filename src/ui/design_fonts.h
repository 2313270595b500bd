#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// The window's fonts keep their designed names; where those fonts are not
// installed they resolve to metric-compatible ones.
namespace DesignFonts {

inline QString Proportional() { return QStringLiteral("ＭＳ Ｐゴシック"); }
inline QString FixedPitch() { return QStringLiteral("ＭＳ ゴシック"); }

void Register();
// A designed font at a character height in pixels.
QFont Font(const QString& family, int pixels);

}  // namespace DesignFonts
