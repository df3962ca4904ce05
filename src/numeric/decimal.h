#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace numeric {

// The digits a scaled integer keeps whole in the engine's two widest
// storages: BIGINT's 64 bits and INT128's 128. The engine types' table
// (db/column_type.cpp), the exact fields' default precisions and the exact
// values below count with these and no other.
inline constexpr int Int64Digits = 18;
inline constexpr int Int128Digits = 38;

// An exact DECIMAL/NUMERIC value as Firebird 4 stores it: value = coefficient / 10^scale.
// The coefficient holds at most 38 digits; BCD fields use the 64-bit part of that range.
struct Decimal {
    __int128 coefficient = 0;
    int scale = 0;  // 0..38

    static constexpr int kMaxDigits = Int128Digits;
    static constexpr int kMaxScale = Int128Digits;

    // "-123.4500": '.' only, optional sign, keeps the scale (digits after '.').
    // nullopt on anything else or on more than 38 digits.
    static std::optional<Decimal> fromString(std::string_view plain);

    // Exactly `scale` decimals with '.': {-150, 2} -> "-1.50".
    std::string toString() const;

    // Half away from zero when shrinking. Throws std::overflow_error when the
    // result needs more than 38 digits, std::out_of_range for a scale outside 0..38.
    Decimal rescaled(int newScale) const;

    // Exact digits without trailing zeros ("1234.5678", "12"): the default text of BCD fields.
    std::string toPlainString() const;

    friend bool operator==(const Decimal& a, const Decimal& b);
    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);
};

}  // namespace numeric
