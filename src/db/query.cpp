/*
 * Runs a dataset's life. open reads the SELECT's output layout in a read-only transaction, binds
 * the fields to its columns, opens a row source and, when every column comes from one table with
 * key columns, a row writer, then hands both to the editor. Navigation goes through setCurrent,
 * which first lets leaveRow post or cancel a pending row, then asks the source to count far
 * enough. Counted rows reach observers only through announceCounted, which grows the cursor and
 * sends RowsAppended. Order, filter and refresh arrange every row anew and reset the cursor.
 */
#include "db/query.h"

#include "db/keyed_rows.h"
#include "db/row_writer.h"
#include "db/statement.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace db {

namespace {

// Each row's stride is rounded up to a multiple of this, so every row in a block starts on such a
// boundary.
constexpr size_t RowAlignment = 16;  // INT128 and DECFLOAT(34) values

}  // namespace

// editor_ is declared after fields_ and cursor_, so the references it gets are to members already
// built; its events reach observers through notify.
Query::Query(std::string name)
    : name_(std::move(name)),
      editor_(*this, fields_, cursor_,
              [this](DataEvent event, const Field* field, const RowChange& rows) { notify(event, field, rows); })
{
}

Query::~Query()
{
    if (connection_)
        connection_->removeUser(this);
}

// Closes first, so no rows read through the old connection stay open.
void Query::setConnection(Connection* connection)
{
    close();
    if (connection_)
        connection_->removeUser(this);
    connection_ = connection;
    if (connection_)
        connection_->addUser(this);
}

void Query::fail(const std::string& message) const
{
    // An unnamed query throws the bare message; "Orders" gives "Orders : No connection is set".
    throw DatabaseError(name_.empty() ? message : name_ + " : " + message);
}

Field& Query::addField(std::unique_ptr<Field> field)
{
    if (active())
        fail("Fields cannot be added to an open dataset");
    // The first persistent field drops any fields made per column; from then on only added fields
    // are shown.
    if (!persistentFields_)
        fields_.clear();
    persistentFields_ = true;
    field->bind(this, static_cast<int>(fields_.size()));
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
    // fail is [[noreturn]], so no return is needed after it.
    fail("Field '" + std::string(fieldName) + "' not found");
}

void Query::checkActive() const
{
    if (!active())
        fail("Operation cannot be performed on an inactive dataset");
}

void Query::requireUpdatable() const
{
    if (readOnly_ || !editor_.canWrite())
        throw DatabaseError("Dataset is read-only.");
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
        // The layout, the table's description and the row source are all made inside this
        // transaction, which is committed only after the source opened.
        Transaction transaction(*connection_, Transaction::Mode::ReadOnly);
        Statement statement(*connection_, transaction, sql_);
        layout_ = statement.output();
        codec_.emplace(connection_->client());
        stride_ = (std::max(layout_.size(), 1u) + RowAlignment - 1) / RowAlignment * RowAlignment;

        table_ = TableDescription::ofColumns(*connection_, transaction, layout_);
        const std::vector<int> keyColumns = table_.keyColumnsIn(layout_);
        bindFields();  // a field that does not fit fails before any row is read
        auto rows = RowSource::open(*connection_, transaction, statement, sql_, layout_, stride_, keyColumns);
        // rows_ is set only after the commit, so a failing commit leaves the query inactive.
        transaction.commit();
        rows_ = std::move(rows);
        std::unique_ptr<RowWriter> writer;
        // Without a named table or key columns the editor gets no writer.
        if (!table_.table.empty() && !keyColumns.empty())
            writer = std::make_unique<RowWriter>(*connection_, sql_, table_.table, layout_, stride_, keyColumns);
        editor_.attach(*rows_, std::move(writer), layout_, stride_, table_.table);
    } catch (...) {
        for (auto& field : fields_)
            field->unbindColumn();
        if (!persistentFields_)
            fields_.clear();
        dropRows();
        throw;
    }
    lastAnnounced_ = {};
    // The first row is current unless no row was counted at open.
    cursor_.reset(rows_->count(), rows_->count() == 0 ? -1 : 0);
    notify(DataEvent::ActiveChanged);
}

