#include "numeric/field_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "numeric/digit_string.h"
#include "numeric/int128_digits.h"
#include "numeric/mask_format.h"
#include "numeric/number_parse.h"
#include "numeric/number_text.h"

namespace numeric {

using namespace detail;

namespace {

int generalPrecision(const NumericFieldFormat& f) { return f.precision > 0 ? f.precision : FloatFieldPrecision; }

const std::string& editMask(const NumericFieldFormat& f)
{
    return f.editFormat.empty() ? f.displayFormat : f.editFormat;
}

std::string withSeparator(std::string text, const FormatSettings& fs)
{
    if (fs.decimalSeparator != ".") {
        auto dot = text.find('.');
        if (dot != std::string::npos)
            text.replace(dot, 1, fs.decimalSeparator);
    }
    return text;
}

// A double typed back must give the same double, so its text without a mask
// in the edit is the shortest one that does.
std::string roundTripText(double v, const FormatSettings& fs) { return withSeparator(shortestRoundTrip(v), fs); }

std::string quoted(std::string_view text)
{
    std::string q = "\"";
    q.append(text);
    q += '"';
    return q;
}

[[noreturn]] void invalid(std::string_view field, std::string_view text)
{
    throw ParseError("Invalid value " + quoted(text) + " for field " + std::string(field));
}

// Says why a text is no number where the reason is not plain to see.
[[noreturn]] void notANumber(std::string_view field, std::string_view text, ScanProblem problem,
                             const FormatSettings& fs)
{
    if (problem == ScanProblem::LeadingZeroGroup)
        throw ParseError("Invalid value " + quoted(text) + " for field " + std::string(field) + ": "
                         + quoted(fs.thousandSeparator) + " groups thousands here and a number cannot start with"
                         + " a group of 0; the decimal separator is " + quoted(fs.decimalSeparator));
    invalid(field, text);
}

[[noreturn]] void outOfRange(std::string_view field, std::string_view text, std::string_view detail)
{
    throw ParseError("Value " + quoted(text) + " is out of range for field " + std::string(field)
                     + std::string(detail));
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

std::optional<double> specialValue(std::string_view t)
{
    if (equalsIgnoringCase(t, "NaN"))
        return std::numeric_limits<double>::quiet_NaN();
    bool negative = !t.empty() && t[0] == '-';
    if (!t.empty() && (t[0] == '-' || t[0] == '+'))
        t.remove_prefix(1);
    if (equalsIgnoringCase(t, "Infinity") || equalsIgnoringCase(t, "Inf"))
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    return std::nullopt;
}

// The power of ten an exponent text ("-19", "+3", "3") stands for, held at
// a bound far beyond every column and every text's own digits: 1E999999999
// costs what 1E99 costs and still reads as beyond the column.
long long exponentValue(std::string_view exponent)
{
    constexpr long long Bound = 1'000'000'000'000LL;
    bool negative = false;
    if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
        negative = exponent[0] == '-';
        exponent.remove_prefix(1);
    }
    long long value = 0;
    for (char c : exponent)
        value = std::min(value * 10 + (c - '0'), Bound);
    return negative ? -value : value;
}

// Rough power of ten of the leading digit, for telling overflow from underflow.
long magnitudeOf(const ScannedNumber& n)
{
    long e = 0;
    auto exp = n.exponent;
    bool negExp = !exp.empty() && exp[0] == '-';
    if (!exp.empty() && (exp[0] == '+' || exp[0] == '-'))
        exp.remove_prefix(1);
    for (char c : exp) {
        e = e * 10 + (c - '0');
        if (e > 100000)
            break;
    }
    if (negExp)
        e = -e;
    auto first = n.integer.find_first_not_of('0');
    if (first != std::string::npos)
        return e + long(n.integer.size() - first) - 1;
    auto f = n.fraction.find_first_not_of('0');
    if (f == std::string_view::npos)
        return -1000000;  // zero
    return e - long(f) - 1;
}

}  // namespace

std::string_view editFormatByKind(const NumericFieldFormat& f)
{
    return f.kind == FieldKind::None ? std::string_view() : std::string_view(f.editFormat);
}

std::string_view displayFormatByKind(const NumericFieldFormat& f)
{
    return f.kind == FieldKind::None ? std::string_view() : std::string_view(f.displayFormat);
}

std::string displayText(const NumericFieldFormat& f, double value, const FormatSettings& fs)
{
    if (!f.displayFormat.empty())
        return formatFloat(value, f.displayFormat, fs);
    DoubleDigits v(value);
    if (f.kind != FieldKind::Float)
        return v.special() != Special::None ? specialText(v.special()) : roundTripText(value, fs);
    if (f.currency)
        return currencyText(v, fs);
    return generalText(v, generalPrecision(f), fs);
}

std::string displayText(const NumericFieldFormat& f, const Decimal& value, const FormatSettings& fs)
{
    if (!f.displayFormat.empty())
        return formatDecimal(value, f.displayFormat, fs);
    if (f.kind != FieldKind::Float)
        return plainText(value, fs);
    DecimalDigits v(value);
    if (f.currency)
        return currencyText(v, fs);
    return generalText(v, generalPrecision(f), fs);
}

std::string editText(const NumericFieldFormat& f, double value, const FormatSettings& fs)
{
    if (value == 0)
        value = 0.0;  // -0 is zero: shown as "0" here as in the display text
    if (const std::string& mask = editMask(f); !mask.empty())
        return formatFloat(value, mask, fs);
    DoubleDigits v(value);
    if (v.special() != Special::None)
        return specialText(v.special());
    if (f.kind == FieldKind::Float && f.currency)
        return fixedText(v, fs.currencyDecimals, false, fs);
    return roundTripText(value, fs);
}

std::string editText(const NumericFieldFormat& f, const Decimal& value, const FormatSettings& fs)
{
    if (const std::string& mask = editMask(f); !mask.empty())
        return formatDecimal(value, mask, fs);
    if (f.kind == FieldKind::Float && f.currency)
        return fixedText(DecimalDigits(value), fs.currencyDecimals, false, fs);
    return plainText(value, fs);
}

std::optional<double> parseFloatText(std::string_view fieldName, std::string_view text, const FormatSettings& fs)
{
    const std::string_view t = trimBlanks(text);
    if (t.empty())
        return std::nullopt;
    // The words a float field shows for DECFLOAT's specials read back as them.
    if (auto special = specialValue(t))
        return *special;
    ScanProblem problem;
    auto n = scanNumber(t, fs, true, &problem);
    if (!n)
        notANumber(fieldName, t, problem, fs);

    std::string plain;
    plain.reserve(n->integer.size() + n->fraction.size() + n->exponent.size() + 4);
    if (n->negative)
        plain += '-';
    plain += n->integer.empty() ? std::string_view("0") : std::string_view(n->integer);
    if (!n->fraction.empty()) {
        plain += '.';
        plain += n->fraction;
    }
    if (!n->exponent.empty()) {
        plain += 'e';
        plain += n->exponent;
    }
    double value = 0;
    auto r = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    // A float field holds a double: storing infinity or zero for a number
    // typed would change it without a word.
    if (r.ec == std::errc::result_out_of_range) {
        if (magnitudeOf(*n) > 0)
            outOfRange(fieldName, t, " (beyond the double's range: at most about 1.8E308 in magnitude)");
        outOfRange(fieldName, t,
                   " (below the double's range: it would be stored as 0; the smallest is about 4.9E-324)");
    }
    if (r.ec != std::errc() || r.ptr != plain.data() + plain.size())
        invalid(fieldName, t);
    return value;
}

std::optional<Decimal> parseDecimalText(std::string_view fieldName, std::string_view text, int precision, int scale,
                                        const FormatSettings& fs)
{
    const std::string_view t = trimBlanks(text);
    if (t.empty())
        return std::nullopt;
    ScanProblem problem;
    auto n = scanNumber(t, fs, true, &problem);
    if (!n)
        notANumber(fieldName, t, problem, fs);

    if (precision <= 0 || precision > Decimal::kMaxDigits)
        precision = Decimal::kMaxDigits;
    scale = std::clamp(scale, 0, Decimal::kMaxScale);
    const int maxInteger = std::max(0, precision - scale);

    // The typed digits as one run with the point `point` digits into it:
    // the exponent only moves the point, so 1.5E3 and 1500 are the same
    // digits and go through the same one rounding below.
    const std::string_view integer = n->integer, fraction = n->fraction;
    const auto count = static_cast<long long>(integer.size() + fraction.size());
    const long long point = static_cast<long long>(integer.size()) + exponentValue(n->exponent);
    const auto digitAt = [&](long long i) -> unsigned {
        if (i < 0 || i >= count)
            return 0;
        const auto k = static_cast<std::size_t>(i);
        return unsigned((k < integer.size() ? integer[k] : fraction[k - integer.size()]) - '0');
    };
    long long first = 0;  // the first digit that is not 0
    while (first < count && digitAt(first) == 0)
        ++first;
    const long long integerDigits = first < count ? std::max(0LL, point - first) : 0;
    if (integerDigits > maxInteger)
        outOfRange(fieldName, t, " (at most " + std::to_string(maxInteger) + " digits before the decimal separator)");

    // at most precision digits: the integer ones and `scale` decimals
    u128 coefficient = 0;
    for (long long i = point - integerDigits; i < point + scale; ++i)
        coefficient = coefficient * 10 + digitAt(i);
    // Half away from zero, as the engine assigns to a scaled column.
    if (digitAt(point + scale) >= 5)
        ++coefficient;
    // only the rounding can carry into one more integer digit
    if (coefficient >= pow10u128(maxInteger + scale))
        outOfRange(fieldName, t,
                   " (it rounds to " + std::to_string(maxInteger + 1) + " digits before the decimal separator at "
                       + std::to_string(scale) + " decimals; at most " + std::to_string(maxInteger) + " fit)");

    auto value = __int128(coefficient);
    return Decimal{n->negative ? -value : value, scale};
}

namespace {
// The digits of an engine text; nullopt for a special or no number.
std::optional<ScannedNumber> scanPlain(std::string_view text)
{
    static const FormatSettings plain{".", ""};
    return scanNumber(trimBlanks(text), plain, true);
}

// from_chars leaves its result untouched on a range error: which side was left?
double saturated(const ScannedNumber& n)
{
    const double magnitude = magnitudeOf(n) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return n.negative ? -magnitude : magnitude;
}
}  // namespace

std::optional<double> nearestDouble(std::string_view text)
{
    text = trimBlanks(text);
    if (auto special = specialValue(text))
        return *special;
    if (equalsIgnoringCase(text, "sNaN") || equalsIgnoringCase(text, "-sNaN") || equalsIgnoringCase(text, "-NaN"))
        return std::numeric_limits<double>::quiet_NaN();
    auto n = scanPlain(text);
    if (!n)
        return std::nullopt;
    std::string_view digits = text;
    if (digits.starts_with('-') || digits.starts_with('+'))
        digits.remove_prefix(1);
    double value = 0;
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (r.ec == std::errc::result_out_of_range)
        return saturated(*n);
    if (r.ec != std::errc() || r.ptr != digits.data() + digits.size())
        return std::nullopt;
    return n->negative ? -value : value;
}

DoubleRange doubleRangeOf(std::string_view text)
{
    auto n = scanPlain(text);
    if (!n)
        return DoubleRange::Inside;  // specials are doubles too
    std::string_view digits = trimBlanks(text);
    if (digits.starts_with('-') || digits.starts_with('+'))
        digits.remove_prefix(1);
    double value = 0;
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (r.ec != std::errc::result_out_of_range)
        return DoubleRange::Inside;
    return magnitudeOf(*n) > 0 ? DoubleRange::Beyond : DoubleRange::Below;
}

std::string textForRounding(double value, int digits)
{
    DoubleDigits v(value);
    const std::string shortest = shortestRoundTrip(value);
    if (v.special() != Special::None || value == 0)
        return shortest;
    // the shortest text fits the column: it goes as that text, written as
    // the DECFLOAT(34) columns get it
    std::string shortestDigits;
    for (char c : shortest.substr(0, shortest.find('E')))
        if (c >= '0' && c <= '9')
            shortestDigits += c;
    shortestDigits.erase(0, shortestDigits.find_first_not_of('0'));
    shortestDigits.erase(shortestDigits.find_last_not_of('0') + 1);
    const std::size_t kept = std::size_t(std::max(digits, 1));
    if (shortestDigits.size() <= kept)
        return shortest;
    // every digit of a double: at most 767 significant ones
    char exact[800];
    const auto r = std::to_chars(exact, exact + sizeof exact, value, std::chars_format::scientific, 780);
    const std::string_view text(exact, std::size_t(r.ptr - exact));
    const std::size_t e = text.find('e');
    std::string significant;
    for (char c : text.substr(0, e))
        if (c >= '0' && c <= '9')
            significant += c;
    if (significant.size() > kept + 3) {
        const bool more = significant.find_first_not_of('0', kept + 3) != std::string::npos;
        significant.resize(kept + 3);
        significant += more ? '1' : '0';
    }
    significant.erase(std::max<std::size_t>(significant.find_last_not_of('0') + 1, 1));
    std::string out = value < 0 ? "-" : "";
    out += significant[0];
    if (significant.size() > 1) {
        out += '.';
        out.append(significant, 1);
    }
    out += 'E';
    out.append(text.substr(e + 1));
    return out;
}

std::string shortestRoundTrip(double value)
{
    DoubleDigits v(value);
    if (v.special() != Special::None)
        return specialText(v.special());
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    std::string s(buf, r.ptr);
    if (s.find('e') == std::string::npos) {
        // Plain notation of a large double spells out its exact binary
        // integer (12345678901234567168), digits nobody typed; the shortest
        // digits in scientific notation read back to the same double.
        char sci[32];
        auto q = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
        const std::string_view mantissa(sci, static_cast<std::size_t>(std::find(sci, q.ptr, 'e') - sci));
        const auto significant = [](std::string_view text) {
            const auto first = text.find_first_of("123456789");
            const auto last = text.find_last_of("123456789");
            if (first == std::string_view::npos)
                return std::size_t{0};
            std::size_t n = 0;
            for (auto i = first; i <= last; ++i)
                n += text[i] >= '0' && text[i] <= '9';
            return n;
        };
        if (significant(s) > significant(mantissa))
            s.assign(sci, q.ptr);
    }
    if (auto e = s.find('e'); e != std::string::npos)
        s[e] = 'E';
    return s;
}

}  // namespace numeric
