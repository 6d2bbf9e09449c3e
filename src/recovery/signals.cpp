// SPDX-License-Identifier: GPL-3.0-or-later
// SIGTERM, SIGHUP and SIGINT: the journals flushed and the program ended, outside the handler.
#include "recovery/recovery.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace recovery {

namespace {

// The write end is all a handler touches: the event loop reads the signal's number off the
// other end and does the rest outside the handler.
int endPipe[2] = {-1, -1};

// Long enough for a 50 MB snapshot on a slow disk, short enough to end within two seconds.
constexpr int kFlushMs = 1500;

void onEndSignal(int number)
{
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(endPipe[1], &byte, 1);
    errno = saved;
}

void endNow()
{
    unsigned char number = 0;
    if (::read(endPipe[0], &number, 1) != 1)
        return;
    FlushJournals(kFlushMs);
    // Ended as the signal would have ended it, so that whoever sent it sees that; nothing of
    // the program runs after this, no prompt and no clean-up that could stall.
    std::signal(number, SIG_DFL);
    std::raise(number);
    std::_Exit(128 + number);
}

} // namespace

void EndOnSignals()
{
    if (endPipe[0] >= 0 || ::pipe2(endPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(endPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { endNow(); });
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(number, &action, nullptr);
}

} // namespace recovery
