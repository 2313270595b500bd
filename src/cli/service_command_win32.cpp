#include "service_command.h"

#include "os/win32_command_line.h"
#include "os/win32_known_folders.h"
#include "os/win32_service_control.h"
#include "os/win32_service_folder.h"
#include "os/win32_service_run.h"
#include "os/win32_system_message.h"
#include "service_arguments.h"
#include "service_paths.h"
#include "stop_signal.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <optional>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace {

// The log moves aside past this size, as the service starts.
constexpr qint64 LogLimit = 1024 * 1024;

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

// The program a service runs: a copy of this one where every account may
// read it, since a per-user install or an unpacked zip lies in the user's
// own folder, which LocalService may not read.
QString ServiceProgramPath()
{
    QString programs = QString::fromStdWString(ProgramFilesFolder());
    if (programs.isEmpty())
        programs = QStringLiteral("C:/Program Files");
    return QDir(QDir::fromNativeSeparators(programs))
        .filePath(QStringLiteral("DigitalThermometer/service/thermometer-cli.exe"));
}

bool SameBytes(const QString& one, const QString& other)
{
    QFile first(one);
    QFile second(other);
    return first.size() == second.size() && first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly) &&
           first.readAll() == second.readAll();
}

// This program copied to where the service runs it, over an older copy
// (refused while another service runs that one), unless it is there
// already; Windows' error code.
unsigned long PlaceServiceProgram()
{
    const QString program = ServiceProgramPath();
    const QString running = QCoreApplication::applicationFilePath();
    if (SameBytes(running, program))
        return 0;
    QDir().mkpath(QFileInfo(program).absolutePath());  // else the copy says why
    return CopyProgram(Native(running).toStdWString(), Native(program).toStdWString());
}

// The copy and its folders, once no service runs it: one that another
// thermometer service still runs cannot go, and stays. The removed one's
// process may take a moment to end.
void RemoveServiceProgram()
{
    const QString program = Native(ServiceProgramPath());
    if (!DeleteProgram(program.toStdWString(), 2000))
        return;
    const QFileInfo folder(QFileInfo(program).absolutePath());
    QDir().rmdir(folder.absoluteFilePath());
    QDir().rmdir(folder.absolutePath());
}

// Standard error into `path`, added to. A process that the service manager
// starts has no standard handles: msvcrt leaves stderr on no descriptor
// (-2), and Wine's freopen takes no such stream, so descriptor 2 is made
// the file first and given to the stream.
void RedirectStandardError(const std::wstring& path)
{
    const int file = _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_APPEND | _O_TEXT, _S_IREAD | _S_IWRITE);
    if (file < 0)
        return;
    _dup2(file, 2);
    _close(file);
#ifndef _UCRT
    if (_fileno(stderr) < 0)
        stderr->_file = 2;
#endif
    if (_wfreopen(path.c_str(), L"a", stderr))
        std::setvbuf(stderr, nullptr, _IONBF, 0);
}

// What the program says goes to the service's log from here on, behind a
// line that tells when and how the service started; what it reads goes
// nowhere (the store keeps it). The log is named after the service, as
// the manager names it, when that is one of ours.
void SayToLog(const QString& serviceName, const QStringList& arguments)
{
    const QString prefix = QStringLiteral("thermometer-");
    const bool ours = serviceName.startsWith(prefix) &&
                      ServiceNameFor(serviceName.mid(prefix.size()).toStdString()) == serviceName.toStdString();
    const QString name = ours ? serviceName : QStringLiteral("thermometer-service");
    const QString log = ServiceLogPath(name);
    if (QFileInfo(log).size() > LogLimit) {
        QFile::remove(ServiceOldLogPath(name));
        QFile::rename(log, ServiceOldLogPath(name));
    }
    RedirectStandardError(Native(log).toStdWString());
    std::fprintf(stderr, "%s thermometer-cli %s: the service %s starts: %s\n",
                 qPrintable(QDateTime::currentDateTime().toString(Qt::ISODate)), THERMO_VERSION,
                 qPrintable(serviceName), qPrintable(arguments.mid(1).join(QLatin1Char(' '))));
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
        SayToLog(serviceName, arguments);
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
