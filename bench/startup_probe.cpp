// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up time to the first top-level window being mapped, and the idle RSS after it, of any X
// program: startup_probe [--ping] RUNS SETTLE_MS PROGRAM [ARGS...]. One line per run:
// "<ms> <rss KiB>", with --ping "<ms> <rss KiB> <ready ms>".
//
// The probe listens for MapNotify on the root window before it starts the program, so the time is
// that of the map event itself rather than of a polling interval. With --ping it then sends the
// mapped window a _NET_WM_PING, the window manager's test of whether a window handles input, and
// once that is answered one more: "ready" is the time of the second answer. The first can come
// before the paint that the expose queued ahead of it (a toolkit may handle X events before the
// repaints they post); the second was sent after the first was handled, so a window answering it
// has painted what was exposed and handles input.
#include <xcb/xcb.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace {

long rssKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

// Polls the connection until match(event) decides: true when found, false to give up, nothing to
// go on. tick() runs before each poll. False after timeoutMs or when the connection fails.
template <typename Match, typename Tick>
bool waitFor(xcb_connection_t *connection, int timeoutMs, Match match, Tick tick)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        tick();
        xcb_generic_event_t *event = xcb_poll_for_event(connection);
        if (!event) {
            if (xcb_connection_has_error(connection))
                return false;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        const std::optional<bool> verdict = match(event);
        std::free(event);
        if (verdict)
            return *verdict;
    }
    return false;
}

// Waits for a top-level window (not a popup) to be mapped; false after timeoutMs.
bool waitForMap(xcb_connection_t *connection, int timeoutMs, xcb_window_t *window)
{
    const auto mapped = [window](const xcb_generic_event_t *event) -> std::optional<bool> {
        const auto *map = reinterpret_cast<const xcb_map_notify_event_t *>(event);
        if ((event->response_type & ~0x80) != XCB_MAP_NOTIFY || map->override_redirect)
            return std::nullopt;
        *window = map->window;
        return true;
    };
    return waitFor(connection, timeoutMs, mapped, [] {});
}

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

// Pings the window until it answers (the answer goes to the root window, which the probe
// watches); false after timeoutMs or when the window goes away.
bool waitForPong(xcb_connection_t *connection, xcb_window_t window, int timeoutMs, uint32_t &stamp)
{
    const xcb_atom_t protocols = atom(connection, "WM_PROTOCOLS");
    const xcb_atom_t ping = atom(connection, "_NET_WM_PING");
    auto nextPing = std::chrono::steady_clock::now();
    // An answer to a ping of an earlier wait does not count for this one.
    const uint32_t firstStamp = stamp + 1;
    const auto sendPing = [&] {
        if (std::chrono::steady_clock::now() < nextPing)
            return;
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = protocols;
        message.data.data32[0] = ping;
        message.data.data32[1] = ++stamp;
        message.data.data32[2] = window;
        xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
        xcb_flush(connection);
        // One ping waits in the queue until the program reads it; later ones only cover a window
        // that was not yet ready to take it.
        nextPing += std::chrono::milliseconds(250);
    };
    const auto answered = [&](const xcb_generic_event_t *event) -> std::optional<bool> {
        const uint8_t type = event->response_type & ~0x80;
        if (type == XCB_CLIENT_MESSAGE) {
            const auto *reply = reinterpret_cast<const xcb_client_message_event_t *>(event);
            if (reply->type == protocols && reply->data.data32[0] == ping && reply->data.data32[2] == window
                && reply->data.data32[1] >= firstStamp)
                return true;
        } else if (type == XCB_DESTROY_NOTIFY
                   && reinterpret_cast<const xcb_destroy_notify_event_t *>(event)->window == window) {
            return false;
        }
        return std::nullopt;
    };
    return waitFor(connection, timeoutMs, answered, sendPing);
}

} // namespace

int main(int argc, char **argv)
{
    const bool pingMode = argc > 1 && std::strcmp(argv[1], "--ping") == 0;
    if (pingMode) {
        --argc;
        ++argv;
    }
    if (argc < 4) {
        std::fprintf(stderr, "usage: startup_probe [--ping] RUNS SETTLE_MS PROGRAM [ARGS...]\n");
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    const int settleMs = std::atoi(argv[2]);

    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "cannot connect to the X server\n");
        return 1;
    }
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    // Qt sends its answer to a ping to the root window for structure notifications, GTK for
    // substructure ones.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);

    for (int run = 0; run < runs; ++run) {
        while (xcb_generic_event_t *stale = xcb_poll_for_event(connection))
            std::free(stale);
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            // Our standard output holds only the figures; what the program says goes to stderr.
            dup2(STDERR_FILENO, STDOUT_FILENO);
            execvp(argv[3], argv + 3);
            _exit(127);
        }
        xcb_window_t window = XCB_WINDOW_NONE;
        const bool mapped = waitForMap(connection, 20000, &window);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        uint32_t stamp = 0;
        const bool ready = pingMode && mapped && waitForPong(connection, window, 120000, stamp)
                           && waitForPong(connection, window, 120000, stamp);
        const double readyMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
        const long rss = rssKiB(pid);
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        if (!mapped) {
            std::fprintf(stderr, "%s: no window was mapped\n", argv[3]);
            return 1;
        }
        if (pingMode && !ready) {
            std::fprintf(stderr, "%s: the window did not answer a ping\n", argv[3]);
            return 1;
        }
        if (pingMode)
            std::printf("%.2f %ld %.2f\n", ms, rss, readyMs);
        else
            std::printf("%.2f %ld\n", ms, rss);
        std::fflush(stdout);
        // Let the server finish with the old client's windows before the next run.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    xcb_disconnect(connection);
    return 0;
}
