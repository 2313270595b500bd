#include "csv_file.h"

#include "reading_lines.h"
#include "replace_file.h"

QString SaveCsv(const TReadingHistory& history, const QString& path)
{
    std::string text = *HeaderLine(TLogFormat::Csv) + '\n';
    for (std::size_t i = 0; i < history.Size(); ++i) {
        const TReadingHistory::TEntry& entry = history.At(i);
        const std::optional<std::int32_t> value =
            entry.HasReading() ? std::optional<std::int32_t>(entry.Hundredths) : std::nullopt;
        text += ReadingLine(TLogFormat::Csv, Iso8601(QDateTime::fromMSecsSinceEpoch(entry.Time)), value) + '\n';
    }
    // On Windows the lines end in CR LF, as the command-line program's do.
    return ReplaceFile(path, text, TLineEnds::Native);
}
