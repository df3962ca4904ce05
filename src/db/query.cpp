#include "db/query.h"

#include "db/sequence.h"
#include "db/statement.h"

#include "db/field_order.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <numeric>

namespace db {

namespace {

constexpr size_t RowAlignment = 16;  // INT128 and DECFLOAT(34) values

std::unique_ptr<Field> defaultFieldFor(const ColumnInfo& column)
{
    switch (ColumnType::ofColumn(column).fieldType()) {
    case DataType::Float: return std::make_unique<FloatField>(column.name);
    case DataType::String: return std::make_unique<StringField>(column.name);
    case DataType::Date: return std::make_unique<DateField>(column.name);
    case DataType::FMTBcd: return std::make_unique<FMTBCDField>(column.name);
    case DataType::BCD: return std::make_unique<BCDField>(column.name);
    case DataType::Largeint: return std::make_unique<LargeintField>(column.name);
    default:
        return nullptr;  // types the bench has no field for are left out
    }
}

// Up to this many keys are read at once (a few milliseconds: far more than a
// screenful, so the first rows shown never wait), and a refresh reads every
// key again up to this many rows. Above it, a pass over every key costs more
// than a keystroke may.
constexpr size_t WholeRereadRows = 5000;
constexpr size_t KeysReadAtOnce = WholeRereadRows;

// Where a pending insert sits in the list of keys: it has none yet.
constexpr std::int64_t NoKey = INT64_MIN;

bool isIntegerKey(const ColumnInfo& column)
{
    return ColumnType::ofColumn(column).isInt64Integer();
}

}  // namespace

struct Query::WriteStatement {
    std::string sql;
    Statement statement;
    MessageLayout parameters;
};

// The cursor over the keys in the order shown, left open while the window
// takes its events between slices of it.
struct Query::KeyRead {
    KeyRead(const Connection& connection, const std::string& sql)
        : transaction(connection, Transaction::Mode::ReadOnly),
          statement(connection, transaction, sql),
          cursor(statement, transaction),
          fetched(statement.output().size())
    {
    }
    // Appends keys until there are `count`, or `deadline` passes; true when
    // the keys ran out.
    bool read(std::vector<std::int64_t>& keys, size_t count,
              std::optional<std::chrono::steady_clock::time_point> deadline)
    {
        if (keys.size() >= count)
            return false;
        const ColumnInfo& out = statement.output().columns().front();
        size_t sinceClock = 0;
        return !cursor.fetchWhile(fetched.data(), [&](std::byte* row) {
            keys.push_back(ValueCodec::readInt64(out, row));
            if (keys.size() >= count)
                return false;
            // the clock costs more than a key: look at it now and then
            return !deadline || ++sinceClock % 256 != 0 || std::chrono::steady_clock::now() < *deadline;
        });
    }
    Transaction transaction;
    Statement statement;
    Cursor cursor;
    std::vector<std::byte> fetched;
};

Query::Query(std::string name) : name_(std::move(name)) {}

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
    fail("Field '" + std::string(fieldName) + "' not found");
}

void Query::checkActive() const
{
    if (!active())
        fail("Operation cannot be performed on an inactive dataset");
}

void Query::requireUpdatable() const
{
    if (readOnly_ || table_.table.empty() || keyColumns_.empty())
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
    for (auto observers = observers_; DataSetObserver* observer : observers)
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
        keyed_ = keyColumns_.size() == 1 && isIntegerKey(columns[static_cast<size_t>(keyColumns_.front())]);
        if (keyed_) {
            pages_ = RowPages(stride_);
            std::string marks;
            for (size_t i = 0; i < RowPages::PageRows; ++i)
                marks += i ? ", ?" : "?";
            pageStatement_ = std::make_unique<Statement>(
                *connection_, transaction,
                derivedSql("*", " WHERE " + quotedIdentifier(columns[static_cast<size_t>(keyColumns_.front())].name, true)
                                    + " IN (" + marks + ")"));
            if (pageStatement_->output().size() != layout_.size())
                keyed_ = false;
        }
        if (!keyed_) {
            pageStatement_.reset();
            readRows(transaction, statement);
        }
        transaction.commit();
        if (keyed_)
            readKeys(KeysReadAtOnce);
    } catch (...) {
        for (auto& field : fields_)
            field->unbindColumn();
        if (!persistentFields_)
            fields_.clear();
        rows_ = RowStore();
        pages_ = RowPages();
        pageStatement_.reset();
        keyRead_.reset();
        order_ = {};
        keyed_ = false;
        throw;
    }
    state_ = DataSetState::Browse;
    current_ = order_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = order_.empty();
    notify(DataEvent::ActiveChanged);
}

