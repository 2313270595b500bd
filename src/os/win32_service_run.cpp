#include "win32_service_run.h"

#include <windows.h>

#include <mutex>
#include <thread>

namespace {

// What the service's thread, its control handler and the run share.
struct TServiceState {
    std::function<void()> AskStop;
    HANDLE Started = CreateEventW(nullptr, TRUE, FALSE, nullptr);  // running: the run may start
    HANDLE Done = CreateEventW(nullptr, TRUE, FALSE, nullptr);     // the run has returned
    std::mutex Lock;  // over the rest
    std::wstring Name;  // as the manager started it
    SERVICE_STATUS_HANDLE Handle = nullptr;
    SERVICE_STATUS Status{SERVICE_WIN32_OWN_PROCESS, SERVICE_START_PENDING, 0, NO_ERROR, 0, 0, 0};
    bool Stopping = false;
    int ExitCode = 0;

    ~TServiceState()
    {
        CloseHandle(Started);
        CloseHandle(Done);
    }

    // Under the lock.
    void Report(DWORD state)
    {
        Status.dwCurrentState = state;
        Status.dwControlsAccepted =
            state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN | SERVICE_ACCEPT_PRESHUTDOWN : 0;
        Status.dwWaitHint = state == SERVICE_STOP_PENDING ? ServiceStopWaitMs : 0;
        Status.dwCheckPoint = state == SERVICE_STOP_PENDING ? Status.dwCheckPoint + 1 : 0;
        if (state == SERVICE_STOPPED && ExitCode != 0) {
            Status.dwWin32ExitCode = ERROR_SERVICE_SPECIFIC_ERROR;
            Status.dwServiceSpecificExitCode = static_cast<DWORD>(ExitCode);
        }
        SetServiceStatus(Handle, &Status);
    }
};

// The service manager's entry points carry no context but the handler's:
// the one service of this process is found here.
TServiceState* Current = nullptr;

DWORD WINAPI OnControl(DWORD control, DWORD, void*, void* context)
{
    TServiceState& state = *static_cast<TServiceState*>(context);
    switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
    case SERVICE_CONTROL_PRESHUTDOWN: {
        const std::lock_guard<std::mutex> hold(state.Lock);
        if (!state.Stopping && state.Status.dwCurrentState == SERVICE_RUNNING) {
            state.Stopping = true;
            state.Report(SERVICE_STOP_PENDING);
            state.AskStop();
        }
        return NO_ERROR;
    }
    case SERVICE_CONTROL_INTERROGATE:
        return NO_ERROR;
    default:
        return ERROR_CALL_NOT_IMPLEMENTED;
    }
}

void WINAPI ServiceMain(DWORD count, wchar_t** arguments)
{
    TServiceState& state = *Current;
    {
        const std::lock_guard<std::mutex> hold(state.Lock);
        state.Name = count > 0 && arguments[0] ? arguments[0] : L"";
        state.Handle = RegisterServiceCtrlHandlerExW(state.Name.c_str(), OnControl, &state);
        if (!state.Handle)
            return;  // the dispatcher returns, and says why
        state.Report(SERVICE_RUNNING);
    }
    SetEvent(state.Started);
    // Each second of a stop is a checkpoint: the manager waits as long as
    // the run makes progress.
    while (WaitForSingleObject(state.Done, 1000) == WAIT_TIMEOUT) {
        const std::lock_guard<std::mutex> hold(state.Lock);
        if (state.Stopping)
            state.Report(SERVICE_STOP_PENDING);
    }
    const std::lock_guard<std::mutex> hold(state.Lock);
    state.Report(SERVICE_STOPPED);
}

}  // namespace

TServiceRunResult RunUnderServiceManager(std::function<void()> askStop,
                                         const std::function<int(const std::wstring& name)>& run)
{
    TServiceState state;
    state.AskStop = std::move(askStop);
    Current = &state;
    TServiceRunResult result;
    std::thread dispatcher([&state, &result] {
        // A service of its own process: its name here goes unread.
        wchar_t unread[] = L"";
        const SERVICE_TABLE_ENTRYW table[] = {{unread, ServiceMain}, {nullptr, nullptr}};
        if (!StartServiceCtrlDispatcherW(table))
            result.Error = GetLastError();
        // Whether it never started or has stopped, the run waits no more.
        SetEvent(state.Started);
    });
    WaitForSingleObject(state.Started, INFINITE);
    bool running = false;
    std::wstring name;
    {
        const std::lock_guard<std::mutex> hold(state.Lock);
        running = state.Status.dwCurrentState == SERVICE_RUNNING || state.Stopping;
        name = state.Name;
    }
    if (running) {
        const int exitCode = run(name);
        const std::lock_guard<std::mutex> hold(state.Lock);
        state.ExitCode = result.ExitCode = exitCode;
    }
    SetEvent(state.Done);
    dispatcher.join();
    Current = nullptr;
    if (!running && result.Error == 0)
        result.Error = ERROR_SERVICE_NOT_ACTIVE;
    return result;
}
