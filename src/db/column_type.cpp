#include "db/column_type.h"

#include "db/field.h"
#include "db/message_layout.h"
#include "numeric/decimal.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>

namespace db {

// One engine type under both of its codes, the system tables' and a
// message's, with the class of field that shows its values.
struct EngineType {
    long systemCode;  // RDB$FIELD_TYPE
    unsigned messageCode;  // SQL_*, without the nullable bit
    ColumnType::Kind kind;  // Integer for every scaled integer, however declared
    int width;  // bytes of a value; 0: the column's own length
    int digits;  // the most digits its values have; 0: none counted
    const char* name;
    const FieldClass* field;  // nullptr: the bench shows it in no field
    const FieldClass* scaledField;  // where it holds decimals, if not `field`
    int largestExponent;  // DECFLOAT: the exponent of its largest value
};

namespace {

using Kind = ColumnType::Kind;
using numeric::FieldKind;

template <typename Class> std::unique_ptr<Field> make(std::string fieldName)
{
    return std::make_unique<Class>(std::move(fieldName));
}

// Every class of field the table hands out. The exact ones start with the
// digits of the widest storage they hold.
constexpr FieldClass FieldClasses[] = {
    {DataType::Float, FieldKind::Float, numeric::FloatFieldPrecision, &make<FloatField>},
    {DataType::BCD, FieldKind::Bcd, numeric::Int64Digits, &make<BCDField>},
    {DataType::FMTBcd, FieldKind::FmtBcd, numeric::Int128Digits, &make<FMTBCDField>},
    {DataType::Largeint, FieldKind::None, 0, &make<LargeintField>},
    {DataType::String, FieldKind::None, 0, &make<StringField>},
    {DataType::Date, FieldKind::None, 0, &make<DateField>},
};

constexpr const FieldClass* classOf(DataType type)
{
    for (const FieldClass& c : FieldClasses)
        if (c.dataType == type)
            return &c;
    return nullptr;
}

constexpr const FieldClass *Floats = classOf(DataType::Float), *Bcds = classOf(DataType::BCD),
                           *FmtBcds = classOf(DataType::FMTBcd), *Largeints = classOf(DataType::Largeint),
                           *Strings = classOf(DataType::String), *Dates = classOf(DataType::Date);

// How a scaled integer was declared, as its subtype tells it.
constexpr long NumericSubType = 1, DecimalSubType = 2;
// The bytes of the smallest storage the engine gives a DECIMAL.
constexpr int DecimalLeastWidth = 4;

// In order of size within a kind: a declared precision gets the first row
// that holds its digits, as the engine chooses the storage. A 64-bit
// integer without decimals is a Largeint field's value, with them a BCD
// field's; 128 bits need an FMTBCD field either way.
constexpr EngineType EngineTypes[] = {
    // codes, kind, bytes, digits, name; field, field with decimals; DECFLOAT's largest exponent
    {7, SQL_SHORT, Kind::Integer, 2, 4, "SMALLINT", Largeints, Bcds, 0},
    {8, SQL_LONG, Kind::Integer, 4, 9, "INTEGER", Largeints, Bcds, 0},
    {16, SQL_INT64, Kind::Integer, 8, numeric::Int64Digits, "BIGINT", Largeints, Bcds, 0},
    {26, SQL_INT128, Kind::Integer, 16, numeric::Int128Digits, "INT128", FmtBcds, nullptr, 0},
    {24, SQL_DEC16, Kind::DecFloat, 8, 16, "DECFLOAT(16)", Floats, nullptr, 384},
    {25, SQL_DEC34, Kind::DecFloat, 16, 34, "DECFLOAT(34)", Floats, nullptr, 6144},
    {27, SQL_DOUBLE, Kind::Float, 8, 0, "DOUBLE PRECISION", Floats, nullptr, 0},
    {10, SQL_FLOAT, Kind::Float, 4, 0, "FLOAT", Floats, nullptr, 0},
    {37, SQL_VARYING, Kind::Text, 0, 0, "VARCHAR", Strings, nullptr, 0},
    {14, SQL_TEXT, Kind::Text, 0, 0, "CHAR", Strings, nullptr, 0},
    {12, SQL_TYPE_DATE, Kind::Date, 4, 0, "DATE", Dates, nullptr, 0},
    {13, SQL_TYPE_TIME, Kind::Other, 4, 0, "TIME", nullptr, nullptr, 0},
    {35, SQL_TIMESTAMP, Kind::Other, 8, 0, "TIMESTAMP", nullptr, nullptr, 0},
    {23, SQL_BOOLEAN, Kind::Other, 1, 0, "BOOLEAN", nullptr, nullptr, 0},
    {261, SQL_BLOB, Kind::Other, 8, 0, "BLOB", nullptr, nullptr, 0},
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

ColumnType ColumnType::numeric(int precision, int scale)
{
    return of(holding(Kind::Integer, precision), 0, NumericSubType, precision, -scale);
}

ColumnType ColumnType::decimal(int precision, int scale)
{
    // a DECIMAL keeps at least its digits, and the engine never stores one
    // in a SMALLINT: DECIMAL(4,2) is an INTEGER where NUMERIC(4,2) is not
    const EngineType* storage = find([&](const EngineType& e) {
        return e.kind == Kind::Integer && e.digits >= precision && e.width >= DecimalLeastWidth;
    });
    return of(storage, 0, DecimalSubType, precision, -scale);
}

namespace {

std::string upper(std::string_view text)
{
    std::string out;
    for (const char c : text)
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// "16,4)" after "NUMERIC(": the numbers up to the closing parenthesis.
std::optional<std::pair<int, int>> digitsAndScale(std::string_view text)
{
    int digits = 0, scale = 0;
    const char* end = text.data() + text.size();
    auto read = std::from_chars(text.data(), end, digits);
    if (read.ec == std::errc() && read.ptr != end && *read.ptr == ',')
        read = std::from_chars(read.ptr + 1, end, scale);
    if (read.ec != std::errc() || read.ptr + 1 != end || *read.ptr != ')')
        return std::nullopt;
    return std::make_pair(digits, scale);
}

}  // namespace

std::optional<ColumnType> ColumnType::ofName(std::string_view name)
{
    const std::string declared = upper(name);
    for (const char* exact : {"NUMERIC(", "DECIMAL("}) {
        if (!declared.starts_with(exact))
            continue;
        const auto numbers = digitsAndScale(std::string_view(declared).substr(std::string_view(exact).size()));
        if (!numbers || numbers->first < 1 || numbers->first > numeric::Int128Digits || numbers->second < 0
            || numbers->second > numbers->first)
            return std::nullopt;
        return exact[0] == 'N' ? numeric(numbers->first, numbers->second) : decimal(numbers->first, numbers->second);
    }
    if (declared == "DECFLOAT")
        return decFloat(34);  // the engine's default
    if (declared.starts_with("DECFLOAT(")) {
        const auto numbers = digitsAndScale(std::string_view(declared).substr(9));
        if (!numbers || numbers->first < 1 || declared.find(',') != std::string::npos)
            return std::nullopt;
        const ColumnType type = decFloat(numbers->first);
        return type.isDecFloat() ? std::optional(type) : std::nullopt;  // more digits than any holds: none
    }
    const EngineType* engine = find([&](const EngineType& e) { return declared == e.name; });
    if (!engine)
        return std::nullopt;
    return of(engine, engine->systemCode, 0, 0, 0);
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

std::string ColumnType::storageName() const { return engine_ ? std::string(engine_->name) : name(); }

std::string ColumnType::nameWithStorage() const
{
    const std::string declared = name(), storage = storageName();
    return declared == storage ? declared : declared + " (" + storage + ")";
}

int ColumnType::largestExponent() const { return engine_ ? engine_->largestExponent : 0; }

int ColumnType::smallestExponent() const
{
    // the smallest normal value's exponent is 1 - largestExponent; a
    // subnormal one reaches the coefficient's digits less one below it
    return isDecFloat() ? 1 - largestExponent() - (digitLimit() - 1) : 0;
}

bool ColumnType::isScaledInteger() const { return kind_ == Kind::Integer || isNumericOrDecimal(); }

bool ColumnType::isNumericOrDecimal() const { return kind_ == Kind::Numeric || kind_ == Kind::Decimal; }

bool ColumnType::fitsInt64() const { return isScaledInteger() && width() <= 8; }

bool ColumnType::isInt64Integer() const { return fitsInt64() && scale_ == 0; }

const FieldClass* ColumnType::fieldClass() const
{
    if (!engine_)
        return nullptr;
    return scale_ > 0 && engine_->scaledField ? engine_->scaledField : engine_->field;
}

DataType ColumnType::fieldType() const
{
    const FieldClass* c = fieldClass();
    return c ? c->dataType : DataType::Unknown;
}

numeric::FieldKind ColumnType::fieldKind() const
{
    const FieldClass* c = fieldClass();
    return c ? c->kind : numeric::FieldKind::None;
}

std::unique_ptr<Field> ColumnType::makeField(std::string fieldName) const
{
    const FieldClass* c = fieldClass();
    return c ? c->make(std::move(fieldName)) : nullptr;
}

const FieldClass* fieldClassOf(DataType type) { return classOf(type); }

}  // namespace db
