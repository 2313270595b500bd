#include "csv_file.h"

#include "reading_lines.h"
#include "replace_file.h"

QString SaveCsv(const std::vector<TCsvRow>& rows, const QString& path, TTempUnit unit)
{
    std::string text = *HeaderLine(TLogFormat::Csv, unit, true) + '\n';
    for (const TCsvRow& row : rows)
        text += ReadingLine(TLogFormat::Csv, Iso8601(QDateTime::fromMSecsSinceEpoch(row.Tick.Time)), row.Tick, unit,
                            row.Sensor) +
                '\n';
    // On Windows the lines end in CR LF, as the command-line program's do.
    return ReplaceFile(path, text, TLineEnds::Native);
}
