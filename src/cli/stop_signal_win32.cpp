#include "stop_signal.h"

#include <QWinEventNotifier>

#include <windows.h>

namespace {

// Set by the console's control handler, which runs on a thread of its own.
HANDLE StopEvent = nullptr;

BOOL WINAPI OnConsoleControl(DWORD)
{
    SetEvent(StopEvent);
    return TRUE;  // handled: the process ends when the run has closed the port
}

}  // namespace

struct TStopSignal::TWatch {
    std::unique_ptr<QWinEventNotifier> Notifier;
};

TStopSignal::TStopSignal() : Watch(std::make_unique<TWatch>())
{
    StopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

TStopSignal::~TStopSignal()
{
    Watch->Notifier.reset();
    SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    CloseHandle(StopEvent);
    StopEvent = nullptr;
}

bool TStopSignal::Asked()
{
    Seen = Seen || WaitForSingleObject(StopEvent, 0) == WAIT_OBJECT_0;
    return Seen;
}

void TStopSignal::OnStop(std::function<void()> stop)
{
    Watch->Notifier = std::make_unique<QWinEventNotifier>(StopEvent);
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
