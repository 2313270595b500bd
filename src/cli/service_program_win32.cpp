#include "service_files_win32.h"

#include "os/win32_known_folders.h"
#include "os/win32_service_control.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

bool SameBytes(const QString& one, const QString& other)
{
    QFile first(one);
    QFile second(other);
    return first.size() == second.size() && first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly) &&
           first.readAll() == second.readAll();
}

}  // namespace

QString ServiceProgramPath()
{
    QString programs = QString::fromStdWString(ProgramFilesFolder());
    if (programs.isEmpty())
        programs = QStringLiteral("C:/Program Files");
    return QDir(QDir::fromNativeSeparators(programs))
        .filePath(QStringLiteral("DigitalThermometer/service/thermometer-cli.exe"));
}

unsigned long PlaceServiceProgram()
{
    const QString program = ServiceProgramPath();
    const QString running = QCoreApplication::applicationFilePath();
    if (SameBytes(running, program))
        return 0;
    QDir().mkpath(QFileInfo(program).absolutePath());  // else the copy says why
    return CopyProgram(QDir::toNativeSeparators(running).toStdWString(),
                       QDir::toNativeSeparators(program).toStdWString());
}

// The removed service's process may take a moment to end.
void RemoveServiceProgram()
{
    const QString program = QDir::toNativeSeparators(ServiceProgramPath());
    if (!DeleteProgram(program.toStdWString(), 2000))
        return;
    const QFileInfo folder(QFileInfo(program).absolutePath());
    QDir().rmdir(folder.absoluteFilePath());
    QDir().rmdir(folder.absolutePath());
}
