// How long the window's thread is held at most while the window measures on
// the simulated slow adapter (1 ms a line call, CTS 4 ms late): every event
// the window's thread handles is timed, from the Start click to the close.
// Closing, which waits for the reading under way, is timed apart. Once with
// the one sensor, once with three on two converters (which this adapter
// reads at a slower pace, as the window says).
#include "os/native_services.h"
#include "sim/adapter_profile.h"
#include "sim/sim_board.h"
#include "ui/dialogs.h"
#include "ui/unit1.h"

#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

// Times every event dispatched on the window's thread.
class TTimedApplication final : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        const TClock::time_point began = TClock::now();
        const bool handled = QApplication::notify(receiver, event);
        const double took = std::chrono::duration<double, std::milli>(TClock::now() - began).count();
        Longest = took > Longest ? took : Longest;
        return handled;
    }
    double Longest = 0;
};

class TNoDialogs final : public TDialogs {
public:
    void ShowMessage(const QString& text) override { Shown << text; }
    void ShowException(const QString& text) override { Shown << text; }
    QString AskSaveFileName(const QString&) override { return {}; }
    QStringList Shown;
};

TTimedApplication* Application = nullptr;

void BM_WindowThreadOnSlowAdapter(benchmark::State& state)
{
    const bool several = state.range(0) > 1;
    TNativeServices native;
    TSimBoard board([&native] { return native.ReadTicks(); });
    board.Converter().SetSampleSource([] { return std::int16_t{8000}; });
    board.AddConverter(0x69, 2).SetSampleSource([] { return std::int16_t{2880}; });
    UseAdapter("usb-late-cts", board);
    TNoDialogs dialogs;
    for (auto _ : state) {
        QTemporaryDir folder;
        TForm1 form(board, dialogs, [] { return std::vector<TPortInfo>{}; }, folder.filePath("readings.sqlite"));
        if (several)
            form.ApplySensors({{0x68, 1, "fridge"}, {0x68, 2, "freezer"}, {0x69, 1, "outside"}});
        form.show();
        // The first paint loads the fonts; it is no part of measuring.
        if (!QTest::qWaitForWindowExposed(&form))
            state.SkipWithError("the window was not shown");
        QTest::qWait(200);
        Application->Longest = 0;
        QTest::mouseClick(form.StartBtn, Qt::LeftButton);
        // Ten ticks of the window's own timer.
        QEventLoop run;
        QTimer::singleShot(10500, &run, &QEventLoop::quit);
        run.exec();
        // Closing may wait for the reading under way; it is counted apart.
        state.counters["window_thread_longest_ms"] = Application->Longest;
        const TClock::time_point closing = TClock::now();
        form.close();
        state.counters["close_ms"] = std::chrono::duration<double, std::milli>(TClock::now() - closing).count();
        // Several sensors may be told to be read at a slower pace.
        const bool onlyPace = dialogs.Shown.isEmpty() || (several && dialogs.Shown.size() == 1 &&
                                                          dialogs.Shown[0].contains(QStringLiteral("秒ごとに読みます")));
        if (form.TempPnl->text() != QStringLiteral("25.00℃") || !onlyPace ||
            (several && form.Strip->Entries.size() != 3))
            state.SkipWithError("the window did not show the reading");
        state.counters["pace_ms"] = form.Engine.PaceMs();
        dialogs.Shown.clear();
    }
}
BENCHMARK(BM_WindowThreadOnSlowAdapter)->ArgName("sensors")->Arg(1)->Arg(3)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TTimedApplication application(argc, argv);
    Application = &application;
    // The window's settings go to a folder of the run's own, never to the
    // settings of whoever runs it.
    const QTemporaryDir settings;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
