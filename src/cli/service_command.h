#pragma once

#include "command_options.h"

#include <QStringList>

#include <functional>

// The recording as a Windows service, by the port's name: installed
// (started at once, then with the system, as LocalService), removed, and
// run when the service manager starts it (--as-service). On Linux each
// says that the package's systemd unit does this there.

// --install-service: `arguments` are the program's own, the options the
// service is to run with among them.
int InstallService(const TCommand& command, const QStringList& arguments);
// --remove-service: stopped first when it runs.
int RemoveService(const TCommand& command);
// Whether the service manager started the program (--as-service).
bool StartedAsService(const QStringList& arguments);
// `run` is the whole program, its options read and the recording run, with
// what it says going to the service's log (a settings file refused is
// told there too); returns its exit code.
int RunAsService(const QStringList& arguments, const std::function<int()>& run);
