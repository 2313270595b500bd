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
    // A wait may end a little early (it counts in clock ticks, and is rounded
    // here to whole milliseconds, upwards), so it goes on until the deadline
    // has truly come: a reading never comes before its slot.
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const DWORD timeout = left.count() > 0 ? static_cast<DWORD>(left.count()) : 0;
        if (WaitForSingleObject(StopEvent, timeout) == WAIT_OBJECT_0)
            return true;
        if (timeout == 0)
            return false;
    }
}
