// Writes a long store for the service benchmarks: make_long_store PATH [SUMMARY_DAYS]
#include "long_store.h"

#include <QDateTime>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_long_store PATH [SUMMARY_DAYS]\n");
        return 1;
    }
    const std::int64_t minute = 60 * 1000;
    // Integer division drops the part-minute, as MakeLongStore needs a whole minute: 125000 ms
    // becomes 120000.
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch() / minute * minute;
    // Without SUMMARY_DAYS the 0 leaves only the 30 days of readings; std::stoi throws on
    // non-numeric text.
    const std::int64_t bytes = MakeLongStore(argv[1], now, argc > 2 ? std::stoi(argv[2]) : 0);
    std::printf("%s: %lld bytes\n", argv[1], static_cast<long long>(bytes));
    return 0;
}
