#include "numeric/digit_string.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "numeric/int128_digits.h"

namespace numeric::detail {

namespace {

bool allZero(const DigitString& d)
{
    for (int i = 0; i < d.count; ++i)
        if (d.digits[i] != '0')
            return false;
    return true;
}

// |v| = mantissa * 2^exp2 for a finite double.
struct Binary {
    std::uint64_t mantissa;
    int exp2;
};

Binary binary(double v)
{
    auto bits = std::bit_cast<std::uint64_t>(v);
    int biased = int(bits >> 52) & 0x7ff;
    std::uint64_t m = bits & ((std::uint64_t(1) << 52) - 1);
    if (biased == 0)
        return {m, -1074};
    return {m | (std::uint64_t(1) << 52), biased - 1075};
}

// The same with an odd mantissa, for a non-zero double.
Binary decompose(double v)
{
    Binary b = binary(v);
    int tz = std::countr_zero(b.mantissa);
    return {b.mantissa >> tz, b.exp2 + tz};
}

// std::to_chars rounds half to even on the exact binary value. The two rules
// differ only on an exact tie, which needs the exact expansion to end one digit
// past the rounding place; these tests find that case from the binary form
// alone, so the common path costs a single to_chars call.
bool fixedTie(double v, int decimals)
{
    Binary b = decompose(v);
    // odd * 2^-k has exactly k decimals and the last one is a 5.
    return b.exp2 < 0 && -b.exp2 == decimals + 1;
}

// Number of significant digits of the exact expansion, given the power of ten
// of its first digit.
int exactSignificant(double v, int exponent10)
{
    Binary b = decompose(v);
    if (b.exp2 < 0)
        return exponent10 + 1 - b.exp2;
    int fives = 0;
    for (std::uint64_t m = b.mantissa; m % 5 == 0; m /= 5)
        ++fives;
    return exponent10 + 1 - std::min(b.exp2, fives);
}

// v * 10^decimals = m * 5^decimals * 2^(e2 + decimals) is an exact 128-bit
// number for the masks and magnitudes a grid shows (up to 27 places, values
// below 2^(64 - places)), so those are rounded in integer arithmetic. Returns
// false where it does not fit and to_chars has to do it.
bool fixedByInteger(double v, int decimals, DigitString& out)
{
    constexpr int kMaxDecimals = 27;  // 5^27 < 2^63
    if (decimals > kMaxDecimals)
        return false;
    static constexpr auto pow5 = [] {
        std::array<std::uint64_t, kMaxDecimals + 1> p{};
        p[0] = 1;
        for (int i = 1; i <= kMaxDecimals; ++i)
            p[std::size_t(i)] = p[std::size_t(i - 1)] * 5;
        return p;
    }();
    const auto [m, e2] = binary(v);
    const u128 product = u128(m) * pow5[std::size_t(decimals)];  // below 2^116
    const int shift = e2 + decimals;
    u128 q = 0;
    if (shift >= 0) {
        if (shift > 11)
            return false;  // would pass 2^127
        q = product << shift;
    } else if (-shift < 120) {
        const int s = -shift;
        q = product >> s;
        const u128 rest = product - (q << s);
        if (rest >= u128(1) << (s - 1))
            ++q;  // half away from zero
    }  // else below 2^-4: rounds to zero

    if (q == 0) {
        out.count = out.intCount = 0;
        out.zero = true;
        return true;
    }
    const int n = writeDigits(q, out.digits);
    if (n > decimals) {
        out.intCount = n - decimals;
        out.count = n;
    } else {  // below 1: the fraction starts with zeros
        std::memmove(out.digits + (decimals - n), out.digits, std::size_t(n));
        std::memset(out.digits, '0', std::size_t(decimals - n));
        out.intCount = 0;
        out.count = decimals;
    }
    out.zero = false;
    return true;
}

void toFixed(double v, int decimals, DigitString& out)
{
    char* begin = out.digits;
    auto r = std::to_chars(begin, begin + DigitString::kCapacity, v, std::chars_format::fixed, decimals);
    char* end = r.ptr;
    char* dot = decimals > 0 ? end - decimals - 1 : end;
    int intLen = int(dot - begin);
    if (intLen == 1 && begin[0] == '0')
        intLen = 0;
    if (decimals > 0)
        std::memmove(begin + intLen, dot + 1, std::size_t(decimals));
    out.intCount = intLen;
    out.count = intLen + decimals;
}

void toScientific(double v, int significant, DigitString& out)
{
    char* begin = out.digits;
    auto r = std::to_chars(begin, begin + DigitString::kCapacity, v, std::chars_format::scientific, significant - 1);
    const char* e = r.ptr;
    while (*--e != 'e') {
    }
    int exponent = 0;
    std::from_chars(e + (e[1] == '+' ? 2 : 1), r.ptr, exponent);
    if (significant > 1)
        std::memmove(begin + 1, begin + 2, std::size_t(significant - 1));
    out.count = significant;
    out.exponent = exponent;
}

}  // namespace

void roundUpLast(DigitString& d, bool scientific)
{
    int i = d.count - 1;
    while (i >= 0 && d.digits[i] == '9')
        d.digits[i--] = '0';
    if (i >= 0) {
        ++d.digits[i];
    } else if (scientific) {
        if (d.count == 0)
            d.count = 1;
        d.digits[0] = '1';
        ++d.exponent;
    } else {
        std::memmove(d.digits + 1, d.digits, std::size_t(d.count));
        d.digits[0] = '1';
        ++d.count;
        ++d.intCount;
    }
    d.zero = false;
}

DoubleDigits::DoubleDigits(double v) : value_(std::fabs(v)), negative_(std::signbit(v))
{
    if (std::isnan(v))
        special_ = Special::NaN;
    else if (std::isinf(v))
        special_ = negative_ ? Special::MinusInf : Special::PlusInf;
    if (v == 0)
        negative_ = false;
}

void DoubleDigits::fixed(int decimals, DigitString& out) const
{
    decimals = std::clamp(decimals, 0, kMaxFixedDecimals);
    out.exponent = 0;
    if (value_ == 0) {
        out.count = out.intCount = 0;
        out.zero = true;
        return;
    }
    if (fixedByInteger(value_, decimals, out))
        return;
    if (fixedTie(value_, decimals)) {
        toFixed(value_, decimals + 1, out);  // exact, ends in 5
        --out.count;
        roundUpLast(out, false);
        return;
    }
    toFixed(value_, decimals, out);
    out.zero = allZero(out);
}

void DoubleDigits::scientific(int significant, DigitString& out) const
{
    significant = std::clamp(significant, 1, kMaxSignificant);
    out.intCount = 0;
    if (value_ == 0) {
        out.count = 0;
        out.exponent = 0;
        out.zero = true;
        return;
    }
    toScientific(value_, significant, out);
    // A carry (9.99 -> 1.00e+1) only happens when rounding went up, which is
    // right for a tie as well, so the exponent seen here is good enough.
    if (exactSignificant(value_, out.exponent) == significant + 1) {
        toScientific(value_, significant + 1, out);  // exact
        --out.count;
        if (out.digits[out.count] >= '5')
            roundUpLast(out, true);
    }
    out.zero = false;
}

DecimalDigits::DecimalDigits(const Decimal& v) : scale_(v.scale), negative_(v.coefficient < 0)
{
    if (v.scale < 0 || v.scale > Decimal::kMaxScale)
        throw std::out_of_range("decimal scale " + std::to_string(v.scale) + " outside 0..38");
    count_ = writeDigits(magnitude(v.coefficient), digits_);
}

void DecimalDigits::fixed(int decimals, DigitString& out) const
{
    decimals = std::max(decimals, 0);
    out.exponent = 0;
    if (count_ == 0) {
        out.count = out.intCount = 0;
        out.zero = true;
        return;
    }
    int intCount = std::max(0, count_ - scale_);
    int leadingZeros = std::max(0, scale_ - count_);
    std::memcpy(out.digits, digits_, std::size_t(intCount));
    std::memset(out.digits + intCount, '0', std::size_t(leadingZeros));
    std::memcpy(out.digits + intCount + leadingZeros, digits_ + intCount, std::size_t(count_ - intCount));
    out.intCount = intCount;
    if (decimals >= scale_) {
        out.count = intCount + scale_;
        out.zero = false;
        return;
    }
    out.count = intCount + decimals;
    bool up = out.digits[out.count] >= '5';
    out.zero = allZero(out);
    if (up)
        roundUpLast(out, false);
}

void DecimalDigits::scientific(int significant, DigitString& out) const
{
    significant = std::clamp(significant, 1, kMaxSignificant);
    out.intCount = 0;
    if (count_ == 0) {
        out.count = 0;
        out.exponent = 0;
        out.zero = true;
        return;
    }
    std::memcpy(out.digits, digits_, std::size_t(count_));
    out.exponent = count_ - 1 - scale_;
    out.zero = false;
    if (count_ <= significant) {
        out.count = count_;
        return;
    }
    out.count = significant;
    if (digits_[significant] >= '5')
        roundUpLast(out, true);
}

}  // namespace numeric::detail
