#pragma once

// The rounded decimal digits of a value, the common ground of the mask
// formatter and the default number texts. A double and an exact decimal both
// end up here, so the layout code never knows which one it prints.

#include "numeric/decimal.h"

namespace numeric::detail {

// Mask places beyond these are zeros for every double (a double has at most
// 767 significant digits and 1074 decimals), so the digit generators stop
// there and the formatter pads.
inline constexpr int kMaxFixedDecimals = 1100;
inline constexpr int kMaxSignificant = 800;

struct DigitString {
    // Enough for a double with kMaxFixedDecimals decimals (309 integer digits).
    static constexpr int kCapacity = 1536;

    char digits[kCapacity];
    int count = 0;  // digits stored; those beyond read as '0'
    int intCount = 0;  // fixed layout: digits before the point, no leading zeros
    int exponent = 0;  // scientific layout: power of ten of the first digit
    bool zero = true;  // every digit is 0 (the value rounded to zero)

    char at(int i) const { return i < count ? digits[i] : '0'; }
};

enum class Special { None, NaN, PlusInf, MinusInf };

// What every value offers the formatter: its sign and its digits rounded half
// away from zero, either to `decimals` places after the point, or to
// `significant` digits (at least 1).
class DoubleDigits {
public:
    explicit DoubleDigits(double v);
    Special special() const { return special_; }
    bool negative() const { return negative_; }
    bool isZero() const { return value_ == 0; }
    void fixed(int decimals, DigitString& out) const;
    void scientific(int significant, DigitString& out) const;

private:
    double value_;  // |v|
    bool negative_;
    Special special_ = Special::None;
};

class DecimalDigits {
public:
    explicit DecimalDigits(const Decimal& v);  // throws std::out_of_range for a scale outside 0..38
    Special special() const { return Special::None; }
    bool negative() const { return negative_; }
    bool isZero() const { return count_ == 0; }
    void fixed(int decimals, DigitString& out) const;
    void scientific(int significant, DigitString& out) const;

private:
    char digits_[40];  // |coefficient| without leading zeros
    int count_ = 0;
    int scale_ = 0;
    bool negative_ = false;
};

// Adds one unit in the last stored digit. A carry out of the first digit makes
// the string one digit longer (fixed) or moves the exponent (scientific).
void roundUpLast(DigitString& d, bool scientific);

}  // namespace numeric::detail
