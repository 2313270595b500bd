/*
 * Each Wake queues one call of OnWake on the event loop of the thread that made Context.
 */
#include "thread_waker.h"

#include <QSocketNotifier>

TThreadWaker::TThreadWaker(std::function<void()> onWake)
    : OnWake(std::move(onWake)), Context(std::make_unique<QObject>())
{
}

TThreadWaker::~TThreadWaker() = default;

void TThreadWaker::Wake()
{
    QMetaObject::invokeMethod(Context.get(), [this] { OnWake(); }, Qt::QueuedConnection);
}
