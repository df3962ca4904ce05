#include "roundtrip/stop_signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <stdexcept>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace roundtrip {

namespace {

constexpr int Caught[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

std::atomic<int> caughtSignal{0};
// written by the handler, never read: stays readable once a signal came
std::atomic<int> stopFd{-1};
int quitFd = -1;  // ends the watcher
struct sigaction previous[std::size(Caught)];

extern "C" void onStopSignal(int number)
{
    const int savedErrno = errno;
    int none = 0;
    caughtSignal.compare_exchange_strong(none, number);
    const std::uint64_t one = 1;
    if (const int fd = stopFd.load(); fd >= 0) [[maybe_unused]]
        const auto written = ::write(fd, &one, sizeof one);
    errno = savedErrno;
}

// `saving`: note first what is installed now, to be put back at the end.
void install(bool saving)
{
    struct sigaction action { };
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // the engine's own calls go on undisturbed; waits that must end poll stopDescriptor()
    action.sa_flags = SA_RESTART;
    struct sigaction ignore { };
    ignore.sa_handler = SIG_IGN;
    for (size_t i = 0; i < std::size(Caught); ++i) {
        if (saving)
            sigaction(Caught[i], nullptr, &previous[i]);
        // a signal ignored when the program started stays ignored: Ctrl+C is
        // not meant for a job that a shell started in the background, nor
        // SIGHUP for one under nohup
        const bool ignored = !(previous[i].sa_flags & SA_SIGINFO) && previous[i].sa_handler == SIG_IGN;
        sigaction(Caught[i], ignored ? &ignore : &action, nullptr);
    }
}

}  // namespace

StopSignals::StopSignals()
{
    if (stopFd.load() >= 0)
        throw std::logic_error("only one StopSignals at a time");
    caughtSignal = 0;
    const int stop = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    quitFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stop < 0 || quitFd < 0)
        throw std::runtime_error("cannot watch for signals: no event descriptor");
    stopFd = stop;
    install(true);
    watcher_ = std::thread([this] { watch(); });
}

StopSignals::~StopSignals()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(quitFd, &one, sizeof one);
    watcher_.join();
    for (size_t i = 0; i < std::size(Caught); ++i)
        sigaction(Caught[i], &previous[i], nullptr);
    ::close(stopFd.exchange(-1));
    ::close(quitFd);
    quitFd = -1;
}

void StopSignals::takeBack() { install(false); }

void StopSignals::setStopAction(std::function<void()> action)
{
    std::lock_guard lock(actionMutex_);
    action_ = std::move(action);
}

int StopSignals::signal() const { return caughtSignal.load(); }

int StopSignals::stopDescriptor() { return stopFd.load(); }

void StopSignals::watch()
{
    bool acted = false;
    for (;;) {
        pollfd fds[2] = {{quitFd, POLLIN, 0}, {stopFd.load(), static_cast<short>(acted ? 0 : POLLIN), 0}};
        if (poll(fds, 2, -1) < 0)
            continue;  // EINTR
        if (fds[0].revents)
            return;
        if (fds[1].revents & POLLIN) {
            acted = true;
            std::lock_guard lock(actionMutex_);
            if (action_)
                action_();
        }
    }
}

}  // namespace roundtrip
