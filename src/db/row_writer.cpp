/*
 * Builds and runs the INSERT, UPDATE and DELETE for single rows of one table, plus a read of one
 * row by key, each in its own transaction on the shared connection. Rows are found by keyPredicate
 * over keyColumns_ and guarded by unchangedSql, and INSERT and UPDATE return every column through
 * RETURNING into a stride_-byte buffer laid out as layout_. INSERT and UPDATE statements are
 * prepared once per distinct SQL text and kept in a small most-recently-used list.
 */
#include "db/row_writer.h"

#include "db/sequence.h"
#include "db/statement.h"
#include "db/value_codec.h"

#include <algorithm>

namespace db {

// One cached statement: its SQL text is the cache key, and parameters is the input layout built
// from the bound columns in order.
struct RowWriter::Prepared {
    std::string sql;
    Statement statement;
    MessageLayout parameters;
};

RowWriter::RowWriter(const Connection& connection, std::string sql, std::string table, const MessageLayout& layout,
                     size_t stride, std::vector<int> keyColumns)
    : connection_(connection),
      sql_(std::move(sql)),
      table_(std::move(table)),
      layout_(layout),
      stride_(stride),
      keyColumns_(std::move(keyColumns))
{
}

RowWriter::~RowWriter() = default;

std::string RowWriter::allColumns() const
{
    std::string names;
    for (const auto& column : layout_.columns())
        names += (names.empty() ? "" : ", ") + quotedIdentifier(column.name, true);
    return names;
}

std::vector<std::byte> RowWriter::insert(const std::byte* row)
{
    std::vector<ColumnInfo> given;
    std::string names, marks;
    for (const auto& column : layout_.columns()) {
        if (ValueCodec::isNull(column, row))
            continue;  // left to the column's default and the table's triggers
        names += (names.empty() ? "" : ", ") + quotedIdentifier(column.name, true);
        marks += marks.empty() ? "?" : ", ?";
        given.push_back(column);
    }
    // With columns A and B and only B non-NULL this reads INSERT INTO <table> (<B>) VALUES (?)
    // RETURNING <A>, <B>; with every column NULL it uses DEFAULT VALUES and binds nothing.
    const std::string sql = "INSERT INTO " + quotedIdentifier(table_, true)
        + (given.empty() ? " DEFAULT VALUES" : " (" + names + ") VALUES (" + marks + ")") + " RETURNING "
        + allColumns();
    Transaction transaction(connection_);
    Prepared& write = prepared(transaction, sql, given);
    const MessageLayout& params = write.parameters;
    std::vector<std::byte> in(params.size());
    // Values are copied in the order the names were appended, so the i-th mark gets given[i].
    for (size_t i = 0; i < given.size(); ++i)
        copyValue(given[i], row, params.columns()[i], in.data());
    std::vector<std::byte> returned(stride_);
    write.statement.execute(transaction, in.data(), returned.data(), &params, &layout_);
    transaction.commit();
    return returned;
}

RowWriter::Written RowWriter::update(const PendingRow& pending)
{
    const auto& columns = layout_.columns();
    std::vector<ColumnInfo> assigned, keys;
    std::string assignments;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (!pending.changed[i])
            continue;  // untouched values are never rewritten: a double cannot carry every DECFLOAT
        assignments += (assignments.empty() ? "" : ", ") + quotedIdentifier(columns[i].name, true) + " = ?";
        assigned.push_back(columns[i]);
    }
    if (assigned.empty())
        return {};
    // keys is filled only here, after assigned is complete, so its columns follow the SET values
    // in the parameter list.
    const std::string where = keyPredicate(keys);
    // another user's write to a column this edit changes is not overwritten
    // unseen: those columns must still hold what they held when it began
    const std::string sql = "UPDATE " + quotedIdentifier(table_, true) + " SET " + assignments + " WHERE " + where
        + unchangedSql(assigned) + " RETURNING " + allColumns();
    // Parameter order follows the text: new values for SET, then the key, then the same changed
    // columns again for the IS NOT DISTINCT FROM checks; with key A and changed B the binds are B
    // new, A old, B old.
    std::vector<ColumnInfo> given = assigned;
    given.insert(given.end(), keys.begin(), keys.end());
    given.insert(given.end(), assigned.begin(), assigned.end());
    Written written;
    written.stored.resize(stride_);
    Transaction transaction(connection_);
    Prepared& write = prepared(transaction, sql, given);
    const MessageLayout& params = write.parameters;
    std::vector<std::byte> in(params.size());
    // The first assigned.size() parameters come from the edited buffer and the rest from origin,
    // so the WHERE finds the row by its old key even when the key itself was edited.
    for (size_t i = 0; i < given.size(); ++i)
        copyValue(given[i], i < assigned.size() ? pending.buffer.data() : pending.origin.data(), params.columns()[i],
                  in.data());
    write.statement.execute(transaction, in.data(), written.stored.data(), &params, &layout_);
    written.matched = write.statement.affectedRecords() != 0;
    // When no row matched, this returns without committing.
    if (!written.matched)
        return written;
    transaction.commit();
    return written;
}

