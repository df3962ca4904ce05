#include "conformance/outcome.h"

#include "numeric/decimal.h"
#include "numeric/field_text.h"
#include "roundtrip/exact_number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace conformance {

namespace {

using roundtrip::ExactNumber;

struct Names {
    std::string_view name, meaning;
};

// In the order of the enum: best to worst.
constexpr Names Described[OutcomeCount] = {
    {"exact",
     "The program gets the very number the engine stores (1.5 for 1.50 too): every digit, or a double whose "
     "shortest text is that number."},
    {"wrong sign of zero",
     "The program gets 0 where the engine stores -0 (or the reverse): equal in any comparison, but division, "
     "formatting and the sign test tell them apart."},
    {"nearest double",
     "The program gets a double: the one nearest to the stored value, which has more digits than a double holds. "
     "Fine for measurements, wrong for money."},
    {"off by one ulp",
     "The program gets a double one step away from the nearest one: the layer converted through a lossy path "
     "(a scaled integer divided as a double, a text parsed twice)."},
    {"double printed short",
     "The value went through a double that was then written out with fewer digits than it needs to be read back "
     "(15 significant digits, PHP's 14): the program sees, or the engine stores, that double rounded to those "
     "digits."},
    {"rounded to fewer digits",
     "The program gets a decimal or text rounded (half away from zero) at a coarser place than the engine keeps "
     "(for a write: than the program gave): a different number, without an error."},
    {"cut to fewer digits",
     "The program gets a decimal or text with the digits beyond some place dropped (1.00005 stored as 1.0000 in "
     "NUMERIC(16,4), where the engine itself rounds to 1.0001): a different number, without an error."},
    {"beyond a double's range",
     "The value lies beyond what a double holds (above about 1.8E308 or below about 4.9E-324 in magnitude) and the "
     "program gets Infinity or 0 for it: the layer went through a double."},
    {"wrong scale or low 64 bits",
     "The program gets the digits at the wrong power of ten, or only the low 64 bits of a 128-bit value: a different "
     "number."},
    {"other value",
     "The program gets a different number, for no reason the classes above name (a wrong last digit, a wrong "
     "sign)."},
    {"not found",
     "A query with the value bound in its WHERE clause (as the program gives it) finds no row, though the value is "
     "there."},
    {"another row found",
     "A query with the value bound in its WHERE clause finds rows, but not the one holding the value: the bound value "
     "became another number."},
    {"NULL or placeholder", "The program sees NULL or a text that is no number, for a value that is there."},
    {"raw bytes", "The program gets the stored bytes undecoded."},
    {"error", "The layer raises an error instead of handing the value over."},
    {"crash or hang", "The layer's process died or did not finish in time."},
};

bool printable(std::string_view text)
{
    for (unsigned char ch : text)
        if (ch < 0x20 || ch == 0x7f)
            return false;
    return true;
}

std::string trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// A number as its text writes it: the value, and what the value alone
// forgets: a zero's sign and the place of the last digit written.
struct Written {
    ExactNumber value;
    bool negative = false;  // a '-' written, zero's too
    int lastPlace = 0;  // "1.0000": -4; "1.5E3": 2; "1200": 0
};

std::optional<Written> written(std::string_view text)
{
    const std::string t = trimmed(text);
    const std::optional<ExactNumber> value = ExactNumber::parse(t);
    if (!value)
        return std::nullopt;
    Written w{*value, t.starts_with('-')};
    if (!value->isFinite())
        return w;
    std::string_view s = t;
    if (s.starts_with('-') || s.starts_with('+'))
        s.remove_prefix(1);
    const size_t e = s.find_first_of("eE");
    long exponent = 0;
    if (e != std::string_view::npos) {
        std::string_view x = s.substr(e + 1);
        const bool negative = x.starts_with('-');
        if (x.starts_with('-') || x.starts_with('+'))
            x.remove_prefix(1);
        for (char c : x)
            exponent = std::min(exponent * 10 + (c - '0'), 100'000'000L);
        if (negative)
            exponent = -exponent;
    }
    const std::string_view mantissa = s.substr(0, e);
    const size_t point = mantissa.find('.');
    const long decimals = point == std::string_view::npos ? 0 : static_cast<long>(mantissa.size() - point - 1);
    w.lastPlace = static_cast<int>(std::clamp(exponent - decimals, -100'000'000L, 100'000'000L));
    return w;
}

int significantDigits(const ExactNumber& value)
{
    return value.isFinite() && !value.isZero() ? value.highestPlace() - value.lowestPlace() + 1 : 0;
}

enum class Rounding { Cut, HalfAwayFromZero, HalfEven };

// `value` kept to the digit at 10^place: cut toward zero or rounded.
ExactNumber keptTo(const ExactNumber& value, int place, Rounding rounding)
{
    if (!value.isFinite() || value.isZero() || place <= value.lowestPlace())
        return value;
    // only the value's own digits are walked: a place far above them keeps 0
    std::string digits;
    for (int p = value.highestPlace(); p >= place; --p)
        digits += static_cast<char>('0' + value.digitAt(p));
    if (digits.empty())
        digits = "0";
    const std::string sign = value.negative() ? "-" : "";
    ExactNumber kept = *ExactNumber::parse(sign + digits + "E" + std::to_string(place));
    const int next = value.digitAt(place - 1);
    const bool tie = next == 5 && value.lowestPlace() == place - 1;
    bool up = false;
    if (rounding == Rounding::HalfAwayFromZero)
        up = next >= 5;
    else if (rounding == Rounding::HalfEven)
        up = next > 5 || (next == 5 && (!tie || value.digitAt(place) % 2 == 1));
    if (up)
        kept = kept + *ExactNumber::parse(sign + "1E" + std::to_string(place));
    return kept;
}

// Rounded or cut from one of `sources` at one of `places`; nullopt when none
// of them gives `got`. Where the dropped digits are below half, rounding and
// cutting agree: that is a rounding, the milder and commoner fault. So a cut
// is what only cutting explains, a tie left on its even digit included:
// SOCI's 1.00005 bound as 1.0000.
std::optional<Outcome> cutOrRounded(const ExactNumber& got, const std::vector<ExactNumber>& sources,
                                    const std::vector<int>& places)
{
    if (!got.isFinite())
        return std::nullopt;
    for (const Rounding rounding : {Rounding::HalfAwayFromZero, Rounding::Cut})
        for (const ExactNumber& source : sources)
            for (int place : places)
                if (source.isFinite() && !(source == got) && keptTo(source, place, rounding) == got)
                    return rounding == Rounding::Cut ? Outcome::Cut : Outcome::Rounded;
    return std::nullopt;
}

bool roundsTo(const ExactNumber& value, int place, const ExactNumber& got)
{
    return keptTo(value, place, Rounding::HalfAwayFromZero) == got || keptTo(value, place, Rounding::HalfEven) == got;
}

// The double a number's text rounds to, and its neighbours.
struct NearDoubles {
    double nearest = 0;
    double below = 0, above = 0;
};

std::optional<NearDoubles> nearDoubles(std::string_view text)
{
    const auto nearest = numeric::nearestDouble(text);
    if (!nearest || !std::isfinite(*nearest))
        return std::nullopt;
    const double infinity = std::numeric_limits<double>::infinity();
    return NearDoubles{*nearest, std::nextafter(*nearest, -infinity), std::nextafter(*nearest, infinity)};
}

// Alike for every kind of value: the same number, a zero's sign, a value
// beyond a double's range that arrived as what a double makes of it.
std::optional<Outcome> judgedAlike(std::string_view engineText, const Written& engine, const Written& got)
{
    if (got.value == engine.value)
        return got.value.isZero() && got.negative != engine.negative ? Outcome::WrongSignOfZero : Outcome::Exact;
    if (engine.value.isFinite() && !engine.value.isZero()
        && numeric::doubleRangeOf(engineText) != numeric::DoubleRange::Inside) {
        const auto kind = got.value.kind();
        const bool infinity = kind == ExactNumber::Kind::PlusInfinity || kind == ExactNumber::Kind::MinusInfinity;
        if (got.value.isZero() || (infinity && (kind == ExactNumber::Kind::MinusInfinity) == engine.value.negative()))
            return Outcome::BeyondDoubleRange;
    }
    return std::nullopt;
}

bool sameDigitsAnotherPlace(const ExactNumber& got, const ExactNumber& engine)
{
    if (got.isZero() || engine.isZero() || got.negative() != engine.negative())
        return false;
    const int shift = got.highestPlace() - engine.highestPlace();
    if (shift == 0 || got.highestPlace() - got.lowestPlace() != engine.highestPlace() - engine.lowestPlace())
        return false;
    for (int p = engine.lowestPlace(); p <= engine.highestPlace(); ++p)
        if (engine.digitAt(p) != got.digitAt(p + shift))
            return false;
    return true;
}

// The engine's coefficient at some scale, reduced to its low 64 bits as a
// signed integer at that scale: what a layer reading an INT128 through a
// 64-bit slot shows.
bool lowBitsOf(const ExactNumber& got, const ExactNumber& engine)
{
    if (!engine.isFinite() || engine.isZero())
        return false;
    for (int scale = std::max(0, -engine.lowestPlace()); engine.highestPlace() + 1 + scale <= numeric::Int128Digits;
         ++scale) {
        unsigned __int128 magnitude = 0;
        for (int p = engine.highestPlace(); p >= -scale; --p)
            magnitude = magnitude * 10 + static_cast<unsigned>(engine.digitAt(p));
        const __int128 coefficient
            = engine.negative() ? -static_cast<__int128>(magnitude) : static_cast<__int128>(magnitude);
        const auto low
            = static_cast<std::int64_t>(static_cast<std::uint64_t>(static_cast<unsigned __int128>(coefficient)));
        if (static_cast<__int128>(low) == coefficient)
            continue;  // it fits: nothing was lost at this scale
        if (*ExactNumber::parse(std::to_string(low) + "E-" + std::to_string(scale)) == got)
            return true;
    }
    return false;
}

// A double the program holds: the nearest, a neighbour, or the value
// rounded to fewer digits than the nearest double needs.
std::optional<Outcome> heldDouble(std::string_view engineText, const Written& engine, const Written& got,
                                  std::string_view gotText)
{
    const auto near = nearDoubles(engineText);
    const auto held = numeric::nearestDouble(gotText);
    if (!near || !held || !got.value.isFinite())
        return std::nullopt;
    if (*held == near->nearest)
        return Outcome::NearestDouble;
    if (*held == near->below || *held == near->above)
        return Outcome::OneUlpOff;
    const ExactNumber shortest = *ExactNumber::parse(numeric::shortestRoundTrip(near->nearest));
    const int place = got.value.lowestPlace();
    if (!got.value.isZero() && significantDigits(got.value) < significantDigits(shortest)
        && (roundsTo(ExactNumber::ofDouble(near->nearest), place, got.value)
            || roundsTo(engine.value, place, got.value)))
        return Outcome::DoublePrintedShort;
    return std::nullopt;
}

// A text that is, by its value, the shortest text of the nearest double or
// of a neighbour: what a program that held that double prints.
std::optional<Outcome> doubleText(std::string_view engineText, const Written& got)
{
    const auto near = nearDoubles(engineText);
    if (!near)
        return std::nullopt;
    const auto shortest = [](double d) { return *ExactNumber::parse(numeric::shortestRoundTrip(d)); };
    if (got.value == shortest(near->nearest))
        return Outcome::NearestDouble;
    if (got.value == shortest(near->below) || got.value == shortest(near->above))
        return Outcome::OneUlpOff;
    return std::nullopt;
}

// What the engine stores of a double bound for a column: the double's
// value, kept to the column's last place, or any text that reads back to it.
bool storedFrom(double bound, const Written& stored, std::string_view storedText)
{
    const ExactNumber value = ExactNumber::ofDouble(bound);
    const auto back = numeric::nearestDouble(storedText);
    return stored.value == value || roundsTo(value, stored.lastPlace, stored.value) || (back && *back == bound);
}

std::optional<Outcome> storedDouble(const NearDoubles& near, const Written& stored, std::string_view storedText)
{
    if (!stored.value.isFinite())
        return std::nullopt;
    if (storedFrom(near.nearest, stored, storedText))
        return Outcome::NearestDouble;
    if (storedFrom(near.below, stored, storedText) || storedFrom(near.above, stored, storedText))
        return Outcome::OneUlpOff;
    return std::nullopt;
}

Outcome beyondDigits(const Written& engine, const Written& got)
{
    if (engine.value.isFinite() && got.value.isFinite()
        && (sameDigitsAnotherPlace(got.value, engine.value) || lowBitsOf(got.value, engine.value)))
        return Outcome::WrongScaleOrLow64;
    return Outcome::OtherValue;
}

}  // namespace

