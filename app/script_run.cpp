#include "script_run.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <exception>
#include <thread>

void runScriptWithProgress(QWidget* parent, db::ScriptProcessor& processor, const QString& what)
{
    processor.connection()->ensureConnected();

    std::atomic<size_t> number{0}, count{0};
    std::atomic<bool> finished{false};
    std::exception_ptr failure;

    QProgressDialog box(parent);
    box.setWindowTitle(QStringLiteral("Creating the database"));
    box.setLabelText(QStringLiteral("Running %1 ...").arg(what));
    box.setCancelButtonText(QStringLiteral("Cancel"));
    box.setWindowModality(Qt::WindowModal);
    box.setAutoClose(false);
    box.setAutoReset(false);
    box.setMinimumDuration(400);
    box.setRange(0, 0);
    QObject::connect(&box, &QProgressDialog::canceled, &box, [&] {
        box.setLabelText(QStringLiteral("Cancelling %1 ...").arg(what));
        processor.cancel();
    });

    // The worker only counts; the box reads the count on its own clock, so
    // 25,000 statements do not flood the event queue.
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, &box, [&] {
        const size_t n = number, m = count;
        if (m == 0 || box.wasCanceled())
            return;
        box.setMaximum(static_cast<int>(m));
        box.setValue(static_cast<int>(n));
        box.setLabelText(QStringLiteral("Running %1: statement %2 of %3").arg(what).arg(n).arg(m));
    });
    clock.start(100);

    QEventLoop loop;
    std::thread worker([&] {
        try {
            processor.execute([&](size_t n, size_t m) {
                count = m;
                number = n;
            });
        } catch (...) {
            failure = std::current_exception();
        }
        finished = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    if (!finished)
        loop.exec();
    // the loop also ends when the application is told to quit: the run must
    // not outlive the box it reports to
    if (!finished)
        processor.cancel();
    worker.join();
    clock.stop();
    if (failure)
        std::rethrow_exception(failure);
}
