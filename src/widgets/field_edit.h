#pragma once
// The typing of a line edit bound to one field, as the bench's currency and
// calculator edits share it: the first key puts the row into edit, the typed
// text stays until it is written (Enter, leaving the edit, a write of the
// row) or given up (Escape, another row), and a refusal names the field and
// keeps the text.

#include "widgets/data_source.h"
#include "widgets/prompts.h"

#include <functional>

class QLineEdit;

namespace widgets {

class FieldEdit {
public:
    // `show` puts the field's value into the edit as the control shows it;
    // errors are reported over `control`.
    FieldEdit(QWidget* control, QLineEdit* edit, std::function<void()> show);

    FieldDataLink& link() { return link_; }
    const FieldDataLink& link() const { return link_; }
    void setErrorHook(ErrorHook hook) { errorHook_ = std::move(hook); }

    // True while the text holds the user's typing that has not reached the field.
    bool typing() const { return link_.typing(); }
    // For text put in by other means than keys (the calculator's result):
    // the row goes into edit; false when it cannot (reported).
    bool startTyping();
    // The typed text through the field's parser; the row stays in edit
    // until it is posted or cancelled. A refusal is reported, the text
    // stays and false is returned.
    bool write();
    // Escape: the typing is given up and the field shown again; false when
    // there was none.
    bool dropTyping();
    // The focus left the edit: its typing is written, and a refused value
    // keeps the user here, to mend it or press Escape.
    void left(Qt::FocusReason reason);

private:
    QWidget* control_;
    QLineEdit* edit_;
    std::function<void()> show_;
    FieldDataLink link_;
    ErrorHook errorHook_;
};

}  // namespace widgets
