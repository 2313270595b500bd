/*
 * Writes through a QSaveFile, which replaces the target only in commit(); a return before that, or
 * a short write, leaves the old file as it was.
 */
#include "replace_file.h"

#include <QSaveFile>

QString ReplaceFile(const QString& path, const std::string& text, TLineEnds lineEnds)
{
    QSaveFile file(path);
    const QIODevice::OpenMode mode =
        lineEnds == TLineEnds::Native ? QIODevice::WriteOnly | QIODevice::Text : QIODevice::WriteOnly;
    if (!file.open(mode))
        return file.errorString();
    if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
        !file.commit())
        return file.errorString();
    return {};
}
