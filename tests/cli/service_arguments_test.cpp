// The arguments a service is registered with: those it was installed with,
// less the program and --install-service, every file and folder absolute.
#include "cli/service_arguments.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

QString Here(const char* name)
{
    return QDir::toNativeSeparators(QDir::current().absoluteFilePath(QString::fromLatin1(name)));
}

TEST(ServiceArguments, KeepTheOptionsWithEveryPathAbsolute)
{
    const QString absolute = QDir::toNativeSeparators(QDir::rootPath() + QStringLiteral("data/readings.sqlite"));
    const struct {
        QStringList Given;
        QStringList Kept;
    } cases[] = {
        {{"thermometer-cli", "--install-service", "COM3"}, {"COM3"}},
        {{"thermometer-cli", "--install-service", "--demo", "--interval", "0.5"}, {"--demo", "--interval", "0.5"}},
        {{"thermometer-cli", "--settings", "cellar.ini", "--install-service", "COM3"},
         {"--settings", Here("cellar.ini"), "COM3"}},
        {{"thermometer-cli", "--install-service", "--store=kept.sqlite", "--textfile", "metrics", "COM3"},
         {"--store=" + Here("kept.sqlite"), "--textfile", Here("metrics"), "COM3"}},
        {{"thermometer-cli", "--install-service", "--store", absolute, "COM3"}, {"--store", absolute, "COM3"}},
        {{"thermometer-cli", "--install-service", "--mqtt-password-file", "pw", "--http-cert=c.pem", "--http-key",
          "k.pem", "--mqtt", "mqtt://broker", "COM3"},
         {"--mqtt-password-file", Here("pw"), "--http-cert=" + Here("c.pem"), "--http-key", Here("k.pem"), "--mqtt",
          "mqtt://broker", "COM3"}},
        // A command and a name are no paths; nor is what follows --.
        {{"thermometer-cli", "--install-service", "--on-alarm", "notify ./x", "--mqtt-id", "cellar", "--", "COM3"},
         {"--on-alarm", "notify ./x", "--mqtt-id", "cellar", "--", "COM3"}},
        // An option without its value is left to the parser to refuse.
        {{"thermometer-cli", "--install-service", "COM3", "--store"}, {"COM3", "--store"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ServiceArguments(c.Given), c.Kept) << c.Given.join(QLatin1Char(' ')).toStdString();
}

}  // namespace
