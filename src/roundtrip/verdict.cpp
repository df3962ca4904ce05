/*
 * Reads a value's text into a Reading, judges what one step of the round trip did by comparing a
 * source Reading with a result Reading, and words and marks the verdict. readPlain and readShown
 * differ only in the parser they hand to reading(), which decides Null, NoNumber or Number. judge
 * takes its decisions in a fixed order (both NULL, any text without a number, one-sided NULL,
 * equality, double range, rounding) and only the last steps fill delta and firstDifference.
 * describe and markPlace turn a verdict into words and a bracketed digit.
 */
#include "roundtrip/verdict.h"

#include <algorithm>
#include <limits>

namespace roundtrip {

namespace {
// Text of spaces only, or empty, reads as Null whatever the parser returned; only other text that
// fails to parse becomes NoNumber.
Reading reading(std::optional<ExactNumber> number, std::string_view text)
{
    if (text.find_first_not_of(' ') == std::string_view::npos)
        return {};
    if (!number)
        return {Reading::State::NoNumber, {}};
    return {Reading::State::Number, *number};
}
}  // namespace

Reading readPlain(std::string_view text) { return reading(ExactNumber::parse(text), text); }

Reading readShown(std::string_view text, const numeric::FormatSettings& fs)
{
    return reading(ExactNumber::parseShown(text, fs), text);
}

std::optional<int> firstDifferingPlace(const ExactNumber& a, const ExactNumber& b)
{
    if (!a.isFinite() || !b.isFinite() || a == b)
        return std::nullopt;
    // A zero has no written digits, so the other side's leading digit is the first to differ: 0
    // against 0.05 gives place -2, "decimal 2".
    if (a.isZero() || b.isZero())
        return (a.isZero() ? b : a).highestPlace();
    const int high = std::max(a.highestPlace(), b.highestPlace());
    // With opposite signs the values already differ at the higher of the two leading places: 5
    // against -0.3 gives place 0, "units".
    if (a.negative() != b.negative())
        return high;
    // Scans from the higher leading place down to the lower last place, unwritten digits counting
    // as 0: 1.2345 against 1.2346 matches at places 0 to -3 and differs at -4.
    const int low = std::min(a.lowestPlace(), b.lowestPlace());
    for (int place = high; place >= low; --place)
        if (a.digitAt(place) != b.digitAt(place))
            return place;
    return std::nullopt;  // unreachable: unequal numbers differ somewhere
}

Verdict judge(const Reading& source, const Reading& result, Rounding rounding)
{
    using State = Reading::State;
    Verdict verdict;
    // The order of the checks decides mixed cases: NoNumber on either side wins over a NULL on the
    // other, and a NULL on just one side counts as DigitsLost.
    if (source.state == State::Null && result.state == State::Null) {
        verdict.kind = Verdict::Kind::Null;
        return verdict;
    }
    if (source.state == State::NoNumber || result.state == State::NoNumber) {
        verdict.kind = Verdict::Kind::NoNumber;
        return verdict;
    }
    if (source.state == State::Null || result.state == State::Null) {
        verdict.kind = Verdict::Kind::DigitsLost;  // a value appeared or went
        return verdict;
    }
    const ExactNumber& from = source.number;
    const ExactNumber& to = result.number;
    // Equal numbers keep the default kind, Exact.
    if (from == to)
        return verdict;
    verdict.kind = Verdict::Kind::DigitsLost;
    if (from.isFinite()) {
        // a double cannot hold it: say so rather than count lost digits
        static const ExactNumber largest = ExactNumber::ofDouble(std::numeric_limits<double>::max());
        static const ExactNumber smallest = ExactNumber::ofDouble(std::numeric_limits<double>::denorm_min());
        const auto infinity = from.negative() ? ExactNumber::Kind::MinusInfinity : ExactNumber::Kind::PlusInfinity;
        // Only an infinity of the source's own sign, from a source whose magnitude is above the
        // largest double, counts as out of range; any other infinity stays DigitsLost.
        if (to.kind() == infinity && (largest - from.magnitude()).negative()) {
            verdict.kind = Verdict::Kind::BeyondDoubleRange;
            return verdict;
        }
        if (to.isZero() && (from.magnitude() - smallest).negative()) {
            verdict.kind = Verdict::Kind::BelowDoubleRange;
            return verdict;
        }
    }
    // Infinities on either side have no digits to count, so the verdict stays DigitsLost with no
    // delta or place.
    if (!from.isFinite() || !to.isFinite())
        return verdict;
    verdict.delta = to - from;
    verdict.firstDifference = firstDifferingPlace(from, to);
    if (rounding.mode != Rounding::Mode::None) {
        // Example: rounding to 4 decimals, source 1.23456, result 1.2346. Then half is 5e-5 and
        // delta is 4e-5, and the result has 4 decimals, so the verdict is Rounded. A delta of
        // exactly half also passes, which is the "either way at a tie".
        const int decimals = rounding.mode == Rounding::Mode::ToDecimals ? rounding.decimals : to.decimals();
        // nearest, either way at a tie: a binary value just below a decimal tie rounds down
        ExactNumber half;
        if (const auto parsed = ExactNumber::parse("5e" + std::to_string(-decimals - 1)))
            half = *parsed;
        if (to.decimals() <= decimals && !(half - verdict.delta.magnitude()).negative())
            verdict.kind = Verdict::Kind::Rounded;
    }
    return verdict;
}

Verdict refused(std::string message)
{
    Verdict verdict;
    verdict.kind = Verdict::Kind::Refused;
    verdict.message = std::move(message);
    return verdict;
}

// Place -4 gives "decimal 4", 0 gives "units", and 3 gives "10^3"; place 1 is written "10^1".
std::string placeName(int place)
{
    if (place < 0)
        return "decimal " + std::to_string(-place);
    if (place == 0)
        return "units";
    return "10^" + std::to_string(place);
}

std::string withDecimalSeparator(std::string_view plainText, const numeric::FormatSettings& fs)
{
    std::string text(plainText);
    // Only the first '.' is replaced, and nothing changes when the settings already use '.'.
    if (const auto point = text.find('.'); point != std::string::npos && fs.decimalSeparator != ".")
        text.replace(point, 1, fs.decimalSeparator);
    return text;
}

std::string describe(const Verdict& verdict, const numeric::FormatSettings& fs)
{
    switch (verdict.kind) {
    case Verdict::Kind::Exact: return "exact";
    case Verdict::Kind::Null: return "NULL";
    case Verdict::Kind::BeyondDoubleRange: return "beyond the double's range";
    case Verdict::Kind::BelowDoubleRange: return "below the double's range";
    case Verdict::Kind::Rounded: return "rounded by " + withDecimalSeparator(verdict.delta.signedText(), fs);
    case Verdict::Kind::DigitsLost:
        return verdict.firstDifference ? "digits lost from " + placeName(*verdict.firstDifference) : "digits lost";
    case Verdict::Kind::NoNumber: return "no number";
    case Verdict::Kind::Refused: return "refused: " + verdict.message;
    }
    // Reached only for a value outside the enum's named kinds.
    return {};
}

std::string markPlace(std::string_view text, int place, const numeric::FormatSettings& fs)
{
    const auto positions = digitPositions(text, fs);
    // A digit written at the place is bracketed where it stands, whatever grouping or exponent the
    // text carries.
    for (const DigitPosition& digit : positions)
        if (digit.place == place)
            return std::string(text.substr(0, digit.offset)) + "[" + text[digit.offset] + "]"
                + std::string(text.substr(digit.offset + 1));
    // Zeros are written out only past the text's last digit, and only when that digit is at units
    // or below and no exponent follows it. Example: "1.2" at place -3 has its last digit at -1, so
    // one zero is inserted, giving "1.20[0]". "12" at place -2 starts with the separator, giving
    // "12.0[0]".
    if (!positions.empty() && place < positions.back().place) {
        const size_t after = positions.back().offset + 1;
        const bool exponent = after < text.size() && (text[after] == 'e' || text[after] == 'E');
        if (!exponent && positions.back().place <= 0) {
            std::string zeros = positions.back().place == 0 ? fs.decimalSeparator : "";
            zeros.append(static_cast<size_t>(positions.back().place - place - 1), '0');
            return std::string(text.substr(0, after)) + zeros + "[0]" + std::string(text.substr(after));
        }
    }
    // Any other place, such as a higher one the text does not write, is named after the unchanged
    // text.
    return std::string(text) + " (" + placeName(place) + ")";
}

}  // namespace roundtrip
