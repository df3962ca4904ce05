#pragma once
// The one row a dataset has in edit or insert, and its way to the table:
// edit, insert, post, cancel and delete, a new row's key from the sequence,
// the INSERT, UPDATE or DELETE (by a row writer) and, where another user
// wrote the row in between, the choice of what to do about it. The rows it
// adds or takes away are shown through the dataset's cursor, and every
// change is told as the dataset's event.

#include "db/dataset_observer.h"
#include "db/message_layout.h"
#include "db/pending_row.h"
#include "db/row_cursor.h"
#include "db/row_source.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace db {

class Field;
class FieldHost;
class RowWriter;
class Sequence;

class RowEditor {
public:
    using Fields = std::vector<std::unique_ptr<Field>>;
    using Notify = std::function<void(DataEvent event, const Field* field, const RowChange& rows)>;
    // The dataset's name (for errors), its fields, its cursor and how its
    // observers are told: all outlive the editor.
    RowEditor(const FieldHost& dataSet, const Fields& fields, RowCursor& cursor, Notify notify);
    ~RowEditor();
    RowEditor(const RowEditor&) = delete;
    RowEditor& operator=(const RowEditor&) = delete;

    // --- kept from one open to the next ---
    Sequence* sequence() const { return sequence_; }
    void setSequence(Sequence* sequence) { sequence_ = sequence; }
    const std::string& sequenceField() const { return sequenceField_; }
    void setSequenceField(std::string name) { sequenceField_ = std::move(name); }

    // A write that found its row changed or gone in the table.
    struct RowConflict {
        enum class Write { Update, Delete };
        Write write = Write::Update;
        // The row as the table holds it now, in the dataset's layout; empty when gone.
        std::vector<std::byte> stored;
        bool gone() const { return stored.empty(); }
    };
    enum class ConflictChoice {
        Overwrite,  // write anyway over what the table holds now (not for a row that is gone)
        Reload,  // give up the write and show the row as the table holds it
        KeepEditing,  // write nothing and stay in edit (EditKept is thrown)
    };
    using ConflictResolver = std::function<ConflictChoice(const RowConflict&)>;
    // Asked while the typed values are still pending; without one a conflict
    // raises RowConflictError and the row stays in edit.
    void setConflictResolver(ConflictResolver resolver) { resolver_ = std::move(resolver); }

    // --- while the dataset is open ---
    // `writer` is null when the rows cannot be written (no table, no key).
    void attach(RowSource& rows, std::unique_ptr<RowWriter> writer, const MessageLayout& layout, size_t stride,
                std::string table);
    void detach();
    bool canWrite() const { return writer_ != nullptr; }

    // The row in edit or insert; null while browsing.
    const PendingRow* pending() const { return pending_ ? &*pending_ : nullptr; }
    bool inserting() const { return pending_ && pending_->op == PendingRow::Op::Insert; }
    bool modified() const { return pending_ && pending_->modified(); }
    std::byte* buffer() { return pending_->buffer.data(); }
    void markChanged(int column);
    bool changed(int column) const { return pending_ && pending_->changed[static_cast<size_t>(column)]; }

    // --- the dataset's edits, on its current row ---
    // The current row in edit (there must be one).
    void edit();
    // A new row, all NULL, shown at `at` and current.
    void insert(size_t at);
    // Writes the pending row (see Query::post) and browses again.
    void post();
    // A new row goes and the row current before it is current again; an
    // edit gets its stored values back.
    void cancel();
    // Deletes the current row, a pending one given up first.
    void deleteCurrent();

    // --- the steps, for those who drive them one by one ---
    // An edit of the row `shown`.
    void beginEdit(const std::byte* shown);
    // A new row, all NULL; `cameFrom` is the row current before it (-1: none).
    void beginInsert(int cameFrom);
    // Gives `id` (the sequence's field) of a new row the sequence's next
    // value where it is still NULL; whether it did.
    bool giveKey(const Field& id);

    // What a write left of the current row.
    struct Written {
        enum class Kind {
            Stored,  // written; `row` as the table stored it (empty: nothing to write)
            Reloaded,  // given up; `row` as the table holds it now
            Gone,  // no longer in the table
        };
        Kind kind = Kind::Stored;
        std::vector<std::byte> row;
    };
    // Writes the pending row, which stays pending, written or not (a
    // refusal leaves it as typed).
    Written write();
    // Deletes the row `shown`, no pending row meanwhile.
    Written remove(const std::byte* shown);

    // "with INVITEMSID 12": the row named by its key.
    std::string rowName(const std::byte* row) const;
    // The current row so named; "being inserted" or "without a key" where it has none.
    std::string currentRowName() const;
    // The fields whose values the pending row changes, in field order;
    // none while browsing.
    std::vector<const Field*> changedFields() const;

private:
    Written update();
    // Asks the resolver; without one, raises RowConflictError.
    ConflictChoice resolve(const RowConflict& conflict, const std::byte* row) const;
    void requireFilledFields() const;
    // Shows the current row as a write left it: stored, as the table holds
    // it now, or gone; the edit is over.
    void follow(Written written);
    void leave();
    void dropCurrentRow();
    void changed(RowChange::Kind kind, int row) { notify_(DataEvent::DataSetChanged, nullptr, {kind, row}); }
    void notify(DataEvent event, const Field* field = nullptr) { notify_(event, field, {}); }

    const FieldHost& dataSet_;
    const Fields& fields_;
    RowCursor& cursor_;
    Notify notify_;
    RowSource* rows_ = nullptr;

    Sequence* sequence_ = nullptr;
    std::string sequenceField_;
    ConflictResolver resolver_;

    std::unique_ptr<RowWriter> writer_;  // its statements belong to this attachment and this layout
    MessageLayout layout_;
    size_t stride_ = 0;
    std::string table_;
    std::optional<PendingRow> pending_;
};

}  // namespace db
