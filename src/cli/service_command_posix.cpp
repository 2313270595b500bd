#include "service_command.h"

#include <cstdio>

namespace {

int ForWindowsOnly(const char* option)
{
    std::fprintf(stderr, "thermometer-cli: %s is for Windows; on Linux use the package's thermometer@PORT unit "
                         "(docs/service.md)\n",
                 option);
    return ExitBadOption;
}

}  // namespace

int InstallService(const TCommand&, const QStringList&)
{
    return ForWindowsOnly("--install-service");
}

int RemoveService(const TCommand&)
{
    return ForWindowsOnly("--remove-service");
}

bool StartedAsService(const QStringList& arguments)
{
    return arguments.contains(QStringLiteral("--as-service"));
}

int RunAsService(const QStringList&, const std::function<int()>&)
{
    return ForWindowsOnly("--as-service");
}
