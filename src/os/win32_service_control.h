#pragma once

#include <optional>
#include <string>

// Registering and removing a service with Windows' service manager.

// A service that starts with the system, in a process of its own, as
// LocalService.
struct TServiceEntry {
    std::wstring Name;         // the service's name, as `sc` takes it
    std::wstring Shown;        // as the Services console shows it
    std::wstring Description;
    std::wstring CommandLine;  // the program quoted, then its arguments
};

// Registers the service and starts it, by the handle that made it (Wine's
// manager finds a service it has just made by that handle only). The
// errors are Windows' codes, 0 when it went well.
struct TServiceInstall {
    unsigned long Error = 0;       // of the registration
    unsigned long StartError = 0;  // of the start, once registered
};
TServiceInstall InstallAutoService(const TServiceEntry& entry);
// Whether this process may register services, before anything is made for
// one: Windows' error code (access denied without administrator rights).
unsigned long CheckInstallRights();
// Returns Windows' error code, 0 when it went well.
// Stops the service when it runs (waiting for it up to `waitMs`), then
// removes it.
unsigned long RemoveNamedService(const std::wstring& name, unsigned long waitMs);

// The program copied over an older copy, as a service runs it; Windows'
// error code (a sharing violation while a service runs the older one).
unsigned long CopyProgram(const std::wstring& from, const std::wstring& to);
// Deletes the program once no process runs it, waiting up to `waitMs` for
// one that is ending; false when it is still in use (or cannot go).
bool DeleteProgram(const std::wstring& path, unsigned long waitMs);

// Whether `error` is the one that asks for administrator rights.
bool AccessDenied(unsigned long error);
// Whether `error` says that a file is in use.
bool InUse(unsigned long error);

// What a person is told when `option` failed with `error`, without the
// program's name: administrator rights asked for plainly, the system's
// words for the rest.
std::string ServiceFailureText(const std::string& option, unsigned long error);

// The service's name for a port (COM3: thermometer-COM3), none for a port
// name that is not plain letters and digits (with - and _), 32 at most,
// starting with a letter: it becomes a registry key and a file name.
std::optional<std::string> ServiceNameFor(const std::string& port);
