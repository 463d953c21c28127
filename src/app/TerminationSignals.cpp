/*
 * Turns SIGTERM and SIGINT into a plain call of `close_`. The handler writes a byte into one end
 * of a socket pair, and a notifier on the other end runs Arrived from the event loop. The ends and
 * the previous handlers are file-wide because a signal handler is given no object.
 */
#include "app/TerminationSignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 2> Signals = {SIGTERM, SIGINT};

// The signal handler may only write to a socket: the window's thread reads the other end.
int readEnd = -1;
int writeEnd = -1;
std::array<struct sigaction, Signals.size()> previous {};

void OnSignal(int)
{
    // The write may change errno, which the interrupted code may be about to read.
    const int savedError = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
    errno = savedError;
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void()> close)
    : close_(std::move(close))
{
    int ends[2];
    // Non-blocking ends keep the handler from hanging on a full buffer and let Arrived's read loop
    // end once the socket is empty.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0)
        return;
    readEnd = ends[0];
    writeEnd = ends[1];
    notifier_ = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { Arrived(); });

    struct sigaction action { };
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t index = 0; index < Signals.size(); ++index)
        sigaction(Signals[index], &action, &previous[index]);
}

TerminationSignals::~TerminationSignals()
{
    if (notifier_ == nullptr)
        return;
    // The previous handlers go back first, while the descriptor that OnSignal writes to is still
    // open.
    for (size_t index = 0; index < Signals.size(); ++index)
        sigaction(Signals[index], &previous[index], nullptr);
    delete notifier_;
    ::close(readEnd);
    ::close(writeEnd);
    readEnd = writeEnd = -1;
}

// Several signals in a row are one close.
void TerminationSignals::Arrived()
{
    char bytes[64];
    while (::read(readEnd, bytes, sizeof bytes) > 0) { }
    close_();
}
