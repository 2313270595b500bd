/*
 * Writes temperatures and their differences, given in hundredths of a degree Celsius, as text in
 * the chosen unit.
 */
#include "unit_text.h"

#include "sensor/temp_text.h"

QString UnitSign(TTempUnit unit)
{
    switch (unit) {
    case TTempUnit::Celsius: return QStringLiteral("℃");
    case TTempUnit::Fahrenheit: return QStringLiteral("°F");
    case TTempUnit::Kelvin: return QStringLiteral(" K");
    }
    // Reached only by a value outside the enumeration, which is then shown as Celsius.
    return QStringLiteral("℃");
}

QString ShownDifference(std::int32_t celsiusHundredths, TTempUnit unit)
{
    return QString::fromLatin1(TempText(DifferenceToUnit(celsiusHundredths, unit)));
}

QString ShownTemp(std::optional<std::int32_t> celsiusHundredths, TTempUnit unit)
{
    const QString number =
        celsiusHundredths ? QString::fromLatin1(TempText(ToUnit(*celsiusHundredths, unit))) : QStringLiteral("--.--");
    return number + UnitSign(unit);
}
