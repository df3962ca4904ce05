/*
 * Turns SIGTERM, SIGINT and SIGHUP into calls on the GUI thread through a self-pipe. The handler
 * writes one byte per signal into a non-blocking pipe, a QSocketNotifier on the read end wakes the
 * event loop, and readSignals drains the bytes into onSignal_. The pipe and the first signal seen
 * are file-wide, so every SignalCloser shares them.
 */
#include "signal_closer.h"

#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <stdexcept>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {

// Made once, by the first constructor, and never closed; -1 means not yet made, which reclaim
// checks before installing anything.
int pipeEnds[2] = {-1, -1};
constexpr int Signals[] = {SIGTERM, SIGINT, SIGHUP};
int firstReceived = 0;  // read and written on the GUI thread only

// Runs in signal context, so it does nothing but one write(2), and it restores errno for the
// interrupted code. When the pipe is full, the byte is dropped rather than blocking.
extern "C" void writeSignal(int signal)
{
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &number, 1);
    errno = saved;
}

}  // namespace

SignalCloser::SignalCloser(std::function<void(int)> onSignal, QObject* parent)
    : QObject(parent),
      onSignal_(std::move(onSignal))
{
    if (pipeEnds[0] < 0 && ::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("Cannot set up the handling of termination signals");
    notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SignalCloser::readSignals);
    reclaim();
}

SignalCloser::~SignalCloser()
{
    struct sigaction standard { };
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    for (int signal : Signals)
        ::sigaction(signal, &standard, nullptr);
}

void SignalCloser::reclaim()
{
    if (pipeEnds[1] < 0)
        return;
    struct sigaction ours { };
    ours.sa_handler = writeSignal;
    sigemptyset(&ours.sa_mask);
    ours.sa_flags = SA_RESTART;
    for (int signal : Signals) {
        struct sigaction current { };
        ::sigaction(signal, nullptr, &current);
        // A handler that is already ours is left alone, so repeated calls change nothing. Any
        // other handler is replaced, including an SA_SIGINFO one, whose sa_handler field is not
        // meaningful.
        if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == writeSignal)
            continue;
        ::sigaction(signal, &ours, nullptr);
    }
}

void SignalCloser::readSignals()
{
    unsigned char number = 0;
    // The read end is non-blocking, so the loop ends at the first empty read after handling every
    // byte queued so far.
    while (::read(pipeEnds[0], &number, 1) == 1) {
        if (firstReceived == 0)
            firstReceived = number;
        onSignal_(number);
    }
}

int SignalCloser::received() { return firstReceived; }

// Flushes stdio, restores the default action and unblocks the signal before raising it, so that
// raise ends the process the way an uncaught signal would.
int SignalCloser::endBy(int signal)
{
    std::fflush(nullptr);
    // whatever handler the engine or anyone else left, and whatever mask
    struct sigaction standard { };
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signal, &standard, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(signal);
    return 128 + signal;
}
