/*
 * Turns number texts into an exact decimal, held as a sign, a digit string and the place of its
 * last digit, and back into plain text, sums, differences and comparisons. Every reader goes
 * through read: a special name first, then scan, whose digit count and point position become the
 * exponent, then normalize. Because each result is normalized, equality compares fields directly,
 * and arithmetic lines both operands up on one range of places with aligned. ofDouble writes a
 * double's full fixed expansion and parses it back, and digitPositions reuses the lenient scan to
 * map text offsets to places.
 */
#include "roundtrip/exact_number.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace roundtrip {

namespace {

// Exponents beyond this are no value any column holds; refusing them keeps
// a typed "1e999999999" from spelling out a billion places.
constexpr int ExponentLimit = 100000;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The value read is digits × 10^(exponent − fraction digits): "12.345e2" scans as digits 12345,
// integerDigits 2 and exponent 2, which read turns into 12345 × 10^-1 = 1234.5.
struct Scan {
    bool negative = false;
    std::string digits;
    int integerDigits = 0;  // digits before the point
    int exponent = 0;  // after e/E
};

bool startsWithAt(std::string_view text, size_t pos, std::string_view piece)
{
    // An empty piece never matches, so an empty grouping separator is never skipped and an empty
    // decimal separator never starts a fraction.
    return !piece.empty() && text.substr(pos).starts_with(piece);
}

// Reads the first number in a text. Strict: the whole text (blanks around it
// aside) must be one number with '.' and no grouping. Lenient: anything
// around it is literal text, grouping is skipped, and a '-' or '(' before
// the digits (a ')' after them) makes it negative.
// `offsets`, when given, receives the offset of each digit in the text.
std::optional<Scan> scan(std::string_view text, std::string_view point, std::string_view grouping, bool strict,
                         std::vector<size_t>* offsets = nullptr)
{
    Scan result;
    size_t pos = 0;
    const size_t n = text.size();
    bool parenthesis = false;
    if (strict) {
        while (pos < n && text[pos] == ' ')
            ++pos;
        if (pos < n && (text[pos] == '-' || text[pos] == '+'))
            result.negative = text[pos++] == '-';
    } else {
        // Lenient mode skips everything up to the first digit, or up to a point directly followed
        // by a digit so that ".5" keeps its fraction; any '-' in the skipped text makes the number
        // negative.
        while (pos < n && !isDigit(text[pos])
               && !(startsWithAt(text, pos, point) && pos + point.size() < n && isDigit(text[pos + point.size()]))) {
            if (text[pos] == '-')
                result.negative = true;
            else if (text[pos] == '(')
                parenthesis = true;
            ++pos;
        }
    }
    bool seenPoint = false;
    while (pos < n) {
        if (isDigit(text[pos])) {
            result.digits += text[pos];
            if (offsets)
                offsets->push_back(pos);
            if (!seenPoint)
                ++result.integerDigits;
            ++pos;
        } else if (!seenPoint && startsWithAt(text, pos, point)) {
            seenPoint = true;
            pos += point.size();
        } else if (const size_t group = strict || seenPoint || result.digits.empty()
                       ? 0
                       : numeric::groupingSeparatorAt(text, pos, grouping);
                   group > 0 && pos + group < n && isDigit(text[pos + group])) {
            // Grouping is skipped only in lenient mode, before the point, after a digit and with a
            // digit right after it; a separator at the end of the digits ends the number instead.
            pos += group;
        } else {
            break;
        }
    }
    if (result.digits.empty())
        return std::nullopt;
    if (pos < n && (text[pos] == 'e' || text[pos] == 'E')) {
        size_t at = pos + 1;
        bool negativeExponent = false;
        if (at < n && (text[at] == '+' || text[at] == '-'))
            negativeExponent = text[at++] == '-';
        if (at < n && isDigit(text[at])) {
            long value = 0;
            while (at < n && isDigit(text[at])) {
                // Clamping at one above the limit keeps a long digit run from overflowing while
                // still showing it passed the limit; such an exponent refuses the whole text in
                // both modes.
                value = std::min<long>(value * 10 + (text[at] - '0'), ExponentLimit + 1L);
                ++at;
            }
            if (value > ExponentLimit)
                return std::nullopt;
            result.exponent = static_cast<int>(negativeExponent ? -value : value);
            pos = at;
        } else if (strict) {
            return std::nullopt;
        }
    }
    // Strict text may end only in blanks. Lenient text is negative by parentheses only when a ')'
    // follows somewhere after the number: "(5" alone stays positive.
    if (strict) {
        while (pos < n && text[pos] == ' ')
            ++pos;
        if (pos != n)
            return std::nullopt;
    } else if (parenthesis && text.find(')', pos) != std::string_view::npos) {
        result.negative = true;
    }
    return result;
}

std::optional<ExactNumber::Kind> special(std::string_view text)
{
    // Texts over 12 characters are never specials, so blanks padding "-Infinity" past that length
    // leave it to scan, which finds no digit.
    if (text.size() > 12 || text.find_first_of("nN") == std::string_view::npos)
        return std::nullopt;  // every special has an n; numbers have none
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // The match is case-insensitive after trimming blanks; sNaN reads as plain NaN, and a sign
    // before NaN is dropped.
    if (lower == "nan" || lower == "snan")
        return ExactNumber::Kind::NaN;
    if (lower == "infinity" || lower == "inf")
        return negative ? ExactNumber::Kind::MinusInfinity : ExactNumber::Kind::PlusInfinity;
    return std::nullopt;
}

// The digits of a magnitude from place `high` down to place `low`.
std::string aligned(const std::string& digits, int exponent, int high, int low)
{
    // out[0] holds place high and each next index one place lower; the range must enclose every
    // digit's place. Example: digits 25 with exponent -1 (2.5), high 1, low -2: top is 0, so 2
    // lands at index 1 and 5 at index 2, giving 0250.
    std::string out(static_cast<size_t>(high - low + 1), '0');
    const int top = exponent + static_cast<int>(digits.size()) - 1;
    for (size_t i = 0; i < digits.size(); ++i) {
        const int place = top - static_cast<int>(i);
        out[static_cast<size_t>(high - place)] = digits[i];
    }
    return out;
}

}  // namespace

