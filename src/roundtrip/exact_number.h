#pragma once
// A decimal number of any length, for comparing the texts a value passes
// through on its round trip. A DECFLOAT(34) reaches 10^6144 and the exact
// binary expansion of a double has up to 767 digits: neither fits
// numeric::Decimal, and a double would hide the very digits being compared.

#include "numeric/format_settings.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace roundtrip {

class ExactNumber {
public:
    enum class Kind { Finite, NaN, PlusInfinity, MinusInfinity };

    ExactNumber() = default;  // zero

    // A number as the engine, a double's shortest text or the report's
    // arguments write it: [sign] digits [. digits] [e|E [sign] digits], or
    // NaN, sNaN, Infinity, Inf with an optional sign. nullopt otherwise.
    static std::optional<ExactNumber> parse(std::string_view text);
    // The number a formatted text shows: the settings' grouping skipped,
    // their decimal separator for the point, a leading '-' or enclosing
    // parentheses for a negative value, literal text around it ignored.
    // nullopt when it shows no digit.
    static std::optional<ExactNumber> parseShown(std::string_view text, const numeric::FormatSettings& fs);
    // Every digit of the double's binary value (0.1 has 55 decimals).
    static ExactNumber ofDouble(double value);

    Kind kind() const { return kind_; }
    bool isFinite() const { return kind_ == Kind::Finite; }
    bool isZero() const { return isFinite() && digits_.empty(); }
    bool negative() const { return negative_; }
    // Decimals after the point with trailing zeros dropped: 1.2500 has 2.
    int decimals() const { return digits_.empty() || exponent_ >= 0 ? 0 : -exponent_; }
    // The digit at 10^place (0 outside the digits); the place of the
    // leading digit, of the last non-zero digit.
    int digitAt(int place) const;
    int highestPlace() const { return exponent_ + static_cast<int>(digits_.size()) - 1; }
    int lowestPlace() const { return exponent_; }

    // Without exponent and trailing zeros: "-0.00004", "1250", "NaN".
    std::string plainText() const;
    // plainText with '+' before a positive value: how a difference reads.
    std::string signedText() const;

    ExactNumber magnitude() const;

    friend ExactNumber operator-(const ExactNumber& a, const ExactNumber& b);
    friend ExactNumber operator+(const ExactNumber& a, const ExactNumber& b);
    // Numerically: -0 equals 0, 1.50 equals 1.5; NaN equals NaN.
    friend bool operator==(const ExactNumber& a, const ExactNumber& b);

private:
    // strict: one plain number and nothing else; otherwise the first number in shown text
    static std::optional<ExactNumber> read(std::string_view text, std::string_view decimalSeparator,
                                           std::string_view thousandSeparator, bool strict);
    void normalize();

    Kind kind_ = Kind::Finite;
    bool negative_ = false;
    std::string digits_;  // most significant first; no leading or trailing zeros; empty is zero
    int exponent_ = 0;  // the place of the last digit
};

// Where each digit of a number text sits: its byte offset and its place
// (10^place). Used to mark one digit in the text the user sees.
struct DigitPosition {
    size_t offset;
    int place;
};
std::vector<DigitPosition> digitPositions(std::string_view text, const numeric::FormatSettings& fs);

}  // namespace roundtrip
