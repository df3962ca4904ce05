#pragma once
// A dataset on one SELECT: it lets fields read and write the current row,
// and writes inserts, edits and deletes back to the table by primary key
// with bound parameters. Auto-commit: each write is committed at once.
//
// Rows of a table with a one-column integer key are read on demand: the
// query holds the keys of its rows in the order shown (8 bytes a row) and
// reads the rows themselves a page at a time, by key, as they are looked
// at; a few pages are kept. Opening reads the first few thousand keys; the
// rest are read a slice at a time (readMoreKeys) while the query is in use,
// or at once by whatever needs them all (last row, order, filter, find). Ordering and filtering over every row rebuild
// that list of keys (the order in the engine, which compares DECFLOAT and
// 128-bit values exactly). Any other SELECT is read whole into memory in
// the engine's own message format.

#include "db/connection.h"
#include "db/dataset_observer.h"
#include "db/field.h"
#include "db/message_layout.h"
#include "db/row_store.h"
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

class Sequence;
class Statement;

class Query : public ConnectionUser {
public:
    explicit Query(std::string name = {});
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    Connection* connection() const { return connection_; }
    void setConnection(Connection* connection);
    const std::string& sql() const { return sql_; }
    void setSql(std::string sql);
    Sequence* sequence() const { return sequence_; }
    void setSequence(Sequence* sequence) { sequence_ = sequence; }
    const std::string& sequenceField() const { return sequenceField_; }
    void setSequenceField(std::string name) { sequenceField_ = std::move(name); }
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
    template <typename F>
    F& addField(std::string fieldName)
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

    bool active() const { return state_ != DataSetState::Inactive; }
    void setActive(bool value) { value ? open() : close(); }
    void open();
    void close();
    // Posts a modified pending row (cancels an unmodified one), reads the
    // rows again and stays on the same row where it still exists.
    void refresh();
    DataSetState state() const { return state_; }
    bool modified() const { return modified_; }

    // --- every row: order, filter, find ---
    // Judges one row buffer of rowLayout(); the fields read it with valueIn().
    using RowTest = std::function<bool(const std::byte* row)>;
    // Rows in this field's exact order, NULL first (last when descending),
    // rows of equal value in the query's own order; nullptr restores that.
    void setOrder(const Field* field, bool descending = false);
    const Field* orderField() const { return orderField_; }
    bool orderDescending() const { return descending_; }
    // Only the rows the test accepts; an empty test shows every row. The
    // test is asked again at each refresh.
    void setFilter(RowTest accepts);
    bool filtered() const { return static_cast<bool>(filter_); }
    // The first row after `after` that `matches`, round to `after` itself;
    // -1 when there is none. 0-based.
    int findRow(const RowTest& matches, int after);
    // Whether rows are read as they are looked at (see above).
    bool readsOnDemand() const { return keyed_; }
    // Whether keys of rows after the last counted one are still to be read.
    bool keysPending() const { return keyRead_ != nullptr; }
    // Reads pending keys for about `budget`; the new rows are announced as
    // RowsAppended. A refresh or a new order drops a read in flight and starts
    // afresh, so keys of one reading never mix with another's.
    void readMoreKeys(std::chrono::milliseconds budget);
    // A slice well inside a keystroke's time: typing and scrolling go on
    // while the rows are counted.
    static constexpr std::chrono::milliseconds KeySlice{8};
    // Reads every pending key now.
    void readAllKeys();

    // What the last DataSetChanged did to the rows, so a view can follow
    // row by row.
    struct RowChange {
        enum class Kind { Reread, Changed, Inserted, Removed, Rebuilt };
        Kind kind = Kind::Rebuilt;
        int row = -1;
    };
    const RowChange& lastRowChange() const { return lastChange_; }

    int recordCount() const { return static_cast<int>(order_.size()); }
    bool isEmpty() const { return order_.empty(); }
    // 1-based; 0 when there is no row.
    int recNo() const { return current_ + 1; }
    void setRecNo(int recNo);
    bool bof() const { return bof_; }
    bool eof() const { return eof_; }
    void first();
    void prior();
    void next();
    void last();
    void moveBy(int distance);

    void edit();
    void insert();
    void append();
    // Writes the pending row. An edit is written only where the columns it
    // changes still hold what they held when the edit began, and a delete
    // only where the row is still as shown: another user's write in between
    // is a conflict (see setConflictResolver), never silently overwritten.
    void post();
    void cancel();
    void deleteRecord();

    // A write that found its row changed or gone in the table.
    struct RowConflict {
        enum class Write { Update, Delete };
        Write write = Write::Update;
        // The row as the table holds it now, in rowLayout(); empty when gone.
        std::vector<std::byte> stored;
        bool gone() const { return stored.empty(); }
    };
    enum class ConflictChoice {
        Overwrite,    // write anyway over what the table holds now (not for a row that is gone)
        Reload,       // give up the write and show the row as the table holds it
        KeepEditing,  // write nothing and stay in edit (EditKept is thrown)
    };
    using ConflictResolver = std::function<ConflictChoice(const RowConflict&)>;
    // Asked while the typed values are still pending; without one a conflict
    // raises RowConflictError and the row stays in edit.
    void setConflictResolver(ConflictResolver resolver) { conflictResolver_ = std::move(resolver); }
    // The fields whose values the pending row changes, in field order;
    // none while browsing.
    std::vector<const Field*> changedFields() const;
    // A sentence naming the current row by its key ("the row with INVITEMSID 12").
    std::string currentRowName() const;