// ---------------------------------------------------------------- rows on demand

std::string Query::derivedSql(const std::string& select, const std::string& tail) const
{
    // the line breaks end a comment the query's own text may close with
    return "SELECT " + select + " FROM (\n" + sql_ + "\n) QUERY_ROWS" + tail;
}

std::string Query::orderBySql() const
{
    const auto& columns = layout_.columns();
    std::string order = " ORDER BY ";
    if (orderField_)
        order += quotedIdentifier(orderField_->column().name, true)
                 + (descending_ ? " DESC NULLS LAST, " : " ASC NULLS FIRST, ");
    return order + quotedIdentifier(columns[static_cast<size_t>(keyColumns_.front())].name, true);
}

void Query::readKeys(size_t atLeast)
{
    // A read in flight saw the rows as they were when it began: its keys
    // must not be mixed with these.
    keyRead_.reset();
    // With a filter every row passes by once, whole; otherwise the keys alone.
    if (!filter_) {
        const ColumnInfo& keyColumn = layout_.columns()[static_cast<size_t>(keyColumns_.front())];
        std::vector<std::int64_t> keys;
        auto read = std::make_unique<KeyRead>(*connection_,
                                              derivedSql(quotedIdentifier(keyColumn.name, true), orderBySql()));
        if (read->read(keys, atLeast, {})) {
            read.reset();
            keys.shrink_to_fit();
        }
        order_ = std::move(keys);
        keyRead_ = std::move(read);
        pages_.forget();
        return;
    }
    order_ = keysOfRowsWhere(filter_, orderBySql());
    order_.shrink_to_fit();
    pages_.forget();
}

void Query::readKeysUpTo(size_t count, std::optional<std::chrono::steady_clock::time_point> deadline)
{
    if (!keyRead_)
        return;
    const size_t before = order_.size();
    try {
        if (keyRead_->read(order_, count, deadline)) {
            keyRead_.reset();
            order_.shrink_to_fit();
        }
    } catch (...) {
        keyRead_.reset();  // the rows read so far stay; a refresh tries again
        throw;
    }
    if (order_.size() == before)
        return;
    pages_.forgetFrom(before);  // a page held over the old end shows those rows empty
    notify(DataEvent::RowsAppended);
}

void Query::readMoreKeys(std::chrono::milliseconds budget)
{
    readKeysUpTo(SIZE_MAX, std::chrono::steady_clock::now() + budget);
}

void Query::readAllKeys()
{
    readKeysUpTo(SIZE_MAX);
}

void Query::appendNewKeys()
{
    // In the key's own order, rows added since are those after the largest key.
    std::int64_t largest = INT64_MIN;
    for (const std::int64_t key : order_)
        largest = std::max(largest, key);
    if (largest == NoKey) {
        readKeys(KeysReadAtOnce);
        return;
    }
    const ColumnInfo& keyColumn = layout_.columns()[static_cast<size_t>(keyColumns_.front())];
    const std::string key = quotedIdentifier(keyColumn.name, true);
    Transaction transaction(*connection_, Transaction::Mode::ReadOnly);
    Statement statement(*connection_, transaction, derivedSql(key, " WHERE " + key + " > ?" + orderBySql()));
    std::vector<std::byte> in(statement.input().size()), fetched(statement.output().size());
    const ColumnInfo& param = statement.input().columns().front();
    ValueCodec::setNull(param, in.data(), false);
    ValueCodec::writeInt64(param, in.data(), largest);
    const ColumnInfo& out = statement.output().columns().front();
    statement.fetchAll(transaction, in.data(), fetched.data(), [&](std::byte* row) {
        order_.push_back(ValueCodec::readInt64(out, row));
        return row;
    });
    transaction.commit();
    pages_.forget();
}

