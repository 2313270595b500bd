#pragma once

// Running thermometer-cli as a person runs it, for the tests of the
// command-line program.
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <pty.h>
#include <unistd.h>
#endif

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

#ifdef _WIN32
#define NO_SUCH_PORT_PATH "\\\\.\\thermometer-test-no-such-port"
#else
#define NO_SUCH_PORT_PATH "/dev/thermometer-test-no-such-port"
#endif

struct TRun {
    int ExitCode = -1;
    QString Out;
    QString Err;
};

// Text as written; Windows ends its lines with CR LF, as text files there do.
inline QString Text(const QByteArray& bytes)
{
    QString text = QString::fromUtf8(bytes);
#ifdef _WIN32
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
#endif
    return text;
}

inline QString Program()
{
    return qEnvironmentVariable("THERMO_CLI");
}

// Runs the program with `arguments`, the demo board following `script` and
// reached through `adapter`.
inline TRun RunCli(const QStringList& arguments, const QString& script = {}, const QString& adapter = {},
                   const QProcessEnvironment& extra = {})
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(extra);
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (!script.isEmpty())
        environment.insert(QStringLiteral("THERMO_DEMO_SCRIPT"), script);
    if (!adapter.isEmpty())
        environment.insert(QStringLiteral("THERMO_DEMO_ADAPTER"), adapter);
    process.setProcessEnvironment(environment);
    process.start(Program(), arguments);
    if (!process.waitForFinished(30000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            Text(process.readAllStandardOutput()), Text(process.readAllStandardError())};
}

// Replaces each time stamp by "TIME", after checking its form.
inline QString WithoutTimes(QString text)
{
    static const QRegularExpression stamp(
        QStringLiteral(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)"));
    return text.replace(stamp, QStringLiteral("TIME"));
}

inline QString ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The file's text once it holds `text`, looked at every 50 ms for up to
// 10 s; what it holds then, if never.
inline QString AwaitFileWith(const QString& path, const QString& text)
{
    QString now = ReadFile(path);
    for (int i = 0; i < 200 && !now.contains(text); ++i) {
        QThread::msleep(50);
        now = ReadFile(path);
    }
    return now;
}

#ifndef _WIN32
// A pseudo-terminal's slave side, closed, with its master held open so that
// the device stays there.
struct TPseudoTerminal {
    TPseudoTerminal()
    {
        char path[256] = {};
        int slave = -1;
        if (openpty(&Master, &slave, path, nullptr, nullptr) == 0) {
            close(slave);
            Name = QString::fromLatin1(path);
        }
    }
    ~TPseudoTerminal()
    {
        if (Master >= 0)
            close(Master);
    }
    TPseudoTerminal(const TPseudoTerminal&) = delete;
    TPseudoTerminal& operator=(const TPseudoTerminal&) = delete;

    int Master = -1;
    QString Name;
};

#endif

// Starts the program on the demo board in the background, with one more
// variable of the environment, as a service or a person's terminal would.
inline void StartDemo(QProcess& process, const QString& variable, const QString& value, const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(variable, value);
    process.setProcessEnvironment(environment);
    process.start(Program(), QStringList{QStringLiteral("--demo")} + arguments);
}

