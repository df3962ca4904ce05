#include "conformance/outcome.h"

#include "numeric/field_text.h"
#include "roundtrip/exact_number.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

namespace conformance {

namespace {

using roundtrip::ExactNumber;

struct Names {
    std::string_view name, meaning;
};

constexpr Names Described[OutcomeCount] = {
    {"exact", "Every digit the engine stored reaches the program."},
    {"nearest double",
     "The program gets the double nearest to the stored value: fine for measurements, wrong for money."},
    {"off by one ulp", "A double one step away from the nearest one: the layer converted through a lossy path."},
    {"text cut short", "Only the leading digits arrive; the rest are cut or rounded away, without an error."},
    {"wrong scale or low 64 bits",
     "The digits arrive at the wrong power of ten, or only the low 64 bits of a 128-bit value: a different number."},
    {"NULL or placeholder", "The program sees NULL or a text that is no number, for a value that is there."},
    {"raw bytes", "The stored bytes arrive undecoded."},
    {"other value", "A different number, for no reason the other classes name."},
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

// Ordered so that neighbouring doubles differ by one.
std::int64_t ordered(double value)
{
    const auto bits = std::bit_cast<std::int64_t>(value);
    return bits < 0 ? std::numeric_limits<std::int64_t>::min() - bits : bits;
}

// `value` rounded (half away from zero) or cut at 10^place.
ExactNumber atPlace(const ExactNumber& value, int place, bool round)
{
    std::string digits;
    for (int p = value.highestPlace(); p >= place; --p)
        digits += static_cast<char>('0' + value.digitAt(p));
    if (digits.empty())
        digits = "0";
    std::string text = (value.negative() ? "-" : "") + digits + "E" + std::to_string(place);
    ExactNumber result = *ExactNumber::parse(text);
    if (round && value.digitAt(place - 1) >= 5) {
        const ExactNumber unit
            = *ExactNumber::parse(std::string(value.negative() ? "-1E" : "1E") + std::to_string(place));
        result = result + unit;
    }
    return result;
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
    for (int scale = std::max(0, -engine.lowestPlace()); engine.highestPlace() + 1 + scale <= 38; ++scale) {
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

}  // namespace

std::string_view outcomeName(Outcome outcome) { return Described[static_cast<int>(outcome)].name; }
std::string_view outcomeMeaning(Outcome outcome) { return Described[static_cast<int>(outcome)].meaning; }

Outcome classify(std::string_view engineText, const Reading& reading)
{
    if (reading.kind == Reading::Kind::Error)
        return Outcome::Error;
    if (reading.kind == Reading::Kind::Null)
        return Outcome::NullOrPlaceholder;
    if (!printable(reading.text))
        return Outcome::RawBytes;
    const std::optional<ExactNumber> got = ExactNumber::parse(trimmed(reading.text));
    if (!got)
        return Outcome::NullOrPlaceholder;
    const std::optional<ExactNumber> engine = ExactNumber::parse(engineText);
    if (!engine)
        return Outcome::OtherValue;
    if (*got == *engine)
        return Outcome::Exact;
    if (engine->isFinite() && got->isFinite()) {
        const auto nearest = numeric::nearestDouble(engineText);
        const auto asDouble = numeric::nearestDouble(trimmed(reading.text));
        if (nearest && asDouble && std::isfinite(*nearest) && std::isfinite(*asDouble)) {
            if (*asDouble == *nearest)
                return Outcome::NearestDouble;
            const std::int64_t apart = ordered(*asDouble) - ordered(*nearest);
            if (apart == 1 || apart == -1)
                return Outcome::OneUlpOff;
        }
        if (!got->isZero() && got->lowestPlace() > engine->lowestPlace()
            && (*got == atPlace(*engine, got->lowestPlace(), false)
                || *got == atPlace(*engine, got->lowestPlace(), true)))
            return Outcome::TextCutShort;
        if (sameDigitsAnotherPlace(*got, *engine) || lowBitsOf(*got, *engine))
            return Outcome::WrongScaleOrLow64;
    }
    return Outcome::OtherValue;
}

}  // namespace conformance
