/*
 * Runs the window from start to end. It checks for a display, brings up Qt, puts a line trace
 * between the form and the given serial services when one is asked for, then builds the form and
 * stays in the event loop until the program ends. The dialogs and the trace are declared before
 * the form, so they outlive it, and the dialogs can still show an exception that ended it.
 */
#include "application.h"

#include "design_fonts.h"
#include "dialogs.h"
#include "link/line_trace.h"
#include "os/display_check.h"
#include "quit_signal.h"
#include "store/store_path.h"
#include "unit1.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>

namespace {

// A trace of the bus for PulseView when THERMO_TRACE names a file.
constexpr std::uint64_t TraceLimit = 100ull << 20;

}  // namespace

int RunApplication(int& argc, char** argv, TSerialServices& services, TPortBox::TPortLister listPorts,
                   TForm1::TPortDescriber describePort, const QString& storeName)
{
    // This comes before QApplication, whose constructor ends the process itself when it can
    // connect to no display.
    if (!DisplayAvailable(argc, argv)) {
        const char* slash = argc > 0 ? std::strrchr(argv[0], '/') : nullptr;
        // For /usr/bin/thermometer the name is what follows the last slash; without a slash
        // argv[0] is used whole.
        const char* name = slash ? slash + 1 : argc > 0 ? argv[0] : "thermometer";
        std::fprintf(stderr, "%s: the window needs a display (neither DISPLAY nor WAYLAND_DISPLAY is set); without "
                             "one, try thermometer-cli --demo\n",
                     name);
        return 1;
    }
    QApplication application(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/thermometer.xpm")));
    DesignFonts::Register();
    TQtDialogs dialogs;
    std::optional<TLineTrace> trace;
    const QString tracePath = qEnvironmentVariable("THERMO_TRACE");
    if (!tracePath.isEmpty()) {
        trace.emplace(services, tracePath.toLocal8Bit().toStdString(), TraceLimit, [] {
            std::fputs("thermometer: THERMO_TRACE: the trace reached its limit of 100 MiB and ends there\n", stderr);
        });
        if (!trace->Error().empty()) {
            dialogs.ShowException(QStringLiteral("THERMO_TRACE: %1: %2")
                                      .arg(tracePath, QString::fromLocal8Bit(trace->Error().c_str())));
            return 1;
        }
    }
    try {
        TForm1 form(trace ? static_cast<TSerialServices&>(*trace) : services, dialogs, std::move(listPorts),
                    StoreFilePath(storeName));
        form.DescribePortsWith(std::move(describePort));
        Form1 = &form;
        // A signal, or the desktop session ending, ends the program whatever
        // the options: the run ends and its readings are written. A box left
        // open (nobody may be there to answer it) is closed too.
        const TQuitSignal quitSignal([&form] { form.Quit(); });
        QObject::connect(&application, &QGuiApplication::commitDataRequest, &form,
                         [&form] { form.Store().FlushAndWait(); });
        // The loop can also end without the form having closed; Quit is called only then.
        QObject::connect(&application, &QCoreApplication::aboutToQuit, &form, [&form] {
            if (!form.Closed())
                form.Quit();
        });
        form.show();
        form.StartAtLaunch();
        QApplication::exec();
    } catch (const std::exception& error) {
        dialogs.ShowException(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        dialogs.ShowException(QString());
    }
    // The form is already destroyed here, after an exception too, so the global pointer must not
    // keep its address.
    Form1 = nullptr;
    return 0;
}
