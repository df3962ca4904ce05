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

#include <QObject>

#include <functional>

class QSocketNotifier;

class SignalCloser : public QObject {
public:
    explicit SignalCloser(std::function<void(int signal)> onSignal, QObject* parent = nullptr);
    ~SignalCloser() override;

    // Installs (again) the handlers for the three signals.
    static void reclaim();

private:
    void readSignals();

    std::function<void(int)> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
};
