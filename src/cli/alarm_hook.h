#pragma once

#include "alarm/alarm_rules.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <deque>
#include <memory>

class QProcess;
class QTimer;

// The person's command for each alarm that starts or ends (mail, a phone
// push, an SMS), as smartd and collectd run theirs. The command line is
// split into words as a shell splits it (SplitCommandWords), but no shell
// runs it, and nothing
// from a reading goes into its arguments: what happened is in its
// environment (THERMOMETER_EVENT, _ALARM, _CELSIUS, _LIMIT, _PORT, _SENSOR,
// _TIME).
//
// The commands run beside the readings, one at a time in the order the
// alarms came (a start is told before its end), on the event loop: none
// ever holds a reading up. A command is ended after 30 s. A few lines of
// what it writes are passed on; a command that cannot start, fails or is
// ended is one line on `errors`.
class TAlarmHook {
public:
    static constexpr int TimeLimitMs = 30 * 1000;
    static constexpr int QueueLimit = 16;
    static constexpr qint64 OutputLimit = 2000;  // bytes passed on from each run

    TAlarmHook(const QString& command, std::FILE* errors);
    ~TAlarmHook();
    TAlarmHook(const TAlarmHook&) = delete;
    TAlarmHook& operator=(const TAlarmHook&) = delete;

    // Whether the command line names a program at all.
    bool Valid() const { return !Words.isEmpty(); }
    // Starts the command for `event` of the sensor called `sensor` on
    // `port`, or queues it behind the one running.
    void Run(const TAlarmEvent& event, const QString& port, const QString& sensor);
    // At exit: gives what is running or queued up to `ms` to finish, then
    // ends it.
    void Finish(int ms);

private:
    void StartNext();
    void Keep(const QByteArray& chunk);
    void Ended();
    void Say(const QString& line);

    QStringList Words;
    std::FILE* Errors;
    std::deque<QProcessEnvironment> Waiting;
    std::unique_ptr<QProcess> Running;
    std::unique_ptr<QTimer> Limit;
    QByteArray Output;
    qint64 Dropped = 0;
    bool TimedOut = false;
    bool CutShort = false;  // still running at the end
};
