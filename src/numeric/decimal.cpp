/*
 * Works on the magnitude of the 128-bit coefficient as an unsigned value and puts the sign back at
 * the end. The text, rescale and compare methods throw std::out_of_range on a scale outside 0..38.
 */
#include "numeric/decimal.h"

#include <stdexcept>

#include "numeric/int128_digits.h"

namespace numeric {

using detail::magnitude;
using detail::pow10u128;
using detail::u128;

namespace {

void checkScale(int scale)
{
    if (scale < 0 || scale > Decimal::kMaxScale)
        throw std::out_of_range("decimal scale " + std::to_string(scale) + " outside 0..38");
}

const u128 kMaxCoefficient = pow10u128(Decimal::kMaxDigits) - 1;

// Magnitudes a/10^sa and b/10^sb compared exactly: the side with fewer
// decimals is brought to the other's scale unless that overflows, in which
// case it is the larger one anyway.
std::strong_ordering compareMagnitudes(u128 a, int sa, u128 b, int sb)
{
    // Example: 5 at scale 0 against 50 at scale 1 becomes 50 against 50, equal. When the
    // multiplication would pass 128 bits, the scaled side already exceeds anything the other side
    // can hold.
    if (sa < sb) {
        u128 f = pow10u128(sb - sa);
        if (a > ~u128(0) / f)
            return std::strong_ordering::greater;
        a *= f;
    } else if (sb < sa) {
        u128 f = pow10u128(sa - sb);
        if (b > ~u128(0) / f)
            return std::strong_ordering::less;
        b *= f;
    }
    return a <=> b;
}

// Digits of |coefficient| with at least scale + 1 of them, so that a point can
// always be set after digit (n - scale).
std::string paddedDigits(u128 v, int scale)
{
    char buf[40];
    int n = detail::writeDigits(v, buf);
    std::string s;
    // E.g. 5 at scale 3 gives "0005", so toString can place the point to make "0.005".
    if (n < scale + 1)
        s.assign(std::size_t(scale + 1 - n), '0');
    s.append(buf, std::size_t(n));
    return s;
}

}  // namespace

std::optional<Decimal> Decimal::fromString(std::string_view plain)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < plain.size() && (plain[i] == '+' || plain[i] == '-'))
        negative = plain[i++] == '-';
    u128 coefficient = 0;
    int significant = 0, scale = 0, digits = 0;
    bool point = false;
    for (; i < plain.size(); ++i) {
        char c = plain[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9')
            return std::nullopt;
        ++digits;
        if (point)
            ++scale;
        // Leading zeros still count toward digits and scale but not toward the 38-digit limit, so
        // "000.5" parses as {5, 1}.
        if (significant == 0 && c == '0')
            continue;
        if (++significant > kMaxDigits)
            return std::nullopt;
        coefficient = coefficient * 10 + unsigned(c - '0');
    }
    // Rejects text with no digit at all ("", "-", ".") and more than 38 decimals, even when they
    // are all zeros.
    if (digits == 0 || scale > kMaxScale)
        return std::nullopt;
    auto value = __int128(coefficient);
    // "-0" parses to a coefficient of 0, so no negative zero is kept.
    return Decimal{negative ? -value : value, scale};
}

std::string Decimal::toString() const
{
    checkScale(scale);
    std::string digits = paddedDigits(magnitude(coefficient), scale);
    if (scale > 0)
        digits.insert(digits.size() - std::size_t(scale), 1, '.');
    if (coefficient < 0)
        digits.insert(0, 1, '-');
    return digits;
}

std::string Decimal::toPlainString() const
{
    checkScale(scale);
    std::string digits = paddedDigits(magnitude(coefficient), scale);
    std::size_t intLen = digits.size() - std::size_t(scale);
    std::size_t end = digits.size();
    // Only fraction zeros are trimmed: {12000, 3} gives "12000" with 2 integer digits, cut to "12"
    // with no point.
    while (end > intLen && digits[end - 1] == '0')
        --end;
    digits.resize(end);
    if (end > intLen)
        digits.insert(intLen, 1, '.');
    if (coefficient < 0)
        digits.insert(0, 1, '-');
    return digits;
}

Decimal Decimal::rescaled(int newScale) const
{
    checkScale(scale);
    checkScale(newScale);
    u128 m = magnitude(coefficient);
    if (newScale >= scale) {
        u128 f = pow10u128(newScale - scale);
        if (m > kMaxCoefficient / f)
            throw std::overflow_error(toString() + " does not fit 38 digits with " + std::to_string(newScale)
                                      + " decimals");
        m *= f;
    } else {
        u128 f = pow10u128(scale - newScale);
        u128 q = m / f, r = m - q * f;
        // r >= f - r tests 2r >= f without overflow: {125, 2} to scale 1 gives q 12 and r 5, so
        // 13, i.e. 1.3; the sign is added back afterwards, so -1.25 becomes -1.3.
        if (r >= f - r)
            ++q;  // half away from zero
        m = q;
    }
    auto value = __int128(m);
    return Decimal{coefficient < 0 ? -value : value, newScale};
}

// Equality is by value, not by representation: {15, 1} equals {150, 2}.
bool operator==(const Decimal& a, const Decimal& b) { return (a <=> b) == std::strong_ordering::equal; }

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b)
{
    checkScale(a.scale);
    checkScale(b.scale);
    int signA = (a.coefficient > 0) - (a.coefficient < 0);
    int signB = (b.coefficient > 0) - (b.coefficient < 0);
    if (signA != signB)
        return signA <=> signB;
    auto m = compareMagnitudes(magnitude(a.coefficient), a.scale, magnitude(b.coefficient), b.scale);
    // Between two negatives the larger magnitude is the smaller value, so the ordering is flipped:
    // -2 against -1 compares magnitudes as greater and returns less.
    return signA < 0 ? 0 <=> m : m;
}

}  // namespace numeric
