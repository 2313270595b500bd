#include "service_arguments.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The options whose value is a file or a folder.
const char* const PathOptions[] = {"store",     "settings",           "textfile",    "trace",     "mqtt-password-file",
                                   "mqtt-cafile", "http-password-file", "http-cert", "http-key"};

bool NamesPath(const QString& option)
{
    for (const char* name : PathOptions)
        if (option == QLatin1String("--") + QLatin1String(name))
            return true;
    return false;
}

QString Absolute(const QString& path)
{
    return path.isEmpty() ? path : QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

}  // namespace

QStringList ServiceArguments(const QStringList& arguments)
{
    QStringList kept;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--install-service"))
            continue;
        if (argument == QLatin1String("--")) {
            kept += arguments.mid(i);  // what follows is the port
            break;
        }
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        if (equals > 0 && NamesPath(argument.left(equals))) {
            kept << argument.left(equals + 1) + Absolute(argument.mid(equals + 1));
        } else if (NamesPath(argument) && i + 1 < arguments.size()) {
            kept << argument << Absolute(arguments[++i]);
        } else {
            kept << argument;
        }
    }
    return kept;
}
