/*
 * Runs the person's command for alarms, one process at a time. Run puts an alarm's environment in
 * a queue, StartNext turns the oldest into a process, and Ended reports how it went and calls
 * StartNext again. A non-null Running means that a command is under way, and this is what keeps
 * the runs in order. Finish takes the same path without an event loop, by waiting on the process
 * itself.
 */
#include "alarm_hook.h"

#include "command_words.h"
#include "record/reading_lines.h"
#include "sensor/temp_text.h"
#include "stop_signal.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTimer>

#include <algorithm>

namespace {

QString Degrees(const std::optional<std::int32_t>& hundredths)
{
    // No value gives an empty text, so the variable is still set, but empty.
    return hundredths ? QString::fromLatin1(TempText(*hundredths)) : QString();
}

}  // namespace

// A command line that cannot be split leaves Words empty; Valid is then false and Run does
// nothing.
TAlarmHook::TAlarmHook(const QString& command, std::FILE* errors)
    : Words(SplitCommandWords(command).value_or(QStringList())), Errors(errors)
{
}

TAlarmHook::~TAlarmHook()
{
    Finish(0);
}

void TAlarmHook::Run(const TAlarmEvent& event, const QString& port, const QString& sensor)
{
    if (!Valid())
        return;
    // The running command is not counted: one can run while 16 wait, and the next alarm is
    // dropped.
    if (Waiting.size() >= static_cast<std::size_t>(QueueLimit)) {
        Say(QStringLiteral("%1 commands are waiting already; this alarm's is left out").arg(QueueLimit));
        return;
    }
    // Filled in when the alarm comes, not when its command starts, so a command that had to wait
    // still sees its own event.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("THERMOMETER_EVENT"), event.Started ? QStringLiteral("start") : QStringLiteral("end"));
    environment.insert(QStringLiteral("THERMOMETER_ALARM"), QLatin1String(AlarmKindName(event.Kind)));
    environment.insert(QStringLiteral("THERMOMETER_CELSIUS"), Degrees(event.Hundredths));
    environment.insert(QStringLiteral("THERMOMETER_LIMIT"), Degrees(event.Limit));
    environment.insert(QStringLiteral("THERMOMETER_PORT"), port);
    environment.insert(QStringLiteral("THERMOMETER_SENSOR"), sensor);
    environment.insert(QStringLiteral("THERMOMETER_TIME"),
                       QString::fromStdString(Iso8601(QDateTime::fromMSecsSinceEpoch(event.Time))));
    Waiting.push_back(std::move(environment));
    if (!Running)
        StartNext();
}

void TAlarmHook::StartNext()
{
    if (Waiting.empty())
        return;
    Running = std::make_unique<QProcess>();
    Running->setProgram(Words.front());
    Running->setArguments(Words.mid(1));
    Running->setProcessEnvironment(Waiting.front());
    Waiting.pop_front();
    Running->setProcessChannelMode(QProcess::MergedChannels);
    // A command that reads its input meets the end at once instead of waiting for a person.
    Running->setStandardInputFile(QProcess::nullDevice());
#ifndef _WIN32
    // Runs in the child before the program starts: a signal blocked in the parent would otherwise
    // stay blocked in the command.
    Running->setChildProcessModifier([] { UnblockStopSignals(); });
#endif
    Output.clear();
    Dropped = 0;
    TimedOut = CutShort = false;
    // What it writes is read as it comes, so that it never waits on a full
    // pipe; past the limit it is only counted.
    QObject::connect(Running.get(), &QProcess::readyRead, [this] { Keep(Running->readAll()); });
    QObject::connect(Running.get(), &QProcess::finished, [this] { Ended(); });
    // A process that fails to start never emits finished, so it is ended here. The other errors
    // are left alone, or a crash would call Ended twice.
    QObject::connect(Running.get(), &QProcess::errorOccurred, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            Ended();
    });
    Limit = std::make_unique<QTimer>();
    Limit->setSingleShot(true);
    QObject::connect(Limit.get(), &QTimer::timeout, [this] {
        TimedOut = true;
        Running->kill();
    });
    // The timer goes first because start() may report a failure before it returns; Ended has then
    // already dropped Limit, and perhaps started another command.
    Limit->start(TimeLimitMs);
    Running->start();
}

void TAlarmHook::Keep(const QByteArray& chunk)
{
    // With 1990 bytes kept and a chunk of 50, room is 10: ten bytes are kept and 40 counted as
    // dropped.
    const qint64 room = std::max<qint64>(0, OutputLimit - Output.size());
    Output += chunk.left(room);
    Dropped += std::max<qint64>(0, chunk.size() - room);
}

// From the process's own signal: it goes once the event loop is back.
void TAlarmHook::Ended()
{
    // Left running, the timer could fire after the last command, when Running is null.
    Limit.reset();
    Keep(Running->readAll());
    for (const QByteArray& line : Output.split('\n'))
        if (!line.trimmed().isEmpty())
            Say(QStringLiteral("%1: %2").arg(Words.front(), QString::fromLocal8Bit(line.trimmed())));
    if (Dropped > 0)
        Say(QStringLiteral("%1: %2 more bytes of its output left out").arg(Words.front()).arg(Dropped));
    const QString command = Words.join(QLatin1Char(' '));
    // The order matters: a process killed at the end or at the time limit also reports CrashExit,
    // so those two cases are asked about before it.
    if (Running->error() == QProcess::FailedToStart)
        Say(QStringLiteral("cannot start %1: %2").arg(command, Running->errorString()));
    else if (CutShort)
        Say(QStringLiteral("%1 was still running at the end and was ended").arg(command));
    else if (TimedOut)
        Say(QStringLiteral("%1 took more than %2 s and was ended").arg(command).arg(TimeLimitMs / 1000));
    else if (Running->exitStatus() == QProcess::CrashExit)
        Say(QStringLiteral("%1 was ended by a signal").arg(command));
    else if (Running->exitCode() != 0)
        Say(QStringLiteral("%1 failed with exit status %2").arg(command).arg(Running->exitCode()));
    // Released first, because StartNext assigns Running and would otherwise delete the process
    // whose signal is still being handled.
    Running.release()->deleteLater();
    StartNext();
}

void TAlarmHook::Finish(int ms)
{
    // One deadline for the whole queue, not one for each command.
    const QDeadlineTimer deadline(ms);
    while (Running) {
        // Waiting can emit finished, and Ended then puts the next command in Running. The kept
        // pointer tells the two apart; the old process lives until its deferred deletion, so its
        // address is not reused meanwhile.
        QProcess* process = Running.get();
        if (process->state() != QProcess::NotRunning &&
            !process->waitForFinished(static_cast<int>(std::max<qint64>(0, deadline.remainingTime())))) {
            CutShort = true;
            process->kill();
            process->waitForFinished(1000);
        }
        if (Running.get() == process)
            Ended();  // no signal came: it never started, or would not end
        // Ended starts the next queued command, so the queue must be emptied for the loop to come
        // to its end.
        if (deadline.hasExpired())
            Waiting.clear();
    }
    // The event loop may not run again, so the deletions asked for by deleteLater are carried out
    // here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TAlarmHook::Say(const QString& line)
{
    std::fprintf(Errors, "thermometer-cli: --on-alarm: %s\n", qPrintable(line));
    std::fflush(Errors);
}
