#pragma once
// Reads and writes one column's value in a message buffer, by the column's
// engine type. Exact kinds stay exact: a scaled integer becomes a Decimal
// and back without passing through a double.

#include "db/message_layout.h"
#include "numeric/decimal.h"

#include <cstdint>
#include <string>

namespace db {

struct Date {
    int year = 0, month = 0, day = 0;
    friend auto operator<=>(const Date&, const Date&) = default;
};

class ValueCodec {
public:
    explicit ValueCodec(const ClientLibrary& client) : client_(&client) { }

    static bool isNull(const ColumnInfo& column, const std::byte* buffer);
    static void setNull(const ColumnInfo& column, std::byte* buffer, bool null);

    // DECFLOAT(34), DECFLOAT(16), DOUBLE PRECISION, FLOAT. A DECFLOAT becomes
    // the double nearest to its exact value (±Infinity beyond the double's
    // range, ±0 below it); a double goes back to DECFLOAT(34) as the shortest
    // text that reads back to it, to DECFLOAT(16) rounded once from its exact
    // value.
    double readDouble(const ColumnInfo& column, const std::byte* buffer) const;
    void writeDouble(const ColumnInfo& column, std::byte* buffer, double value) const;
    // The engine's own text of a DECFLOAT or scaled value, digit for digit.
    std::string engineText(const ColumnInfo& column, const std::byte* buffer) const;

    // Scaled integers of any width (SMALLINT to INT128).
    static numeric::Decimal readDecimal(const ColumnInfo& column, const std::byte* buffer);
    // Rounds half away from zero to the column's scale; throws DatabaseError
    // when the value does not fit the column's storage.
    static void writeDecimal(const ColumnInfo& column, std::byte* buffer, const numeric::Decimal& value);

    static std::int64_t readInt64(const ColumnInfo& column, const std::byte* buffer);
    static void writeInt64(const ColumnInfo& column, std::byte* buffer, std::int64_t value);
    // The value, and not NULL: a parameter bound from a number.
    static void setInt64(const ColumnInfo& column, std::byte* buffer, std::int64_t value)
    {
        setNull(column, buffer, false);
        writeInt64(column, buffer, value);
    }

    // CHAR and VARCHAR; CHAR is returned without its padding. Throws
    // DatabaseError when the text has more bytes than the column can carry.
    static std::string readString(const ColumnInfo& column, const std::byte* buffer);
    static void writeString(const ColumnInfo& column, std::byte* buffer, std::string_view value);

    Date readDate(const ColumnInfo& column, const std::byte* buffer) const;
    void writeDate(const ColumnInfo& column, std::byte* buffer, const Date& value) const;

    static bool isScaledInteger(unsigned type);

private:
    const ClientLibrary* client_;
};

}  // namespace db
