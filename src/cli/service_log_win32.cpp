#include "service_files_win32.h"

#include "os/win32_service_control.h"
#include "service_paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <string>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace {

// The log moves aside past this size, as the service starts.
constexpr qint64 LogLimit = 1024 * 1024;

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

}  // namespace

void SayToServiceLog(const QString& serviceName, const QStringList& arguments)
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
    RedirectStandardError(QDir::toNativeSeparators(log).toStdWString());
    std::fprintf(stderr, "%s thermometer-cli %s: the service %s starts: %s\n",
                 qPrintable(QDateTime::currentDateTime().toString(Qt::ISODate)), THERMO_VERSION,
                 qPrintable(serviceName), qPrintable(arguments.mid(1).join(QLatin1Char(' '))));
}
