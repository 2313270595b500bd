#include "service_command.h"

#include <cstdio>

namespace {

int ForWindowsOnly()
{
    std::fprintf(stderr, "thermometer-cli: --install-service is for Windows; on Linux use the package's "
                         "thermometer@PORT unit (docs/service.md)\n");
    return ExitBadOption;
}

}  // namespace

int InstallService(const TCommand&, const QStringList&)
{
    return ForWindowsOnly();
}

int RemoveService(const TCommand&)
{
    return ForWindowsOnly();
}

bool StartedAsService(const QStringList& arguments)
{
    return arguments.contains(QStringLiteral("--as-service"));
}

int RunAsService(const QStringList&, const std::function<int()>&)
{
    return ForWindowsOnly();
}
