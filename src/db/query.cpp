#include "db/query.h"

#include "db/sequence.h"
#include "db/statement.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace db {

namespace {

constexpr size_t RowAlignment = 16;  // INT128 and DECFLOAT(34) values

// Columns of one table: declared precisions and the primary key.
const char* const TableInfoSql =
    "SELECT RF.RDB$FIELD_NAME, F.RDB$FIELD_PRECISION,"
    " (SELECT S.RDB$FIELD_POSITION FROM RDB$RELATION_CONSTRAINTS RC"
    "  JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME"
    "  WHERE RC.RDB$RELATION_NAME = RF.RDB$RELATION_NAME"
    "  AND RC.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' AND S.RDB$FIELD_NAME = RF.RDB$FIELD_NAME)"
    " FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE"
    " WHERE RF.RDB$RELATION_NAME = ?";

std::unique_ptr<Field> defaultFieldFor(const ColumnInfo& column)
{
    switch (column.type) {
    case SQL_DEC34: case SQL_DEC16: case SQL_DOUBLE: case SQL_FLOAT:
        return std::make_unique<FloatField>(column.name);
    case SQL_VARYING: case SQL_TEXT:
        return std::make_unique<StringField>(column.name);
    case SQL_TYPE_DATE:
        return std::make_unique<DateField>(column.name);
    case SQL_INT128:
        return std::make_unique<FMTBCDField>(column.name);
    case SQL_SHORT: case SQL_LONG: case SQL_INT64:
        if (column.scale < 0)
            return std::make_unique<BCDField>(column.name);
        return std::make_unique<LargeintField>(column.name);
    default:
        return nullptr;  // types the bench has no field for are left out
    }
}

}  // namespace

struct Query::WriteStatement {
    std::string sql;
    Statement statement;
    MessageLayout parameters;
};

struct Query::TableInfo {
    std::map<std::string, int> precision;
    std::map<int, std::string> keyByPosition;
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
    if (readOnly_ || table_.empty() || keyColumns_.empty())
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

        table_.clear();
        keyColumns_.clear();
        const auto& columns = layout_.columns();
        if (!columns.empty() && std::all_of(columns.begin(), columns.end(), [&](const ColumnInfo& c) {
                return !c.relation.empty() && c.relation == columns.front().relation;
            }))
            table_ = columns.front().relation;

        TableInfo table;
        if (!table_.empty()) {
            Statement info(*connection_, transaction, TableInfoSql);
            std::vector<std::byte> in(info.input().size()), out(info.output().size());
            ValueCodec::writeString(info.input().columns().at(0), in.data(), table_);
            const auto& outColumns = info.output().columns();
            info.fetchAll(transaction, in.data(), out.data(), [&](std::byte* row) {
                const std::string column = ValueCodec::readString(outColumns[0], row);
                if (!ValueCodec::isNull(outColumns[1], row))
                    table.precision[column] = static_cast<int>(ValueCodec::readInt64(outColumns[1], row));
                if (!ValueCodec::isNull(outColumns[2], row))
                    table.keyByPosition[static_cast<int>(ValueCodec::readInt64(outColumns[2], row))] = column;
                return row;
            });
            for (const auto& [position, column] : table.keyByPosition)
                if (const int index = layout_.indexOf(column); index >= 0)
                    keyColumns_.push_back(index);
            if (keyColumns_.size() != table.keyByPosition.size())
                keyColumns_.clear();  // the key is not fully selected: rows cannot be located
        }
        bindFields(table);
        readRows(transaction, statement);
        transaction.commit();
    } catch (...) {
        for (auto& field : fields_)
            field->unbindColumn();
        if (!persistentFields_)
            fields_.clear();
        rows_ = RowStore();
        throw;
    }
    state_ = DataSetState::Browse;
    current_ = rows_.size() ? 0 : -1;
    bof_ = true;
    eof_ = rows_.size() == 0;
    notify(DataEvent::ActiveChanged);
}

