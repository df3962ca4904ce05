/*
 * Each prompt goes to its hook when one is set, else to a modal message box; failures reuse the
 * error box, with the field's name put in front of the message unless it already appears there.
 */
#include "widgets/prompts.h"

#include "db/database_error.h"
#include "db/field.h"

#include <QMessageBox>

namespace widgets {

bool askConfirmation(QWidget* parent, const ConfirmHook& hook, const QString& question)
{
    if (hook)
        return hook(question);
    return QMessageBox::question(parent, QObject::tr("Confirm"), question, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No)
        == QMessageBox::Yes;
}

void reportError(QWidget* parent, const ErrorHook& hook, const QString& message)
{
    if (hook) {
        hook(message);
        return;
    }
    QMessageBox::critical(parent, QObject::tr("Error"), message);
}

void reportFailure(QWidget* parent, const ErrorHook& hook, const std::exception& error, const db::Field* field)
{
    // An EditKept failure shows nothing at all.
    if (dynamic_cast<const db::EditKept*>(&error))
        return;
    reportError(parent, hook, messageNamingField(field, error.what()));
}

QString messageNamingField(const db::Field* field, const std::string& what)
{
    const QString message = qs(what);
    if (!field)
        return message;
    const QString name = qs(field->fieldName());
    // The case-insensitive check leaves "PRICE must be positive" for field Price as it is, not
    // "Price: PRICE must be positive".
    if (message.contains(name, Qt::CaseInsensitive))
        return message;
    return name + ": " + message;
}

}  // namespace widgets
