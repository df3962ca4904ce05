/*
 * Builds a TableDescription from the system tables. One prepared query returns each column of a
 * named table with its type codes and, for a primary key column, its position in the key. Rows
 * come through fetchAll into one reused buffer. Key names are gathered by position in an ordered
 * map and copied out in that order. Lookups by name are linear over the columns, and ofColumns
 * reads a description only when all of a layout's columns share one source table.
 */
#include "db/table_description.h"

#include "db/connection.h"
#include "db/message_layout.h"
#include "db/statement.h"
#include "db/value_codec.h"

#include <algorithm>
#include <map>

namespace db {

namespace {

// Every column with its type, and its place in the primary key.
const char* const ColumnsSql
    = "SELECT RF.RDB$FIELD_NAME, F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, F.RDB$FIELD_PRECISION, F.RDB$FIELD_SCALE,"
      " (SELECT S.RDB$FIELD_POSITION FROM RDB$RELATION_CONSTRAINTS RC"
      "  JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME"
      "  WHERE RC.RDB$RELATION_NAME = RF.RDB$RELATION_NAME"
      "  AND RC.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' AND S.RDB$FIELD_NAME = RF.RDB$FIELD_NAME)"
      " FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE"
      " WHERE RF.RDB$RELATION_NAME = ? ORDER BY RF.RDB$FIELD_POSITION";

// A null type code or key position is passed on as 0.
long numberOrZero(const ColumnInfo& column, const std::byte* row)
{
    return ValueCodec::isNull(column, row) ? 0 : static_cast<long>(ValueCodec::readInt64(column, row));
}

}  // namespace

const ColumnDescription* TableDescription::column(std::string_view name) const
{
    for (const ColumnDescription& described : columns)
        if (described.name == name)
            return &described;
    return nullptr;
}

ColumnType TableDescription::type(std::string_view name) const
{
    const ColumnDescription* described = column(name);
    return described ? described->type : ColumnType();
}

std::string TableDescription::declaredType(std::string_view name) const { return type(name).name(); }

TableDescription TableDescription::read(const Connection& connection, const Transaction& transaction,
                                        const std::string& table)
{
    TableDescription description;
    description.table = table;
    // The map keeps positions sorted, so key comes out in key order whatever order the columns
    // arrive in. For example, positions 1 then 0 give the name at 0 first.
    std::map<long, std::string> keyByPosition;
    Statement statement(connection, transaction, ColumnsSql);
    std::vector<std::byte> in(statement.input().size()), out(statement.output().size());
    // The table name fills the single ? of ColumnsSql.
    ValueCodec::writeString(statement.input().columns().at(0), in.data(), table);
    const auto& c = statement.output().columns();
    statement.fetchAll(transaction, in.data(), out.data(), [&](std::byte* row) {
        ColumnDescription column;
        column.name = ValueCodec::readString(c[0], row);
        column.type = ColumnType::ofSystemCodes(numberOrZero(c[1], row), numberOrZero(c[2], row),
                                                numberOrZero(c[3], row), numberOrZero(c[4], row));
        if (!ValueCodec::isNull(c[5], row))
            keyByPosition[numberOrZero(c[5], row)] = column.name;
        description.columns.push_back(std::move(column));
        // Returning the same buffer makes every fetch overwrite it. The previous row is already
        // copied into description by then.
        return row;
    });
    for (auto& [position, name] : keyByPosition)
        description.key.push_back(std::move(name));
    return description;
}

TableDescription TableDescription::read(Connection& connection, const std::string& table)
{
    connection.ensureConnected();
    Transaction transaction(connection, Transaction::Mode::ReadOnly);
    TableDescription description = read(connection, transaction, table);
    transaction.commit();
    return description;
}

TableDescription TableDescription::ofColumns(const Connection& connection, const Transaction& transaction,
                                             const MessageLayout& layout)
{
    const auto& columns = layout.columns();
    // An empty layout, a column with no relation (an expression), or a column from another
    // relation than the first all give an empty description with no table name.
    if (columns.empty() || !std::all_of(columns.begin(), columns.end(), [&](const ColumnInfo& c) {
            return !c.relation.empty() && c.relation == columns.front().relation;
        }))
        return {};
    return read(connection, transaction, columns.front().relation);
}

std::vector<int> TableDescription::keyColumnsIn(const MessageLayout& layout) const
{
    std::vector<int> found;
    for (const std::string& column : key)
        if (const int index = layout.indexOf(column); index >= 0)
            found.push_back(index);
    // A partial match gives nothing. For key (ID, PART) and a layout holding only ID, found has
    // one entry against two key columns, so the result is empty.
    return found.size() == key.size() ? found : std::vector<int>{};
}

}  // namespace db
