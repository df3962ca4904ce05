// The bench's program entry: one window, its event loop, and an exception
// display that keeps the loop going whatever a handler raises.

#include "application.h"
#include "form1.h"

#include "numeric/format_settings.h"

int main(int argc, char* argv[])
{
    QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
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
    if (window.closeRequested())
        return 0;
    window.show();
    return application.exec();
}
