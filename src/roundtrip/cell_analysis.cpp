#include "roundtrip/cell_analysis.h"

#include "db/field_formats.h"
#include "db/sequence.h"
#include "db/statement.h"
#include "numeric/field_text.h"

namespace roundtrip {

namespace {

const char* const ColumnsSql =
    "SELECT RF.RDB$FIELD_NAME, F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, F.RDB$FIELD_PRECISION, F.RDB$FIELD_SCALE"
    " FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE"
    " WHERE RF.RDB$RELATION_NAME = ?";
const char* const KeySql =
    "SELECT S.RDB$FIELD_NAME FROM RDB$RELATION_CONSTRAINTS RC"
    " JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME"
    " WHERE RC.RDB$RELATION_NAME = ? AND RC.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"
    " ORDER BY S.RDB$FIELD_POSITION";

// The type as the table script declares it (RDB$FIELD_TYPE codes).
std::string typeName(long type, long subType, long precision, long scale)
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
    default: return "type " + std::to_string(type);
    }
}

long numberOrZero(const db::ColumnInfo& column, const std::byte* row)
{
    return db::ValueCodec::isNull(column, row) ? 0 : static_cast<long>(db::ValueCodec::readInt64(column, row));
}

}  // namespace

// ---------------------------------------------------------------- TableShape

TableShape TableShape::load(db::Connection& connection, const std::string& table)
{
    TableShape shape;
    shape.table = table;
    connection.ensureConnected();
    db::Transaction transaction(connection, db::Transaction::Mode::ReadOnly);
    {
        db::Statement statement(connection, transaction, ColumnsSql);
        std::vector<std::byte> in(statement.input().size()), out(statement.output().size());
        db::ValueCodec::writeString(statement.input().columns().at(0), in.data(), table);
        const auto& c = statement.output().columns();
        statement.fetchAll(transaction, in.data(), out.data(), [&](std::byte* row) {
            const std::string name = db::ValueCodec::readString(c[0], row);
            const long subType = numberOrZero(c[2], row);
            shape.typeNames[name] =
                typeName(numberOrZero(c[1], row), subType, numberOrZero(c[3], row), numberOrZero(c[4], row));
            shape.subTypes[name] = static_cast<int>(subType);
            return row;
        });
    }
    {
        db::Statement statement(connection, transaction, KeySql);
        std::vector<std::byte> in(statement.input().size()), out(statement.output().size());
        db::ValueCodec::writeString(statement.input().columns().at(0), in.data(), table);
        statement.fetchAll(transaction, in.data(), out.data(), [&](std::byte* row) {
            shape.key.push_back(db::ValueCodec::readString(statement.output().columns()[0], row));
            return row;
        });
    }
    transaction.commit();
    return shape;
}

std::string TableShape::tableOf(const db::Query& query)
{
    const auto& columns = query.rowLayout().columns();
    if (columns.empty())
        return {};
    for (const auto& column : columns)
        if (column.relation.empty() || column.relation != columns.front().relation)
            return {};
    return columns.front().relation;
}

// ---------------------------------------------------------------- StoredValues

StoredValues::StoredValues(const db::Query& query, const TableShape& shape, std::vector<std::string> columns)
    : query_(query), connection_(*query.connection())
{
    if (shape.key.empty())
        throw db::DatabaseError("The table " + shape.table
                                + " has no primary key: its stored values cannot be read row by row");
    std::vector<db::ColumnInfo> keyColumns;
    std::string select, where;
    for (const std::string& name : shape.key) {
        const int index = query.rowLayout().indexOf(name);
        if (index < 0)
            throw db::DatabaseError("The query does not select the key column " + name + " of " + shape.table);
        keyIndexes_.push_back(index);
        keyColumns.push_back(query.rowLayout().columns()[static_cast<size_t>(index)]);
        where += (where.empty() ? "" : " AND ") + db::quotedIdentifier(name, true) + " = ?";
    }
    // the engine's own text: the cast is done by the engine, not by this program's codec
    for (const std::string& name : columns)
        select += (select.empty() ? "" : ", ") + std::string("CAST(") + db::quotedIdentifier(name, true)
                  + " AS VARCHAR(64))";
    const std::string sql =
        "SELECT " + select + " FROM " + db::quotedIdentifier(shape.table, true) + " WHERE " + where;
    db::Transaction transaction(connection_, db::Transaction::Mode::ReadOnly);
    statement_ = std::make_unique<db::Statement>(connection_, transaction, sql);
    params_ = db::MessageLayout::ofColumns(connection_.client(), keyColumns);
    transaction.commit();
}

