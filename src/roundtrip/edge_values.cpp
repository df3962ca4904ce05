/*
 * Generates the corpus's input texts for one column type from a seeded random engine, so a type
 * and seed repeat their sequence with the same standard library. next picks one of ten makers for
 * a DECFLOAT type or one of seven for an exact type. Each maker builds a text aimed at one edge
 * and tags it with its EdgeClass: the type's limits, its scale and rounding ties, 15 to 17
 * significant digits, 2^53, the double's range, specials, or an ordinary value. The helpers
 * digits, sign and scaled are shared by the makers and draw from the same engine.
 */
#include "roundtrip/edge_values.h"

#include <algorithm>
#include <array>

namespace roundtrip {

namespace {

// Strips leading zeros; an all-zero or empty string becomes "0".
std::string withoutLeadingZeros(std::string digits)
{
    const auto first = digits.find_first_not_of('0');
    return first == std::string::npos ? "0" : digits.substr(first);
}

}  // namespace

// These names fill the corpus's edge column; the last return covers a value outside the
// enumeration.
std::string_view edgeClassName(EdgeClass edge)
{
    switch (edge) {
    case EdgeClass::Largest: return "largest";
    case EdgeClass::Smallest: return "smallest";
    case EdgeClass::ScaleBoundary: return "scale-boundary";
    case EdgeClass::TieAtScale: return "tie";
    case EdgeClass::SignificantDigits: return "significant-15-17";
    case EdgeClass::NearPow53: return "near-2^53";
    case EdgeClass::NearDoubleMax: return "near-double-max";
    case EdgeClass::NearDoubleMin: return "near-double-min";
    case EdgeClass::Special: return "special";
    case EdgeClass::Ordinary: return "ordinary";
    }
    return "ordinary";
}

EdgeValues::EdgeValues(db::ColumnType type, std::uint64_t seed) : type_(type), random_(seed) { }

// Only the first digit can be forced non-zero, so a count of 3 with leadingNonZero gives 100 to
// 999; a count of 0 gives an empty string.
std::string EdgeValues::digits(int count, bool leadingNonZero)
{
    std::string out;
    for (int i = 0; i < count; ++i) {
        const bool nonZero = leadingNonZero && i == 0;
        out += static_cast<char>('0' + std::uniform_int_distribution<int>(nonZero ? 1 : 0, 9)(random_));
    }
    return out;
}

// About half the draws are negative; a positive value gets no plus sign.
std::string EdgeValues::sign() { return random_() % 2 ? "-" : ""; }

// integer and fraction digits as one plain number
std::string EdgeValues::scaled(std::string integer, std::string fraction) const
{
    // Integer digits lose their leading zeros and fraction digits keep theirs, so ("007", "050")
    // gives "7.050"; an empty fraction gives no point.
    integer = withoutLeadingZeros(integer);
    return fraction.empty() ? integer : integer + "." + fraction;
}

EdgeValue EdgeValues::next()
{
    using Maker = EdgeValue (EdgeValues::*)();
    // specials and the double's limits only where the column is a float
    static constexpr std::array<Maker, 10> decFloat
        = {&EdgeValues::largest,     &EdgeValues::smallest,  &EdgeValues::scaleBoundary, &EdgeValues::tie,
           &EdgeValues::significant, &EdgeValues::nearPow53, &EdgeValues::nearDoubleMax, &EdgeValues::nearDoubleMin,
           &EdgeValues::special,     &EdgeValues::ordinary};
    static constexpr std::array<Maker, 7> exact
        = {&EdgeValues::largest,     &EdgeValues::smallest,  &EdgeValues::scaleBoundary, &EdgeValues::tie,
           &EdgeValues::significant, &EdgeValues::nearPow53, &EdgeValues::ordinary};
    // Each choice takes a draw modulo the table's size, so every maker comes up about equally
    // often.
    const Maker maker = type_.isDecFloat() ? decFloat[random_() % decFloat.size()] : exact[random_() % exact.size()];
    return (this->*maker)();
}

EdgeValue EdgeValues::largest()
{
    // precision nines written as 9.99…E+largestExponent; precision 16 gives "9." and fifteen
    // nines.
    if (type_.isDecFloat())
        return {sign() + "9." + std::string(static_cast<size_t>(type_.precision() - 1), '9') + "E+"
                    + std::to_string(type_.largestExponent()),
                EdgeClass::Largest};
    // The integer digits are precision minus scale, so NUMERIC(16,4) gives twelve nines, a point
    // and four nines.
    const int integer = type_.precision() - type_.scale();
    return {sign()
                + scaled(std::string(static_cast<size_t>(integer), '9'),
                         std::string(static_cast<size_t>(type_.scale()), '9')),
            EdgeClass::Largest};
}

EdgeValue EdgeValues::smallest()
{
    if (type_.isDecFloat()) {
        // the smallest subnormal, or the smallest normal value
        const int exponent
            = random_() % 2 ? type_.smallestExponent() : type_.smallestExponent() + type_.precision() - 1;
        return {sign() + "1E" + std::to_string(exponent), EdgeClass::Smallest};
    }
    // The least step is 1 at scale 0 and otherwise one unit of the last place, so scale 4 gives
    // "0.0001".
    if (type_.scale() == 0)
        return {sign() + "1", EdgeClass::Smallest};
    return {sign() + "0." + std::string(static_cast<size_t>(type_.scale() - 1), '0') + "1", EdgeClass::Smallest};
}

EdgeValue EdgeValues::scaleBoundary()
{
    if (type_.isDecFloat()) {
        // the whole coefficient, or one digit more than it holds
        const int count = type_.precision() + static_cast<int>(random_() % 2);
        const std::string d = digits(count, true);
        const int exponent = std::uniform_int_distribution<int>(-40, 40)(random_);
        return {sign() + d.substr(0, 1) + "." + d.substr(1) + "E" + std::to_string(exponent), EdgeClass::ScaleBoundary};
    }
    const int maxInteger = type_.precision() - type_.scale();
    // integer digits at the limit, one beyond it, or few; decimals around the scale
    const int integerChoices[] = {maxInteger, maxInteger + 1, std::min(maxInteger, 1), 0};
    const int integer = std::max(0, integerChoices[random_() % 4]);
    const int fraction = std::max(0, type_.scale() + std::uniform_int_distribution<int>(-1, 1)(random_));
    // An integer part of 0 is written as "0", so a digit always comes before the point.
    return {sign() + scaled(integer ? digits(integer, true) : "0", digits(fraction, false)), EdgeClass::ScaleBoundary};
}

EdgeValue EdgeValues::tie()
{
    // half a unit of the last kept place exactly, or the least bit off it
    static constexpr std::array<const char*, 5> tails = {"5", "50", "5000", "49999", "50001"};
    // The tail goes after every digit the type keeps, so it is exactly what the engine must round
    // away.
    const std::string tail = tails[random_() % tails.size()];
    if (type_.isDecFloat()) {
        // With precision 16 and tail "50", the coefficient gets 18 digits, two past what it holds.
        const std::string d = digits(type_.precision(), true) + tail;
        const int exponent = std::uniform_int_distribution<int>(-20, 20)(random_);
        return {sign() + d.substr(0, 1) + "." + d.substr(1) + "E" + std::to_string(exponent), EdgeClass::TieAtScale};
    }
    const int maxInteger = type_.precision() - type_.scale();
    // now and then all nines, where the rounding carries into one more digit
    if (random_() % 8 == 0)
        return {sign()
                    + scaled(std::string(static_cast<size_t>(maxInteger), '9'),
                             std::string(static_cast<size_t>(type_.scale()), '9') + tail),
                EdgeClass::TieAtScale};
    // Otherwise the value has 0 to maxInteger integer digits and exactly scale fraction digits
    // before the tail.
    const int integer = std::uniform_int_distribution<int>(0, maxInteger)(random_);
    return {sign() + scaled(integer ? digits(integer, true) : "0", digits(type_.scale(), false) + tail),
            EdgeClass::TieAtScale};
}

EdgeValue EdgeValues::significant()
{
    // 15 to 17 significant digits, where a double's decimal text needs its last digits to identify
    // it.
    const int count = std::uniform_int_distribution<int>(15, 17)(random_);
    const std::string d = digits(count, true);
    if (type_.isDecFloat()) {
        const int exponent = std::uniform_int_distribution<int>(-30, 30)(random_);
        return {sign() + d.substr(0, 1) + "." + d.substr(1) + "E" + std::to_string(exponent),
                EdgeClass::SignificantDigits};
    }
    const int maxInteger = type_.precision() - type_.scale();
    // The digits are split at a drawn place no further than the column's integer digits. With 17
    // digits in DECIMAL(16,4), a split at 5 leaves 12 fraction digits, more than the scale, so the
    // engine rounds.
    const int integer = std::uniform_int_distribution<int>(0, std::min(count, maxInteger))(random_);
    return {
        sign()
            + scaled(integer ? d.substr(0, static_cast<size_t>(integer)) : "0", d.substr(static_cast<size_t>(integer))),
        EdgeClass::SignificantDigits};
}

EdgeValue EdgeValues::nearPow53()
{
    // 2^53 plus -3 to 3, where doubles stop holding every integer; a third of the draws add ".5".
    constexpr long long pow53 = 1LL << 53;
    const long long near = pow53 + std::uniform_int_distribution<int>(-3, 3)(random_);
    std::string d = std::to_string(near);
    std::string fraction = random_() % 3 == 0 ? "5" : "";
    if (!type_.isDecFloat()) {
        // where the column holds fewer integer digits, the same digits with the point moved
        const int maxInteger = type_.precision() - type_.scale();
        // 2^53 has 16 digits. In NUMERIC(16,4), with 12 integer digits, the first 12 stay and the
        // other 4 move into the fraction before any ".5".
        if (static_cast<int>(d.size()) > maxInteger) {
            fraction = d.substr(static_cast<size_t>(std::max(maxInteger, 0))) + fraction;
            d = d.substr(0, static_cast<size_t>(std::max(maxInteger, 0)));
        }
    }
    // When maxInteger is 0, no integer digits are left and the integer part is "0".
    return {sign() + scaled(d.empty() ? "0" : d, fraction), EdgeClass::NearPow53};
}

EdgeValue EdgeValues::nearDoubleMax()
{
    static constexpr std::array<const char*, 6> texts
        = {"1.7976931348623157E+308",  // the largest double
           "1.797693134862315807E+308",  // rounds down to it
           "1.7976931348623158E+308",  // still rounds to it
           "1.7976931348623159E+308",  // past the rounding boundary: beyond
           "1.8E+308",
           "1E+309"};
    // A third of the draws put three random digits after the largest double's first 15 digits; the
    // rest pick a fixed text.
    if (random_() % 3 == 0)
        return {sign() + "1.79769313486231" + digits(3, false) + "E+308", EdgeClass::NearDoubleMax};
    return {sign() + texts[random_() % texts.size()], EdgeClass::NearDoubleMax};
}

EdgeValue EdgeValues::nearDoubleMin()
{
    static constexpr std::array<const char*, 7> texts
        = {"2.2250738585072014E-308",  // the smallest normal double
           "2.2250738585072011E-308",  // the largest subnormal
           "4.9406564584124654E-324",  // the smallest subnormal
           "2.4703282292062328E-324",  // just above half of it: rounds up to it
           "2.4703282292062327E-324",  // just below half: rounds to 0, below the range
           "1E-324",
           "1E-400"};
    // A third of the draws give a random 17-digit mantissa with an exponent from -305 to -325.
    // That spans normal, subnormal and too-small values.
    if (random_() % 3 == 0)
        return {sign() + digits(1, true) + "." + digits(16, false) + "E-"
                    + std::to_string(std::uniform_int_distribution<int>(305, 325)(random_)),
                EdgeClass::NearDoubleMin};
    return {sign() + texts[random_() % texts.size()], EdgeClass::NearDoubleMin};
}

EdgeValue EdgeValues::special()
{
    // No random sign here: the list holds both zeros and both infinities itself.
    static constexpr std::array<const char*, 5> texts = {"NaN", "Infinity", "-Infinity", "-0", "0"};
    return {texts[random_() % texts.size()], EdgeClass::Special};
}

EdgeValue EdgeValues::ordinary()
{
    if (type_.isDecFloat()) {
        // 1 to precision digits with an exponent from -12 to 12. A single digit has no point, so 7
        // with exponent 3 gives "7E3".
        const int count = std::uniform_int_distribution<int>(1, type_.precision())(random_);
        const std::string d = digits(count, true);
        const int exponent = std::uniform_int_distribution<int>(-12, 12)(random_);
        return {sign() + d.substr(0, 1) + (count > 1 ? "." + d.substr(1) : "") + "E" + std::to_string(exponent),
                EdgeClass::Ordinary};
    }
    const int maxInteger = type_.precision() - type_.scale();
    // At most maxInteger integer digits and at most scale fraction digits, so the text fits the
    // column without rounding.
    const int integer = std::uniform_int_distribution<int>(0, maxInteger)(random_);
    const int fraction = std::uniform_int_distribution<int>(0, type_.scale())(random_);
    return {sign() + scaled(integer ? digits(integer, true) : "0", digits(fraction, false)), EdgeClass::Ordinary};
}

}  // namespace roundtrip
