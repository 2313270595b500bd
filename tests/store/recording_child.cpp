// A program that records as the window does, for a test to kill: a run on
// COM1 with a reading every 100 ms, handed to the store's thread; each time
// is printed once handed over.
#include "store/store_thread.h"

#include <QDateTime>

#include <chrono>
#include <cstdio>
#include <thread>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: recording_child STORE\n");
        return 1;
    }
    TStoreThread store(argv[1], TStoreTimes(), [] {}, [](const TStoreNotice&) {});
    store.BeginRun(1, "COM1", QDateTime::currentMSecsSinceEpoch(), {});
    for (std::int32_t i = 0;; ++i) {
        const std::int64_t time = QDateTime::currentMSecsSinceEpoch();
        store.Add(1, {time, i, TGapCause::None});
        std::printf("%lld\n", static_cast<long long>(time));
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}
