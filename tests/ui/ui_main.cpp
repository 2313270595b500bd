#include "settings/app_settings.h"
#include "ui/design_fonts.h"

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Each test starts with no settings file: what one test chose (an alarm, a
// language, a port) never reaches the next.
class TFreshSettings : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { QFile::remove(ThermometerSettings().fileName()); }
};

}  // namespace

// Headless unless told otherwise: "-platform windows" (or xcb) runs the
// same tests on a real desktop.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#ifndef THERMO_PRIVATE_BUS
    // Notifications go to the tests, never to the desktop of whoever runs
    // them; those that need a bus get a private one.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
#endif
    QApplication application(argc, argv);
    // The settings (the language chosen) go to a folder of the run's own.
    const QTemporaryDir settings;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    // The system service's store is one of the run's own too: a window
    // asking whether a recording holds its port never touches the real one.
    const QTemporaryDir system;
    if (qEnvironmentVariableIsEmpty("THERMO_SYSTEM_STORE"))
        qputenv("THERMO_SYSTEM_STORE", system.filePath(QStringLiteral("readings.sqlite")).toUtf8());
    std::fprintf(stderr, "window tests on the %s platform\n", qPrintable(QApplication::platformName()));
    DesignFonts::Register();
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new TFreshSettings);
    return RUN_ALL_TESTS();
}
