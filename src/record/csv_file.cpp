#include "csv_file.h"

#include "reading_lines.h"
#include "replace_file.h"

QString SaveCsv(const std::vector<TTick>& ticks, const QString& path, TTempUnit unit)
{
    std::string text = *HeaderLine(TLogFormat::Csv, unit) + '\n';
    for (const TTick& tick : ticks)
        text += ReadingLine(TLogFormat::Csv, Iso8601(QDateTime::fromMSecsSinceEpoch(tick.Time)), tick, unit) + '\n';
    // On Windows the lines end in CR LF, as the command-line program's do.
    return ReplaceFile(path, text, TLineEnds::Native);
}