void Query::dropRows()
{
    rows_.reset();
    editor_.detach();
    cursor_.reset(0, -1);
}

void Query::bindFields()
{
    const auto& columns = layout_.columns();
    // Columns whose type makes no field get none.
    if (!persistentFields_) {
        fields_.clear();
        for (const auto& column : columns)
            if (auto field = ColumnType::ofColumn(column).makeField(column.name)) {
                field->bind(this, static_cast<int>(fields_.size()));
                fields_.push_back(std::move(field));
            }
    }
    // Persistent and automatic fields alike are matched by name; a missing column or a type the
    // field does not accept fails, which open turns into a closed query.
    for (auto& field : fields_) {
        const int index = layout_.indexOf(field->fieldName());
        if (index < 0)
            fail("Field '" + field->fieldName() + "' not found");
        const ColumnInfo& column = columns[static_cast<size_t>(index)];
        if (!field->accepts(column))
            fail("Type mismatch for field '" + field->fieldName() + "': the column's type "
                 + std::to_string(column.type) + " (scale " + std::to_string(column.scale) + ") cannot be shown as "
                 + std::string(fieldTypeName(field->dataType())));
        // The system tables' type where the column is described there, else one derived from the
        // column alone.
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
    for (auto& field : fields_)
        field->unbindColumn();
    // Observers hear of the close before automatic fields go, so they can still reach them.
    notify(DataEvent::ActiveChanged);
    if (!persistentFields_)
        fields_.clear();
}

void Query::connectionClosing() { close(); }

bool Query::readsOnDemand() const { return dynamic_cast<const KeyedRows*>(rows_.get()) != nullptr; }

// ---------------------------------------------------------------- counting

void Query::announceCounted()
{
    const size_t counted = rows_->count();
    // Nothing to announce when the cursor already shows every counted row; otherwise the cursor
    // grows without moving.
    if (counted == cursor_.shown())
        return;
    cursor_.grow(counted);
    lastAnnounced_ = std::chrono::steady_clock::now();
    notify(DataEvent::RowsAppended);
}

void Query::readMoreKeys(std::chrono::milliseconds budget)
{
    if (!rows_)
        return;
    const auto now = std::chrono::steady_clock::now();
    rows_->countMore(SIZE_MAX, now + budget);
    // Rows counted in this slice wait unless the count ended or AnnounceEvery passed since the
    // last announcement.
    if (rows_->counting() == RowSource::Counting::Done
        || std::chrono::steady_clock::now() - lastAnnounced_ >= AnnounceEvery)
        announceCounted();
}

void Query::countUpTo(size_t count)
{
    if (!rows_)
        return;
    rows_->countMore(count, {});
    // Announced at once, whatever AnnounceEvery says.
    announceCounted();
}

void Query::readAllKeys() { countUpTo(SIZE_MAX); }

// ---------------------------------------------------------------- every row

int Query::leaveRow()
{
    if (!editor_.pending())
        return -1;
    notify(DataEvent::UpdateRecord);  // typing not yet in a field counts as a change
    if (modified()) {
        post();
        return -1;
    }
    // Taken before cancel, which moves the cursor back to the row the new one came from.
    const int dropped = editor_.inserting() ? currentRow() : -1;
    cancel();
    return dropped;
}

void Query::setOrder(const Field* field, bool descending)
{
    checkActive();
    if (field && field->host() != this)
        fail("Field '" + field->fieldName() + "' is not one of this dataset's");
    leaveRow();
    arrangement_.orderField = field;
    // Without a field the order is the query's own and never descending.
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
    // The source reports where the current row landed; every counted row is shown anew.
    showAnew(rows_->arrange(arrangement_, currentRow()));
    changed(RowChange::Kind::Rebuilt, -1);
}

void Query::refresh()
{
    checkActive();
    leaveRow();
    const RowSource::Refreshed refreshed = rows_->refresh(currentRow());
    // Reread only when the source kept the same rows and their count equals what observers already
    // saw; otherwise Rebuilt.
    const bool sameRows = refreshed.sameRows && rows_->count() == cursor_.shown();
    showAnew(refreshed.current);
    changed(sameRows ? RowChange::Kind::Reread : RowChange::Kind::Rebuilt, -1);
}

int Query::findRow(const RowTest& matches, int after)
{
    checkActive();
    // An empty dataset with nothing left to count has nothing to find.
    if (isEmpty() && !keysPending())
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
    // Counts up to target+1 rows first; moveTo still clamps, so a target of 100 with 40 rows lands
    // on 39 with eof set.
    if (target >= recordCount())
        countUpTo(static_cast<size_t>(target) + 1);
    if (cursor_.moveTo(target))
        notify(DataEvent::RecordChanged);
}

void Query::last()
{
    checkActive();
    leaveRow();
    readAllKeys();
    setCurrent(recordCount() - 1);
    // moveTo set eof only for a target past the last, so it is set here.
    cursor_.reachEnd();
}
void Query::next()
{
    checkActive();
    const int row = currentRow();
    // On the last counted row the target is recordCount, so setCurrent counts one more row and
    // moves there if it exists, else stays with eof.
    setCurrent(row + 1 < recordCount() ? row + 1 : recordCount());
}
void Query::prior()
{
    checkActive();
    // From the first row the target -1 clamps to 0 and sets bof.
    setCurrent(currentRow() > 0 ? currentRow() - 1 : -1);
}

// ---------------------------------------------------------------- buffers

const std::byte* Query::rowBuffer(int index) const
{
    if (index < 0 || index >= recordCount())
        return nullptr;
    // The current row shows what is being typed, not what is stored.
    if (index == currentRow() && editor_.pending())
        return editor_.pending()->buffer.data();
    return rows_->row(static_cast<size_t>(index));
}

const std::byte* Query::currentBuffer() const { return rowBuffer(currentRow()); }

std::byte* Query::writableBuffer(const Field& field)
{
    checkActive();
    if (!editor_.pending())
        fail("Dataset not in edit or insert mode");
    if (field.readOnly())
        fail("Field '" + field.fieldName() + "' cannot be modified");
    return editor_.buffer();
}

void Query::fieldValueChanged(const Field& field)
{
    // By the field's column in the layout, not its place among the fields, which persistent fields
    // may order differently.
    editor_.markChanged(layout_.indexOf(field.fieldName()));
    notify(DataEvent::FieldChanged, &field);
}

void Query::fieldLayoutChanged(const Field& field) { notify(DataEvent::LayoutChanged, &field); }

// ---------------------------------------------------------------- editing

void Query::edit()
{
    checkActive();
    if (editor_.pending())
        return;
    requireUpdatable();
    // Editing an empty dataset begins a new row instead.
    if (isEmpty())
        append();
    else
        editor_.edit();
}

void Query::insert()
{
    checkActive();
    requireUpdatable();
    leaveRow();
    editor_.insert(currentRow() < 0 ? 0 : static_cast<size_t>(currentRow()));
}

void Query::append()
{
    checkActive();
    requireUpdatable();
    leaveRow();
    readAllKeys();  // after the true last row
    // readAllKeys announced every row, so shown() is the true count.
    editor_.insert(cursor_.shown());
}

void Query::deleteRecord()
{
    checkActive();
    requireUpdatable();
    // A pending new row may still be deleted when no stored row is shown.
    if (isEmpty() && !editor_.inserting())
        fail("Cannot perform this operation on an empty dataset");
    editor_.deleteCurrent();
}

}  // namespace db