void Query::loadPage(size_t first, size_t count, std::byte* page) const
{
    const auto& columns = layout_.columns();
    for (size_t r = 0; r < count; ++r)
        for (const auto& column : columns)
            ValueCodec::setNull(column, page + r * stride_, true);  // a row gone meanwhile shows empty
    const size_t end = std::min(first + count, order_.size());
    std::vector<std::byte> in(pageStatement_->input().size());
    const auto& params = pageStatement_->input().columns();
    std::int64_t filler = NoKey;
    for (size_t p = first; p < end && filler == NoKey; ++p)
        filler = order_[p];
    if (filler == NoKey)
        return;
    for (size_t i = 0; i < params.size(); ++i) {
        const std::int64_t key = first + i < end && order_[first + i] != NoKey ? order_[first + i] : filler;
        ValueCodec::setNull(params[i], in.data(), false);
        ValueCodec::writeInt64(params[i], in.data(), key);
    }
    const ColumnInfo& keyColumn = columns[static_cast<size_t>(keyColumns_.front())];
    Transaction transaction(*connection_, Transaction::Mode::ReadOnly);
    std::vector<std::byte> fetched(stride_);
    pageStatement_->fetchAll(transaction, in.data(), fetched.data(), [&](std::byte* row) {
        const std::int64_t key = ValueCodec::readInt64(keyColumn, row);
        for (size_t p = first; p < end; ++p)
            if (order_[p] == key)
                std::memcpy(page + (p - first) * stride_, row, stride_);
        return row;
    });
    transaction.commit();
}

std::byte* Query::row(size_t index) const
{
    if (!keyed_)
        return rows_.row(static_cast<size_t>(order_[index]));
    return pages_.row(index, [this](size_t first, size_t count, std::byte* page) { loadPage(first, count, page); });
}

void Query::applyOrderAndFilter()
{
    // Every row is in memory: the order and the filter are applied here, exactly.
    std::vector<std::int64_t> order(rows_.size());
    std::iota(order.begin(), order.end(), 0);
    if (filter_)
        std::erase_if(order, [&](std::int64_t place) { return !filter_(rows_.row(static_cast<size_t>(place))); });
    if (orderField_)
        std::stable_sort(order.begin(), order.end(), [&](std::int64_t a, std::int64_t b) {
            const auto x = orderField_->valueIn(rows_.row(static_cast<size_t>(a)));
            const auto y = orderField_->valueIn(rows_.row(static_cast<size_t>(b)));
            return descending_ ? compareFieldValues(y, x) < 0 : compareFieldValues(x, y) < 0;
        });
    order_ = std::move(order);
}

void Query::arrangeRows(std::vector<std::byte>&& key, int oldRow)
{
    const int found = findRowByKey(key);
    current_ = found >= 0 ? found : std::min(oldRow, recordCount() - 1);
    if (!order_.empty() && current_ < 0)
        current_ = 0;
    bof_ = current_ <= 0;
    eof_ = order_.empty();
}

void Query::changed(RowChange::Kind kind, int row)
{
    lastChange_ = {kind, row};
    notify(DataEvent::DataSetChanged);
}

void Query::leaveRow()
{
    if (state_ == DataSetState::Browse)
        return;
    notify(DataEvent::UpdateRecord);  // typing not yet in a field counts as a change
    modified_ ? post() : cancel();
}

void Query::setOrder(const Field* field, bool descending)
{
    checkActive();
    if (field && field->dataSet() != this)
        fail("Field '" + field->fieldName() + "' is not one of this dataset's");
    leaveRow();
    orderField_ = field;
    descending_ = field && descending;
    rebuildOrder();
}

void Query::setFilter(RowTest accepts)
{
    checkActive();
    leaveRow();
    filter_ = std::move(accepts);
    rebuildOrder();
}

void Query::rebuildOrder()
{
    // The current row stays the current one wherever it goes: it is known
    // by its key, or by its place in rows_, which stays while no row is read.
    const std::int64_t current = current_ >= 0 ? order_[static_cast<size_t>(current_)] : NoKey;
    keyed_ ? readKeys(SIZE_MAX) : applyOrderAndFilter();
    const auto found = std::find(order_.begin(), order_.end(), current);
    current_ = found != order_.end() ? static_cast<int>(found - order_.begin()) : order_.empty() ? -1 : 0;
    bof_ = current_ <= 0;
    eof_ = order_.empty();
    changed(RowChange::Kind::Rebuilt, -1);
}

