// What the web reads from the store: the readings streamed a thousand at a
// time (whatever the count, every tick once, in order, the JSON whole, each
// with its sensor; one sensor's alone when asked), the history's columns,
// figures, alarms and limits for each of the run's sensors, and the alarms.
#include "store/store_fixture.h"
#include "web/web_data.h"
#include "sensor/temp_text.h"
#include "web/web_state.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Record fills the store and closes it again; Streamed then opens the same path for reading and
// joins what the stream gives. Each test can therefore read what a finished writer left on disk.
class WebData : public TStoreTest {
protected:
    // `seconds` ticks on COM1, every seventh a gap, and a tick on COM2.
    void Record(int seconds)
    {
        TReadingStore store(Path(), TReadingStore::TAccess::Write, T0);
        TReadingStore::TRunIds runs;
        std::vector<std::int64_t> touched;
        // The seconds 3, 10, 17 and so on are gaps. Any other second has its own number as its
        // value, so second 4 reads 0.04 and a tick lost or out of order shows at once.
        std::vector<TReadingStore::TItem> items =
            SecondTicks(seconds, [](int s) { return s % 7 == 3 ? std::nullopt : std::optional<std::int32_t>(s); });
        // The COM2 tick lies between the first two seconds of COM1. A stream that did not keep to
        // its port would have one line too many.
        items.push_back(Begin(2, "COM2", T0));
        items.push_back(Tick(2, T0 + 500, 9999));
        store.Write(items, runs, touched);
        // Write fills the list and Summarise works from it, so the order of the two matters.
        store.Summarise(touched);
    }
    std::string Streamed(TLogFormat format, std::int64_t from = 0, std::int64_t to = INT64_MAX,
                         const std::string& sensor = {})
    {
        // The stream is given a reading store of its own and owns it, so the store lasts exactly
        // as long as the stream.
        TReadingsStream stream(std::make_unique<TReadingStore>(Path(), TReadingStore::TAccess::Read, T0), "COM1",
                               from, to, format, sensor);
        std::string all;
        // An empty part means the end, so every part before it must hold text. With no ticks at
        // all the CSV still gives its heading line.
        for (std::string part = stream.Next(); !part.empty(); part = stream.Next())
            all += part;
        return all;
    }
};

TEST_F(WebData, EveryTickOnceInOrderWhateverTheCount)
{
    // The counts lie around the batch of a thousand: none, one, one short of a batch, exactly one,
    // one over, and two and a half batches. Exactly 1000 is where a missing or doubled last batch
    // would show.
    for (const int seconds : {0, 1, 999, 1000, 1001, 2500}) {
        SCOPED_TRACE(seconds);
        // Every round needs a new store. SQLite keeps recent writes in the -wal file and its index
        // in -shm, so these must go together with the database or old data could meet the new
        // file.
        for (const char* file : {"", "-wal", "-shm"})
            QFile::remove(QString::fromStdString(Path() + file));
        Record(seconds);
        const QStringList lines = QString::fromStdString(Streamed(TLogFormat::Csv)).split('\n', Qt::SkipEmptyParts);
        // One line for each second and one for the heading. The gaps count as lines too.
        ASSERT_EQ(lines.size(), seconds + 1);
        EXPECT_EQ(lines[0], "time,celsius,raw_celsius,sensor");
        for (int s = 0; s < seconds; ++s) {
            // The second field is the temperature; a gap leaves it empty but keeps its commas.
            const QString value = lines[s + 1].section(',', 1, 1);
            ASSERT_EQ(value, s % 7 == 3 ? QString() : QString::fromStdString(TempText(s))) << s;
            ASSERT_EQ(lines[s + 1].section(',', 3), "COM1") << "the port's one sensor, named after it";
        }
        QJsonParseError error{};
        const QJsonArray json =
            QJsonDocument::fromJson(QByteArray::fromStdString(Streamed(TLogFormat::Json)), &error).array();
        // A comma missing or doubled where two batches meet would be an error here, before the
        // size is looked at.
        ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
        ASSERT_EQ(json.size(), seconds);
        // Entries 3 and 4 exist from five ticks on, so the small counts skip this. Second 3 is the
        // first gap and second 4 the first value after it.
        if (seconds > 4) {
            EXPECT_TRUE(json[3].toObject()["celsius"].isNull()) << "a gap has no number";
            EXPECT_EQ(json[4].toObject()["celsius"].toDouble(), 0.04);
            EXPECT_EQ(json[4].toObject()["sensor"].toString(), "COM1");
        }
    }
    // A span's ticks only, its ends included.
    const QStringList span = QString::fromStdString(Streamed(TLogFormat::Csv, T0 + 10 * Second, T0 + 12 * Second))
                                 .split('\n', Qt::SkipEmptyParts);
    // The heading and the seconds 10, 11 and 12. Second 10 is a gap and is still listed. The store
    // is the one left by the last round, with 2500 seconds.
    EXPECT_EQ(span.size(), 4);
}

