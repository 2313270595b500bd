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

    // The stored ticks of a port (every port when empty), and of a sensor
    // (every sensor when empty), as the export reads them.
    std::vector<TReadingStore::TStoredTick> StoredTicks(const std::string& port = {}, const std::string& sensor = {})
    {
        TReadingStore store(Path(), TReadingStore::TAccess::Read, T0);
        std::vector<TReadingStore::TStoredTick> ticks;
        store.ForEachTick(
            port, 0, INT64_MAX, [&](const TReadingStore::TStoredTick& tick) { ticks.push_back(tick); }, -1, sensor);
        return ticks;
    }

    // A run's start; no sensors: the one at 0x68 channel 1, named after the port.
    static TReadingStore::TItem Begin(std::int64_t run, const std::string& port, std::int64_t time,
                                      std::vector<TSensor> sensors = {})
    {
        TReadingStore::TItem item;
        item.Kind = TReadingStore::TItem::Begin;
        item.Run = run;
        item.Port = port;
        item.Time = time;
        item.Sensors = std::move(sensors);
        return item;
    }
    static TReadingStore::TItem Tick(std::int64_t run, std::int64_t time, std::optional<std::int32_t> hundredths,
                                     TGapCause cause = TGapCause::None, std::uint8_t sensor = 0)
    {
        TReadingStore::TItem item;
        item.Run = run;
        item.Reading = {time, hundredths, hundredths ? TGapCause::None : cause};
        item.Reading.Sensor = sensor;
        return item;
    }
    static TReadingStore::TItem AlarmChange(std::int64_t run, const TAlarmEvent& event, std::uint8_t sensor = 0)
    {
        TReadingStore::TItem item;
        item.Kind = TReadingStore::TItem::AlarmChange;
        item.Run = run;
        item.Alarm = event;
        item.Alarm.Sensor = sensor;
        return item;
    }
    // A sensor on `port`.
    static TSensor Sensor(const std::string& port, std::int32_t address, std::int32_t channel, const std::string& name)
    {
        return {{port, address, channel}, name};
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