// Every row passes by once, whole, and none is kept: only the keys of the
// rows that pass the test, in the order `orderBy` gives.
std::vector<std::int64_t> Query::keysOfRowsWhere(const RowTest& test, const std::string& orderBy) const
{
    const ColumnInfo& keyColumn = layout_.columns()[static_cast<size_t>(keyColumns_.front())];
    std::vector<std::int64_t> keys;
    Transaction transaction(*connection_, Transaction::Mode::ReadOnly);
    {
        Statement statement(*connection_, transaction, derivedSql("*", orderBy));
        if (statement.output().size() != layout_.size())
            fail("The query's columns changed while it was open");
        std::vector<std::byte> fetched(stride_);
        statement.fetchAll(transaction, nullptr, fetched.data(), [&](std::byte* row) {
            if (test(row))
                keys.push_back(ValueCodec::readInt64(keyColumn, row));
            return row;
        });
    }
    transaction.commit();
    return keys;
}

int Query::findRow(const RowTest& matches, int after)
{
    checkActive();
    const int count = recordCount();
    if (count == 0)
        return -1;
    after = std::clamp(after, -1, count - 1);
    if (!keyed_) {
        for (int step = 1; step <= count; ++step)
            if (const int r = (after + step) % count; matches(row(static_cast<size_t>(r))))
                return r;
        return -1;
    }
    // One pass over every row in the engine, keeping the keys of those that
    // match; then the first shown row with one of them, round every row.
    readAllKeys();
    std::vector<std::int64_t> hits = keysOfRowsWhere(matches);
    std::sort(hits.begin(), hits.end());
    const int all = recordCount();
    for (int step = 1; step <= all; ++step) {
        const int r = (after + step) % all;
        if (std::binary_search(hits.begin(), hits.end(), order_[static_cast<size_t>(r)]))
            return r;
    }
    return -1;
}

void Query::bindFields()
{
    const auto& columns = layout_.columns();
    if (!persistentFields_) {
        fields_.clear();
        for (const auto& column : columns)
            if (auto field = defaultFieldFor(column)) {
                field->bind(this, static_cast<int>(fields_.size()));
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
                 + std::to_string(column.type) + " (scale " + std::to_string(column.scale)
                 + ") cannot be shown as " + std::string(fieldTypeName(field->dataType())));
        const ColumnDescription* described = table_.column(column.name);
        field->bindColumn(&column, &*codec_, described ? described->type : ColumnType::ofColumn(column));
    }
}

void Query::readRows(const Transaction& transaction, Statement& statement)
{
    if (statement.output().size() != layout_.size())
        fail("The query's columns changed while it was open");
    rows_ = RowStore();  // the old rows go before the new ones come: never two copies
    RowStore rows(stride_);
    // The engine writes a row field by field; into a buffer that stays in
    // the cache that is cheap, and one sequential copy moves it to the store.
    std::vector<std::byte> fetched(stride_);
    statement.fetchAll(transaction, nullptr, fetched.data(), [&](std::byte* row) {
        std::memcpy(rows.nextSlot(), row, stride_);
        rows.keepNext();
        return row;
    });
    rows_ = std::move(rows);
    applyOrderAndFilter();
}

void Query::close()
{
    if (!active())
        return;
    writeStatements_.clear();  // they belong to this attachment and this layout
    editBuffer_.clear();
    editOrigin_.clear();
    insertedRow_ = -1;
    modified_ = false;
    state_ = DataSetState::Inactive;
    rows_ = RowStore();
    pages_ = RowPages();
    pageStatement_.reset();
    keyRead_.reset();
    order_ = {};
    keyed_ = false;
    orderField_ = nullptr;
    descending_ = false;
    filter_ = nullptr;
    current_ = -1;
    bof_ = eof_ = true;
    for (auto& field : fields_)
        field->unbindColumn();
    notify(DataEvent::ActiveChanged);
    if (!persistentFields_)
        fields_.clear();
}

void Query::connectionClosing()
{
    close();
}

void Query::refresh()
{
    checkActive();
    leaveRow();
    auto key = currentKey();
    const int oldRow = current_;
    const size_t oldCount = order_.size();
    if (!keyed_) {
        Transaction transaction(*connection_, Transaction::Mode::ReadOnly);
        Statement statement(*connection_, transaction, sql_);
        readRows(transaction, statement);
        transaction.commit();
    } else if (keyRead_) {
        // Still reading: start again from the rows as they are now, as far
        // as the current row at once, so it keeps its place.
        readKeys(std::max(KeysReadAtOnce, static_cast<size_t>(oldRow + 1) + KeysReadAtOnce));
    } else if (order_.size() <= WholeRereadRows) {
        // every key again: rows added or removed anywhere, and a changed
        // value may move a row or let it through the filter
        readKeys(KeysReadAtOnce);
    } else if (!orderField_ && !filter_) {
        // A big table in its key's order: the rows shown are read again when
        // next looked at, and rows added since come after the largest key;
        // reading every key again would cost a pass over the table.
        appendNewKeys();
    } else {
        pages_.forget();  // ordered or filtered anew only when asked to
    }
    arrangeRows(std::move(key), oldRow);
    changed(keyed_ && order_.size() == oldCount ? RowChange::Kind::Reread : RowChange::Kind::Rebuilt, -1);
}