TEST_F(WebData, TheHistoryHasItsColumnsFiguresAlarmsAndLimits)
{
    {
        TReadingStore store(Path(), TReadingStore::TAccess::Write, T0);
        TReadingStore::TRunIds runs;
        std::vector<std::int64_t> touched;
        // The value climbs by one each second, from 2000 to 2599, so a column's figures tell which
        // seconds went into it.
        std::vector<TReadingStore::TItem> items = SecondTicks(600, [](int s) { return 2000 + s; });
        // The two numbers after the time are the value and the limit. At the end they differ, 2200
        // against 2100, so a mix-up of the two would show.
        TAlarmEvent start{TAlarmKind::High, true, T0 + 100 * Second, 2100, 2100};
        TAlarmEvent end{TAlarmKind::High, false, T0 + 200 * Second, 2200, 2100};
        items.push_back(AlarmChange(1, start));
        items.push_back(AlarmChange(1, end));
        store.Write(items, runs, touched);
        store.Summarise(touched);
    }
    TAlarmSettings alarms;
    alarms.Upper = 2100;
    const TWebState state("COM1", alarms, 1000);
    TReadingStore store(Path(), TReadingStore::TAccess::Read, T0);
    // 600 seconds in 60 columns make ten seconds a column.
    const std::string json = HistoryJson(store, state, T0, T0 + 600 * Second, 60);
    const QJsonArray all = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object()["series"].toArray();
    ASSERT_EQ(all.size(), 1) << json;
    const QJsonObject history = all[0].toObject();
    EXPECT_EQ(history["name"].toString(), "COM1");
    const QJsonArray columns = history["columns"].toArray();
    ASSERT_EQ(columns.size(), 60);
    // Column 0 holds seconds 0 to 9: lowest, highest, first, last, not a summary, the line's start.
    EXPECT_EQ(columns[0].toArray(), QJsonArray({2000, 2009, 2000, 2009, 0, 1}));
    EXPECT_EQ(columns[1].toArray()[5].toInt(), 0) << "joined to the column before";
    EXPECT_EQ(history["lowest"].toArray()[1].toInt(), 2000);
    EXPECT_EQ(history["highest"].toArray()[1].toInt(), 2599);
    // The history gives hundredths, 2100, while the list of alarms below gives degrees, 21.0. An
    // unset limit is null and not 0, which would be a real temperature.
    EXPECT_EQ(history["upper"].toInt(), 2100);
    EXPECT_TRUE(history["lower"].isNull());
    const QJsonArray shaded = history["alarms"].toArray();
    ASSERT_EQ(shaded.size(), 1);
    // Milliseconds since 1970 are too large for a 32-bit int; a double holds them exactly.
    EXPECT_EQ(shaded[0].toObject()["start"].toDouble(), static_cast<double>(T0 + 100 * Second));
    EXPECT_EQ(shaded[0].toObject()["end"].toDouble(), static_cast<double>(T0 + 200 * Second));

    const QJsonArray listed =
        QJsonDocument::fromJson(QByteArray::fromStdString(AlarmsJson(store, "COM1", 0, INT64_MAX))).array();
    // The start and the end were stored as two events and are listed as one alarm.
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].toObject()["kind"].toString(), "high");
    EXPECT_EQ(listed[0].toObject()["limit"].toDouble(), 21.0);
    EXPECT_EQ(listed[0].toObject()["sensor"].toString(), "COM1");
    EXPECT_TRUE(AlarmsJson(store, "COM2", 0, INT64_MAX).find("high") == std::string::npos) << "another port's are not";
}

