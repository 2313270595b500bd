#include "stop_signal.h"

#include <QWinEventNotifier>

#include <windows.h>

namespace {

// Set by the console's control handler, or the service's, which run on
// threads of their own; made once for the process, so that a stop asked for
// before the run watches for one is seen all the same.
HANDLE StopEvent()
{
    static const HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    return event;
}

BOOL WINAPI OnConsoleControl(DWORD)
{
    SetEvent(StopEvent());
    return TRUE;  // handled: the process ends when the run has closed the port
}

}  // namespace

struct TStopSignal::TWatch {
    std::unique_ptr<QWinEventNotifier> Notifier;
};

TStopSignal::TStopSignal() : Watch(std::make_unique<TWatch>())
{
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

TStopSignal::~TStopSignal()
{
    Watch->Notifier.reset();
    SetConsoleCtrlHandler(OnConsoleControl, FALSE);
}

bool TStopSignal::Asked()
{
    Seen = Seen || WaitForSingleObject(StopEvent(), 0) == WAIT_OBJECT_0;
    return Seen;
}

void TStopSignal::OnStop(std::function<void()> stop)
{
    Watch->Notifier = std::make_unique<QWinEventNotifier>(StopEvent());
    // Once is enough: the run is ending.
    QObject::connect(Watch->Notifier.get(), &QWinEventNotifier::activated, [this, stop] {
        if (!Asked())
            return;
        Watch->Notifier->setEnabled(false);
        stop();
    });
    if (Asked()) {
        Watch->Notifier->setEnabled(false);
        stop();
    }
}

void UnblockStopSignals() {}

void RaiseStop()
{
    SetEvent(StopEvent());
}
