#pragma once

// A store as months of recording leave it, generated rather than recorded:
// a reading a second for the last 30 days, and minute summaries (with their
// coarser levels) for `summaryDays` before them, of the first sensor of port
// COM1, the temperature a daily swing of ±4 °C around 20 °C. Further
// sensors (0x69 to 0x6F, channel 1, "sensor1" on) hold minute summaries of
// the whole time, a degree apart: a history of more than a day reads their
// summaries alone, and ticks of eight sensors would take minutes to make.
#include "store/reading_store.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

inline std::int32_t Temperature(std::int64_t time)
{
    constexpr double Day = 24 * 3600 * 1000.0;
    return static_cast<std::int32_t>(std::lround(2000 + 400 * std::sin(static_cast<double>(time) * 6.2831853 / Day)));
}

// Makes the store at `path`, its newest reading just before `now` (UTC, on a
// minute); returns the file's size.
inline std::int64_t MakeLongStore(const std::string& path, std::int64_t now, int summaryDays, int sensors = 1)
{
    constexpr std::int64_t Second = 1000;
    constexpr std::int64_t Minute = 60 * Second;
    constexpr std::int64_t Day = 24 * 60 * Minute;
    TReadingStore store(path, TReadingStore::TAccess::Write, now);
    TReadingStore::TRunIds runs;
    std::vector<std::int64_t> touched;
    std::vector<TReadingStore::TItem> items(1);
    items[0].Kind = TReadingStore::TItem::Begin;
    items[0].Run = 1;
    items[0].Port = "COM1";
    items[0].Time = now - 30 * Day;
    // One sensor: the port's own, named after it.
    for (int i = 0; i < sensors && sensors > 1; ++i)
        items[0].Sensors.push_back(
            {{"COM1", TSensorId::FirstAddress + i, 1}, i == 0 ? "COM1" : "sensor" + std::to_string(i)});
    for (std::int64_t t = now - 30 * Day; t < now; t += Second) {
        TReadingStore::TItem tick;
        tick.Run = 1;
        tick.Reading = {t, Temperature(t), TGapCause::None};
        items.push_back(tick);
    }
    TReadingStore::TItem end;
    end.Kind = TReadingStore::TItem::End;
    end.Run = 1;
    end.Time = now - Second;
    items.push_back(end);
    store.Write(items, runs, touched);
    store.Summarise(touched, {runs.at(1)});
    // The days before: only their summaries are left.
    TSqliteStatement minute(store.Db(),
                            "INSERT INTO minutes(m, sensor, n, gaps, lo, hi, sum, last_t, last_c) "
                            "VALUES(?1, (SELECT id FROM sensors WHERE address = ?6), 60, 0, ?2, ?3, ?4, "
                            "?1 * 60000 + 59000, ?5)");
    std::vector<std::int64_t> old;
    store.Db().Exec("BEGIN");
    for (int i = 0; i < sensors; ++i) {
        const std::int64_t until = i == 0 ? now - 30 * Day : now;
        for (std::int64_t m = (now - (30 + summaryDays) * Day) / Minute; m < until / Minute; ++m) {
            const std::int32_t t = Temperature(m * Minute) + 100 * i;
            minute.Bind(1, m).Bind(2, t - 20).Bind(3, t + 20).Bind(4, 60LL * t).Bind(5, t)
                .Bind(6, std::int64_t{TSensorId::FirstAddress + i}).Run();
            old.push_back(m);
        }
    }
    store.Db().Exec("COMMIT");
    store.Summarise(old);
    store.Checkpoint();
    return store.FileBytes();
}
