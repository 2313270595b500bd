#pragma once

#include "store/reading_store.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

constexpr std::int64_t Second = 1000;
constexpr std::int64_t T0 = 1'797'000'000'000;  // a December day in 2026, on a minute

// A store in a folder of the test's own.
class TStoreTest : public testing::Test {
protected:
    std::string Path() const { return Folder.filePath(QStringLiteral("readings.sqlite")).toStdString(); }

    // The stored ticks of a port (every port when empty), as the export reads them.
    std::vector<TReadingStore::TStoredTick> StoredTicks(const std::string& port = {})
    {
        TReadingStore store(Path(), TReadingStore::TAccess::Read, T0);
        std::vector<TReadingStore::TStoredTick> ticks;
        store.ForEachTick(port, 0, INT64_MAX, [&](const TReadingStore::TStoredTick& tick) { ticks.push_back(tick); });
        return ticks;
    }

    static TReadingStore::TItem Begin(std::int64_t run, const std::string& port, std::int64_t time)
    {
        TReadingStore::TItem item;
        item.Kind = TReadingStore::TItem::Begin;
        item.Run = run;
        item.Port = port;
        item.Time = time;
        return item;
    }
    static TReadingStore::TItem Tick(std::int64_t run, std::int64_t time, std::optional<std::int32_t> hundredths,
                                     TGapCause cause = TGapCause::None)
    {
        TReadingStore::TItem item;
        item.Run = run;
        item.Reading = {time, hundredths, hundredths ? TGapCause::None : cause};
        return item;
    }
    static TReadingStore::TItem AlarmChange(std::int64_t run, const TAlarmEvent& event)
    {
        TReadingStore::TItem item;
        item.Kind = TReadingStore::TItem::AlarmChange;
        item.Run = run;
        item.Alarm = event;
        return item;
    }
    static TReadingStore::TItem End(std::int64_t run, std::int64_t time)
    {
        TReadingStore::TItem item;
        item.Kind = TReadingStore::TItem::End;
        item.Run = run;
        item.Time = time;
        return item;
    }

    // A run on COM1 from T0: `seconds` ticks a second apart, each with what
    // `value` gives for its second (none: a gap).
    static std::vector<TReadingStore::TItem> SecondTicks(
        int seconds, const std::function<std::optional<std::int32_t>(int)>& value)
    {
        std::vector<TReadingStore::TItem> items = {Begin(1, "COM1", T0)};
        for (int s = 0; s < seconds; ++s)
            items.push_back(Tick(1, T0 + s * Second, value(s), TGapCause::NoAnswer));
        return items;
    }

    static QByteArray HashOf(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }

    QTemporaryDir Folder;
};