std::vector<std::byte> Query::currentKey() const
{
    std::vector<std::byte> key;
    if (current_ < 0 || keyColumns_.empty())
        return key;
    if (keyed_) {
        const std::int64_t value = order_[static_cast<size_t>(current_)];
        if (value != NoKey)
            key.assign(reinterpret_cast<const std::byte*>(&value), reinterpret_cast<const std::byte*>(&value + 1));
        return key;
    }
    const std::byte* buffer = row(static_cast<size_t>(current_));
    for (int index : keyColumns_) {
        const ColumnInfo& column = layout_.columns()[static_cast<size_t>(index)];
        const unsigned bytes = column.length + (column.type == SQL_VARYING ? 2u : 0u);
        key.insert(key.end(), buffer + column.offset, buffer + column.offset + bytes);
    }
    return key;
}

int Query::findRowByKey(const std::vector<std::byte>& key) const
{
    if (key.empty())
        return -1;
    if (keyed_) {
        std::int64_t value;
        std::memcpy(&value, key.data(), sizeof value);
        const auto found = std::find(order_.begin(), order_.end(), value);
        return found == order_.end() ? -1 : static_cast<int>(found - order_.begin());
    }
    for (size_t r = 0; r < order_.size(); ++r) {
        const std::byte* buffer = row(r);
        size_t at = 0;
        bool same = true;
        for (int index : keyColumns_) {
            const ColumnInfo& column = layout_.columns()[static_cast<size_t>(index)];
            const unsigned bytes = column.length + (column.type == SQL_VARYING ? 2u : 0u);
            if (std::memcmp(buffer + column.offset, key.data() + at, bytes) != 0) {
                same = false;
                break;
            }
            at += bytes;
        }
        if (same)
            return static_cast<int>(r);
    }
    return -1;
}

// ---------------------------------------------------------------- navigation

void Query::setCurrent(int target)
{
    checkActive();
    leaveRow();
    if (target >= recordCount())
        readKeysUpTo(static_cast<size_t>(target) + 1);
    const int last = recordCount() - 1;
    bof_ = target <= 0 || order_.empty();
    eof_ = target > last || order_.empty();
    const int clamped = order_.empty() ? -1 : std::clamp(target, 0, last);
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
    if (index == current_ && state_ != DataSetState::Browse)
        return editBuffer_.data();
    return row(static_cast<size_t>(index));
}

const std::byte* Query::currentBuffer() const
{
    return rowBuffer(current_);
}

std::byte* Query::writableBuffer(const Field& field)
{
    checkActive();
    if (state_ == DataSetState::Browse)
        fail("Dataset not in edit or insert mode");
    if (field.readOnly())
        fail("Field '" + field.fieldName() + "' cannot be modified");
    return editBuffer_.data();
}

void Query::fieldValueChanged(const Field& field)
{
    const int index = layout_.indexOf(field.fieldName());
    if (index >= 0)
        changedColumns_[static_cast<size_t>(index)] = true;
    modified_ = true;
    notify(DataEvent::FieldChanged, &field);
}

std::vector<const Field*> Query::changedFields() const
{
    std::vector<const Field*> changed;
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        return changed;
    for (const auto& field : fields_)
        if (const int index = layout_.indexOf(field->fieldName());
            index >= 0 && static_cast<size_t>(index) < changedColumns_.size() && changedColumns_[static_cast<size_t>(index)])
            changed.push_back(field.get());
    return changed;
}

void Query::fieldLayoutChanged(const Field& field)
{
    notify(DataEvent::LayoutChanged, &field);
}

// ---------------------------------------------------------------- editing

