/*
 * Hands a live state to the writing thread through the single slot Waiting, guarded by Lock, so
 * that a slow disk holds back neither the caller nor newer states, which overwrite the one in the
 * slot.
 */
#include "live_writer.h"

#include "record/replace_file.h"

#include <QFile>

TLiveWriter::TLiveWriter() : Jobs("live file", [] {})
{
}

TLiveWriter::~TLiveWriter() = default;

void TLiveWriter::Write(const std::string& path, const TLiveState& state)
{
    bool queued = false;
    {
        const std::lock_guard<std::mutex> hold(Lock);
        queued = Waiting.has_value();
        Waiting.emplace(path, state);
    }
    // A full slot has its job queued already, and that job takes whatever state it finds there.
    if (!queued)
        Jobs.Send([this] { WriteWaiting(); });
}

void TLiveWriter::Remove(const std::string& path)
{
    Jobs.Send([this, path] {
        WriteWaiting();
        QFile::remove(QString::fromStdString(path));
    });
}

void TLiveWriter::WriteWaiting()
{
    std::optional<std::pair<std::string, TLiveState>> next;
    {
        const std::lock_guard<std::mutex> hold(Lock);
        next.swap(Waiting);
    }
    // A file that cannot be written leaves the window without the live
    // readings; the recording itself goes on.
    if (next)
        ReplaceFile(QString::fromStdString(next->first), LiveText(next->second));
}