// Three sensors ticking together: the stream gives every tick once, even
// where a batch ends among one time's sensors, and one sensor's alone when
// asked; the history has a series for each of the run's sensors, in the
// run's order, with its own limits, and none of another's readings.
TEST_F(WebData, EachSensorHasItsReadingsAndItsSeries)
{
    const std::vector<TSensor> sensors = {
        {{"COM1", 0x68, 1}, "fridge"}, {{"COM1", 0x68, 2}, "freezer"}, {{"COM1", 0x6C, 4}, "shelf"}};
    // With a thousand ticks in a batch, the first ends after 333 whole seconds and one sensor, the
    // second after 666 and two. Both cuts fall among sensors that share one time.
    constexpr int Seconds = 700;  // 2100 ticks: batches end inside a time
    {
        TReadingStore store(Path(), TReadingStore::TAccess::Write, T0);
        TReadingStore::TRunIds runs;
        std::vector<std::int64_t> touched;
        // The order of the sensors in Begin gives each its place, and the ticks and the alarm
        // below name their sensor by that place.
        std::vector<TReadingStore::TItem> items = {Begin(1, "COM1", T0, sensors)};
        for (int s = 0; s < Seconds; ++s)
            for (std::uint8_t place = 0; place < 3; ++place)
                items.push_back(Tick(1, T0 + s * Second, 1000 * (place + 1) + s % 100, TGapCause::None, place));
        // The last 1 is the freezer's place in the store. No end is ever stored for this alarm.
        items.push_back(AlarmChange(1, {TAlarmKind::Low, true, T0 + 5 * Second, -1900, -1800}, 1));
        store.Write(items, runs, touched);
        store.Summarise(touched);
    }

    const QStringList lines = QString::fromStdString(Streamed(TLogFormat::Csv)).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3 * Seconds + 1);
    for (int i = 0; i < 3 * Seconds; ++i) {
        const QStringList fields = lines[i + 1].split(',');
        const int place = i % 3;
        ASSERT_EQ(fields[3].toStdString(), sensors[place].Name) << i;
        ASSERT_EQ(fields[1], QString::fromStdString(TempText(1000 * (place + 1) + i / 3 % 100))) << i;
    }
    const QJsonArray json =
        QJsonDocument::fromJson(QByteArray::fromStdString(Streamed(TLogFormat::Json))).array();
    ASSERT_EQ(json.size(), 3 * Seconds) << "the JSON whole across its batches";
    const QStringList freezer = QString::fromStdString(Streamed(TLogFormat::Csv, 0, INT64_MAX, "freezer"))
                                    .split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(freezer.size(), Seconds + 1);
    // The freezer's values run from 20.00 to 20.99, so a leading 2 tells them from the others,
    // which begin with 1 or 3. The heading line is skipped.
    EXPECT_TRUE(std::all_of(freezer.begin() + 1, freezer.end(), [](const QString& line) {
        return line.section(',', 3) == "freezer" && line.section(',', 1, 1).startsWith("2");
    }));

    TAlarmSettings every;
    every.Upper = 3500;
    TWebState state("COM1", every, 1000);
    // The run's sensors: two the store has and one it has not yet.
    TSensor newOne;
    newOne.Id = TSensorId{"COM1", 0x6F, 1};
    newOne.Name = "new_one";
    // The run's order differs from the store's: the freezer is first here and second there. Series
    // matched by place instead of by sensor would get the wrong readings.
    state.SetSensors({sensors[1], sensors[0], newOne});
    TAlarmSettings cold;
    cold.Lower = -1800;
    // Place 0 is now the freezer. Its settings are replaced whole, so the upper limit of 3500 set
    // for every sensor must not remain beside the new lower one.
    state.SetAlarms(0, cold);
    TReadingStore store(Path(), TReadingStore::TAccess::Read, T0);
    const QJsonArray series =
        QJsonDocument::fromJson(QByteArray::fromStdString(HistoryJson(store, state, T0, T0 + 600 * Second, 60)))
            .object()["series"]
            .toArray();
    ASSERT_EQ(series.size(), 3);
    const QJsonObject first = series[0].toObject();
    EXPECT_EQ(first["name"].toString(), "freezer");
    EXPECT_EQ(first["columns"].toArray()[0].toArray(), QJsonArray({2000, 2009, 2000, 2009, 0, 1}));
    EXPECT_EQ(first["lower"].toInt(), -1800);
    EXPECT_TRUE(first["upper"].isNull()) << "its own alarms, not every sensor's";
    EXPECT_EQ(first["alarms"].toArray().size(), 1);
    const QJsonObject second = series[1].toObject();
    EXPECT_EQ(second["name"].toString(), "fridge");
    // The fridge's values go from 1000 to 1099 and start over every 100 seconds, so 600 seconds
    // hold both ends.
    EXPECT_EQ(second["lowest"].toArray()[1].toInt(), 1000);
    EXPECT_EQ(second["highest"].toArray()[1].toInt(), 1099);
    EXPECT_EQ(second["upper"].toInt(), 3500);
    EXPECT_TRUE(second["alarms"].toArray().isEmpty()) << "the freezer's alarm is the freezer's";
    const QJsonObject none = series[2].toObject();
    EXPECT_EQ(none["name"].toString(), "new_one");
    // A sensor without any reading still gets its 60 columns, all empty, so that its series lines
    // up with the others.
    ASSERT_EQ(none["columns"].toArray().size(), 60);
    EXPECT_TRUE(none["columns"].toArray()[0].isNull());
    EXPECT_TRUE(none["latest"].isNull());

    const QJsonArray alarms =
        QJsonDocument::fromJson(QByteArray::fromStdString(AlarmsJson(store, "COM1", 0, INT64_MAX))).array();
    ASSERT_EQ(alarms.size(), 1);
    EXPECT_EQ(alarms[0].toObject()["sensor"].toString(), "freezer");
    // No alarm gives a valid empty array, compared here to the letter.
    EXPECT_EQ(AlarmsJson(store, "COM1", 0, INT64_MAX, "fridge"), "[\n]\n");
    EXPECT_TRUE(alarms[0].toObject()["end"].isString()) << "without the run, its end is its last tick";

    // The run has the freezer's alarm on: it has no end. One the run saw
    // start at another time (not yet stored) leaves the stored one ended.
    const auto endOf = [&](std::int64_t started) {
        // A new state for each call, so an alarm noted by one call cannot count in the next.
        TWebState running("COM1", every, 1000);
        running.SetSensors({sensors[1], sensors[0]});
        // The 0 is the freezer's place in this run, while the stored alarm has place 1. The two
        // must be matched by sensor, kind and start, not by place.
        running.NoteAlarm({TAlarmKind::Low, true, started, -1900, -1800, 0}, {TAlarmKind::Low});
        return QJsonDocument::fromJson(QByteArray::fromStdString(
                                           AlarmsJson(store, "COM1", 0, INT64_MAX, {}, running.Now().Sensors)))
            .array()[0]
            .toObject()["end"];
    };
    // Five seconds is the stored start, so this is the alarm still on; nine seconds is another
    // alarm, and the stored one keeps its end.
    EXPECT_TRUE(endOf(T0 + 5 * Second).isNull());
    EXPECT_TRUE(endOf(T0 + 9 * Second).isString());
}

}  // namespace
