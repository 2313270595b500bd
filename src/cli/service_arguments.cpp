#include "service_arguments.h"

#include "option_table.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The options whose value is a file or a folder.
bool NamesPath(const QString& argument)
{
    if (!argument.startsWith(QLatin1String("--")))
        return false;
    const TOptionEntry* option = FindOption(argument.mid(2));
    return option && (option->Kind == TValueKind::File || option->Kind == TValueKind::Folder);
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
