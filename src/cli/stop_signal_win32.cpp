#include "stop_signal.h"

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

TStopSignal::TStopSignal()
{
    StopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

TStopSignal::~TStopSignal()
{
    SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    CloseHandle(StopEvent);
    StopEvent = nullptr;
}

bool TStopSignal::WaitUntil(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const DWORD timeout = left.count() > 0 ? static_cast<DWORD>(left.count()) : 0;
    return WaitForSingleObject(StopEvent, timeout) == WAIT_OBJECT_0;
}
