#include "widgets/db_navigator.h"

#include "db/query.h"

#include <QHBoxLayout>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>

namespace widgets {

namespace {

// Glyphs drawn from characters that common desktop fonts carry.
struct ButtonLook {
    const char* name;
    const char* glyph;
    const char* hint;
};

constexpr ButtonLook Looks[DBNavigator::ButtonCount] = {
    {"first", "|\u25C0", "First record"},  {"prior", "\u25C0", "Prior record"}, {"next", "\u25B6", "Next record"},
    {"last", "\u25B6|", "Last record"},    {"insert", "+", "Insert record"},    {"delete", "\u2212", "Delete record"},
    {"edit", "\u25B2", "Edit record"},     {"post", "\u2713", "Post edit"},     {"cancel", "\u2717", "Cancel edit"},
    {"refresh", "\u21BB", "Refresh data"},
};

}  // namespace

DBNavigator::DBNavigator(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < ButtonCount; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(Looks[i].name);
        b->setText(QString::fromUtf8(Looks[i].glyph));
        b->setAccessibleName(tr(Looks[i].hint));  // the glyph says nothing to a screen reader
        const QList<QKeySequence> sequences = keys(Button(i));
        if (sequences.isEmpty()) {
            b->setToolTip(tr(Looks[i].hint));
        } else {
            b->setToolTip(tr("%1 (%2)").arg(tr(Looks[i].hint), sequences.first().toString(QKeySequence::NativeText)));
            // A window's key rather than a button's: the button never has the
            // focus, and the row must be posted from whatever control has it.
            auto* shortcut = new QShortcut(this);
            shortcut->setKeys(sequences);
            shortcut->setContext(Qt::WindowShortcut);
            connect(shortcut, &QShortcut::activated, this, [this, i] { press(Button(i)); });
        }
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        connect(b, &QToolButton::clicked, this, [this, i] { press(Button(i)); });
        layout->addWidget(b);
        buttons_[size_t(i)] = b;
    }
    updateButtons();
}

QList<QKeySequence> DBNavigator::keys(Button which)
{
    // Ctrl+Return commits a form or a row in many desktop tools, and no
    // line edit takes it (Return alone writes an edit's typing). Escape
    // alone already drops an edit's typing: Shift widens it to the whole
    // row. Desktops keep Ctrl+Esc and Alt+Esc for themselves; Ctrl+S opens
    // the grid's sort dialog.
    switch (which) {
    case Button::Post:
        return {QKeySequence(Qt::ControlModifier | Qt::Key_Return), QKeySequence(Qt::ControlModifier | Qt::Key_Enter)};
    case Button::Cancel: return {QKeySequence(Qt::ShiftModifier | Qt::Key_Escape)};
    default: return {};
    }
}

void DBNavigator::setDataSource(DataSource* source)
{
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    if (source_) {
        connect(source_, &DataSource::dataEvent, this, [this] { updateButtons(); });
        connect(source_, &DataSource::dataSetReplaced, this, &DBNavigator::updateButtons);
    }
    updateButtons();
}

void DBNavigator::updateButtons()
{
    db::Query* query = source_ ? source_->dataSet() : nullptr;
    const bool active = query && query->active();
    const bool editing = active && query->state() != db::DataSetState::Browse;
    const bool canModify = active && !query->readOnly();
    const bool empty = !active || query->isEmpty();
    auto set = [this](Button b, bool enabled) { button(b)->setEnabled(enabled); };
    set(Button::First, active && !query->bof());
    set(Button::Prior, active && !query->bof());
    set(Button::Next, active && !query->eof());
    set(Button::Last, active && !query->eof());
    set(Button::Insert, canModify);
    set(Button::Delete, canModify && !empty);
    set(Button::Edit, canModify && !editing);
    set(Button::Post, editing);
    set(Button::Cancel, editing);
    set(Button::Refresh, active);
}

void DBNavigator::press(Button which)
{
    db::Query* query = source_ ? source_->dataSet() : nullptr;
    if (!query || !button(which)->isEnabled())
        return;
    try {
        switch (which) {
        case Button::First: query->first(); break;
        case Button::Prior: query->prior(); break;
        case Button::Next: query->next(); break;
        case Button::Last: source_->goToLastRow(); break;
        case Button::Insert: query->insert(); break;
        case Button::Delete:
            if (!confirmDelete_ || askConfirmation(this, confirmHook_, tr("Delete record?")))
                query->deleteRecord();
            break;
        case Button::Edit: query->edit(); break;
        case Button::Post: query->post(); break;
        case Button::Cancel: query->cancel(); break;
        case Button::Refresh: query->refresh(); break;
        }
    } catch (const std::exception& e) {
        reportFailure(this, errorHook_, e);
    }
    // bof and eof change without an event when the row stays
    updateButtons();
}

}  // namespace widgets
