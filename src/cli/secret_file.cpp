#include "secret_file.h"

#include <QFile>

namespace {

std::optional<QByteArray> ReadSmall(const QString& path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray text = file.read(limit + 1);
    if (text.size() > limit)
        return std::nullopt;
    return text;
}

}  // namespace

std::optional<std::string> ReadPasswordFile(const QString& path)
{
    std::optional<QByteArray> text = ReadSmall(path, 4096);
    if (!text)
        return std::nullopt;
    while (text->endsWith('\n') || text->endsWith('\r'))
        text->chop(1);
    return text->toStdString();
}

std::optional<std::string> ReadPemFile(const QString& path)
{
    const std::optional<QByteArray> text = ReadSmall(path, 256 * 1024);
    if (!text || !text->contains("-----BEGIN "))
        return std::nullopt;
    return text->toStdString();
}
