// How long the window's thread is held at most while the window measures on
// the simulated slow adapter (1 ms a line call, CTS 4 ms late): every event
// the window's thread handles is timed, from the Start click to the close.
// Closing, which waits for the reading under way, is timed apart.
#include "os/native_services.h"
#include "sim/adapter_profile.h"
#include "sim/sim_board.h"
#include "ui/dialogs.h"
#include "ui/unit1.h"

#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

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
    void ShowMessage(const QString&) override { ++Shown; }
    void ShowException(const QString&) override { ++Shown; }
    QString AskSaveFileName(const QString&) override { return {}; }
    int Shown = 0;
};

TTimedApplication* Application = nullptr;

void BM_WindowThreadOnSlowAdapter(benchmark::State& state)
{
    TNativeServices native;
    TSimBoard board([&native] { return native.ReadTicks(); });
    board.Converter().SetSampleSource([] { return std::int16_t{8000}; });
    UseAdapter("usb-late-cts", board);
    TNoDialogs dialogs;
    for (auto _ : state) {
        QTemporaryDir folder;
        TForm1 form(board, dialogs, [] { return std::vector<TPortInfo>{}; }, folder.filePath("readings.sqlite"));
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
        if (form.TempPnl->text() != QStringLiteral("25.00℃") || dialogs.Shown != 0)
            state.SkipWithError("the window did not show the reading");
    }
}
BENCHMARK(BM_WindowThreadOnSlowAdapter)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TTimedApplication application(argc, argv);
    Application = &application;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
