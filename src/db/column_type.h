#pragma once
// Everything the bench knows of one column's engine type in one value: the
// kind of value it holds, the bytes a value takes, the digits and decimals
// it keeps, the name a table script declares it with and the field that
// shows it. A table's columns get theirs from the system tables once (see
// TableDescription); a column a message describes, such as an expression,
// gets what the message tells. Each engine type is one row of the table in
// column_type.cpp, and the row names the class of field that shows it, so
// a new type is a new row there plus its field class (docs/column-types.md).

#include "db/field_type.h"
#include "numeric/field_kind.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace db {

class Field;
struct ColumnInfo;
struct EngineType;  // a row of the table in column_type.cpp

// One class of field as the engine types' table knows it: what the field
// list makes for a column, the kind its texts go by and the precision a new
// one starts with.
struct FieldClass {
    DataType dataType;  // the class's own: FloatField is DataType::Float
    numeric::FieldKind kind;  // None: no numeric field, no masks
    int defaultPrecision;  // a new numeric field's precision(); 0 where it has none
    std::unique_ptr<Field> (*make)(std::string fieldName);
};
// The class whose fields have that data type; nullptr for one the bench makes none of.
const FieldClass* fieldClassOf(DataType type);

class ColumnType {
public:
    enum class Kind {
        Other,  // no field of the bench shows it: TIME, TIMESTAMP, BOOLEAN, BLOB, types it does not know
        Integer,  // SMALLINT, INTEGER, BIGINT, INT128 declared as such
        Numeric,  // NUMERIC(p,s) stored in one of those
        Decimal,  // DECIMAL(p,s) stored in one of those
        DecFloat,  // DECFLOAT(16), DECFLOAT(34)
        Float,  // DOUBLE PRECISION, FLOAT: binary
        Text,  // CHAR, VARCHAR
        Date,
    };

    // No column: kind Other, an empty name.
    ColumnType() = default;
    // From what RDB$FIELDS holds of a column: RDB$FIELD_TYPE, RDB$FIELD_SUB_TYPE,
    // RDB$FIELD_PRECISION (0 where it is NULL) and RDB$FIELD_SCALE.
    static ColumnType ofSystemCodes(long type, long subType, long precision, long scale);
    // From what a message tells of a column (SQL_* code, subtype, scale): no
    // declared precision, so its digits are those of its storage.
    static ColumnType ofMessageCodes(unsigned type, int subType, int scale);
    static ColumnType ofColumn(const ColumnInfo& column);
    // The types a table script gets with DECFLOAT(digits), NUMERIC(precision,scale)
    // and DECIMAL(precision,scale): stored as the engine stores them.
    static ColumnType decFloat(int digits);
    static ColumnType numeric(int precision, int scale);
    static ColumnType decimal(int precision, int scale);
    // From the name a table script declares it with, as name() writes it:
    // "DECFLOAT(34)", "NUMERIC(18,4)", "DECIMAL(9,2)", "NUMERIC(18)", "BIGINT",
    // "DOUBLE PRECISION", "FLOAT"; letters in either case. nullopt for a
    // name that is none of the table's or digits no storage holds.
    static std::optional<ColumnType> ofName(std::string_view name);

    Kind kind() const { return kind_; }
    // Bytes of one value; 0 for texts, whose length is the column's own.
    int width() const;
    // The declared digits of a NUMERIC or DECIMAL (0 where the system tables
    // hold none), 16 or 34 for a DECFLOAT, 0 for any other type.
    int precision() const { return precision_; }
    // Decimals of a scaled integer; 0 for any other type.
    int scale() const { return scale_; }
    // The most digits a value has: the declared precision where there is
    // one, else what the storage carries (SMALLINT 4 ... INT128 38); 0 for
    // binary floats and what is no number.
    int digitLimit() const;
    // As a table script declares it: "NUMERIC(16,4)", "BIGINT", "DECFLOAT(34)",
    // "type 28" for a type the bench does not know; empty for no column.
    std::string name() const;
    // The engine type that holds its values: "BIGINT" and "INT128" for a
    // NUMERIC or DECIMAL, else the same as name().
    std::string storageName() const;
    // name() with the storage after it where the two differ: "NUMERIC(25,15) (INT128)",
    // "DECIMAL(16,4) (BIGINT)", "DECFLOAT(34)".
    std::string nameWithStorage() const;
    // DECFLOAT: the exponents of its largest value (9.99...E+384 for
    // DECFLOAT(16)) and of its smallest subnormal one (1E-398); 0 for any other type.
    int largestExponent() const;
    int smallestExponent() const;

    bool isScaledInteger() const;  // Integer, Numeric or Decimal: an exact scaled integer
    bool isNumericOrDecimal() const;  // declared with digits and decimals
    bool isDecFloat() const { return kind_ == Kind::DecFloat; }
    bool fitsInt64() const;  // a scaled integer of at most 64 bits: what a BCD field holds
    bool isInt64Integer() const;  // ... and without decimals: a Largeint field's value, a key to page by
    // The field a query makes for a column of this type, as its row in the
    // table names it: nullptr where it makes none.
    const FieldClass* fieldClass() const;
    DataType fieldType() const;  // Unknown: no field
    numeric::FieldKind fieldKind() const;  // None: no numeric field
    // A new field of that class for a column called `fieldName`; nullptr where there is none.
    std::unique_ptr<Field> makeField(std::string fieldName) const;

    friend bool operator==(const ColumnType&, const ColumnType&) = default;

private:
    ColumnType(const EngineType* engine, long code, Kind kind, int precision, int scale)
        : engine_(engine),
          code_(code),
          kind_(kind),
          precision_(precision),
          scale_(scale)
    {
    }
    static ColumnType of(const EngineType* engine, long code, long subType, long precision, long scale);

    const EngineType* engine_ = nullptr;  // its row; nullptr for a type the bench does not know
    long code_ = -1;  // the code it was made from; -1: no column
    Kind kind_ = Kind::Other;
    int precision_ = 0;
    int scale_ = 0;
};

}  // namespace db
