/*
 * Binds a line edit to one field through a FieldDataLink, with `show` putting the field's value
 * back into the edit. The link can ask for the pending text to be written, its redisplay causes
 * refresh the edit, and a key the row cannot take is undone at once.
 */
#include "widgets/field_edit.h"

#include <QLineEdit>

namespace widgets {

FieldEdit::FieldEdit(QWidget* control, QLineEdit* edit, std::function<void()> show)
    : control_(control),
      edit_(edit),
      show_(std::move(show))
{
    // The link calls this when the row needs the typed text, and a false return reports the
    // field's refusal to it.
    link_.setPendingWriter([this] { return write(); });
    QObject::connect(&link_, &FieldDataLink::dataChanged, &link_, [this](db::DataEvent cause) {
        if (link_.redisplays(cause))
            show_();
    });
    // textEdited fires for user edits only; when the row cannot go into edit, the field's value is
    // put back over the key.
    QObject::connect(edit_, &QLineEdit::textEdited, &link_, [this] {
        if (!startTyping())
            show_();
    });
}

bool FieldEdit::startTyping() { return link_.startTyping(control_, errorHook_); }

bool FieldEdit::write()
{
    if (!link_.typing())
        return true;
    if (!link_.writeField(edit_->text(), control_, errorHook_))
        return false;
    show_();
    return true;
}

bool FieldEdit::dropTyping()
{
    if (!link_.typing())
        return false;
    link_.stopTyping();
    show_();
    return true;
}

void FieldEdit::left(Qt::FocusReason reason)
{
    // Only a focus reason that leaves the edit writes; a refused value gives the focus back with
    // all text selected.
    if (!FieldDataLink::leavesEdit(reason) || write())
        return;
    edit_->setFocus();
    edit_->selectAll();
}

}  // namespace widgets
