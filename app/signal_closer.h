#pragma once
// SIGTERM (a desktop logout), SIGINT (Ctrl+C) and SIGHUP (a closed
// terminal) end the program the way its Close button does. The handler
// only writes the signal's number into a pipe; the event loop reads it and
// runs `onSignal` on the GUI thread.
//
// The embedded Firebird engine installs handlers of its own for these
// signals when it loads and shuts its attachments down from them, which
// would leave a window that cannot reach its database. `reclaim()` puts
// ours back; call it after every attach.
//
// The window closes cleanly (its session saved, its database let go); the
// process then ends by the same signal, as if nothing had caught it.

#include <QObject>

#include <functional>

class QSocketNotifier;

class SignalCloser : public QObject {
public:
    explicit SignalCloser(std::function<void(int signal)> onSignal, QObject* parent = nullptr);
    ~SignalCloser() override;

    // Installs (again) the handlers for the three signals.
    static void reclaim();

    // The first signal that asked the program to close, 0 while none did.
    static int received();
    // Ends the process by `signal` as its default action would, so that
    // the program's parent (a shell, a session manager) sees what ended
    // it; for after the window has closed. Should the process live on,
    // returns the status a shell gives such an end, 128 + the signal.
    static int endBy(int signal);

private:
    void readSignals();

    std::function<void(int)> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
};