std::string_view outcomeName(Outcome outcome) { return Described[static_cast<int>(outcome)].name; }
std::string_view outcomeMeaning(Outcome outcome) { return Described[static_cast<int>(outcome)].meaning; }

std::optional<Outcome> outcomeNamed(std::string_view name)
{
    for (int i = 0; i < OutcomeCount; ++i)
        if (Described[i].name == name)
            return static_cast<Outcome>(i);
    return std::nullopt;
}

std::string_view handedAsName(Reading::HandedAs as)
{
    switch (as) {
    case Reading::HandedAs::Double: return "double";
    case Reading::HandedAs::Decimal: return "decimal";
    case Reading::HandedAs::ScaledInteger: return "scaled integer";
    case Reading::HandedAs::Text: return "text";
    case Reading::HandedAs::Unknown: break;
    }
    return "";
}

namespace {

// What is judged before any digit, for a read and for what a write stored:
// an error, NULL, bytes or words for a number, and a number the same as the
// engine's but for its sign or a double's range. Else both numbers are in
// `got` and `engine` for the digits to be judged.
std::optional<Outcome> judgedFirst(std::string_view engineText, const Reading& seen, std::optional<Written>& got,
                                   std::optional<Written>& engine)
{
    if (seen.kind == Reading::Kind::Error)
        return Outcome::Error;
    if (seen.kind == Reading::Kind::Null)
        return Outcome::NullOrPlaceholder;
    if (!printable(seen.text))
        return Outcome::RawBytes;
    got = written(seen.text);
    if (!got)
        return Outcome::NullOrPlaceholder;
    engine = written(engineText);
    if (!engine)
        return Outcome::OtherValue;
    return judgedAlike(engineText, *engine, *got);
}

}  // namespace

