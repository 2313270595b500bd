// How long a program takes to map its first window, and the most memory it
// held: started RUNS times on the X display in DISPLAY (one without a window
// manager, so that the program's own window is what maps), each run ended
// by SIGTERM a moment after its window mapped.
// Usage: map_time RUNS PROGRAM [ARGUMENT ...]
// Prints a line per run ("ms MB"), then the medians.
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fputs("usage: map_time RUNS PROGRAM [ARGUMENT ...]\n", stderr);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    std::vector<double> times;
    std::vector<double> peaks;
    for (int run = 0; run < runs; ++run) {
        // A display just started may take a moment to accept connections.
        xcb_connection_t* x = xcb_connect(nullptr, nullptr);
        for (int tries = 0; xcb_connection_has_error(x) && tries < 50; ++tries) {
            xcb_disconnect(x);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            x = xcb_connect(nullptr, nullptr);
        }
        if (xcb_connection_has_error(x)) {
            std::fputs("map_time: no X display\n", stderr);
            return 1;
        }
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(x, screen->root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(x);

        const auto start = std::chrono::steady_clock::now();
        const pid_t child = fork();
        if (child == 0) {
            execvp(argv[2], argv + 2);
            std::perror("map_time: exec");
            _exit(127);
        }
        double mapped = -1;
        while (xcb_generic_event_t* event = xcb_wait_for_event(x)) {
            const bool map = (event->response_type & 0x7f) == XCB_MAP_NOTIFY &&
                             !reinterpret_cast<xcb_map_notify_event_t*>(event)->override_redirect;
            std::free(event);
            if (map) {
                mapped = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                break;
            }
        }
        xcb_disconnect(x);
        // What it does at once after showing (threads starting, files
        // opened) counts towards its memory.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        kill(child, SIGTERM);
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        const double megabytes = usage.ru_maxrss / 1024.0;
        std::printf("%.1f ms %.1f MB\n", mapped, megabytes);
        times.push_back(mapped);
        peaks.push_back(megabytes);
    }
    std::printf("median %.1f ms %.1f MB\n", Median(times), Median(peaks));
    return 0;
}
