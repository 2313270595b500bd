#include "service_command.h"

#include "os/win32_command_line.h"
#include "os/win32_service_control.h"
#include "os/win32_service_folder.h"
#include "os/win32_service_run.h"
#include "os/win32_system_message.h"
#include "service_arguments.h"
#include "service_files_win32.h"
#include "service_paths.h"
#include "stop_signal.h"

#include <QDateTime>
#include <QDir>

#include <cstdio>
#include <optional>

namespace {

QString PortOf(const TCommand& command)
{
    return QString::fromLocal8Bit(command.Plan.Port.c_str());
}

// The service's name, or none (said) for a port that cannot name one.
std::optional<QString> NameFor(const TCommand& command, const char* option)
{
    const std::optional<std::string> name = ServiceNameFor(PortOf(command).toStdString());
    if (!name)
        std::fprintf(stderr, "thermometer-cli: %s: the port '%s' cannot name a service; give the port by its plain "
                             "name, such as COM3\n",
                     option, qPrintable(PortOf(command)));
    return name ? std::optional<QString>(QString::fromStdString(*name)) : std::nullopt;
}

int Failed(const char* option, unsigned long error)
{
    std::fprintf(stderr, "thermometer-cli: %s\n", ServiceFailureText(option, error).c_str());
    return ExitBadOption;
}

QString Native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

}  // namespace

int InstallService(const TCommand& command, const QStringList& arguments)
{
    const char* const option = "--install-service";
    const std::optional<QString> name = NameFor(command, option);
    if (!name)
        return ExitBadOption;
    if (const unsigned long error = CheckInstallRights())
        return Failed(option, error);
    if (const unsigned long error = MakeServiceFolder(Native(ServiceFolder()).toStdWString(), true))
        return Failed(option, error);
    if (const unsigned long error = PlaceServiceProgram()) {
        if (AccessDenied(error))
            return Failed(option, error);
        std::fprintf(stderr, "thermometer-cli: %s: cannot place the program at %s: %s\n", option,
                     qPrintable(Native(ServiceProgramPath())),
                     InUse(error) ? "another thermometer service runs an older copy; stop it first (sc stop)"
                                  : SystemMessage(error).c_str());
        return ExitBadOption;
    }
    std::vector<std::wstring> serviceArguments{L"--as-service"};
    for (const QString& argument : ServiceArguments(arguments))
        serviceArguments.push_back(argument.toStdWString());
    const QString port = PortOf(command);
    const QString store = Native(StoreFor(command));
    TServiceEntry entry;
    entry.Name = name->toStdWString();
    entry.Shown = QStringLiteral("Thermometer on %1").arg(port).toStdWString();
    entry.Description = QStringLiteral("Keeps every reading of the thermometer on %1 in %2 and watches its alarms.")
                            .arg(port, store)
                            .toStdWString();
    entry.CommandLine = JoinCommandLine(Native(ServiceProgramPath()).toStdWString(), serviceArguments);
    const TServiceInstall install = InstallAutoService(entry);
    if (install.Error)
        return Failed(option, install.Error);
    const QString log = Native(ServiceLogPath(*name));
    if (install.StartError) {
        std::fprintf(stderr, "thermometer-cli: the service %s is installed, but did not start: %s; see %s\n",
                     qPrintable(*name), ServiceFailureText(option, install.StartError).c_str(), qPrintable(log));
        return ExitNoStart;
    }
    std::fprintf(stderr, "thermometer-cli: the service %s (Thermometer on %s) is installed and records into %s; "
                         "it says what happens in %s\n",
                 qPrintable(*name), qPrintable(port), qPrintable(store), qPrintable(log));
    return ExitAllRead;
}

int RemoveService(const TCommand& command)
{
    const char* const option = "--remove-service";
    const std::optional<QString> name = NameFor(command, option);
    if (!name)
        return ExitBadOption;
    // The stop may take as long as the service says, and a little more.
    if (const unsigned long error = RemoveNamedService(name->toStdWString(), ServiceStopWaitMs + 5000))
        return Failed(option, error);
    RemoveServiceProgram();
    std::fprintf(stderr, "thermometer-cli: the service %s is removed; its readings stay in %s\n", qPrintable(*name),
                 qPrintable(Native(StoreFor(command))));
    return ExitAllRead;
}

bool StartedAsService(const QStringList& arguments)
{
    return arguments.contains(QStringLiteral("--as-service"));
}

int RunAsService(const QStringList& arguments, const std::function<int()>& run)
{
    const TServiceRunResult result = RunUnderServiceManager(RaiseStop, [&](const std::wstring& name) {
        const QString serviceName = QString::fromStdWString(name);
        // The folder, should it have gone since the service was installed.
        MakeServiceFolder(Native(ServiceFolder()).toStdWString(), false);
        SayToServiceLog(serviceName, arguments);
        const int exitCode = run();
        std::fprintf(stderr, "%s thermometer-cli: the service %s stops (exit status %d)\n",
                     qPrintable(QDateTime::currentDateTime().toString(Qt::ISODate)), qPrintable(serviceName), exitCode);
        return exitCode;
    });
    if (result.Error) {
        std::fprintf(stderr, "thermometer-cli: --as-service is how the service manager starts the program (%s); "
                             "install the service with --install-service, or record here with --record\n",
                     ServiceFailureText("the service manager", result.Error).c_str());
        return ExitBadOption;
    }
    return result.ExitCode;
}
