#include "db/query.h"

#include "db/keyed_rows.h"
#include "db/row_writer.h"
#include "db/sequence.h"
#include "db/statement.h"
#include "db/whole_rows.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace db {

namespace {

constexpr size_t RowAlignment = 16;  // INT128 and DECFLOAT(34) values

bool isIntegerKey(const ColumnInfo& column) { return ColumnType::ofColumn(column).isInt64Integer(); }

}  // namespace

Query::Query(std::string name) : name_(std::move(name)) { }

Query::~Query()
{
    if (connection_)
        connection_->removeUser(this);
}

void Query::setConnection(Connection* connection)
{
    close();
    if (connection_)
        connection_->removeUser(this);
    connection_ = connection;
    if (connection_)
        connection_->addUser(this);
}

void Query::setSql(std::string sql)
{
    close();
    sql_ = std::move(sql);
}

void Query::fail(const std::string& message) const
{
    throw DatabaseError(name_.empty() ? message : name_ + " : " + message);
}

Field& Query::addField(std::unique_ptr<Field> field)
{
    if (active())
        fail("Fields cannot be added to an open dataset");
    if (!persistentFields_)
        fields_.clear();
    persistentFields_ = true;
    field->bind(this, this, static_cast<int>(fields_.size()));
    fields_.push_back(std::move(field));
    return *fields_.back();
}

Field* Query::findField(std::string_view fieldName) const
{
    for (const auto& field : fields_)
        if (field->fieldName() == fieldName)
            return field.get();
    return nullptr;
}

Field& Query::fieldByName(std::string_view fieldName) const
{
    if (Field* field = findField(fieldName))
        return *field;
    fail("Field '" + std::string(fieldName) + "' not found");
}

DataSetState Query::state() const
{
    if (!rows_)
        return DataSetState::Inactive;
    if (!pending_)
        return DataSetState::Browse;
    return pending_->op == PendingRow::Op::Insert ? DataSetState::Insert : DataSetState::Edit;
}

void Query::checkActive() const
{
    if (!active())
        fail("Operation cannot be performed on an inactive dataset");
}

void Query::requireUpdatable() const
{
    if (readOnly_ || !writer_)
        throw DatabaseError("Dataset is read-only.");
}

const ValueCodec& Query::codec() const
{
    checkActive();
    return *codec_;
}

