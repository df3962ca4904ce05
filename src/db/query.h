#pragma once
// A dataset on one SELECT is a cursor over its rows that its fields read
// and write through, telling its observers what each move and write did.
//
// The rows come from a row source: those of a table with a one-column
// integer key are read on demand (KeyedRows), any other SELECT's whole into
// memory (WholeRows). The row in edit or insert is a RowEditor's, which
// writes it to the table by primary key with bound parameters, each write
// committed at once; the cursor only follows what each write left.

#include "db/connection.h"
#include "db/dataset_observer.h"
#include "db/field.h"
#include "db/field_host.h"
#include "db/message_layout.h"
#include "db/pending_row.h"
#include "db/row_cursor.h"
#include "db/row_editor.h"
#include "db/row_source.h"
#include "db/table_description.h"
#include "db/value_codec.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace db {

class Query : public ConnectionUser, public FieldHost {
public:
    explicit Query(std::string name = {});
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    const std::string& name() const override { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    Connection* connection() const { return connection_; }
    void setConnection(Connection* connection);
    const std::string& sql() const { return sql_; }
    void setSql(std::string sql)
    {
        close();
        sql_ = std::move(sql);
    }
    // A new row's key: the sequence's next value goes into this field at
    // the post when it is still NULL.
    Sequence* sequence() const { return editor_.sequence(); }
    void setSequence(Sequence* sequence) { editor_.setSequence(sequence); }
    const std::string& sequenceField() const { return editor_.sequenceField(); }
    void setSequenceField(std::string name) { editor_.setSequenceField(std::move(name)); }
    bool readOnly() const { return readOnly_; }
    // Bound controls learn of it at once: they enable themselves by it.
    void setReadOnly(bool value)
    {
        readOnly_ = value;
        notify(DataEvent::LayoutChanged);
    }

    // Persistent fields: when any are added, the query shows exactly these
    // (bound to their columns by name at open); otherwise it makes one field
    // per column.
    template <typename F> F& addField(std::string fieldName)
    {
        auto field = std::make_unique<F>(std::move(fieldName));
        F& added = *field;
        addField(std::move(field));
        return added;
    }
    Field& addField(std::unique_ptr<Field> field);
    int fieldCount() const { return static_cast<int>(fields_.size()); }
    Field& field(int index) const { return *fields_.at(static_cast<size_t>(index)); }
    Field* findField(std::string_view fieldName) const;
    // Throws "<query> : Field '<name>' not found" when there is none.
    Field& fieldByName(std::string_view fieldName) const;

    bool active() const { return rows_ != nullptr; }
    void setActive(bool value) { value ? open() : close(); }
    void open();
    void close();
    // Posts a modified pending row (cancels an unmodified one), reads the
    // rows again and stays on the same row where it still exists.
    void refresh();
    DataSetState state() const
    {
        return !rows_             ? DataSetState::Inactive
            : !editor_.pending()  ? DataSetState::Browse
            : editor_.inserting() ? DataSetState::Insert
                                  : DataSetState::Edit;
    }
    bool modified() const { return editor_.modified(); }

    // --- every row: order, filter, find ---
    // Judges one row buffer of rowLayout(); the fields read it with valueIn().
    using RowTest = db::RowTest;
    // Rows in this field's exact order, NULL first (last when descending),
    // rows of equal value in the query's own order; nullptr restores that.
    void setOrder(const Field* field, bool descending = false);
    const Field* orderField() const { return arrangement_.orderField; }
    bool orderDescending() const { return arrangement_.descending; }
    // Only the rows the test accepts; an empty test shows every row. The
    // test is asked again at each refresh.
    void setFilter(RowTest accepts);
    bool filtered() const { return static_cast<bool>(arrangement_.filter); }
    // The first row after `after` that `matches`, round to `after` itself;
    // -1 when there is none. 0-based.
    int findRow(const RowTest& matches, int after);
    // Whether rows are read as they are looked at (see above).
    bool readsOnDemand() const;
    // Whether rows after the last counted one are still to be counted.
    bool keysPending() const
    {
        return rows_ && (rows_->counting() != RowSource::Counting::Done || rows_->count() > cursor_.shown());
    }
    // Counts pending rows for about `budget`; the new rows are announced as
    // RowsAppended, at most ten times a second (and when the count ends), so
    // that a view grows its scroll bar at a pace a user can follow. A refresh
    // or a new order drops a count in flight and starts afresh, so rows of
    // one count never mix with another's.
    void readMoreKeys(std::chrono::milliseconds budget);
    // A slice well inside a keystroke's time: typing and scrolling go on
    // while the rows are counted.
    static constexpr std::chrono::milliseconds KeySlice{8};
    static constexpr std::chrono::milliseconds AnnounceEvery{100};
    // Whether the pending rows are counted on another thread: then asking
    // every AnnounceEvery is enough.
    bool countsElsewhere() const { return rows_ && rows_->counting() == RowSource::Counting::Elsewhere; }
    // Counts every pending row now.
    void readAllKeys();

    int recordCount() const { return static_cast<int>(cursor_.shown()); }
    bool isEmpty() const { return cursor_.shown() == 0; }
    // 1-based; 0 when there is no row.
    int recNo() const { return cursor_.row() + 1; }
    void setRecNo(int recNo) { setCurrent(recNo - 1); }
    bool bof() const { return cursor_.bof(); }
    bool eof() const { return cursor_.eof(); }
    void first() { setCurrent(0); }
    void prior();
    void next();
    void last();
    void moveBy(int distance) { setCurrent(currentRow() + distance); }

    void edit();
    void insert();
    void append();
    // Writes the pending row. An edit is written only where the columns it
    // changes still hold what they held when the edit began, and a delete
    // only where the row is still as shown: another user's write in between
    // is a conflict (see setConflictResolver), never silently overwritten.
    void post()
    {
        checkActive();
        editor_.post();
    }
    // A new row goes and the row current before it is current again; an
    // edit gets its stored values back.
    void cancel() { editor_.cancel(); }
    void deleteRecord();

    // A write that found its row changed or gone in the table, and what the
    // user may do about it (see RowEditor).
    using RowConflict = RowEditor::RowConflict;
    using ConflictChoice = RowEditor::ConflictChoice;
    using ConflictResolver = RowEditor::ConflictResolver;
    // Asked while the typed values are still pending; without one a conflict
    // raises RowConflictError and the row stays in edit.
    void setConflictResolver(ConflictResolver resolver) { editor_.setConflictResolver(std::move(resolver)); }
    // The fields whose values the pending row changes, in field order;
    // none while browsing.
    std::vector<const Field*> changedFields() const { return editor_.changedFields(); }
    // A sentence naming the current row by its key ("the row with INVITEMSID 12").
    std::string currentRowName() const { return active() ? editor_.currentRowName() : "without a key"; }

    void addObserver(DataSetObserver* observer) { observers_.add(observer); }
    void removeObserver(DataSetObserver* observer) { observers_.remove(observer); }

    // --- for fields and grids ---
    int currentRow() const { return cursor_.row(); }
    const std::byte* rowBuffer(int row) const override;
    const std::byte* currentBuffer() const override;
    std::byte* writableBuffer(const Field& field) override;
    const ValueCodec& codec() const
    {
        checkActive();
        return *codec_;
    }
    void fieldValueChanged(const Field& field) override;
    void fieldLayoutChanged(const Field& field) override;
    // Throws the inactive-dataset error unless the query is open.
    void checkActive() const;
    const MessageLayout& rowLayout() const { return layout_; }
    // The table all columns come from, as its system tables describe it;
    // its name is empty when they come from several or from expressions.
    const TableDescription& tableDescription() const { return table_; }
    // Heap held by the rows and what locates them.
    size_t rowBytesHeld() const { return rows_ ? rows_->bytesHeld() : 0; }

    void connectionClosing() override;

private:
    [[noreturn]] void fail(const std::string& message) const;
    void notify(DataEvent event, const Field* field = nullptr, const RowChange& rows = {})
    {
        observers_.tell(event, field, rows);
    }
    // Rows counted but not yet announced are shown now.
    void announceCounted();
    // Counts rows until there are `count`, or every row.
    void countUpTo(size_t count);
    void rearrange();
    // Every row shown anew, `row` current.
    void showAnew(int row) { cursor_.reset(rows_->count(), row); }
    void changed(RowChange::Kind kind, int row) { notify(DataEvent::DataSetChanged, nullptr, {kind, row}); }
    // Posts or cancels the pending row; the row a cancelled new one took
    // away from the shown rows (-1: none), so that a move asked for in the
    // rows as shown still lands on the row the user chose.
    int leaveRow();
    void bindFields();
    void setCurrent(int row);
    void requireUpdatable() const;
    void dropRows();

    std::string name_;
    Connection* connection_ = nullptr;
    std::string sql_;
    bool readOnly_ = false;

    std::vector<std::unique_ptr<Field>> fields_;
    bool persistentFields_ = false;
    DataSetObservers observers_;

    std::optional<ValueCodec> codec_;
    MessageLayout layout_;
    TableDescription table_;  // the one table all columns come from
    size_t stride_ = 0;
    std::unique_ptr<RowSource> rows_;  // while open
    RowArrangement arrangement_;
    RowCursor cursor_;  // over the rows announced to observers
    std::chrono::steady_clock::time_point lastAnnounced_;
    RowEditor editor_;  // the row in edit or insert; writes only for a table with a key
};

}  // namespace db
