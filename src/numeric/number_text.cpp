/*
 * Turns a double or a decimal into general, fixed or currency text with the settings' separators.
 * Each template first returns the special text for NaN or an infinity. It then asks the source for
 * a DigitString rounded to significant digits (scientific) or to decimals (fixed) and lays those
 * digits out. The public overloads only instantiate the templates for DoubleDigits and
 * DecimalDigits.
 */
#include "numeric/number_text.h"

#include <algorithm>

namespace numeric::detail {

namespace {

// Exponent digits without padding: "E3", "E-6".
void appendExponent(std::string& out, int e)
{
    out.push_back('E');
    if (e < 0)
        out.push_back('-');
    out += std::to_string(e < 0 ? -e : e);
}

template <class Source> std::string general(const Source& v, int precision, const FormatSettings& fs)
{
    if (v.special() != Special::None)
        return specialText(v.special());
    if (v.isZero())
        return "0";
    precision = std::clamp(precision, 1, kMaxSignificant);
    DigitString d;
    v.scientific(precision, d);
    // Trailing zeros are dropped down to one digit, so a value that rounds to 1.50 shows as 1.5.
    int n = std::min(d.count, precision);
    while (n > 1 && d.digits[n - 1] == '0')
        --n;
    std::string out;
    if (v.negative())
        out.push_back('-');
    const int e = d.exponent;
    // With precision 15, an exponent of 15 or more, or one below -5, gives E notation. So 1.2e-6
    // shows 1.2E-6 and 123.45 stays 123.45. 0.00012 (exponent -4) shows as 0, the separator, three
    // zeros, then 12.
    if (e >= precision || e < -5) {
        out.push_back(d.digits[0]);
        if (n > 1) {
            out += fs.decimalSeparator;
            out.append(d.digits + 1, std::size_t(n - 1));
        }
        appendExponent(out, e);
    } else if (e >= 0) {
        // Uses d.at because integer positions up to e can lie past the n digits kept; for 1200, n
        // is trimmed to 2.
        for (int i = 0; i <= e; ++i)
            out.push_back(d.at(i));
        if (n > e + 1) {
            out += fs.decimalSeparator;
            out.append(d.digits + e + 1, std::size_t(n - e - 1));
        }
    } else {
        out.push_back('0');
        out += fs.decimalSeparator;
        out.append(std::size_t(-e - 1), '0');
        out.append(d.digits, std::size_t(n));
    }
    return out;
}

template <class Source>
void appendFixed(std::string& out, const Source& v, int decimals, bool grouping, const FormatSettings& fs, bool& zero)
{
    DigitString d;
    v.fixed(decimals, d);
    zero = d.zero;
    appendIntegerDigits(out, d, 1, grouping, fs);
    if (decimals > 0) {
        out += fs.decimalSeparator;
        for (int k = 0; k < decimals; ++k)
            out.push_back(d.at(d.intCount + k));
    }
}

template <class Source> std::string fixed(const Source& v, int decimals, bool grouping, const FormatSettings& fs)
{
    if (v.special() != Special::None)
        return specialText(v.special());
    // The sign is written first and removed later, because only after rounding is it known whether
    // the value became zero. So -0.001 with 2 decimals gives "0.00", not "-0.00".
    std::string out = "-";
    bool zero = true;
    appendFixed(out, v, std::max(decimals, 0), grouping, fs, zero);
    if (!v.negative() || zero)
        out.erase(0, 1);
    return out;
}

template <class Source> std::string currency(const Source& v, const FormatSettings& fs)
{
    if (v.special() != Special::None)
        return specialText(v.special());
    std::string number;
    bool zero = true;
    appendFixed(number, v, std::clamp(fs.currencyDecimals, 0, kMaxFixedDecimals), true, fs, zero);
    std::string out = v.negative() && !zero ? "-" : "";
    const std::string& symbol = fs.currencyString;
    // Formats 1 and 3 put the symbol after the number, formats 2 and 3 add a space, and any other
    // value acts like 0. With format 3, symbol €, 2 decimals and the default separators, -1234.5
    // gives "-1,234.50 €". The minus always comes first.
    const bool space = fs.currencyFormat == 2 || fs.currencyFormat == 3;
    const bool after = fs.currencyFormat == 1 || fs.currencyFormat == 3;
    if (symbol.empty())
        return out + number;
    if (after)
        return out + number + (space ? " " : "") + symbol;
    return out + symbol + (space ? " " : "") + number;
}

}  // namespace

const char* specialText(Special s)
{
    switch (s) {
    case Special::NaN: return "NaN";
    case Special::PlusInf: return "Infinity";
    case Special::MinusInf: return "-Infinity";
    case Special::None: break;
    }
    return "";
}

void appendIntegerDigits(std::string& out, const DigitString& d, int minDigits, bool grouping, const FormatSettings& fs)
{
    const int shown = std::max(d.intCount, minDigits);
    const int padding = shown - d.intCount;
    grouping = grouping && !fs.thousandSeparator.empty();
    // A separator follows a digit when the digits left after it are a positive multiple of 3. For
    // 1234567 that is after the 1 (6 left) and after the 4 (3 left), giving 1,234,567. A minDigits
    // of 1 makes an empty integer part print as 0.
    for (int t = 0; t < shown; ++t) {
        out.push_back(t < padding ? '0' : d.digits[t - padding]);
        int left = shown - 1 - t;
        if (grouping && left > 0 && left % 3 == 0)
            out += fs.thousandSeparator;
    }
}

std::string generalText(const DoubleDigits& v, int precision, const FormatSettings& fs)
{
    return general(v, precision, fs);
}
std::string generalText(const DecimalDigits& v, int precision, const FormatSettings& fs)
{
    return general(v, precision, fs);
}

std::string plainText(const Decimal& v, const FormatSettings& fs)
{
    std::string s = v.toPlainString();
    // Only the first '.' in toPlainString's text is replaced by the locale's separator.
    if (fs.decimalSeparator != ".") {
        auto dot = s.find('.');
        if (dot != std::string::npos)
            s.replace(dot, 1, fs.decimalSeparator);
    }
    return s;
}

std::string fixedText(const DoubleDigits& v, int decimals, bool grouping, const FormatSettings& fs)
{
    return fixed(v, decimals, grouping, fs);
}
std::string fixedText(const DecimalDigits& v, int decimals, bool grouping, const FormatSettings& fs)
{
    return fixed(v, decimals, grouping, fs);
}

std::string currencyText(const DoubleDigits& v, const FormatSettings& fs) { return currency(v, fs); }
std::string currencyText(const DecimalDigits& v, const FormatSettings& fs) { return currency(v, fs); }

}  // namespace numeric::detail