void Query::addObserver(DataSetObserver* observer)
{
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void Query::removeObserver(DataSetObserver* observer)
{
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void Query::notify(DataEvent event, const Field* field)
{
    // an observer may add or remove observers while being told
    const auto observers = observers_;
    for (DataSetObserver* observer : observers)
        if (std::find(observers_.begin(), observers_.end(), observer) != observers_.end())
            observer->dataSetEvent(event, field);
}

// ---------------------------------------------------------------- open, close

void Query::open()
{
    if (active())
        return;
    if (!connection_)
        fail("No connection is set");
    connection_->ensureConnected();
    try {
        Transaction transaction(*connection_, Transaction::Mode::ReadOnly);
        Statement statement(*connection_, transaction, sql_);
        layout_ = statement.output();
        codec_.emplace(connection_->client());
        stride_ = (std::max(layout_.size(), 1u) + RowAlignment - 1) / RowAlignment * RowAlignment;

        table_ = {};
        keyColumns_.clear();
        const auto& columns = layout_.columns();
        if (!columns.empty() && std::all_of(columns.begin(), columns.end(), [&](const ColumnInfo& c) {
                return !c.relation.empty() && c.relation == columns.front().relation;
            })) {
            table_ = TableDescription::read(*connection_, transaction, columns.front().relation);
            for (const std::string& column : table_.key)
                if (const int index = layout_.indexOf(column); index >= 0)
                    keyColumns_.push_back(index);
            if (keyColumns_.size() != table_.key.size())
                keyColumns_.clear();  // the key is not fully selected: rows cannot be located
        }
        bindFields();
        std::unique_ptr<RowSource> rows;
        if (keyColumns_.size() == 1 && isIntegerKey(columns[static_cast<size_t>(keyColumns_.front())]))
            rows = KeyedRows::open(*connection_, transaction, sql_, layout_, stride_, keyColumns_.front());
        keyed_ = rows != nullptr;
        if (!rows)
            rows = std::make_unique<WholeRows>(*connection_, sql_, layout_, stride_, keyColumns_, transaction,
                                               statement);
        transaction.commit();
        rows_ = std::move(rows);
        if (!table_.table.empty() && !keyColumns_.empty())
            writer_ = std::make_unique<RowWriter>(*connection_, sql_, table_.table, layout_, stride_, keyColumns_);
    } catch (...) {
        for (auto& field : fields_)
            field->unbindColumn();
        if (!persistentFields_)
            fields_.clear();
        dropRows();
        throw;
    }
    shown_ = rows_->count();
    lastAnnounced_ = {};
    current_ = shown_ == 0 ? -1 : 0;
    bof_ = true;
    eof_ = shown_ == 0;
    notify(DataEvent::ActiveChanged);
}

void Query::dropRows()
{
    rows_.reset();
    writer_.reset();  // its statements belong to this attachment and this layout
    pending_.reset();
    keyed_ = false;
    shown_ = 0;
}

void Query::bindFields()
{
    const auto& columns = layout_.columns();
    if (!persistentFields_) {
        fields_.clear();
        for (const auto& column : columns)
            if (auto field = ColumnType::ofColumn(column).makeField(column.name)) {
                field->bind(this, this, static_cast<int>(fields_.size()));
                fields_.push_back(std::move(field));
            }
    }
    for (auto& field : fields_) {
        const int index = layout_.indexOf(field->fieldName());
        if (index < 0)
            fail("Field '" + field->fieldName() + "' not found");
        const ColumnInfo& column = columns[static_cast<size_t>(index)];
        if (!field->accepts(column))
            fail("Type mismatch for field '" + field->fieldName() + "': the column's type "
                 + std::to_string(column.type) + " (scale " + std::to_string(column.scale) + ") cannot be shown as "
                 + std::string(fieldTypeName(field->dataType())));
        const ColumnDescription* described = table_.column(column.name);
        field->bindColumn(&column, &*codec_, described ? described->type : ColumnType::ofColumn(column));
    }
}

void Query::close()
{
    if (!active())
        return;
    dropRows();
    arrangement_ = {};
    current_ = -1;
    bof_ = eof_ = true;
    for (auto& field : fields_)
        field->unbindColumn();
    notify(DataEvent::ActiveChanged);
    if (!persistentFields_)
        fields_.clear();
}

void Query::connectionClosing() { close(); }

// ---------------------------------------------------------------- counting

void Query::announceCounted()
{
    const size_t counted = rows_->count();
    if (counted == shown_)
        return;
    shown_ = counted;
    lastAnnounced_ = std::chrono::steady_clock::now();
    notify(DataEvent::RowsAppended);
}

void Query::readMoreKeys(std::chrono::milliseconds budget)
{
    if (!rows_)
        return;
    const auto now = std::chrono::steady_clock::now();
    rows_->countMore(SIZE_MAX, now + budget);
    if (!rows_->countPending() || std::chrono::steady_clock::now() - lastAnnounced_ >= AnnounceEvery)
        announceCounted();
}

void Query::countUpTo(size_t count)
{
    if (!rows_)
        return;
    rows_->countMore(count, {});
    announceCounted();
}

void Query::readAllKeys() { countUpTo(SIZE_MAX); }

// ---------------------------------------------------------------- every row

void Query::changed(RowChange::Kind kind, int row)
{
    lastChange_ = {kind, row};
    notify(DataEvent::DataSetChanged);
}

int Query::leaveRow()
{
    if (!pending_)
        return -1;
    notify(DataEvent::UpdateRecord);  // typing not yet in a field counts as a change
    if (modified()) {
        post();
        return -1;
    }
    const int dropped = pending_->op == PendingRow::Op::Insert ? current_ : -1;
    cancel();
    return dropped;
}

void Query::setOrder(const Field* field, bool descending)
{
    checkActive();
    if (field && field->dataSet() != this)
        fail("Field '" + field->fieldName() + "' is not one of this dataset's");
    leaveRow();
    arrangement_.orderField = field;
    arrangement_.descending = field && descending;
    rearrange();
}

void Query::setFilter(RowTest accepts)
{
    checkActive();
    leaveRow();
    arrangement_.filter = std::move(accepts);
    rearrange();
}

void Query::rearrange()
{
    current_ = rows_->arrange(arrangement_, current_);
    shown_ = rows_->count();
    bof_ = current_ <= 0;
    eof_ = shown_ == 0;
    changed(RowChange::Kind::Rebuilt, -1);
}

void Query::refresh()
{
    checkActive();
    leaveRow();
    const RowSource::Refreshed refreshed = rows_->refresh(current_);
    current_ = refreshed.current;
    const bool sameRows = keyed_ && refreshed.sameRows && rows_->count() == shown_;
    shown_ = rows_->count();
    bof_ = current_ <= 0;
    eof_ = shown_ == 0;
    changed(sameRows ? RowChange::Kind::Reread : RowChange::Kind::Rebuilt, -1);
}

int Query::findRow(const RowTest& matches, int after)
{
    checkActive();
    if (shown_ == 0 && !keysPending())
        return -1;
    const int found = rows_->find(matches, after);
    announceCounted();  // a find over every row counted them all
    return found;
}

// ---------------------------------------------------------------- navigation

void Query::setCurrent(int target)
{
    checkActive();
    // the target counts the new row being given up: the rows after it move up
    if (const int dropped = leaveRow(); dropped >= 0 && target > dropped)
        --target;
    if (target >= recordCount())
        countUpTo(static_cast<size_t>(target) + 1);
    const int last = recordCount() - 1;
    bof_ = target <= 0 || shown_ == 0;
    eof_ = target > last || shown_ == 0;
    const int clamped = shown_ == 0 ? -1 : std::clamp(target, 0, last);
    if (clamped != current_) {
        current_ = clamped;
        notify(DataEvent::RecordChanged);
    }
}

void Query::first() { setCurrent(0); }
void Query::last()
{
    checkActive();
    leaveRow();
    readAllKeys();
    setCurrent(recordCount() - 1);
    eof_ = true;
}
void Query::next()
{
    checkActive();
    setCurrent(current_ + 1 < recordCount() ? current_ + 1 : recordCount());
}
void Query::prior()
{
    checkActive();
    setCurrent(current_ > 0 ? current_ - 1 : -1);
}
void Query::moveBy(int distance) { setCurrent(current_ + distance); }
void Query::setRecNo(int recNo) { setCurrent(recNo - 1); }

// ---------------------------------------------------------------- buffers

const std::byte* Query::rowBuffer(int index) const
{
    if (index < 0 || index >= recordCount())
        return nullptr;
    if (index == current_ && pending_)
        return pending_->buffer.data();
    return rows_->row(static_cast<size_t>(index));
}

const std::byte* Query::currentBuffer() const { return rowBuffer(current_); }

std::byte* Query::writableBuffer(const Field& field)
{
    checkActive();
    if (!pending_)
        fail("Dataset not in edit or insert mode");
    if (field.readOnly())
        fail("Field '" + field.fieldName() + "' cannot be modified");
    return pending_->buffer.data();
}

void Query::fieldValueChanged(const Field& field)
{
    if (pending_)
        if (const int index = layout_.indexOf(field.fieldName()); index >= 0)
            pending_->changed[static_cast<size_t>(index)] = true;
    notify(DataEvent::FieldChanged, &field);
}

std::vector<const Field*> Query::changedFields() const
{
    std::vector<const Field*> changed;
    if (!pending_)
        return changed;
    for (const auto& field : fields_)
        if (const int index = layout_.indexOf(field->fieldName());
            index >= 0 && pending_->changed[static_cast<size_t>(index)])
            changed.push_back(field.get());
    return changed;
}

void Query::fieldLayoutChanged(const Field& field) { notify(DataEvent::LayoutChanged, &field); }

// ---------------------------------------------------------------- editing

void Query::edit()
{
    checkActive();
    if (pending_)
        return;
    requireUpdatable();
    if (shown_ == 0) {
        append();
        return;
    }
    const std::byte* shown = rows_->row(static_cast<size_t>(current_));
    pending_ = PendingRow{PendingRow::Op::Update,
                          {shown, shown + stride_},
                          {shown, shown + stride_},
                          std::vector<bool>(layout_.columns().size(), false)};
    notify(DataEvent::StateChanged);
}

void Query::insert()
{
    checkActive();
    requireUpdatable();
    leaveRow();
    beginInsert(current_ < 0 ? 0 : static_cast<size_t>(current_));
}

void Query::append()
{
    checkActive();
    requireUpdatable();
    leaveRow();
    readAllKeys();  // after the true last row
    beginInsert(shown_);
}

void Query::beginInsert(size_t at)
{
    PendingRow row{PendingRow::Op::Insert,
                   std::vector<std::byte>(stride_, std::byte{0}),
                   {},
                   std::vector<bool>(layout_.columns().size(), false),
                   current_};
    for (const auto& column : layout_.columns())
        ValueCodec::setNull(column, row.buffer.data(), true);
    rows_->insertBlank(at);
    ++shown_;
    pending_ = std::move(row);
    current_ = static_cast<int>(at);
    bof_ = eof_ = false;
    changed(RowChange::Kind::Inserted, current_);
    notify(DataEvent::StateChanged);
}

void Query::requireFilledFields() const
{
    for (const auto& field : fields_)
        if (field->required() && field->isNull())
            fail("Field '" + field->fieldName() + "' must have a value");
}

void Query::post()
{
    checkActive();
    if (!pending_)
        return;
    // a control that keeps the focus (the navigator's buttons take none)
    // may still hold what the user typed
    notify(DataEvent::UpdateRecord);
    if (pending_->op == PendingRow::Op::Insert) {
        if (sequence_ && !sequenceField_.empty())
            if (Field* id = findField(sequenceField_); id && id->bound() && id->isNull()) {
                ValueCodec::writeInt64(id->column(), pending_->buffer.data(), sequence_->nextValue());
                fieldValueChanged(*id);
            }
        requireFilledFields();
        writeInsert();
    } else if (pending_->modified()) {
        requireFilledFields();
        if (!writeUpdate())
            return;  // reloaded as the table holds it: the edit is over
    }
    leaveEditState();
    changed(RowChange::Kind::Changed, current_);
}

void Query::writeInsert()
{
    const std::vector<std::byte> stored = writer_->insert(pending_->buffer.data());
    rows_->store(static_cast<size_t>(current_), stored.data());
}

bool Query::writeUpdate()
{
    for (;;) {
        const RowWriter::Written written = writer_->update(*pending_);
        if (written.matched) {
            if (!written.stored.empty())
                rows_->store(static_cast<size_t>(current_), written.stored.data());
            return true;
        }
        const RowConflict conflict{RowConflict::Write::Update, writer_->readStored(pending_->origin.data())};
        switch (resolveConflict(conflict)) {
        case ConflictChoice::Overwrite:
            if (conflict.gone())
                throw EditKept();  // nothing to overwrite; the typed values stay
            // over what the table holds now; a write in between is asked about again
            pending_->origin = conflict.stored;
            continue;
        case ConflictChoice::Reload: reloadRow(conflict); return false;
        case ConflictChoice::KeepEditing: throw EditKept();
        }
    }
}

Query::ConflictChoice Query::resolveConflict(const RowConflict& conflict) const
{
    if (conflictResolver_)
        return conflictResolver_(conflict);
    const std::string what
        = conflict.write == RowConflict::Write::Update ? "your changes were not written" : "it was not deleted";
    throw RowConflictError(
        "The row " + currentRowName() + " of " + table_.table
        + (conflict.gone() ? " was deleted by another user" : " was changed by another user since you read it") + "; "
        + what + ". Cancel to see the row as it is now.");
}

void Query::reloadRow(const RowConflict& conflict)
{
    if (pending_)
        leaveEditState();
    const int at = current_;
    if (conflict.gone()) {
        dropRow(at);
        changed(RowChange::Kind::Removed, at);
        return;
    }
    rows_->store(static_cast<size_t>(at), conflict.stored.data());
    changed(RowChange::Kind::Changed, at);
}

std::string Query::currentRowName() const
{
    if (state() == DataSetState::Insert)
        return "being inserted";
    if (current_ < 0 || !writer_)
        return "without a key";
    return writer_->rowName(pending_ ? pending_->origin.data() : rows_->row(static_cast<size_t>(current_)));
}

void Query::leaveEditState()
{
    pending_.reset();
    notify(DataEvent::StateChanged);
}

// The current row stays at its place, or the last one when it was the last.
void Query::dropRow(int row)
{
    rows_->remove(static_cast<size_t>(row));
    --shown_;
    current_ = std::min(current_, recordCount() - 1);
    eof_ = shown_ == 0;
}

void Query::cancel()
{
    if (!pending_)
        return;
    if (pending_->op == PendingRow::Op::Insert) {
        const int removed = current_;
        const int cameFrom = pending_->cameFrom;
        dropRow(removed);
        current_ = std::min(cameFrom, recordCount() - 1);
        bof_ = current_ <= 0;
        leaveEditState();
        changed(RowChange::Kind::Removed, removed);
        return;
    }
    leaveEditState();
    changed(RowChange::Kind::Changed, current_);
}

void Query::deleteRecord()
{
    checkActive();
    requireUpdatable();
    if (state() == DataSetState::Insert) {
        cancel();
        return;
    }
    if (shown_ == 0)
        fail("Cannot perform this operation on an empty dataset");
    if (pending_)
        cancel();
    const std::byte* shown = rows_->row(static_cast<size_t>(current_));
    std::vector<std::byte> seen(shown, shown + stride_);
    while (!writer_->remove(seen.data())) {
        const RowConflict conflict{RowConflict::Write::Delete, writer_->readStored(seen.data())};
        const ConflictChoice choice = resolveConflict(conflict);
        if (choice == ConflictChoice::KeepEditing)
            throw EditKept();
        if (choice == ConflictChoice::Overwrite && !conflict.gone()) {
            seen = conflict.stored;  // delete it as it is now; a change in between is asked about again
            continue;
        }
        reloadRow(conflict);
        return;
    }
    const int removed = current_;
    dropRow(removed);
    changed(RowChange::Kind::Removed, removed);
}

}  // namespace db
