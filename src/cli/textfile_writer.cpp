/*
 * Replaces the metrics file with the current state's text and reports write failures to the error
 * stream.
 */
#include "textfile_writer.h"

#include "record/replace_file.h"

#include <QDir>

TTextfileWriter::TTextfileWriter(const QString& folder, const std::string& port, const std::string& label,
                                 std::FILE* errors)
    : State(label), File(QDir(folder).filePath(TextfileName(port))), Errors(errors)
{
}

void TTextfileWriter::End()
{
    State.SetUp(false);
    Write();
}

void TTextfileWriter::Write()
{
    const QString failure = ReplaceFile(File, State.Text());
    if (!failure.isEmpty() && failure != LastFailure)
        std::fprintf(Errors, "thermometer-cli: cannot write %s: %s\n", qPrintable(QDir::toNativeSeparators(File)),
                     qPrintable(failure));
    // A success stores an empty text, so the same failure is reported again if it comes back
    // later.
    LastFailure = failure;
}
