#pragma once
// Ending a long run when the user or the system says so: Ctrl+C, kill, a
// closed terminal, a reader that went away (SIGINT, SIGTERM, SIGHUP,
// SIGPIPE). The embedded engine installs handlers of its own for SIGINT
// and SIGTERM when it loads, and answers them by shutting every attachment
// down, after which each statement fails with "connection shutdown" while
// the program carries on. StopSignals keeps the signals for the program:
// it notes the first one, and a thread of its own runs a stop action (such
// as cancelling the running statement), so that the run can stop at once,
// clean up after itself and exit with 128 + the signal.

#include <functional>
#include <mutex>
#include <thread>

namespace roundtrip {

class StopSignals {
public:
    // Catches the signals from now on. One instance at a time per process.
    StopSignals();
    // Puts the handlers that were there before back.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Installs the handlers again over the engine's: call once the engine
    // has loaded (after the first connect). Until then the engine's
    // handlers call ours as well.
    void takeBack();

    // Runs on the watcher thread when a signal comes. Replaced by the next
    // call, removed by an empty function. It never runs while it is being
    // replaced, so an object may set an action that uses it and clear it
    // before it goes.
    void setStopAction(std::function<void()> action);

    // The first signal caught, 0 while none came.
    int signal() const;
    bool stopped() const { return signal() != 0; }

    // Readable (for poll) once a signal came, and from then on; -1 when
    // there is no instance.
    static int stopDescriptor();

private:
    void watch();

    std::mutex actionMutex_;
    std::function<void()> action_;
    std::thread watcher_;
};

}  // namespace roundtrip
