#include "ui/design_fonts.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

// Headless unless told otherwise: "-platform windows" (or xcb) runs the
// same tests on a real desktop.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // The settings (the language chosen) go to a folder of the run's own.
    const QTemporaryDir settings;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    std::fprintf(stderr, "window tests on the %s platform\n", qPrintable(QApplication::platformName()));
    DesignFonts::Register();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
