// The times --since and --until take.
#include "record/time_bound.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

TEST(TimeBound, DatesTimesAndOffsets)
{
    // Builds the expected instant in the machine's own time zone, so these rows hold wherever the
    // test runs; just the rows with Z or an offset can carry fixed numbers.
    const auto local = [](int y, int mo, int d, int h, int mi, int s = 0, int ms = 0) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms)).toMSecsSinceEpoch();
    };
    // End moves a bare date to the last millisecond of its day, 23:59:59.999; with a time given it
    // changes nothing, so 09:30:15 stays at .000 even as an end.
    const struct {
        const char* Text;
        bool End;
        std::optional<std::int64_t> Expected;
    } cases[] = {
        {"2026-12-15", false, local(2026, 12, 15, 0, 0)},
        {"2026-12-15", true, local(2026, 12, 15, 23, 59, 59, 999)},
        {"2026-12-15T09:30", false, local(2026, 12, 15, 9, 30)},
        {"2026-12-15 09:30:15", true, local(2026, 12, 15, 9, 30, 15)},
        {"2026-12-15T09:30:15.250", false, local(2026, 12, 15, 9, 30, 15, 250)},
        {"2026-12-15T00:30:00Z", false, 1'797'294'600'000},
        {"2026-12-15T09:30:00+09:00", false, 1'797'294'600'000},
        {"yesterday", false, std::nullopt},
        {"2026-13-01", false, std::nullopt},
        {"09:30", false, std::nullopt},
        {"", true, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseTimeBound(QString::fromLatin1(c.Text), c.End), c.Expected) << c.Text << (c.End ? " (end)" : "");
}

}  // namespace
