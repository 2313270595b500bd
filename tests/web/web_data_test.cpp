// What the web reads from the store: the readings streamed a thousand at a
// time (whatever the count, every tick once, in order, the JSON whole), the
// history's columns, figures, alarms and limits, and the alarms.
#include "store/store_fixture.h"
#include "web/web_data.h"
#include "sensor/temp_text.h"
#include "web/web_state.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Record writes a store and closes it on return; Streamed then opens the same path for reading, as
// the web does.
class WebData : public TStoreTest {
protected:
    // `seconds` ticks on COM1, every seventh a gap, and a tick on COM2.
    void Record(int seconds)
    {
        TReadingStore store(Path(), TReadingStore::TAccess::Write, T0);
        TReadingStore::TRunIds runs;
        std::vector<std::int64_t> touched;
        std::vector<TReadingStore::TItem> items =
            SecondTicks(seconds, [](int s) { return s % 7 == 3 ? std::nullopt : std::optional<std::int32_t>(s); });
        // The COM2 tick falls half a second after T0, between the first two COM1 ticks, so a
        // stream that ignored the port would show an extra row with an odd value.
        items.push_back(Begin(2, "COM2", T0));
        items.push_back(Tick(2, T0 + 500, 9999));
        store.Write(items, runs, touched);
        // Write fills `touched`, and Summarise works from it, so the two calls must come in this
        // order.
        store.Summarise(touched);
    }
    // Without bounds the span covers every time. Streamed joins the parts until Next returns an
    // empty one, which marks the end; a part must therefore never be empty while readings remain.
    std::string Streamed(TLogFormat format, std::int64_t from = 0, std::int64_t to = INT64_MAX)
    {
        TReadingsStream stream(std::make_unique<TReadingStore>(Path(), TReadingStore::TAccess::Read, T0), "COM1",
                               from, to, format);
        std::string all;
        for (std::string part = stream.Next(); !part.empty(); part = stream.Next())
            all += part;
        return all;
    }
};

TEST_F(WebData, EveryTickOnceInOrderWhateverTheCount)
{
    // The counts lie on both sides of a full thousand, where a row could be lost or repeated
    // between two parts; 2500 needs three parts and 0 has no tick at all.
    for (const int seconds : {0, 1, 999, 1000, 1001, 2500}) {
        SCOPED_TRACE(seconds);
        // SQLite keeps its write-ahead log and shared memory beside the database, so all three
        // files go, or the next count would start with the last one's data.
        for (const char* file : {"", "-wal", "-shm"})
            QFile::remove(QString::fromStdString(Path() + file));
        Record(seconds);
        const QStringList lines = QString::fromStdString(Streamed(TLogFormat::Csv)).split('\n', Qt::SkipEmptyParts);
        // One line is the header; the empty piece after the last line break has been skipped. With
        // no ticks the header must still be there.
        ASSERT_EQ(lines.size(), seconds + 1);
        EXPECT_EQ(lines[0], "time,celsius,raw_celsius");
        for (int s = 0; s < seconds; ++s) {
            const QString value = lines[s + 1].section(',', 1, 1);
            // Tick s holds s hundredths, so tick 4 reads 0.04. A gap leaves the field empty, which
            // compares equal to a null QString.
            ASSERT_EQ(value, s % 7 == 3 ? QString() : QString::fromStdString(TempText(s))) << s;
        }
        QJsonParseError error{};
        const QJsonArray json =
            QJsonDocument::fromJson(QByteArray::fromStdString(Streamed(TLogFormat::Json)), &error).array();
        // Checked even for no ticks: empty output is not valid JSON, so the stream has to write an
        // empty array.
        ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
        ASSERT_EQ(json.size(), seconds);
        // Index 3 is the first gap and index 4 the number after it, so at least five ticks are
        // needed.
        if (seconds > 4) {
            EXPECT_TRUE(json[3].toObject()["celsius"].isNull()) << "a gap has no number";
            EXPECT_EQ(json[4].toObject()["celsius"].toDouble(), 0.04);
        }
    }
    // A span's ticks only, its ends included.
    const QStringList span = QString::fromStdString(Streamed(TLogFormat::Csv, T0 + 10 * Second, T0 + 12 * Second))
                                 .split('\n', Qt::SkipEmptyParts);
    // The header and the ticks at 10, 11 and 12 seconds, read from the store of 2500 left by the
    // loop's last round.
    EXPECT_EQ(span.size(), 4);
}

TEST_F(WebData, TheHistoryHasItsColumnsFiguresAlarmsAndLimits)
{
    {
        TReadingStore store(Path(), TReadingStore::TAccess::Write, T0);
        TReadingStore::TRunIds runs;
        std::vector<std::int64_t> touched;
        // Values climb by one hundredth a second from 2000 to 2599, so each column's figures can
        // be worked out from its seconds.
        std::vector<TReadingStore::TItem> items = SecondTicks(600, [](int s) { return 2000 + s; });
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
    // 600 seconds in 60 columns makes ten seconds, and so ten ticks, to a column.
    const std::string json = HistoryJson(store, state, T0, T0 + 600 * Second, 60);
    const QJsonObject history = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
    const QJsonArray columns = history["columns"].toArray();
    ASSERT_EQ(columns.size(), 60);
    // Column 0 holds seconds 0 to 9: lowest, highest, first, last, not a summary, the line's start.
    EXPECT_EQ(columns[0].toArray(), QJsonArray({2000, 2009, 2000, 2009, 0, 1}));
    EXPECT_EQ(columns[1].toArray()[5].toInt(), 0) << "joined to the column before";
    EXPECT_EQ(history["lowest"].toArray()[1].toInt(), 2000);
    EXPECT_EQ(history["highest"].toArray()[1].toInt(), 2599);
    // The history gives hundredths as whole numbers, 2100 here, where the alarm list below gives
    // degrees, 21.0. A limit that is not set is null, not zero.
    EXPECT_EQ(history["upper"].toInt(), 2100);
    EXPECT_TRUE(history["lower"].isNull());
    const QJsonArray shaded = history["alarms"].toArray();
    // The start and the end were written as two events but come back as one span.
    ASSERT_EQ(shaded.size(), 1);
    EXPECT_EQ(shaded[0].toObject()["start"].toDouble(), static_cast<double>(T0 + 100 * Second));
    EXPECT_EQ(shaded[0].toObject()["end"].toDouble(), static_cast<double>(T0 + 200 * Second));

    const QJsonArray listed =
        QJsonDocument::fromJson(QByteArray::fromStdString(AlarmsJson(store, "COM1", 0, INT64_MAX))).array();
    // Here too the two events make one entry, and it carries the limit rather than the value that
    // crossed it.
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].toObject()["kind"].toString(), "high");
    EXPECT_EQ(listed[0].toObject()["limit"].toDouble(), 21.0);
    EXPECT_TRUE(AlarmsJson(store, "COM2", 0, INT64_MAX).find("high") == std::string::npos) << "another port's are not";
}

}  // namespace
