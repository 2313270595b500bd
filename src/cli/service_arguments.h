#pragma once

#include <QStringList>

// The arguments a service runs with, from those that installed it: the
// program's name and --install-service left out, and each file or folder
// an option names made absolute, since a service starts in the system's
// folder.
QStringList ServiceArguments(const QStringList& arguments);
