#pragma once
// The window's modal boxes. The window talks to the user only through this
// object, so the tests can answer its questions without racing the event loop.

#include <QString>
#include <QStringList>

class QWidget;

class Dialogs {
public:
    enum class Answer { Yes, No, Other };
    virtual ~Dialogs() = default;
    // A question box with Yes and No; the caption is the box's title.
    virtual Answer askYesNo(QWidget* parent, const QString& caption, const QString& message);
    // A question with a button for each choice, `defaultChoice` the one
    // Return presses; returns the chosen one's index, -1 when the box is
    // closed without one.
    virtual int choose(QWidget* parent, const QString& question, const QString& details, const QStringList& choices,
                       int defaultChoice = 0);
    // A box with an OK button.
    virtual void showMessage(QWidget* parent, const QString& message);
    // The application's display of an exception that left a handler.
    virtual void showError(QWidget* parent, const QString& message);
};

// Carriage returns as line breaks, whatever the platform draws them as.
QString withLineBreaks(QString text);
