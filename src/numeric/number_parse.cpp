/*
 * Reads number text a user typed, using the locale's separators, into a sign, integer digits, a
 * fraction and an exponent. scanNumber walks the text once: the sign, the first digit run, strict
 * three-digit groups when a grouping separator follows, then the decimal separator with its digits
 * and an optional exponent. It fails unless every character is used. trimBlanks is a separate step
 * that removes only ASCII blanks.
 */
#include "numeric/number_parse.h"

namespace numeric::detail {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t digitRun(std::string_view s, std::size_t i)
{
    std::size_t j = i;
    while (j < s.size() && isDigit(s[j]))
        ++j;
    return j - i;
}

bool startsWithAt(std::string_view s, std::size_t i, std::string_view what)
{
    // An empty separator never matches, so it cannot make a decimal point appear at every
    // position.
    return !what.empty() && s.substr(i, what.size()) == what;
}

}  // namespace

std::string_view trimBlanks(std::string_view text)
{
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::optional<ScannedNumber> scanNumber(std::string_view s, const FormatSettings& fs, bool allowExponent,
                                        ScanProblem* problem)
{
    ScanProblem ignored;
    // why starts as NotANumber so that each early return below reports that; only the leading-zero
    // case overwrites it.
    ScanProblem& why = problem ? *problem : ignored;
    why = ScanProblem::NotANumber;
    ScannedNumber out;
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        out.negative = s[i++] == '-';

    const std::size_t intStart = i;
    std::size_t run = digitRun(s, i);
    i += run;
    // Settings whose two separators agree cannot tell grouping from decimals;
    // the decimal separator wins.
    const bool grouping = fs.thousandSeparator != fs.decimalSeparator;
    // With '.' grouping and ',' decimals, "1.234,5" reads integer "1234" and fraction "5".
    // "12345.678" fails on its five-digit first group, and "1.23" fails on its short group.
    if (run > 0 && grouping && groupingSeparatorAt(s, i, fs.thousandSeparator) > 0) {
        // Grouped: a first group of 1..3 digits, then separator + exactly 3 digits.
        // Stricter than needed on purpose: with '.' grouping, "1.5" is a typing
        // mistake, not fifteen.
        if (s[intStart] == '0') {
            why = ScanProblem::LeadingZeroGroup;
            return std::nullopt;
        }
        if (run > 3)
            return std::nullopt;
        out.integer.assign(s.substr(intStart, run));
        // The loop advances by the length groupingSeparatorAt reports, which can differ from the
        // separator's own size when a keyboard variant was typed.
        while (std::size_t sep = groupingSeparatorAt(s, i, fs.thousandSeparator)) {
            std::size_t j = i + sep;
            if (digitRun(s, j) != 3)
                return std::nullopt;
            out.integer.append(s.substr(j, 3));
            i = j + 3;
        }
    } else {
        out.integer.assign(s.substr(intStart, run));
    }

    if (startsWithAt(s, i, fs.decimalSeparator)) {
        i += fs.decimalSeparator.size();
        std::size_t frac = digitRun(s, i);
        out.fraction = s.substr(i, frac);
        i += frac;
    }
    if (out.integer.empty() && out.fraction.empty())
        return std::nullopt;

    if (allowExponent && i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        // The exponent view keeps its sign; "1e" or "1e+" with no digits fails.
        std::size_t start = ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        std::size_t digits = digitRun(s, i);
        if (digits == 0)
            return std::nullopt;
        i += digits;
        out.exponent = s.substr(start, i - start);
    }
    if (i != s.size())
        return std::nullopt;
    why = ScanProblem::None;
    return out;
}

}  // namespace numeric::detail