std::optional<ExactNumber> ExactNumber::read(std::string_view text, std::string_view decimalSeparator,
                                             std::string_view thousandSeparator, bool strict)
{
    ExactNumber number;
    // Specials are tried first in both modes, so a shown "-Infinity" reads as minus infinity
    // rather than as no number.
    if (const auto kind = special(text)) {
        number.kind_ = *kind;
        return number;
    }
    const auto scanned = scan(text, decimalSeparator, thousandSeparator, strict);
    if (!scanned)
        return std::nullopt;
    number.negative_ = scanned->negative;
    number.digits_ = scanned->digits;
    number.exponent_ = scanned->exponent - (static_cast<int>(scanned->digits.size()) - scanned->integerDigits);
    number.normalize();
    return number;
}

std::optional<ExactNumber> ExactNumber::parse(std::string_view text) { return read(text, ".", "", true); }

std::optional<ExactNumber> ExactNumber::parseShown(std::string_view text, const numeric::FormatSettings& fs)
{
    return read(text, fs.decimalSeparator, fs.thousandSeparator, false);
}

ExactNumber ExactNumber::ofDouble(double value)
{
    ExactNumber number;
    if (std::isnan(value)) {
        number.kind_ = Kind::NaN;
        return number;
    }
    if (std::isinf(value)) {
        number.kind_ = value < 0 ? Kind::MinusInfinity : Kind::PlusInfinity;
        return number;
    }
    // value = odd integer * 2^exponent: below 1 that takes exactly -exponent
    // decimals, which to_chars writes exactly; asking for no more than that
    // spares spelling out the zeros of all 1074 places a double may need
    int exponent = 0;
    double mantissa = std::frexp(std::fabs(value), &exponent);
    // frexp gives a mantissa in [0.5, 1); scaled by 2^53 it is an integer, so value = bits ×
    // 2^exponent. Example: 0.5 gives mantissa 0.5 and exponent 0, then exponent -53 and bits 2^52.
    exponent -= 53;
    auto bits = static_cast<unsigned long long>(std::ldexp(mantissa, 53));
    // Each trailing zero bit dropped raises the exponent by one: 0.5 ends with bits 1 and exponent
    // -1, so to_chars writes one decimal, 0.5. Zero skips this and writes 53 zeros, which
    // normalize reduces to plain zero.
    if (bits != 0)
        for (; (bits & 1) == 0; bits >>= 1)
            ++exponent;
    char buffer[1500];  // 309 integer digits or 1074 decimals, sign and point
    const auto [end, ec]
        = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, exponent < 0 ? -exponent : 0);
    (void)ec;
    return *parse(std::string_view(buffer, static_cast<size_t>(end - buffer)));
}

void ExactNumber::normalize()
{
    // Only zeros become the canonical zero: no digits, exponent 0 and no sign, which is why -0
    // equals 0.
    const auto first = digits_.find_first_not_of('0');
    if (first == std::string::npos) {
        digits_.clear();
        exponent_ = 0;
        negative_ = false;
        return;
    }
    digits_.erase(0, first);
    const auto last = digits_.find_last_not_of('0');
    // Each trailing zero dropped moves the last digit's place up one: 12500 with exponent -2
    // (125.00) becomes 125 with exponent 0.
    exponent_ += static_cast<int>(digits_.size() - 1 - last);
    digits_.erase(last + 1);
}

int ExactNumber::digitAt(int place) const
{
    if (digits_.empty() || place < exponent_ || place > highestPlace())
        return 0;
    return digits_[static_cast<size_t>(highestPlace() - place)] - '0';
}

