/*
 * RowEditor holds at most one pending row, either an edit of the current row or a new insert, and
 * carries it to the table through a RowWriter. attach supplies the shown rows, writer, layout,
 * stride and table name, and must come before edit, insert, post or delete, since those use rows_
 * and writer_. post fills the sequence key, checks required fields, calls write (which may loop
 * through the conflict resolver), then follow applies the outcome to the shown rows and cursor.
 * Every change is reported through notify_, with DataSetChanged events naming the affected row
 * position.
 */
#include "db/row_editor.h"

#include "db/database_error.h"
#include "db/field.h"
#include "db/field_host.h"
#include "db/row_writer.h"
#include "db/sequence.h"
#include "db/value_codec.h"

namespace db {

RowEditor::RowEditor(const FieldHost& dataSet, const Fields& fields, RowCursor& cursor, Notify notify)
    : dataSet_(dataSet),
      fields_(fields),
      cursor_(cursor),
      notify_(std::move(notify))
{
}

RowEditor::~RowEditor() = default;

void RowEditor::attach(RowSource& rows, std::unique_ptr<RowWriter> writer, const MessageLayout& layout, size_t stride,
                       std::string table)
{
    rows_ = &rows;
    writer_ = std::move(writer);
    layout_ = layout;
    stride_ = stride;
    table_ = std::move(table);
    // A pending row was shaped by the previous layout and stride, so attaching drops it.
    pending_.reset();
}

void RowEditor::detach()
{
    rows_ = nullptr;
    writer_.reset();
    pending_.reset();
}

void RowEditor::markChanged(int column)
{
    if (pending_ && column >= 0)
        pending_->changed[static_cast<size_t>(column)] = true;
}

void RowEditor::beginEdit(const std::byte* shown)
{
    // The shown row is copied twice: buffer takes the user's typing, while origin keeps the row as
    // read so that update can detect a write by someone else in between.
    pending_ = PendingRow{PendingRow::Op::Update,
                          {shown, shown + stride_},
                          {shown, shown + stride_},
                          std::vector<bool>(layout_.columns().size(), false)};
}

void RowEditor::beginInsert(int cameFrom)
{
    // A new row starts zero-filled with an empty origin; cameFrom is kept so that cancel can
    // return the cursor there.
    PendingRow row{PendingRow::Op::Insert,
                   std::vector<std::byte>(stride_, std::byte{0}),
                   {},
                   std::vector<bool>(layout_.columns().size(), false),
                   cameFrom};
    // Marking every column NULL is what lets giveKey and requireFilledFields treat untouched
    // fields as empty.
    for (const auto& column : layout_.columns())
        ValueCodec::setNull(column, row.buffer.data(), true);
    pending_ = std::move(row);
}

bool RowEditor::giveKey(const Field& id)
{
    // A key the user typed is kept; a key is given only to an insert that has a sequence and whose
    // bound key field is still NULL.
    if (!inserting() || !sequence_ || !id.bound() || !id.isNull())
        return false;
    ValueCodec::writeInt64(id.column(), pending_->buffer.data(), sequence_->nextValue());
    return true;
}

// ---------------------------------------------------------------- the dataset's edits

void RowEditor::edit()
{
    // The cursor must be on a row; a row of -1 would wrap to a huge index.
    beginEdit(rows_->row(static_cast<size_t>(cursor_.row())));
    notify(DataEvent::StateChanged);
}

void RowEditor::insert(size_t at)
{
    // beginInsert runs first, so that cameFrom records the row that was current before the cursor
    // moves to the blank row.
    beginInsert(cursor_.row());
    rows_->insertBlank(at);
    cursor_.inserted(at);
    changed(RowChange::Kind::Inserted, cursor_.row());
    notify(DataEvent::StateChanged);
}

void RowEditor::requireFilledFields() const
{
    for (const auto& field : fields_)
        if (field->required() && field->isNull()) {
            const std::string message = "Field '" + field->fieldName() + "' must have a value";
            throw DatabaseError(dataSet_.name().empty() ? message : dataSet_.name() + " : " + message);
        }
}

void RowEditor::post()
{
    if (!pending_)
        return;
    // a control that keeps the focus (the navigator's buttons take none)
    // may still hold what the user typed
    notify(DataEvent::UpdateRecord);
    if (inserting() && !sequenceField_.empty())
        for (const auto& id : fields_)
            if (id->fieldName() == sequenceField_) {
                // indexOf may give -1 for a field outside the layout, which markChanged ignores.
                if (giveKey(*id)) {
                    markChanged(layout_.indexOf(id->fieldName()));
                    notify(DataEvent::FieldChanged, id.get());
                }
                break;
            }
    // An edit that changed nothing skips the required-field check. A DatabaseError thrown here
    // leaves the row pending.
    if (inserting() || modified())
        requireFilledFields();
    // If write throws (EditKept, RowConflictError), follow does not run and the row stays pending
    // as typed.
    follow(write());
}

void RowEditor::follow(Written written)
{
    const int at = cursor_.row();
    const auto row = static_cast<size_t>(at);
    if (written.kind == Written::Kind::Stored) {
        // An empty row means that nothing was written (an unmodified edit), so the shown row stays
        // as it is.
        if (!written.row.empty())
            rows_->store(row, written.row.data());
        leave();
        changed(RowChange::Kind::Changed, at);
        return;
    }
    // deleteCurrent reaches follow with no pending row, hence the check.
    if (pending_)
        leave();  // before the row shows what the table holds
    if (written.kind == Written::Kind::Gone) {
        dropCurrentRow();
        changed(RowChange::Kind::Removed, at);
        return;
    }
    // Reloaded: the shown row takes what the table holds now.
    rows_->store(row, written.row.data());
    changed(RowChange::Kind::Changed, at);
}

void RowEditor::leave()
{
    pending_.reset();
    notify(DataEvent::StateChanged);
}

void RowEditor::dropCurrentRow()
{
    rows_->remove(static_cast<size_t>(cursor_.row()));
    cursor_.removeCurrent();
}

void RowEditor::cancel()
{
    if (!pending_)
        return;
    // The position is read before dropCurrentRow moves the cursor, so the Removed event names
    // where the row was.
    const int at = cursor_.row();
    if (inserting()) {
        const int cameFrom = pending_->cameFrom;
        dropCurrentRow();
        cursor_.returnTo(cameFrom);
        leave();
        changed(RowChange::Kind::Removed, at);
        return;
    }
    // The pending buffer was never stored into rows_, so dropping it and announcing a change shows
    // the stored values again.
    leave();
    changed(RowChange::Kind::Changed, at);
}

void RowEditor::deleteCurrent()
{
    if (inserting()) {
        // An insert not yet written is not in the table; cancelling it removes it from view.
        cancel();
        return;
    }
    cancel();
    // cancel ran first, so remove works on the row as shown, not on typed values.
    follow(remove(rows_->row(static_cast<size_t>(cursor_.row()))));
}

// ---------------------------------------------------------------- the writes

RowEditor::Written RowEditor::write()
{
    if (inserting())
        return {Written::Kind::Stored, writer_->insert(pending_->buffer.data())};
    // A default Written is Stored with an empty row, which follow treats as a plain leave.
    if (!modified())
        return {};
    return update();
}

RowEditor::Written RowEditor::update()
{
    // The loop ends only on a matched write, a Reload, or a throw. Each Overwrite retries against
    // the newest stored row.
    for (;;) {
        RowWriter::Written written = writer_->update(*pending_);
        if (written.matched)
            return {Written::Kind::Stored, std::move(written.stored)};
        RowConflict conflict{RowConflict::Write::Update, writer_->readStored(pending_->origin.data())};
        switch (resolve(conflict, pending_->origin.data())) {
        case ConflictChoice::Overwrite:
            if (conflict.gone())
                throw EditKept();  // nothing to overwrite; the typed values stay
            // over what the table holds now; a write in between is asked about again
            pending_->origin = std::move(conflict.stored);
            continue;
        case ConflictChoice::Reload:
            if (conflict.gone())
                return {Written::Kind::Gone, {}};
            return {Written::Kind::Reloaded, std::move(conflict.stored)};
        case ConflictChoice::KeepEditing: throw EditKept();
        }
    }
}

RowEditor::Written RowEditor::remove(const std::byte* shown)
{
    std::vector<std::byte> seen(shown, shown + stride_);
    while (!writer_->remove(seen.data())) {
        RowConflict conflict{RowConflict::Write::Delete, writer_->readStored(seen.data())};
        const ConflictChoice choice = resolve(conflict, seen.data());
        if (choice == ConflictChoice::KeepEditing)
            throw EditKept();
        // A row that is already gone needs no delete, so both Overwrite and Reload end as Gone.
        if (conflict.gone())
            break;
        if (choice == ConflictChoice::Reload)
            return {Written::Kind::Reloaded, std::move(conflict.stored)};
        seen = std::move(conflict.stored);  // delete it as it is now; a change in between is asked about again
    }
    return {Written::Kind::Gone, {}};
}

RowEditor::ConflictChoice RowEditor::resolve(const RowConflict& conflict, const std::byte* row) const
{
    // With no resolver, the conflict throws and the pending row is left untouched.
    if (resolver_)
        return resolver_(conflict);
    const std::string what
        = conflict.write == RowConflict::Write::Update ? "your changes were not written" : "it was not deleted";
    throw RowConflictError(
        "The row " + rowName(row) + " of " + table_
        + (conflict.gone() ? " was deleted by another user" : " was changed by another user since you read it") + "; "
        + what + ". Cancel to see the row as it is now.");
}

std::string RowEditor::rowName(const std::byte* row) const { return writer_->rowName(row); }

std::string RowEditor::currentRowName() const
{
    if (inserting())
        return "being inserted";
    if (cursor_.row() < 0 || !writer_)
        return "without a key";
    // During an edit the name comes from origin, the row as read, not from a key that may have
    // been retyped in buffer.
    return rowName(pending_ ? pending_->origin.data() : rows_->row(static_cast<size_t>(cursor_.row())));
}

std::vector<const Field*> RowEditor::changedFields() const
{
    std::vector<const Field*> changed;
    for (const auto& field : fields_)
        if (const int index = layout_.indexOf(field->fieldName()); index >= 0 && this->changed(index))
            changed.push_back(field.get());
    return changed;
}

}  // namespace db