Outcome classify(std::string_view engineText, const Reading& reading)
{
    std::optional<Written> got, engine;
    if (const auto first = judgedFirst(engineText, reading, got, engine))
        return *first;
    std::optional<Outcome> found;
    if (reading.as == Reading::HandedAs::Double) {
        found = heldDouble(engineText, *engine, *got, trimmed(reading.text));
    } else {
        found = cutOrRounded(got->value, {engine->value}, {got->lastPlace});
        if (!found && reading.as == Reading::HandedAs::Unknown)
            found = doubleText(engineText, *got);
    }
    return found ? *found : beyondDigits(*engine, *got);
}

namespace {

std::optional<float> nearestFloat(std::string_view text)
{
    text = trimmed(text);
    if (!numeric::nearestDouble(text))
        return std::nullopt;
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+'))
        text.remove_prefix(1);
    float value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // from_chars says only that it is out of range: the double tells which way
        const double wide = std::fabs(*numeric::nearestDouble(text));
        value = wide > 1 ? std::numeric_limits<float>::infinity() : 0.0f;
    } else if (ec != std::errc() || end != text.data() + text.size()) {
        return static_cast<float>(*numeric::nearestDouble(text));  // NaN, Infinity
    }
    return negative ? -value : value;
}

}  // namespace