StoredValues::~StoredValues() = default;

std::optional<std::vector<std::string>> StoredValues::readCurrent()
{
    const std::byte* row = query_.currentBuffer();
    if (!row)
        return std::nullopt;
    std::vector<std::byte> in(params_.size());
    for (size_t i = 0; i < keyIndexes_.size(); ++i) {
        const db::ColumnInfo& key = query_.rowLayout().columns()[static_cast<size_t>(keyIndexes_[i])];
        if (db::ValueCodec::isNull(key, row))
            return std::nullopt;
        db::copyValue(key, row, params_.columns()[i], in.data());
    }
    std::vector<std::byte> out(statement_->output().size());
    // a row nobody has (deleted meanwhile) comes back all NULL
    for (const auto& column : statement_->output().columns())
        db::ValueCodec::setNull(column, out.data(), true);
    db::Transaction transaction(connection_, db::Transaction::Mode::ReadOnly);
    statement_->execute(transaction, in.data(), out.data(), &params_);
    transaction.commit();
    std::vector<std::string> texts;
    for (const auto& column : statement_->output().columns())
        texts.push_back(db::ValueCodec::isNull(column, out.data()) ? std::string()
                                                                   : db::ValueCodec::readString(column, out.data()));
    return texts;
}

// ---------------------------------------------------------------- analysis

std::string valueText(const db::FieldValue& value)
{
    if (const double* d = std::get_if<double>(&value))
        return numeric::shortestRoundTrip(*d);
    if (const numeric::Decimal* decimal = std::get_if<numeric::Decimal>(&value))
        return decimal->toString();
    return {};
}

Rounding columnRounding(const db::Field& field)
{
    if (db::ValueCodec::isScaledInteger(field.column().type))
        return Rounding::to(-field.column().scale);
    return Rounding::none();
}

CellAnalysis analyseCell(const db::Field& field, const std::string& typeName, std::string stored,
                         const numeric::FormatSettings& fs)
{
    CellAnalysis cell;
    cell.column = field.fieldName();
    cell.typeName = typeName;
    const db::NumericFormats formats = db::numericFormatsOf(field);
    cell.kind = formats.kind;
    cell.editFormat = formats.editFormat;
    cell.displayFormat = formats.displayFormat;
    cell.scale = db::ValueCodec::isScaledInteger(field.column().type) ? -field.column().scale : 0;
    cell.stored = std::move(stored);

    // one read of the value: a DECFLOAT is converted through its text on every read
    const db::FieldValue value = field.value();
    cell.fieldValue = valueText(value);
    if (const double* d = std::get_if<double>(&value))
        cell.binaryValue = ExactNumber::ofDouble(*d).plainText();
    cell.displayText = field.displayText(fs);
    cell.editText = field.editText(fs);

    const Reading fieldReading = readPlain(cell.fieldValue);
    cell.field = judge(readPlain(cell.stored), fieldReading, columnRounding(field));
    cell.display = judge(fieldReading, readShown(cell.displayText, fs), Rounding::toShown());
    cell.edit = judge(fieldReading, readShown(cell.editText, fs), Rounding::toShown());
    return cell;
}

}  // namespace roundtrip
