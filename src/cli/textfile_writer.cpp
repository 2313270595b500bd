#include "textfile_writer.h"

#include "record/replace_file.h"

#include <QDir>

TTextfileWriter::TTextfileWriter(const QString& folder, const std::string& port, const std::string& label,
                                 std::FILE* errors)
    : Metrics(label), File(QDir(folder).filePath(TextfileName(port))), Errors(errors)
{
}

void TTextfileWriter::NoteReading(TReading reading, std::optional<std::int32_t> hundredths, std::int64_t time)
{
    Metrics.NoteReading(reading, hundredths, time);
    Write();
}

void TTextfileWriter::End()
{
    Metrics.SetUp(false);
    Write();
}

void TTextfileWriter::Write()
{
    const QString failure = ReplaceFile(File, Metrics.Text());
    if (!failure.isEmpty() && failure != LastFailure)
        std::fprintf(Errors, "thermometer-cli: cannot write %s: %s\n", qPrintable(QDir::toNativeSeparators(File)),
                     qPrintable(failure));
    LastFailure = failure;
}
