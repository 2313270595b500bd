#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// A command line split into words as a POSIX shell splits it, and nothing
// more: blanks separate words; 'single quotes' keep everything; "double
// quotes" keep everything but a backslash before " \ $ or `; outside quotes a
// backslash keeps the next character. Nothing is expanded ($HOME stays as it
// is) and no shell runs it. None for an unterminated quote.
std::optional<QStringList> SplitCommandWords(const QString& line);
