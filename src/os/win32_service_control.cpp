/*
 * Installs, starts and removes a Windows service, and copies or deletes the program file it runs.
 * Failures travel as Windows error codes in plain unsigned longs, so callers can pass them to
 * AccessDenied, InUse or ServiceFailureText without including windows.h. Service manager handles
 * close themselves on every return path. No state is kept between calls.
 */
#include "win32_service_control.h"

#include "win32_system_message.h"

#include <windows.h>

#include <iterator>
#include <memory>

namespace {

// Lets unique_ptr close service handles; it does not call this for a null handle, which is what a
// failed open or create gives.
struct TCloseService {
    void operator()(SC_HANDLE handle) const { CloseServiceHandle(handle); }
};
using TServiceHandle = std::unique_ptr<std::remove_pointer_t<SC_HANDLE>, TCloseService>;

// Accepts ASCII letters alone, whatever the locale, which std::isalpha would not promise.
bool Letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

TServiceInstall InstallAutoService(const TServiceEntry& entry)
{
    TServiceInstall result;
    const TServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT | SC_MANAGER_CREATE_SERVICE));
    if (!manager) {
        result.Error = GetLastError();
        return result;
    }
    // SERVICE_CHANGE_CONFIG is for the settings below. SERVICE_START is needed twice: by
    // StartServiceW and by setting a failure action that restarts the service.
    const TServiceHandle service(CreateServiceW(
        manager.get(), entry.Name.c_str(), entry.Shown.c_str(), SERVICE_CHANGE_CONFIG | SERVICE_START,
        SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, entry.CommandLine.c_str(), nullptr,
        nullptr, nullptr, L"NT AUTHORITY\\LocalService", nullptr));
    if (!service) {
        result.Error = GetLastError();
        return result;
    }
    SERVICE_DESCRIPTIONW description{const_cast<wchar_t*>(entry.Description.c_str())};
    ChangeServiceConfig2W(service.get(), SERVICE_CONFIG_DESCRIPTION, &description);
    // A stop at shutdown gets the time the run needs to write everything.
    SERVICE_PRESHUTDOWN_INFO preshutdown{30 * 1000};
    ChangeServiceConfig2W(service.get(), SERVICE_CONFIG_PRESHUTDOWN_INFO, &preshutdown);
    // Started again 5 s after it fails (a port not there yet at boot, say),
    // as systemd's Restart=on-failure does; an exit status other than 0 is
    // a failure too.
    SC_ACTION restart[] = {{SC_ACTION_RESTART, 5000}, {SC_ACTION_RESTART, 5000}, {SC_ACTION_RESTART, 5000}};
    SERVICE_FAILURE_ACTIONSW actions{};
    // In seconds: a day without a failure sets the count back to zero. Past the third failure
    // Windows repeats the last action, so the restarts do not run out.
    actions.dwResetPeriod = 24 * 3600;
    actions.cActions = static_cast<DWORD>(std::size(restart));
    actions.lpsaActions = restart;
    ChangeServiceConfig2W(service.get(), SERVICE_CONFIG_FAILURE_ACTIONS, &actions);
    // Without this flag, only a process that ends without reporting itself stopped counts as
    // failed, and a run that reports a nonzero exit code would not be restarted.
    SERVICE_FAILURE_ACTIONS_FLAG onExitStatus{TRUE};
    ChangeServiceConfig2W(service.get(), SERVICE_CONFIG_FAILURE_ACTIONS_FLAG, &onExitStatus);
    // A failed start leaves the service registered, so it is told apart from a failed
    // registration: Error stays 0 and StartError holds the code.
    if (!StartServiceW(service.get(), 0, nullptr))
        result.StartError = GetLastError();
    return result;
}

unsigned long CheckInstallRights()
{
    // Asks for the same rights as InstallAutoService does, so the answer holds for it; keep the
    // two in step. The handle is closed again at once.
    const TServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT | SC_MANAGER_CREATE_SERVICE));
    return manager ? ERROR_SUCCESS : GetLastError();
}

unsigned long RemoveNamedService(const std::wstring& name, unsigned long waitMs)
{
    const TServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager)
        return GetLastError();
    const TServiceHandle service(
        OpenServiceW(manager.get(), name.c_str(), SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE));
    if (!service)
        return GetLastError();
    SERVICE_STATUS status{};
    if (ControlService(service.get(), SERVICE_CONTROL_STOP, &status)) {
        const ULONGLONG end = GetTickCount64() + waitMs;
        // The first status comes from ControlService itself, so a service that has stopped already
        // is not waited for. Running out of time or a failed query ends the wait too, and the
        // removal is still tried.
        while (status.dwCurrentState != SERVICE_STOPPED && GetTickCount64() < end) {
            Sleep(250);
            if (!QueryServiceStatus(service.get(), &status))
                break;
        }
    } else if (const DWORD error = GetLastError(); error != ERROR_SERVICE_NOT_ACTIVE) {
        // A service that was not running goes straight on to removal; after any other refusal it
        // stays registered.
        return error;
    }
    // Windows only marks the service here: it disappears once it has stopped and all handles to it
    // are closed. After a wait that ran out, success can therefore mean that the service is still
    // ending.
    return DeleteService(service.get()) ? ERROR_SUCCESS : GetLastError();
}

unsigned long CopyProgram(const std::wstring& from, const std::wstring& to)
{
    return CopyFileW(from.c_str(), to.c_str(), FALSE) ? ERROR_SUCCESS : GetLastError();
}

bool DeleteProgram(const std::wstring& path, unsigned long waitMs)
{
    const ULONGLONG end = GetTickCount64() + waitMs;
    while (!DeleteFileW(path.c_str())) {
        // A file that is already gone counts as deleted, so a repeated removal succeeds.
        if (GetLastError() == ERROR_FILE_NOT_FOUND)
            return true;
        // Checked after an attempt, so the file is tried at least once even when `waitMs` is 0.
        if (GetTickCount64() >= end)
            return false;
        Sleep(100);
    }
    return true;
}

bool AccessDenied(unsigned long error)
{
    return error == ERROR_ACCESS_DENIED;
}

bool InUse(unsigned long error)
{
    return error == ERROR_SHARING_VIOLATION;
}

std::string ServiceFailureText(const std::string& option, unsigned long error)
{
    switch (error) {
    case ERROR_ACCESS_DENIED:
        return option + " needs administrator rights: run it from a command prompt opened as administrator";
    case ERROR_SERVICE_EXISTS:
    case ERROR_DUPLICATE_SERVICE_NAME:
        return option + ": the service is installed already; remove it first with --remove-service";
    case ERROR_SERVICE_DOES_NOT_EXIST:
        return option + ": no such service is installed";
    case ERROR_SERVICE_MARKED_FOR_DELETE:
        return option + ": the service is being removed; close the Services console and try again";
    default:
        return option + ": " + SystemMessage(error);
    }
}

std::optional<std::string> ServiceNameFor(const std::string& port)
{
    // The empty test must come first, as front() needs a character. A device path such as \\.\COM3
    // is turned down here, because it starts with a backslash.
    if (port.empty() || port.size() > 32 || !Letter(port.front()))
        return std::nullopt;
    for (const char c : port)
        if (!Letter(c) && !(c >= '0' && c <= '9') && c != '-' && c != '_')
            return std::nullopt;
    return "thermometer-" + port;
}
