/*
 * Prints the stored ticks that a plan selects to `out`, a line each, and answers with an exit
 * code. The store is opened for reading and its version is looked at before the first line goes
 * out; then one visitor turns each tick into a line and prints it at once. Failures are told on
 * `err`, so that `out` holds only the header and the readings.
 */
#include "store_export.h"

#include "command_line_run.h"
#include "sensor/printable_text.h"
#include "store/reading_store.h"
#include "store_failure.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

int ExportReadings(const TExportPlan& plan, std::FILE* out, std::FILE* err)
{
    const std::string shown = ShownStore(plan.Store);
    // A missing file is told apart here, so that it gets a message of its own and not an SQLite
    // error.
    if (!QFile::exists(plan.Store)) {
        std::fprintf(err, "thermometer-cli: no readings are stored yet: %s does not exist\n", shown.c_str());
        return ExitNoStart;
    }
    try {
        TReadingStore store(plan.Store.toUtf8().toStdString(), TReadingStore::TAccess::Read,
                            QDateTime::currentMSecsSinceEpoch());
        if (store.Opened() == TReadingStore::TOpened::Newer) {
            std::fprintf(err, "thermometer-cli: %s was written by a newer version of the program; it is left alone\n",
                         shown.c_str());
            return ExitNoStart;
        }
        // Every port's: each line says whose (in CSV and JSON).
        const bool everyPort = plan.Port.empty();
        // No value means the format has no header. The header and the lines are given the same
        // `everyPort`, so that their columns agree.
        if (const std::optional<std::string> header = HeaderLine(plan.Format, plan.Unit, true, everyPort))
            std::fprintf(out, "%s\n", header->c_str());
        // Text names the sensor only where there are several, as a reading does.
        const bool named =
            plan.Format != TLogFormat::Text || (plan.Sensor.empty() && store.Sensors(plan.Port).size() > 1);
        const auto visit = [&](const TReadingStore::TStoredTick& stored) {
            const std::string time = Iso8601(QDateTime::fromMSecsSinceEpoch(stored.Tick.Time));
            // JSON escapes its strings itself.
            const auto shownText = [&](const std::string& text) {
                return plan.Format == TLogFormat::Json ? text : PrintableText(text);
            };
            std::string line =
                ReadingLine(plan.Format, time, stored.Tick, plan.Unit,
                            named ? std::optional<std::string>(shownText(stored.Sensor.Name)) : std::nullopt,
                            everyPort ? std::optional<std::string>(shownText(stored.Sensor.Id.Port)) : std::nullopt);
            // Plain text says when, too: a stored reading is not from now.
            if (plan.Format == TLogFormat::Text)
                line = time + ' ' + line;
            std::fputs((line + '\n').c_str(), out);
        };
        store.ForEachTick(plan.Port, plan.Since, plan.Until, visit, -1, plan.Sensor);
    } catch (const TSqliteError& error) {
        // Lines printed before the failure stay in `out`; only the exit code and the message tell
        // that some are missing.
        return StoreFailed(plan.Store, "read the stored readings", error, err);
    }
    // The last lines may still be in the stream's buffer, so a full disk can show first here.
    if (std::fflush(out) != 0) {
        std::fprintf(err, "thermometer-cli: the readings could not all be written out\n");
        return ExitNoStart;
    }
    return ExitAllRead;
}
