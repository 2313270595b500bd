/*
 * Makes the metrics text on the caller's thread and hands it to a writing thread through Newest,
 * which Lock guards. The writing thread never reads State, which has no lock of its own.
 */
#include "textfile_writer.h"

#include "replace_file.h"

#include <QDir>

TTextfileWriter::TTextfileWriter(const QString& folder, const std::string& port, const std::string& label,
                                 std::FILE* errors)
    : State(label), File(QDir(folder).filePath(TextfileName(port))), Errors(errors),
      Disk("thermometer-prom", [] {})
{
}

void TTextfileWriter::End()
{
    State.SetUp(false);
    Write();
    Disk.AwaitIdle();
}

void TTextfileWriter::Write()
{
    {
        const std::lock_guard<std::mutex> guard(Lock);
        Newest = State.Text();
    }
    Disk.Send([this] { Replace(); });
}

// On the writing thread. Writes sent while the disk was slow find that the
// newest metrics were written already.
void TTextfileWriter::Replace()
{
    std::string text;
    {
        // Held only for the swap, so that Write() never waits for the disk.
        const std::lock_guard<std::mutex> guard(Lock);
        text.swap(Newest);
    }
    if (text.empty())
        return;
    const QString failure = ReplaceFile(File, text);
    if (!failure.isEmpty() && failure != LastFailure)
        std::fprintf(Errors, "thermometer-cli: cannot write %s: %s\n", qPrintable(QDir::toNativeSeparators(File)),
                     qPrintable(failure));
    // A success empties this, so the same reason is reported again if it comes back later.
    LastFailure = failure;
}
