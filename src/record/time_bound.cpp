#include "time_bound.h"

#include <QDate>
#include <QDateTime>

std::optional<std::int64_t> ParseTimeBound(const QString& text, bool end)
{
    const QString trimmed = text.trimmed();
    // Qt reads the date at the head of a longer text too: a date is ten
    // characters.
    const QDate date = trimmed.size() == 10 ? QDate::fromString(trimmed, Qt::ISODate) : QDate();
    if (date.isValid()) {
        const QDateTime start = date.startOfDay();
        return end ? date.addDays(1).startOfDay().toMSecsSinceEpoch() - 1 : start.toMSecsSinceEpoch();
    }
    QString iso = trimmed;
    if (iso.size() > 10 && iso[10] == QLatin1Char(' '))
        iso[10] = QLatin1Char('T');
    const QDateTime time = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!time.isValid() || !iso.contains(QLatin1Char('T')))
        return std::nullopt;
    return time.toMSecsSinceEpoch();
}