Outcome classifyBinary(std::string_view engineText, int bits, const Reading& seen)
{
    std::optional<Written> got, engine;
    if (const auto first = judgedFirst(engineText, seen, got, engine))
        return *first;
    const auto held = numeric::nearestDouble(trimmed(seen.text));
    const auto value = numeric::nearestDouble(engineText);
    if (!held || !value)
        return beyondDigits(*engine, *got);
    const double infinity = std::numeric_limits<double>::infinity();
    if (*held == *value)
        return std::signbit(*held) != std::signbit(*value) ? Outcome::WrongSignOfZero : Outcome::Exact;
    if (bits == 32) {
        const auto single = nearestFloat(seen.text);
        const auto stored = static_cast<float>(*value);
        if (single && *single == stored)
            return std::signbit(*single) != std::signbit(stored) ? Outcome::WrongSignOfZero : Outcome::Exact;
        const float infinityF = std::numeric_limits<float>::infinity();
        if (single && (*single == std::nextafter(stored, -infinityF) || *single == std::nextafter(stored, infinityF)))
            return Outcome::OneUlpOff;
    }
    // the value written out with fewer digits than it needs: a text of the
    // double, or of the float, rounded at its last digit (and so, as often
    // as not, a neighbour of it: the digits explain it)
    const int place = got->value.lowestPlace();
    const std::string own = bits == 32 ? [&] {
        char text[64];
        return std::string(text, std::to_chars(text, text + sizeof text, static_cast<float>(*value)).ptr);
    }()
                                       : numeric::shortestRoundTrip(*value);
    const ExactNumber shortest = *ExactNumber::parse(own);
    if (!got->value.isZero() && got->value.isFinite() && significantDigits(got->value) < significantDigits(shortest)
        && (roundsTo(ExactNumber::ofDouble(*value), place, got->value) || roundsTo(shortest, place, got->value)))
        return Outcome::DoublePrintedShort;
    if (std::isfinite(*held)
        && (*held == std::nextafter(*value, -infinity) || *held == std::nextafter(*value, infinity)))
        return Outcome::OneUlpOff;
    return beyondDigits(*engine, *got);
}