void Query::bindFields(const TableInfo& table)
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
        const auto precision = table.precision.find(column.name);
        field->bindColumn(&column, &*codec_, precision == table.precision.end() ? 0 : precision->second);
    }
}

void Query::readRows(const Transaction& transaction, Statement& statement)
{
    if (statement.output().size() != layout_.size())
        fail("The query's columns changed while it was open");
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
}

void Query::close()
{
    if (!active())
        return;
    writeStatements_.clear();  // they belong to this attachment and this layout
    editBuffer_.clear();
    insertedRow_ = -1;
    modified_ = false;
    state_ = DataSetState::Inactive;
    rows_ = RowStore();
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
    if (state_ != DataSetState::Browse)
        modified_ ? post() : cancel();
    const auto key = currentKey();
    const int oldRow = current_;
    {
        Transaction transaction(*connection_, Transaction::Mode::ReadOnly);
        Statement statement(*connection_, transaction, sql_);
        readRows(transaction, statement);
        transaction.commit();
    }
    const int found = findRowByKey(key);
    current_ = found >= 0 ? found : std::min(oldRow, static_cast<int>(rows_.size()) - 1);
    if (rows_.size() && current_ < 0)
        current_ = 0;
    bof_ = current_ <= 0;
    eof_ = rows_.size() == 0;
    notify(DataEvent::DataSetChanged);
}

