#pragma once
// Questions and error boxes of the controls go through these hooks, so that
// the window can style them and tests can answer them without a modal loop.

#include <QString>

#include <exception>
#include <functional>
#include <string>

class QWidget;

namespace db {
class Field;
}

namespace widgets {

using ConfirmHook = std::function<bool(const QString& question)>;
using ErrorHook = std::function<void(const QString& message)>;

// A modal Yes/No box; No is the default button.
bool askConfirmation(QWidget* parent, const ConfirmHook& hook, const QString& question);
// A modal error box.
void reportError(QWidget* parent, const ErrorHook& hook, const QString& message);

// The error box for a failed action, its message naming `field` when given;
// nothing for a write the user chose to leave in edit (they know).
void reportFailure(QWidget* parent, const ErrorHook& hook, const std::exception& error,
                   const db::Field* field = nullptr);

// The user must learn which field refused the value: the engine's own
// messages often do not say.
QString messageNamingField(const db::Field* field, const std::string& what);

inline QString qs(const std::string& text) { return QString::fromStdString(text); }

}  // namespace widgets
