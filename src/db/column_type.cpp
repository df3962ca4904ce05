#include "db/column_type.h"

#include "db/message_layout.h"

namespace db {

// One engine type under both of its codes: the system tables' and a message's.
struct EngineType {
    long systemCode;  // RDB$FIELD_TYPE
    unsigned messageCode;  // SQL_*, without the nullable bit
    ColumnType::Kind kind;  // Integer for every scaled integer, however declared
    int width;  // bytes of a value; 0: the column's own length
    int digits;  // the most digits its values have; 0: none counted
    const char* name;
};

namespace {

using Kind = ColumnType::Kind;

// How a scaled integer was declared, as its subtype tells it.
constexpr long NumericSubType = 1, DecimalSubType = 2;

// In order of size within a kind: a declared precision gets the first row
// that holds its digits, as the engine chooses the storage.
constexpr EngineType EngineTypes[] = {
    {7, SQL_SHORT, Kind::Integer, 2, 4, "SMALLINT"},
    {8, SQL_LONG, Kind::Integer, 4, 9, "INTEGER"},
    {16, SQL_INT64, Kind::Integer, 8, 18, "BIGINT"},
    {26, SQL_INT128, Kind::Integer, 16, 38, "INT128"},
    {24, SQL_DEC16, Kind::DecFloat, 8, 16, "DECFLOAT(16)"},
    {25, SQL_DEC34, Kind::DecFloat, 16, 34, "DECFLOAT(34)"},
    {27, SQL_DOUBLE, Kind::Float, 8, 0, "DOUBLE PRECISION"},
    {10, SQL_FLOAT, Kind::Float, 4, 0, "FLOAT"},
    {37, SQL_VARYING, Kind::Text, 0, 0, "VARCHAR"},
    {14, SQL_TEXT, Kind::Text, 0, 0, "CHAR"},
    {12, SQL_TYPE_DATE, Kind::Date, 4, 0, "DATE"},
    {13, SQL_TYPE_TIME, Kind::Other, 4, 0, "TIME"},
    {35, SQL_TIMESTAMP, Kind::Other, 8, 0, "TIMESTAMP"},
    {23, SQL_BOOLEAN, Kind::Other, 1, 0, "BOOLEAN"},
    {261, SQL_BLOB, Kind::Other, 8, 0, "BLOB"},
};

template <typename Matches> const EngineType* find(Matches matches)
{
    for (const EngineType& engine : EngineTypes)
        if (matches(engine))
            return &engine;
    return nullptr;
}

const EngineType* holding(Kind kind, int digits)
{
    return find([&](const EngineType& e) { return e.kind == kind && e.digits >= digits; });
}

}  // namespace

ColumnType ColumnType::of(const EngineType* engine, long code, long subType, long precision, long scale)
{
    if (!engine)
        return ColumnType(nullptr, code, Kind::Other, 0, 0);
    switch (engine->kind) {
    case Kind::Integer: {
        const Kind declared = scale == 0 && subType == 0 ? Kind::Integer
            : subType == DecimalSubType                  ? Kind::Decimal
                                                         : Kind::Numeric;
        return ColumnType(engine, 0, declared, static_cast<int>(precision), static_cast<int>(-scale));
    }
    case Kind::DecFloat: return ColumnType(engine, 0, Kind::DecFloat, engine->digits, 0);
    default: return ColumnType(engine, 0, engine->kind, 0, 0);
    }
}

ColumnType ColumnType::ofSystemCodes(long type, long subType, long precision, long scale)
{
    return of(find([&](const EngineType& e) { return e.systemCode == type; }), type, subType, precision, scale);
}

ColumnType ColumnType::ofMessageCodes(unsigned type, int subType, int scale)
{
    return of(find([&](const EngineType& e) { return e.messageCode == type; }), type, subType, 0, scale);
}

ColumnType ColumnType::ofColumn(const ColumnInfo& column)
{
    return ofMessageCodes(column.type, column.subType, column.scale);
}

ColumnType ColumnType::decFloat(int digits) { return of(holding(Kind::DecFloat, digits), 0, 0, 0, 0); }

ColumnType ColumnType::exact(int precision, int scale)
{
    return of(holding(Kind::Integer, precision), 0, NumericSubType, precision, -scale);
}

int ColumnType::width() const { return engine_ ? engine_->width : 0; }

int ColumnType::digitLimit() const
{
    if (precision_ > 0)
        return precision_;
    return engine_ ? engine_->digits : 0;
}

std::string ColumnType::name() const
{
    if (!engine_)
        return code_ < 0 ? std::string() : "type " + std::to_string(code_);
    if (isNumericOrDecimal())
        return std::string(kind_ == Kind::Decimal ? "DECIMAL(" : "NUMERIC(") + std::to_string(digitLimit()) + ","
            + std::to_string(scale_) + ")";
    return engine_->name;
}

bool ColumnType::isScaledInteger() const { return kind_ == Kind::Integer || isNumericOrDecimal(); }

bool ColumnType::isNumericOrDecimal() const { return kind_ == Kind::Numeric || kind_ == Kind::Decimal; }

bool ColumnType::fitsInt64() const { return isScaledInteger() && width() <= 8; }

bool ColumnType::isInt64Integer() const { return fitsInt64() && scale_ == 0; }

DataType ColumnType::fieldType() const
{
    switch (kind_) {
    case Kind::DecFloat:
    case Kind::Float: return DataType::Float;
    case Kind::Text: return DataType::String;
    case Kind::Date: return DataType::Date;
    case Kind::Integer:
    case Kind::Numeric:
    case Kind::Decimal:
        if (!fitsInt64())
            return DataType::FMTBcd;
        return scale_ > 0 ? DataType::BCD : DataType::Largeint;
    case Kind::Other: break;
    }
    return DataType::Unknown;
}

}  // namespace db