bool RowWriter::remove(const std::byte* seen)
{
    std::vector<ColumnInfo> keys, compared;
    // The key columns come first in the parameters, then every column except blobs and arrays, all
    // bound from `seen`.
    const std::string where = keyPredicate(keys);
    // the row as the user saw it, or another user's change goes with it unseen
    for (const ColumnInfo& column : layout_.columns())
        if (column.type != SQL_BLOB && column.type != SQL_ARRAY)
            compared.push_back(column);
    const std::string sql
        = "DELETE FROM " + quotedIdentifier(table_, true) + " WHERE " + where + unchangedSql(compared);
    std::vector<ColumnInfo> given = keys;
    given.insert(given.end(), compared.begin(), compared.end());
    Transaction transaction(connection_);
    Statement statement(connection_, transaction, sql);
    const MessageLayout params = MessageLayout::ofColumns(connection_.client(), given);
    std::vector<std::byte> in(params.size());
    for (size_t i = 0; i < given.size(); ++i)
        copyValue(given[i], seen, params.columns()[i], in.data());
    // Prepared on every call rather than through the cache; the DELETE returns no row, hence the
    // null output buffer.
    statement.execute(transaction, in.data(), nullptr, &params);
    if (statement.affectedRecords() == 0)
        return false;
    transaction.commit();
    return true;
}

std::vector<std::byte> RowWriter::readStored(const std::byte* keySource) const
{
    std::vector<ColumnInfo> keys;
    const std::string where = keyPredicate(keys);
    Transaction transaction(connection_, Transaction::Mode::ReadOnly);
    Statement statement(connection_, transaction, selectFromRowsOf(sql_, "*", " WHERE " + where));
    // An output whose size differs from layout_ could not be copied as a stride_-byte row of that
    // layout, so the read is refused.
    if (statement.output().size() != layout_.size())
        throw DatabaseError("The query's columns changed while it was open");
    const MessageLayout params = MessageLayout::ofColumns(connection_.client(), keys);
    std::vector<std::byte> in(params.size());
    for (size_t i = 0; i < keys.size(); ++i)
        copyValue(keys[i], keySource, params.columns()[i], in.data());
    std::vector<std::byte> stored;
    std::vector<std::byte> fetched(stride_);
    // Each fetched row overwrites stored, so it ends up as the last row with that key, or stays
    // empty when no row has it.
    statement.fetchAll(transaction, in.data(), fetched.data(), [&](std::byte* row) {
        stored.assign(row, row + stride_);
        return row;
    });
    transaction.commit();
    return stored;
}

std::string RowWriter::rowName(const std::byte* row) const
{
    if (keyColumns_.empty())
        return "without a key";
    std::string name = "with";
    for (int index : keyColumns_) {
        const ColumnInfo& key = layout_.columns()[static_cast<size_t>(index)];
        std::string value = "NULL";
        if (!ValueCodec::isNull(key, row))
            value = ValueCodec::isScaledInteger(key.type) ? ValueCodec::readDecimal(key, row).toString()
                                                          : "\"" + ValueCodec::readString(key, row) + "\"";
        // The first key follows "with" after a space and later ones after a comma: keys ID 12 and
        // CODE A give with ID 12, CODE "A".
        name += (name == "with" ? " " : ", ") + key.name + " " + value;
    }
    return name;
}

std::string RowWriter::keyPredicate(std::vector<ColumnInfo>& keys) const
{
    std::string where;
    // Appends to keys rather than clearing it, so the caller's vector must start empty for the
    // binds to line up with the marks.
    for (int index : keyColumns_) {
        keys.push_back(layout_.columns()[static_cast<size_t>(index)]);
        where += (where.empty() ? "" : " AND ") + quotedIdentifier(keys.back().name, true) + " = ?";
    }
    return where;
}

std::string RowWriter::unchangedSql(const std::vector<ColumnInfo>& columns)
{
    std::string sql;
    for (const ColumnInfo& column : columns)
        sql += " AND " + quotedIdentifier(column.name, true) + " IS NOT DISTINCT FROM ?";
    return sql;
}

RowWriter::Prepared& RowWriter::prepared(const Transaction& transaction, const std::string& sql,
                                         const std::vector<ColumnInfo>& parameters)
{
    // a handful covers the column sets a user or a report writes in turn
    constexpr size_t Kept = 8;
    // Looked up by exact SQL text; a hit is rotated to the front, keeping prepared_ in
    // most-recently-used order.
    const auto found
        = std::find_if(prepared_.begin(), prepared_.end(), [&](const auto& write) { return write->sql == sql; });
    if (found != prepared_.end()) {
        std::rotate(prepared_.begin(), found, found + 1);
        return *prepared_.front();
    }
    auto write = std::unique_ptr<Prepared>(new Prepared{sql, Statement(connection_, transaction, sql),
                                                        MessageLayout::ofColumns(connection_.client(), parameters)});
    // A full cache drops its back entry, the least recently used, before the new one goes in
    // front.
    if (prepared_.size() == Kept)
        prepared_.pop_back();
    prepared_.insert(prepared_.begin(), std::move(write));
    return *prepared_.front();
}

}  // namespace db