Outcome classifyFind(const Reading& reading)
{
    if (reading.kind == Reading::Kind::Error)
        return Outcome::Error;
    if (reading.found)
        return Outcome::Exact;
    return reading.rows > 0 ? Outcome::OtherRowFound : Outcome::NotFound;
}

Outcome classifyWrite(std::string_view literal, std::string_view engineText, const Reading& bound,
                      const Reading& stored)
{
    if (bound.kind == Reading::Kind::Error)
        return Outcome::Error;
    std::optional<Written> got, engine;
    if (const auto first = judgedFirst(engineText, stored, got, engine))
        return *first;

    // what the program gave, and the double a program parses it to
    const std::optional<Written> given = written(literal);
    const ExactNumber source = given && given->value.isFinite() ? given->value : engine->value;
    const auto near = nearDoubles(given && given->value.isFinite() ? literal : engineText);
    const std::optional<Written> boundText = bound.kind == Reading::Kind::Value ? written(bound.text) : std::nullopt;
    std::vector<int> places{got->lastPlace};
    if (boundText && boundText->value.isFinite())
        places.push_back(boundText->lastPlace);

    std::optional<Outcome> found;
    if (bound.as == Reading::HandedAs::Double && near) {
        found = storedDouble(*near, *got, trimmed(stored.text));
        const ExactNumber shortest = *ExactNumber::parse(numeric::shortestRoundTrip(near->nearest));
        const ExactNumber exact = ExactNumber::ofDouble(near->nearest);
        // the double turned into a text with fewer digits before the engine saw it
        if (!found && got->value.isFinite() && !got->value.isZero()
            && significantDigits(got->value) < significantDigits(shortest)
            && roundsTo(exact, got->value.lowestPlace(), got->value))
            found = Outcome::DoublePrintedShort;
        if (!found)
            found = cutOrRounded(got->value, {source, exact}, places);
    } else {
        found = cutOrRounded(got->value, {source}, places);
        if (!found && bound.as == Reading::HandedAs::Unknown && near)
            found = storedDouble(*near, *got, trimmed(stored.text));
    }
    return found ? *found : beyondDigits(*engine, *got);
}

}  // namespace conformance
