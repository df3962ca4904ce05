// The bench's program entry: one window, its event loop, an exception
// display that keeps the loop going whatever a handler raises, and the end
// a termination signal asked for.

#include "application.h"
#include "form1.h"
#include "signal_closer.h"

#include "numeric/format_settings.h"

int main(int argc, char* argv[])
{
    QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    int status = 0;
    {
        Application application(argc, argv);
        numeric::reloadDefaultFormatSettingsFromLocale();
        FormEnvironment environment;
        environment.executablePath = QCoreApplication::applicationFilePath();
        environment.closeOnSignals = true;
#ifdef NUMBENCH_CONFORMANCE_TOOL
        environment.conformanceTool = QStringLiteral(NUMBENCH_CONFORMANCE_TOOL);
#endif
        TForm1 window(environment);
        Form1 = &window;
        // a signal during start-up has closed the window already
        if (!window.closeRequested()) {
            window.show();
            status = application.exec();
        }
        Form1 = nullptr;
    }
    // The window and the application are gone: the session is saved and
    // the database let go. A termination signal that closed them now ends
    // the process, so that a shell or a session manager sees how it ended.
    if (const int signal = SignalCloser::received())
        return SignalCloser::endBy(signal);
    return status;
}