void Query::edit()
{
    checkActive();
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        return;
    requireUpdatable();
    if (order_.empty()) {
        append();
        return;
    }
    const std::byte* shown = row(static_cast<size_t>(current_));
    editBuffer_.assign(shown, shown + stride_);
    editOrigin_ = editBuffer_;
    changedColumns_.assign(layout_.columns().size(), false);
    modified_ = false;
    state_ = DataSetState::Edit;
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
    beginInsert(order_.size());
}

void Query::beginInsert(size_t at)
{
    editBuffer_.assign(stride_, std::byte{0});
    for (const auto& column : layout_.columns())
        ValueCodec::setNull(column, editBuffer_.data(), true);
    if (keyed_) {
        order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(at), NoKey);
        pages_.forget();  // the rows after it moved
    } else {
        std::byte* blank = rows_.insert(rows_.size());
        std::memcpy(blank, editBuffer_.data(), stride_);
        order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::int64_t>(rows_.size() - 1));
    }
    insertedRow_ = static_cast<int>(at);
    current_ = insertedRow_;
    bof_ = eof_ = false;
    changedColumns_.assign(layout_.columns().size(), false);
    modified_ = false;
    state_ = DataSetState::Insert;
    changed(RowChange::Kind::Inserted, insertedRow_);
    notify(DataEvent::StateChanged);
}

void Query::post()
{
    checkActive();
    if (state_ == DataSetState::Browse)
        return;
    // a control that keeps the focus (the navigator's buttons take none)
    // may still hold what the user typed
    notify(DataEvent::UpdateRecord);
    if (state_ == DataSetState::Insert) {
        if (sequence_ && !sequenceField_.empty())
            if (Field* id = findField(sequenceField_); id && id->bound() && id->isNull()) {
                ValueCodec::writeInt64(id->column(), editBuffer_.data(), sequence_->nextValue());
                fieldValueChanged(*id);
            }
        for (const auto& field : fields_)
            if (field->required() && field->isNull())
                fail("Field '" + field->fieldName() + "' must have a value");
        writeInsert();
    } else if (modified_) {
        for (const auto& field : fields_)
            if (field->required() && field->isNull())
                fail("Field '" + field->fieldName() + "' must have a value");
        if (!writeUpdate())
            return;  // reloaded as the table holds it: the edit is over
    }
    leaveEditState();
    changed(RowChange::Kind::Changed, current_);
}

void Query::writeInsert()
{
    const auto& columns = layout_.columns();
    std::vector<ColumnInfo> given;
    std::string names, marks, returning;
    for (const auto& column : columns) {
        returning += (returning.empty() ? "" : ", ") + quotedIdentifier(column.name, true);
        if (ValueCodec::isNull(column, editBuffer_.data()))
            continue;  // left to the column's default and the table's triggers
        names += (names.empty() ? "" : ", ") + quotedIdentifier(column.name, true);
        marks += marks.empty() ? "?" : ", ?";
        given.push_back(column);
    }
    const std::string sql = "INSERT INTO " + quotedIdentifier(table_.table, true)
                            + (given.empty() ? " DEFAULT VALUES" : " (" + names + ") VALUES (" + marks + ")")
                            + " RETURNING " + returning;
    Transaction transaction(*connection_);
    WriteStatement& write = writeStatement(transaction, sql, given);
    const MessageLayout& params = write.parameters;
    std::vector<std::byte> in(params.size());
    for (size_t i = 0; i < given.size(); ++i)
        copyValue(given[i], editBuffer_.data(), params.columns()[i], in.data());
    std::vector<std::byte> returned(stride_);
    write.statement.execute(transaction, in.data(), returned.data(), &params, &layout_);
    transaction.commit();
    storeReturnedRow(returned);
}

