#include "application.h"

#include "dialogs.h"

#include "db/database_error.h"
#include "numeric/format_settings.h"

#include <QEvent>

#include <QWidget>
#include <stdexcept>

Application::Application(int& argc, char** argv) : QApplication(argc, argv) { }

bool Application::notify(QObject* receiver, QEvent* event)
{
    // The user changed the regional settings while the bench runs: number
    // formatting follows them from the next value on (top-level windows and
    // the application each hear of it; reloading is cheap).
    if (event->type() == QEvent::LocaleChange
        && (receiver == this || (receiver->isWidgetType() && static_cast<QWidget*>(receiver)->isWindow())))
        numeric::reloadDefaultFormatSettingsFromLocale();
    try {
        return QApplication::notify(receiver, event);
    } catch (const db::EditKept&) {
        // the user chose to go back to the row in edit: nothing to say
    } catch (const std::exception& error) {
        showException(error);
    } catch (...) {
        showException(std::runtime_error("An unexpected error occurred; the last action was not completed."));
    }
    return false;
}

void Application::showException(const std::exception& error)
{
    static Dialogs fallback;
    auto* app = dynamic_cast<Application*>(QCoreApplication::instance());
    Dialogs* dialogs = app && app->dialogs_ ? app->dialogs_ : &fallback;
    dialogs->showError(QApplication::activeWindow(), QString::fromUtf8(error.what()));
}
