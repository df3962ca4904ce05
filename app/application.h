#pragma once
// The application object: an exception that leaves any handler is shown in
// a message box and the event loop goes on.

#include <QApplication>

class Dialogs;

class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
    // The box that shows exceptions; the window's own by default.
    void setDialogs(Dialogs* dialogs) { dialogs_ = dialogs; }
    static void showException(const std::exception& error);

private:
    Dialogs* dialogs_ = nullptr;
};
