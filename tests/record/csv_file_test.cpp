/*
 * Saves a small fixed set of readings with SaveCsv into a temporary folder and checks the result
 * on disk, once by reading the file back and once by making saves fail and looking at what is
 * left. SaveCsv reports through the string it returns: empty means saved, anything else is the
 * reason. Both tests share SomeReadings, whose rows are one second apart from T0, so an expected
 * time follows from a row's index.
 */
#include "record/csv_file.h"
#include "record/reading_lines.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The milliseconds are not zero, so a writer that cut them off would fail the round trip below.
constexpr std::int64_t T0 = 1'797'000'000'123;

std::vector<TCsvRow> SomeReadings()
{
    // -62 lies between -1 and 0 degrees, where the whole part alone is 0 and would lose the sign.
    return {{{T0, 2500, TGapCause::None}, "COM1"},
            {{T0 + 1000, std::nullopt, TGapCause::NoAnswer}, "COM1"},
            {{T0 + 2000, -62, TGapCause::None}, "freezer"}};
}

// The command-line program's CSV: a header, ISO 8601 local times with
// milliseconds and the offset, two decimals, an empty field for no reading,
// the sensor's name last.
TEST(CsvFile, WritesTheCommandLineProgramsFormat)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("temperature-2026-12-15.csv"));
    ASSERT_EQ(SaveCsv(SomeReadings(), path), QString());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    // Skipping empty parts drops the piece after the last newline, which leaves the header and
    // three rows.
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "time,celsius,raw_celsius,sensor");
    const char* const values[] = {"25.00,25.00,COM1", ",,COM1", "-0.62,-0.62,freezer"};
    for (int i = 0; i < 3; ++i) {
        const QString time = lines[i + 1].section(',', 0, 0);
        EXPECT_EQ(lines[i + 1].section(',', 1), values[i]);
        // Comparing instants keeps the check independent of the machine's time zone.
        EXPECT_EQ(QDateTime::fromString(time, Qt::ISODateWithMs).toMSecsSinceEpoch(), T0 + 1000 * i) << time.toStdString();
        EXPECT_EQ(time.toStdString(), Iso8601(QDateTime::fromMSecsSinceEpoch(T0 + 1000 * i)));
    }
    EXPECT_TRUE(lines[1].contains(QStringLiteral(".123"))) << "milliseconds";
}

// A save that cannot be made says why, leaves nothing behind and no earlier
// file changed.
TEST(CsvFile, AFailedSaveLeavesNoFileAndSaysWhy)
{
    QTemporaryDir folder;
    const QString missingFolder = folder.filePath(QStringLiteral("no-such-folder/t.csv"));
    EXPECT_FALSE(SaveCsv(SomeReadings(), missingFolder).isEmpty());
    EXPECT_FALSE(QFile::exists(missingFolder));

    const QString aFolder = folder.filePath(QStringLiteral("taken"));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("taken")));
    EXPECT_FALSE(SaveCsv(SomeReadings(), aFolder).isEmpty()) << "a folder is not replaced";

    const QString earlier = folder.filePath(QStringLiteral("earlier.csv"));
    {
        // The inner scope closes the file, so its content is written out before SaveCsv replaces
        // it.
        QFile file(earlier);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("kept\n");
    }
    ASSERT_EQ(SaveCsv(SomeReadings(), earlier), QString());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("earlier.csv")})
        << "no temporary file is left";
}

}  // namespace
