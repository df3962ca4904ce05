#include "db/table_description.h"

#include "db/connection.h"
#include "db/statement.h"
#include "db/value_codec.h"

#include <map>

namespace db {

namespace {

// Every column with its type, and its place in the primary key.
const char* const ColumnsSql =
    "SELECT RF.RDB$FIELD_NAME, F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, F.RDB$FIELD_PRECISION, F.RDB$FIELD_SCALE,"
    " (SELECT S.RDB$FIELD_POSITION FROM RDB$RELATION_CONSTRAINTS RC"
    "  JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME"
    "  WHERE RC.RDB$RELATION_NAME = RF.RDB$RELATION_NAME"
    "  AND RC.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' AND S.RDB$FIELD_NAME = RF.RDB$FIELD_NAME)"
    " FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE"
    " WHERE RF.RDB$RELATION_NAME = ? ORDER BY RF.RDB$FIELD_POSITION";

// The type as the table script declares it, from the codes RDB$FIELD_TYPE
// and RDB$FIELD_SUB_TYPE hold.
std::string declaredTypeName(long type, long subType, long precision, long scale)
{
    const auto exact = [&](const char* integer, long digits) {
        if (scale == 0 && subType == 0)
            return std::string(integer);
        return std::string(subType == 2 ? "DECIMAL(" : "NUMERIC(") + std::to_string(precision ? precision : digits)
               + "," + std::to_string(-scale) + ")";
    };
    switch (type) {
    case 7: return exact("SMALLINT", 4);
    case 8: return exact("INTEGER", 9);
    case 16: return exact("BIGINT", 18);
    case 26: return exact("INT128", 38);
    case 24: return "DECFLOAT(16)";
    case 25: return "DECFLOAT(34)";
    case 27: return "DOUBLE PRECISION";
    case 10: return "FLOAT";
    case 37: return "VARCHAR";
    case 14: return "CHAR";
    case 12: return "DATE";
    case 13: return "TIME";
    case 35: return "TIMESTAMP";
    case 23: return "BOOLEAN";
    case 261: return "BLOB";
    default: return "type " + std::to_string(type);
    }
}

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

std::string TableDescription::declaredType(std::string_view name) const
{
    const ColumnDescription* described = column(name);
    return described ? described->declaredType : std::string();
}

TableDescription TableDescription::read(const Connection& connection, const Transaction& transaction,
                                        const std::string& table)
{
    TableDescription description;
    description.table = table;
    std::map<long, std::string> keyByPosition;
    Statement statement(connection, transaction, ColumnsSql);
    std::vector<std::byte> in(statement.input().size()), out(statement.output().size());
    ValueCodec::writeString(statement.input().columns().at(0), in.data(), table);
    const auto& c = statement.output().columns();
    statement.fetchAll(transaction, in.data(), out.data(), [&](std::byte* row) {
        ColumnDescription column;
        column.name = ValueCodec::readString(c[0], row);
        column.precision = static_cast<int>(numberOrZero(c[3], row));
        column.declaredType =
            declaredTypeName(numberOrZero(c[1], row), numberOrZero(c[2], row), column.precision, numberOrZero(c[4], row));
        if (!ValueCodec::isNull(c[5], row))
            keyByPosition[numberOrZero(c[5], row)] = column.name;
        description.columns.push_back(std::move(column));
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

}  // namespace db
