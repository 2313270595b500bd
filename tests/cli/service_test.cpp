// The service's options as a person meets them before any service manager
// is asked: what Linux says instead, the names a service cannot have, the
// modes they do not go with, and --as-service run by hand.
#include "cli_process.h"

namespace {

TEST(CliService, OptionsThatNoServiceTakesAreRefused)
{
    const struct {
        QStringList Arguments;
        const char* Said;
    } cases[] = {
        {{"--install-service", "--export", "COM3"}, "go on their own, with a port (and --install-service with the "
                                                    "options of --record), not with --export"},
        {{"--remove-service", "--check", "COM3"}, "not with --check"},
        {{"--install-service", "--remove-service", "COM3"},
         "one of --install-service, --remove-service and --as-service at a time"},
        {{"--install-service", "--calibrate", "--reference", "20", "COM3"}, "not with --calibrate"},
        {{"--install-service"}, "--install-service needs the PORT of the service"},
        {{"--remove-service", "--interval", "5", "COM3"}, "--remove-service takes the PORT alone"},
        {{"--install-service", "--count", "x", "COM3"}, "--count must be a whole number"},
    };
    for (const auto& c : cases) {
        const TRun run = RunCli(c.Arguments);
        EXPECT_EQ(run.ExitCode, 1) << c.Arguments.join(' ').toStdString();
        EXPECT_TRUE(run.Err.contains(QString::fromLatin1(c.Said))) << run.Err.toStdString();
    }
}

#ifdef _WIN32
TEST(CliService, APortThatCannotNameAServiceIsRefused)
{
    for (const char* port : {"..\\COM3", "COM 3", "3COM", "COM3;x", "\\\\.\\COM3"}) {
        for (const char* option : {"--install-service", "--remove-service"}) {
            const TRun run = RunCli({QString::fromLatin1(option), QStringLiteral("--demo"), QString::fromLatin1(port)});
            EXPECT_EQ(run.ExitCode, 1) << option << ' ' << port;
            EXPECT_EQ(run.Err, QStringLiteral("thermometer-cli: %1: the port '%2' cannot name a service; give the port "
                                              "by its plain name, such as COM3\n")
                                   .arg(QLatin1String(option), QLatin1String(port)));
        }
    }
}

TEST(CliService, AsServiceByHandSaysWhatItIsFor)
{
    const TRun run = RunCli({QStringLiteral("--as-service"), QStringLiteral("--demo")});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Err.startsWith(QStringLiteral("thermometer-cli: --as-service is how the service manager starts "
                                                  "the program")))
        << run.Err.toStdString();
}
#else
TEST(CliService, LinuxPointsToThePackagesUnit)
{
    for (const char* option : {"--install-service", "--remove-service", "--as-service"}) {
        const TRun run = RunCli({QString::fromLatin1(option), QStringLiteral("--demo")});
        EXPECT_EQ(run.ExitCode, 1) << option;
        EXPECT_EQ(run.Err, QStringLiteral("thermometer-cli: %1 is for Windows; on Linux use the package's "
                                          "thermometer@PORT unit (docs/service.md)\n")
                               .arg(QLatin1String(option)))
            << option;
        EXPECT_TRUE(run.Out.isEmpty());
    }
}
#endif

}  // namespace
