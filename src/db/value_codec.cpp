/*
 * Reads and writes single column values in Firebird message buffers, where each column has its
 * data at offset and a short null flag at nullOffset. Exact decimals travel as scaled integers of
 * 2, 4, 8 or 16 bytes and pass through numeric::Decimal. DECFLOAT values go through the client's
 * text conversions, while floats, text and dates are copied or encoded directly. Each write marks
 * the column not null, and reading or writing a type the column does not have throws a
 * DatabaseError naming the column.
 */
#include "db/value_codec.h"

#include "db/column_type.h"
#include "numeric/field_text.h"

#include <charconv>
#include <cstring>
#include <stdexcept>

namespace db {

namespace {

// memcpy puts no alignment demand on the message buffer.
template <typename T> T load(const std::byte* p)
{
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

template <typename T> void store(std::byte* p, T value) { std::memcpy(p, &value, sizeof value); }

[[noreturn]] void wrongType(const ColumnInfo& column, const char* wanted)
{
    throw DatabaseError("Column " + column.name + " (type " + std::to_string(column.type) + ") cannot be read as "
                        + wanted);
}

// The largest coefficient a scaled integer of `bytes` bytes holds.
__int128 integerLimit(int bytes)
{
    // For 4 bytes, 1 shifted left by 31 is 2147483648, and minus one gives 2147483647. The shift
    // is done unsigned so that a 16-byte width does not overflow a signed value.
    return static_cast<__int128>((static_cast<unsigned __int128>(1) << (bytes * 8 - 1)) - 1);
}

// "123456.7890000000" is "123456.789", "1.000E+20" is "1E+20": the zeros
// after the point that a rounding to a fixed number of digits leaves.
std::string withoutTrailingZeros(std::string_view text)
{
    // With no exponent, find_first_of gives npos and min turns it into the text's end, so the
    // mantissa is the whole text.
    const size_t exponent = std::min(text.find_first_of("Ee"), text.size());
    std::string_view mantissa = text.substr(0, exponent);
    // Zeros are stripped only after a point, so 1200 keeps its zeros while 2.000 becomes 2.
    if (mantissa.find('.') != std::string_view::npos) {
        while (mantissa.ends_with('0'))
            mantissa.remove_suffix(1);
        if (mantissa.ends_with('.'))
            mantissa.remove_suffix(1);
    }
    return std::string(mantissa) + std::string(text.substr(exponent));
}

}  // namespace

bool ValueCodec::isNull(const ColumnInfo& column, const std::byte* buffer)
{
    // Any nonzero flag counts as null; setNull writes -1 for null and 0 otherwise.
    return load<short>(buffer + column.nullOffset) != 0;
}

void ValueCodec::setNull(const ColumnInfo& column, std::byte* buffer, bool null)
{
    store<short>(buffer + column.nullOffset, null ? -1 : 0);
}

bool ValueCodec::isScaledInteger(unsigned type) { return ColumnType::ofMessageCodes(type, 0, 0).isScaledInteger(); }

std::string ValueCodec::engineText(const ColumnInfo& column, const std::byte* buffer) const
{
    if (isNull(column, buffer))
        return {};
    ThrowingStatus status(*client_);
    char text[64] = {};
    const auto* value = buffer + column.offset;
    switch (column.type) {
    case SQL_DEC34:
        client_->util()->getDecFloat34(&status)->toString(&status, reinterpret_cast<const FB_DEC34*>(value),
                                                          sizeof text, text);
        return text;
    case SQL_DEC16:
        client_->util()->getDecFloat16(&status)->toString(&status, reinterpret_cast<const FB_DEC16*>(value),
                                                          sizeof text, text);
        return text;
    default:
        // A scaled integer is formatted from its exact Decimal, and a float by the shortest text
        // that reads back to the same double. Any other type throws.
        if (isScaledInteger(column.type))
            return readDecimal(column, buffer).toString();
        if (column.type == SQL_DOUBLE || column.type == SQL_FLOAT)
            return numeric::shortestRoundTrip(readDouble(column, buffer));
        wrongType(column, "a number");
    }
}

double ValueCodec::readDouble(const ColumnInfo& column, const std::byte* buffer) const
{
    const auto* value = buffer + column.offset;
    switch (column.type) {
    case SQL_DOUBLE: return load<double>(value);
    case SQL_FLOAT: return load<float>(value);
    case SQL_DEC34:
    case SQL_DEC16: {
        const std::string text = engineText(column, buffer);
        // DECFLOAT reaches a double through the engine's text, taking the nearest double to that
        // text.
        const auto result = numeric::nearestDouble(text);
        if (!result)
            throw DatabaseError("Column " + column.name + " holds \"" + text + "\", which is no number");
        return *result;
    }
    default:
        if (isScaledInteger(column.type)) {
            // The exact decimal text is parsed to a double with from_chars.
            const std::string text = readDecimal(column, buffer).toString();
            double result = 0;
            std::from_chars(text.data(), text.data() + text.size(), result);
            return result;
        }
        wrongType(column, "a float");
    }
}

void ValueCodec::writeDouble(const ColumnInfo& column, std::byte* buffer, double value) const
{
    auto* target = buffer + column.offset;
    // The null flag is cleared before the type is looked at.
    setNull(column, buffer, false);
    switch (column.type) {
    case SQL_DOUBLE: store(target, value); return;
    case SQL_FLOAT: store(target, static_cast<float>(value)); return;
    case SQL_DEC34:
    case SQL_DEC16: {
        ThrowingStatus status(*client_);
        // DECFLOAT(34) holds every shortest text; DECFLOAT(16) rounds the
        // double's own value once, as the engine rounds any exact number
        const std::string text
            = column.type == SQL_DEC34 ? numeric::shortestRoundTrip(value) : numeric::textForRounding(value, 16);
        // DECFLOAT(34) stores the shortest text directly; only DECFLOAT(16) needs the round trip
        // below.
        if (column.type == SQL_DEC34) {
            client_->util()->getDecFloat34(&status)->fromString(&status, text.c_str(),
                                                                reinterpret_cast<FB_DEC34*>(target));
            return;
        }
        auto* dec16 = client_->util()->getDecFloat16(&status);
        auto* value16 = reinterpret_cast<FB_DEC16*>(target);
        dec16->fromString(&status, text.c_str(), value16);
        // the rounding keeps 16 digits, zeros included: 123456.789 would be
        // stored as 123456.7890000000; the same number without them
        char rounded[64] = {};
        dec16->toString(&status, value16, sizeof rounded, rounded);
        // Reading back the rounded value and storing its text without trailing zeros keeps the
        // value but drops the padding digits.
        dec16->fromString(&status, withoutTrailingZeros(rounded).c_str(), value16);
        return;
    }
    default:
        if (isScaledInteger(column.type)) {
            // A scaled integer starts from the double's shortest text as an exact decimal, so 0.1
            // is taken as 0.1 rather than the double's longer binary value. writeDecimal then fits
            // it to the column's scale.
            const auto decimal = numeric::Decimal::fromString(numeric::shortestRoundTrip(value));
            if (!decimal)
                throw DatabaseError("Column " + column.name + " cannot hold the value "
                                    + numeric::shortestRoundTrip(value));
            writeDecimal(column, buffer, *decimal);
            return;
        }
        wrongType(column, "a float");
    }
}

numeric::Decimal ValueCodec::readDecimal(const ColumnInfo& column, const std::byte* buffer)
{
    const ColumnType type = ColumnType::ofColumn(column);
    if (!type.isScaledInteger())
        wrongType(column, "an exact decimal");
    const auto* value = buffer + column.offset;
    numeric::Decimal result;
    // Firebird keeps digits after the point as a negative scale, and Decimal's scale is its
    // negation. A column of scale -2 holding 12345 reads as 123.45.
    result.scale = -column.scale;
    // Any width other than 2, 4 or 8 is read as a 16-byte integer.
    switch (type.width()) {
    case 2: result.coefficient = load<std::int16_t>(value); break;
    case 4: result.coefficient = load<std::int32_t>(value); break;
    case 8: result.coefficient = load<std::int64_t>(value); break;
    default: result.coefficient = load<__int128>(value); break;
    }
    return result;
}

void ValueCodec::writeDecimal(const ColumnInfo& column, std::byte* buffer, const numeric::Decimal& value)
{
    const ColumnType type = ColumnType::ofColumn(column);
    if (!type.isScaledInteger())
        wrongType(column, "an exact decimal");
    numeric::Decimal scaled;
    try {
        // Rescaling to the column's digits after the point may raise overflow_error, which becomes
        // the same error as a value beyond the width.
        scaled = value.rescaled(-column.scale);
    } catch (const std::overflow_error&) {
        throw DatabaseError("The value " + value.toString() + " is too large for column " + column.name);
    }
    const __int128 limit = integerLimit(type.width());
    // The range follows two's complement. For 2 bytes, limit is 32767, so -32768 through 32767
    // fit.
    if (scaled.coefficient > limit || scaled.coefficient < -limit - 1)
        throw DatabaseError("The value " + value.toString() + " is too large for column " + column.name);
    auto* target = buffer + column.offset;
    switch (type.width()) {
    case 2: store(target, static_cast<std::int16_t>(scaled.coefficient)); break;
    case 4: store(target, static_cast<std::int32_t>(scaled.coefficient)); break;
    case 8: store(target, static_cast<std::int64_t>(scaled.coefficient)); break;
    default: store(target, scaled.coefficient); break;
    }
    // Here the null flag is cleared only after the value is known to fit.
    setNull(column, buffer, false);
}

std::int64_t ValueCodec::readInt64(const ColumnInfo& column, const std::byte* buffer)
{
    if (!ColumnType::ofColumn(column).isInt64Integer())
        wrongType(column, "an integer");
    // Only a column whose type counts as an int64 integer passes the check, and its unscaled
    // coefficient is returned.
    return static_cast<std::int64_t>(readDecimal(column, buffer).coefficient);
}

void ValueCodec::writeInt64(const ColumnInfo& column, std::byte* buffer, std::int64_t value)
{
    // An integer is a Decimal with no digits after the point, so writeDecimal scales it to the
    // column. For example, 5 written to a column of scale -2 stores 500.
    writeDecimal(column, buffer, numeric::Decimal{value, 0});
}

std::string ValueCodec::readString(const ColumnInfo& column, const std::byte* buffer)
{
    const auto* value = buffer + column.offset;
    if (column.type == SQL_VARYING) {
        // VARCHAR data is a 2-byte length followed by the bytes. The length is capped at the
        // column's declared length, so no more than column.length bytes are read.
        const auto length = std::min<unsigned>(load<std::uint16_t>(value), column.length);
        return std::string(reinterpret_cast<const char*>(value + 2), length);
    }
    if (column.type == SQL_TEXT) {
        std::string text(reinterpret_cast<const char*>(value), column.length);
        // CHAR is blank-padded, so trailing spaces are dropped. For an all-blank value
        // find_last_not_of gives npos, npos plus one wraps to 0, and the text becomes empty.
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }
    wrongType(column, "text");
}

void ValueCodec::writeString(const ColumnInfo& column, std::byte* buffer, std::string_view value)
{
    if (column.type != SQL_VARYING && column.type != SQL_TEXT)
        wrongType(column, "text");
    // The limit is compared in bytes, not characters.
    if (value.size() > column.length)
        throw DatabaseError("The text \"" + std::string(value) + "\" is too long for column " + column.name
                            + " (at most " + std::to_string(column.length) + " bytes)");
    auto* target = buffer + column.offset;
    if (column.type == SQL_VARYING) {
        store(target, static_cast<std::uint16_t>(value.size()));
        std::memcpy(target + 2, value.data(), value.size());
    } else {
        // CHAR is filled with spaces first, so a shorter value comes out padded to the full
        // length.
        std::memset(target, ' ', column.length);
        std::memcpy(target, value.data(), value.size());
    }
    setNull(column, buffer, false);
}

Date ValueCodec::readDate(const ColumnInfo& column, const std::byte* buffer) const
{
    if (column.type != SQL_TYPE_DATE)
        wrongType(column, "a date");
    unsigned year = 0, month = 0, day = 0;
    // Dates are decoded from and encoded to ISC_DATE through the client's utility interface.
    client_->util()->decodeDate(load<ISC_DATE>(buffer + column.offset), &year, &month, &day);
    return {static_cast<int>(year), static_cast<int>(month), static_cast<int>(day)};
}

void ValueCodec::writeDate(const ColumnInfo& column, std::byte* buffer, const Date& value) const
{
    if (column.type != SQL_TYPE_DATE)
        wrongType(column, "a date");
    store(buffer + column.offset,
          client_->util()->encodeDate(static_cast<unsigned>(value.year), static_cast<unsigned>(value.month),
                                      static_cast<unsigned>(value.day)));
    setNull(column, buffer, false);
}

}  // namespace db