std::vector<std::byte> Query::currentKey() const
{
    std::vector<std::byte> key;
    if (current_ < 0 || keyColumns_.empty())
        return key;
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
    for (size_t r = 0; r < rows_.size(); ++r) {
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
    if (state_ != DataSetState::Browse)
        modified_ ? post() : cancel();
    const int last = static_cast<int>(rows_.size()) - 1;
    bof_ = target <= 0 || rows_.size() == 0;
    eof_ = target > last || rows_.size() == 0;
    const int clamped = rows_.size() == 0 ? -1 : std::clamp(target, 0, last);
    if (clamped != current_) {
        current_ = clamped;
        notify(DataEvent::RecordChanged);
    }
}

void Query::first() { setCurrent(0); }
void Query::last()
{
    setCurrent(static_cast<int>(rows_.size()) - 1);
    eof_ = true;
}
void Query::next()
{
    checkActive();
    setCurrent(current_ + 1 < static_cast<int>(rows_.size()) ? current_ + 1 : static_cast<int>(rows_.size()));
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
    if (index < 0 || static_cast<size_t>(index) >= rows_.size())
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
    if (rows_.size() == 0) {
        append();
        return;
    }
    editBuffer_.assign(row(static_cast<size_t>(current_)), row(static_cast<size_t>(current_)) + stride_);
    changedColumns_.assign(layout_.columns().size(), false);
    modified_ = false;
    state_ = DataSetState::Edit;
    notify(DataEvent::StateChanged);
}

void Query::insert()
{
    checkActive();
    requireUpdatable();
    if (state_ != DataSetState::Browse)
        modified_ ? post() : cancel();
    beginInsert(current_ < 0 ? 0 : static_cast<size_t>(current_));
}

void Query::append()
{
    checkActive();
    requireUpdatable();
    if (state_ != DataSetState::Browse)
        modified_ ? post() : cancel();
    beginInsert(rows_.size());
}

void Query::beginInsert(size_t at)
{
    std::byte* blank = rows_.insert(at);
    for (const auto& column : layout_.columns())
        ValueCodec::setNull(column, blank, true);
    insertedRow_ = static_cast<int>(at);
    current_ = insertedRow_;
    bof_ = eof_ = false;
    editBuffer_.assign(blank, blank + stride_);
    changedColumns_.assign(layout_.columns().size(), false);
    modified_ = false;
    state_ = DataSetState::Insert;
    notify(DataEvent::DataSetChanged);
    notify(DataEvent::StateChanged);
}

void Query::post()
{
    checkActive();
    if (state_ == DataSetState::Browse)
        return;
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
        writeUpdate();
    }
    leaveEditState();
    notify(DataEvent::DataSetChanged);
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
    const std::string sql = "INSERT INTO " + quotedIdentifier(table_, true)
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

void Query::writeUpdate()
{
    const auto& columns = layout_.columns();
    std::vector<ColumnInfo> given;
    std::string assignments, where, returning;
    for (size_t i = 0; i < columns.size(); ++i) {
        returning += (returning.empty() ? "" : ", ") + quotedIdentifier(columns[i].name, true);
        if (!changedColumns_[i])
            continue;  // untouched values are never rewritten: a double cannot carry every DECFLOAT
        assignments += (assignments.empty() ? "" : ", ") + quotedIdentifier(columns[i].name, true) + " = ?";
        given.push_back(columns[i]);
    }
    if (given.empty())
        return;
    const size_t valueCount = given.size();
    for (int index : keyColumns_) {
        const ColumnInfo& key = columns[static_cast<size_t>(index)];
        where += (where.empty() ? "" : " AND ") + quotedIdentifier(key.name, true) + " = ?";
        given.push_back(key);
    }
    const std::string sql = "UPDATE " + quotedIdentifier(table_, true) + " SET " + assignments + " WHERE "
                            + where + " RETURNING " + returning;
    Transaction transaction(*connection_);
    WriteStatement& write = writeStatement(transaction, sql, given);
    const MessageLayout& params = write.parameters;
    std::vector<std::byte> in(params.size());
    const std::byte* original = row(static_cast<size_t>(current_));
    for (size_t i = 0; i < given.size(); ++i)
        copyValue(given[i], i < valueCount ? editBuffer_.data() : original, params.columns()[i], in.data());
    std::vector<std::byte> returned(stride_);
    write.statement.execute(transaction, in.data(), returned.data(), &params, &layout_);
    if (write.statement.affectedRecords() == 0)
        fail("The row was not found in " + table_ + ": another program may have changed or deleted it");
    transaction.commit();
    storeReturnedRow(returned);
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
    std::memcpy(row(static_cast<size_t>(current_)), returned.data(), stride_);
}

void Query::leaveEditState()
{
    editBuffer_.clear();
    insertedRow_ = -1;
    modified_ = false;
    state_ = DataSetState::Browse;
    notify(DataEvent::StateChanged);
}

void Query::cancel()
{
    if (state_ == DataSetState::Inactive || state_ == DataSetState::Browse)
        return;
    if (state_ == DataSetState::Insert) {
        rows_.erase(static_cast<size_t>(insertedRow_));
        current_ = std::min(current_, static_cast<int>(rows_.size()) - 1);
        eof_ = rows_.size() == 0;
    }
    leaveEditState();
    notify(DataEvent::DataSetChanged);
}

void Query::deleteRecord()
{
    checkActive();
    requireUpdatable();
    if (state_ == DataSetState::Insert) {
        cancel();
        return;
    }
    if (rows_.size() == 0)
        fail("Cannot perform this operation on an empty dataset");
    if (state_ == DataSetState::Edit)
        cancel();
    const auto& columns = layout_.columns();
    std::vector<ColumnInfo> keys;
    std::string where;
    for (int index : keyColumns_) {
        keys.push_back(columns[static_cast<size_t>(index)]);
        where += (where.empty() ? "" : " AND ") + quotedIdentifier(keys.back().name, true) + " = ?";
    }
    {
        Transaction transaction(*connection_);
        Statement statement(*connection_, transaction, "DELETE FROM " + quotedIdentifier(table_, true) + " WHERE " + where);
        const MessageLayout params = MessageLayout::ofColumns(connection_->client(), keys);
        std::vector<std::byte> in(params.size());
        for (size_t i = 0; i < keys.size(); ++i)
            copyValue(keys[i], row(static_cast<size_t>(current_)), params.columns()[i], in.data());
        statement.execute(transaction, in.data(), nullptr, &params);
        transaction.commit();
    }
    rows_.erase(static_cast<size_t>(current_));
    current_ = std::min(current_, static_cast<int>(rows_.size()) - 1);
    eof_ = rows_.size() == 0;
    notify(DataEvent::DataSetChanged);
}

}  // namespace db