bool Query::writeUpdate()
{
    const auto& columns = layout_.columns();
    std::vector<ColumnInfo> assigned, keys;
    std::string assignments, returning;
    for (size_t i = 0; i < columns.size(); ++i) {
        returning += (returning.empty() ? "" : ", ") + quotedIdentifier(columns[i].name, true);
        if (!changedColumns_[i])
            continue;  // untouched values are never rewritten: a double cannot carry every DECFLOAT
        assignments += (assignments.empty() ? "" : ", ") + quotedIdentifier(columns[i].name, true) + " = ?";
        assigned.push_back(columns[i]);
    }
    if (assigned.empty())
        return true;
    const std::string where = keyPredicate(keys);
    // another user's write to a column this edit changes is not overwritten
    // unseen: those columns must still hold what they held when it began
    const std::string sql = "UPDATE " + quotedIdentifier(table_.table, true) + " SET " + assignments + " WHERE "
                            + where + unchangedSql(assigned) + " RETURNING " + returning;
    std::vector<ColumnInfo> given = assigned;
    given.insert(given.end(), keys.begin(), keys.end());
    given.insert(given.end(), assigned.begin(), assigned.end());
    for (;;) {
        std::vector<std::byte> returned(stride_);
        {
            Transaction transaction(*connection_);
            WriteStatement& write = writeStatement(transaction, sql, given);
            const MessageLayout& params = write.parameters;
            std::vector<std::byte> in(params.size());
            for (size_t i = 0; i < given.size(); ++i)
                copyValue(given[i], i < assigned.size() ? editBuffer_.data() : editOrigin_.data(),
                          params.columns()[i], in.data());
            write.statement.execute(transaction, in.data(), returned.data(), &params, &layout_);
            if (write.statement.affectedRecords() != 0) {
                transaction.commit();
                storeReturnedRow(returned);
                return true;
            }
        }
        const RowConflict conflict{RowConflict::Write::Update, readStoredRow(editOrigin_.data())};
        switch (resolveConflict(conflict)) {
        case ConflictChoice::Overwrite:
            if (conflict.gone())
                throw EditKept();  // nothing to overwrite; the typed values stay
            // over what the table holds now; a write in between is asked about again
            editOrigin_ = conflict.stored;
            continue;
        case ConflictChoice::Reload:
            reloadRow(conflict);
            return false;
        case ConflictChoice::KeepEditing:
            throw EditKept();
        }
    }
}

std::string Query::keyPredicate(std::vector<ColumnInfo>& keys) const
{
    std::string where;
    for (int index : keyColumns_) {
        keys.push_back(layout_.columns()[static_cast<size_t>(index)]);
        where += (where.empty() ? "" : " AND ") + quotedIdentifier(keys.back().name, true) + " = ?";
    }
    return where;
}

std::string Query::unchangedSql(const std::vector<ColumnInfo>& columns)
{
    std::string sql;
    for (const ColumnInfo& column : columns)
        sql += " AND " + quotedIdentifier(column.name, true) + " IS NOT DISTINCT FROM ?";
    return sql;
}

std::vector<std::byte> Query::readStoredRow(const std::byte* keySource) const
{
    std::vector<ColumnInfo> keys;
    const std::string where = keyPredicate(keys);
    Transaction transaction(*connection_, Transaction::Mode::ReadOnly);
    Statement statement(*connection_, transaction, derivedSql("*", " WHERE " + where));
    if (statement.output().size() != layout_.size())
        fail("The query's columns changed while it was open");
    const MessageLayout params = MessageLayout::ofColumns(connection_->client(), keys);
    std::vector<std::byte> in(params.size());
    for (size_t i = 0; i < keys.size(); ++i)
        copyValue(keys[i], keySource, params.columns()[i], in.data());
    std::vector<std::byte> stored;
    std::vector<std::byte> fetched(stride_);
    statement.fetchAll(transaction, in.data(), fetched.data(), [&](std::byte* row) {
        stored.assign(row, row + stride_);
        return row;
    });
    transaction.commit();
    return stored;
}

Query::ConflictChoice Query::resolveConflict(const RowConflict& conflict) const
{
    if (conflictResolver_)
        return conflictResolver_(conflict);
    const std::string what = conflict.write == RowConflict::Write::Update ? "your changes were not written"
                                                                           : "it was not deleted";
    throw RowConflictError(
        "The row " + currentRowName() + " of " + table_.table
        + (conflict.gone() ? " was deleted by another user" : " was changed by another user since you read it")
        + "; " + what + ". Cancel to see the row as it is now.");
}

void Query::reloadRow(const RowConflict& conflict)
{
    if (state_ != DataSetState::Browse)
        leaveEditState();
    const int at = current_;
    if (conflict.gone()) {
        dropRow(at);
        changed(RowChange::Kind::Removed, at);
        return;
    }
    std::vector<std::byte> stored = conflict.stored;
    storeReturnedRow(stored);
    changed(RowChange::Kind::Changed, at);
}