std::string ExactNumber::plainText() const
{
    switch (kind_) {
    case Kind::NaN: return "NaN";
    case Kind::PlusInfinity: return "Infinity";
    case Kind::MinusInfinity: return "-Infinity";
    case Kind::Finite: break;
    }
    if (digits_.empty())
        return "0";
    std::string text = negative_ ? "-" : "";
    const int high = highestPlace();
    // With every digit below the units, zeros fill the places between the point and the leading
    // digit: digits 4 with exponent -5 give 0.00004.
    if (high < 0) {
        text += "0.";
        text.append(static_cast<size_t>(-high - 1), '0');
        return text + digits_;
    }
    // A positive exponent fills the lowest integer places with zeros, since digitAt returns 0
    // outside the digits: 125 with exponent 1 gives 1250.
    for (int place = high; place >= 0; --place)
        text += static_cast<char>('0' + digitAt(place));
    if (exponent_ < 0) {
        text += '.';
        for (int place = -1; place >= exponent_; --place)
            text += static_cast<char>('0' + digitAt(place));
    }
    return text;
}

std::string ExactNumber::signedText() const
{
    const std::string text = plainText();
    // Zero and the specials get no '+', so a zero difference reads 0.
    return isFinite() && !negative_ && !isZero() ? "+" + text : text;
}

ExactNumber ExactNumber::magnitude() const
{
    ExactNumber copy = *this;
    copy.negative_ = false;
    if (copy.kind_ == Kind::MinusInfinity)
        copy.kind_ = Kind::PlusInfinity;
    return copy;
}

ExactNumber operator+(const ExactNumber& a, const ExactNumber& b)
{
    // Any non-finite operand gives NaN, infinities of the same sign included.
    if (!a.isFinite() || !b.isFinite()) {
        ExactNumber nan;
        nan.kind_ = ExactNumber::Kind::NaN;
        return nan;
    }
    if (a.isZero())
        return b;
    if (b.isZero())
        return a;
    const int low = std::min(a.exponent_, b.exponent_);
    const int high = std::max(a.highestPlace(), b.highestPlace()) + 1;  // room for a carry
    const std::string x = aligned(a.digits_, a.exponent_, high, low);
    const std::string y = aligned(b.digits_, b.exponent_, high, low);
    ExactNumber sum;
    sum.exponent_ = low;
    std::string digits(x.size(), '0');
    if (a.negative_ == b.negative_) {
        int carry = 0;
        for (size_t i = x.size(); i-- > 0;) {
            const int d = (x[i] - '0') + (y[i] - '0') + carry;
            digits[i] = static_cast<char>('0' + d % 10);
            carry = d / 10;
        }
        sum.negative_ = a.negative_;
    } else {
        // Opposite signs subtract the smaller magnitude from the larger and take the larger one's
        // sign. Example: 1.5 + -2.25 spans places 1 to -2, giving 0150 and 0225; 0225 − 0150 =
        // 0075, negative, so -0.75. Equal magnitudes give all zeros, which normalize makes
        // unsigned.
        const bool xLarger = x >= y;  // equal lengths: text order is magnitude order
        const std::string& big = xLarger ? x : y;
        const std::string& small = xLarger ? y : x;
        int borrow = 0;
        for (size_t i = big.size(); i-- > 0;) {
            int d = (big[i] - '0') - (small[i] - '0') - borrow;
            borrow = d < 0;
            digits[i] = static_cast<char>('0' + (d + 10) % 10);
        }
        sum.negative_ = xLarger ? a.negative_ : b.negative_;
    }
    sum.digits_ = std::move(digits);
    sum.normalize();
    return sum;
}

ExactNumber operator-(const ExactNumber& a, const ExactNumber& b)
{
    ExactNumber negated = b;
    // Zero is left unsigned so that 0 − 0 does not come back as a negative zero.
    if (!negated.isZero())
        negated.negative_ = !negated.negative_;
    return a + negated;
}

bool operator==(const ExactNumber& a, const ExactNumber& b)
{
    if (a.kind_ != b.kind_)
        return false;
    // Non-finite values are equal by kind alone, which is how NaN equals NaN.
    if (!a.isFinite())
        return true;
    // Field equality is numeric equality only because both sides are normalized.
    return a.negative_ == b.negative_ && a.digits_ == b.digits_ && a.exponent_ == b.exponent_;
}

std::vector<DigitPosition> digitPositions(std::string_view text, const numeric::FormatSettings& fs)
{
    std::vector<DigitPosition> positions;
    std::vector<size_t> offsets;
    const auto scanned = scan(text, fs.decimalSeparator, fs.thousandSeparator, false, &offsets);
    if (!scanned)
        return positions;
    for (size_t i = 0; i < offsets.size(); ++i)
        positions.push_back({offsets[i], scanned->integerDigits - 1 - static_cast<int>(i) + scanned->exponent});
    return positions;
}

}  // namespace roundtrip
