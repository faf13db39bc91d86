// Times how long programs take from launch until their first window is
// mapped on the X display (DISPLAY), launching them alternately, and prints
// the medians and their ratio.
//
//   startup_timer PAIRS REFERENCE_PROGRAM PROGRAM
//
// Each program runs in its own folder (its working directory) and is
// stopped as soon as its window is on the screen.
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Launches `program` and returns the milliseconds until the first top-level
// window is mapped; negative when none appears within 20 s.
double timeToWindow(xcb_connection_t* c, xcb_window_t root, const std::string& program) {
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    double ms = -1;
    while (Clock::now() - start < std::chrono::seconds(20)) {
        xcb_generic_event_t* event = xcb_poll_for_event(c);
        if (!event) {
            usleep(200);
            continue;
        }
        const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY &&
                            reinterpret_cast<xcb_map_notify_event_t*>(event)->event == root &&
                            !reinterpret_cast<xcb_map_notify_event_t*>(event)->override_redirect;
        free(event);
        if (mapped) {
            ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            break;
        }
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    // Drop what the window's end sends.
    xcb_flush(c);
    usleep(100000);
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) free(e);
    return ms;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: startup_timer PAIRS REFERENCE_PROGRAM PROGRAM\n");
        return 2;
    }
    const int pairs = std::atoi(argv[1]);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "startup_timer: cannot connect to the X display\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);

    // One unmeasured run of each first, so that both start from a warm cache.
    timeToWindow(c, root, argv[2]);
    timeToWindow(c, root, argv[3]);
    std::vector<double> reference, program;
    for (int i = 0; i < pairs; ++i) {
        reference.push_back(timeToWindow(c, root, argv[2]));
        program.push_back(timeToWindow(c, root, argv[3]));
        std::printf("pair %2d: reference %7.1f ms, program %7.1f ms\n", i + 1, reference.back(), program.back());
    }
    const double r = median(reference), p = median(program);
    std::printf("median: reference %.1f ms, program %.1f ms, ratio %.2f\n", r, p, p / r);
    xcb_disconnect(c);
    return 0;
}