std::string Query::currentRowName() const
{
    if (state_ == DataSetState::Insert)
        return "being inserted";
    if (current_ < 0 || keyColumns_.empty())
        return "without a key";
    const std::byte* buffer = state_ == DataSetState::Edit ? editOrigin_.data() : row(static_cast<size_t>(current_));
    std::string name = "with";
    for (int index : keyColumns_) {
        const ColumnInfo& key = layout_.columns()[static_cast<size_t>(index)];
        std::string value = "NULL";
        if (!ValueCodec::isNull(key, buffer))
            value = ValueCodec::isScaledInteger(key.type) ? ValueCodec::readDecimal(key, buffer).toString()
                                                          : "\"" + ValueCodec::readString(key, buffer) + "\"";
        name += (name == "with" ? " " : ", ") + key.name + " " + value;
    }
    return name;
}

Query::WriteStatement& Query::writeStatement(const Transaction& transaction, const std::string& sql,
                                             const std::vector<ColumnInfo>& parameters)
{
    // a handful covers the column sets a user or a report writes in turn
    constexpr size_t Kept = 8;
    const auto found = std::find_if(writeStatements_.begin(), writeStatements_.end(),
                                    [&](const auto& write) { return write->sql == sql; });
    if (found != writeStatements_.end()) {
        std::rotate(writeStatements_.begin(), found, found + 1);
        return *writeStatements_.front();
    }
    auto write = std::unique_ptr<WriteStatement>(new WriteStatement{
        sql, Statement(*connection_, transaction, sql), MessageLayout::ofColumns(connection_->client(), parameters)});
    if (writeStatements_.size() == Kept)
        writeStatements_.pop_back();
    writeStatements_.insert(writeStatements_.begin(), std::move(write));
    return *writeStatements_.front();
}

void Query::storeReturnedRow(std::vector<std::byte>& returned)
{
    const auto at = static_cast<size_t>(current_);
    if (!keyed_) {
        std::memcpy(row(at), returned.data(), stride_);
        return;
    }
    order_[at] = ValueCodec::readInt64(layout_.columns()[static_cast<size_t>(keyColumns_.front())], returned.data());
    if (std::byte* held = pages_.heldRow(at))
        std::memcpy(held, returned.data(), stride_);
}

void Query::leaveEditState()
{
    editBuffer_.clear();
    editOrigin_.clear();
    insertedRow_ = -1;
    modified_ = false;
    state_ = DataSetState::Browse;
    notify(DataEvent::StateChanged);
}

// A row gone from the shown rows (deleted, or a new one given up); the
// current row stays at its place, or the last one when it was the last.
void Query::dropRow(int row)
{
    order_.erase(order_.begin() + row);
    if (keyed_)
        pages_.forget();
    current_ = std::min(current_, recordCount() - 1);
    eof_ = order_.empty();
}

void Query::cancel()
{
    if (state_ == DataSetState::Inactive || state_ == DataSetState::Browse)
        return;
    if (state_ == DataSetState::Insert) {
        const int removed = insertedRow_;
        dropRow(removed);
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
    if (state_ == DataSetState::Insert) {
        cancel();
        return;
    }
    if (order_.empty())
        fail("Cannot perform this operation on an empty dataset");
    if (state_ == DataSetState::Edit)
        cancel();
    std::vector<ColumnInfo> keys, compared;
    const std::string where = keyPredicate(keys);
    // the row as the user saw it, or another user's change goes with it unseen
    for (const ColumnInfo& column : layout_.columns())
        if (column.type != SQL_BLOB && column.type != SQL_ARRAY)
            compared.push_back(column);
    const std::string sql =
        "DELETE FROM " + quotedIdentifier(table_.table, true) + " WHERE " + where + unchangedSql(compared);
    std::vector<ColumnInfo> given = keys;
    given.insert(given.end(), compared.begin(), compared.end());
    std::vector<std::byte> seen(row(static_cast<size_t>(current_)), row(static_cast<size_t>(current_)) + stride_);
    for (;;) {
        {
            Transaction transaction(*connection_);
            Statement statement(*connection_, transaction, sql);
            const MessageLayout params = MessageLayout::ofColumns(connection_->client(), given);
            std::vector<std::byte> in(params.size());
            for (size_t i = 0; i < given.size(); ++i)
                copyValue(given[i], seen.data(), params.columns()[i], in.data());
            statement.execute(transaction, in.data(), nullptr, &params);
            if (statement.affectedRecords() != 0) {
                transaction.commit();
                break;
            }
        }
        const RowConflict conflict{RowConflict::Write::Delete, readStoredRow(seen.data())};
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