    void addObserver(DataSetObserver* observer);
    void removeObserver(DataSetObserver* observer);

    // --- for fields and grids ---
    int currentRow() const { return current_; }
    const std::byte* rowBuffer(int row) const;
    const std::byte* currentBuffer() const;
    std::byte* writableBuffer(const Field& field);
    const ValueCodec& codec() const;
    void fieldValueChanged(const Field& field);
    void fieldLayoutChanged(const Field& field);
    // Throws the inactive-dataset error unless the query is open.
    void checkActive() const;
    const MessageLayout& rowLayout() const { return layout_; }
    // The table all columns come from, as its system tables describe it;
    // its name is empty when they come from several or from expressions.
    const TableDescription& tableDescription() const { return table_; }
    // Heap held by the rows and their keys.
    size_t rowBytesHeld() const
    {
        return rows_.bytesHeld() + pages_.bytesHeld() + order_.capacity() * sizeof(std::int64_t);
    }

    void connectionClosing() override;

private:
    struct KeyRead;

    [[noreturn]] void fail(const std::string& message) const;
    void notify(DataEvent event, const Field* field = nullptr);
    void checkBrowseOrEditable() const;
    void readRows(const Transaction& transaction, Statement& statement);
    // --- rows on demand ---
    std::string derivedSql(const std::string& select, const std::string& tail = {}) const;
    std::vector<std::int64_t> keysOfRowsWhere(const RowTest& test, const std::string& orderBy = {}) const;
    void dropRow(int row);
    std::string orderBySql() const;
    // Reads the keys anew, at least `atLeast` of them at once.
    void readKeys(size_t atLeast);
    // More keys, until there are `count`, the read ends or `deadline` passes.
    void readKeysUpTo(size_t count, std::optional<std::chrono::steady_clock::time_point> deadline = {});
    void appendNewKeys();
    void loadPage(size_t first, size_t count, std::byte* page) const;
    void arrangeRows(std::vector<std::byte>&& key, int oldRow);
    void applyOrderAndFilter();
    void rebuildOrder();
    void changed(RowChange::Kind kind, int row);
    void leaveRow();
    void bindFields();
    void leaveEditState();
    void beginInsert(size_t row);
    void writeInsert();
    // False when the user chose to reload the row instead (it is left).
    bool writeUpdate();
    // The row of the table with the key `keySource` holds, read now; empty when gone.
    std::vector<std::byte> readStoredRow(const std::byte* keySource) const;
    // Asks the resolver; without one, raises RowConflictError.
    ConflictChoice resolveConflict(const RowConflict& conflict) const;
    // Leaves the edit and shows the row as the table holds it, or drops it.
    void reloadRow(const RowConflict& conflict);
    // " AND <column> IS NOT DISTINCT FROM ?" for each column, whose values are
    // then bound from the row the user saw.
    static std::string unchangedSql(const std::vector<ColumnInfo>& columns);
    // "<key> = ? AND ..." over the primary key; its columns are added to `keys`.
    std::string keyPredicate(std::vector<ColumnInfo>& keys) const;
    void storeReturnedRow(std::vector<std::byte>& returned);
    // The INSERT or UPDATE for one set of columns, prepared once while the
    // query is open: preparing cost more than running it.
    struct WriteStatement;
    WriteStatement& writeStatement(const Transaction& transaction, const std::string& sql,
                                   const std::vector<ColumnInfo>& parameters);
    std::byte* row(size_t index) const;
    void setCurrent(int row);
    std::vector<std::byte> currentKey() const;
    int findRowByKey(const std::vector<std::byte>& key) const;
    void requireUpdatable() const;

    std::string name_;
    Connection* connection_ = nullptr;
    std::string sql_;
    Sequence* sequence_ = nullptr;
    std::string sequenceField_;
    bool readOnly_ = false;

    std::vector<std::unique_ptr<Field>> fields_;
    bool persistentFields_ = false;
    std::vector<DataSetObserver*> observers_;

    DataSetState state_ = DataSetState::Inactive;
    std::optional<ValueCodec> codec_;
    MessageLayout layout_;
    TableDescription table_;             // the one table all columns come from
    std::vector<int> keyColumns_;        // primary key columns of that table
    // The rows shown, in order: their keys when read on demand, else their
    // places in rows_.
    std::vector<std::int64_t> order_;
    bool keyed_ = false;
    RowStore rows_;                      // every row, when not read on demand
    mutable RowPages pages_;             // the rows looked at lately, when read on demand
    std::unique_ptr<Statement> pageStatement_;
    std::unique_ptr<KeyRead> keyRead_;   // the keys still coming, when read on demand
    const Field* orderField_ = nullptr;
    bool descending_ = false;
    RowTest filter_;
    RowChange lastChange_;
    size_t stride_ = 0;
    int current_ = -1;
    bool bof_ = true;
    bool eof_ = true;

    std::vector<std::byte> editBuffer_;  // the row being edited or inserted
    std::vector<std::byte> editOrigin_;  // the row as it was when the edit began
    ConflictResolver conflictResolver_;
    std::vector<bool> changedColumns_;
    bool modified_ = false;
    int insertedRow_ = -1;               // where a pending insert sits in rows_
    std::vector<std::unique_ptr<WriteStatement>> writeStatements_;  // most recently used first
};

}  // namespace db
