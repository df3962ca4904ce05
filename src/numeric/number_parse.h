#pragma once

// Reading the number a user typed, with the locale's separators.

#include <optional>
#include <string>
#include <string_view>

#include "numeric/format_settings.h"

namespace numeric::detail {

struct ScannedNumber {
    bool negative = false;
    std::string integer;  // digits as typed, grouping removed (may be empty)
    std::string_view fraction;  // digits after the decimal separator (may be empty); points into the text
    std::string_view exponent;  // optional sign and digits after 'e'/'E' (empty: none); points into the text
};

// Leading and trailing ASCII blanks removed.
std::string_view trimBlanks(std::string_view text);

enum class ScanProblem {
    None,
    NotANumber,
    // "0.123" under '.' grouping: a first group of 0 is a decimal fraction
    // typed with the wrong separator, not 123
    LeadingZeroGroup,
};

// [sign] digits with optional grouping (groups of three after a first group
// of one to three that does not start with 0) [separator digits] [e/E [sign]
// digits when allowExponent]. At least one digit. nullopt when the text is
// anything else; `problem`, when given, says why.
std::optional<ScannedNumber> scanNumber(std::string_view text, const FormatSettings& fs, bool allowExponent,
                                        ScanProblem* problem = nullptr);

}  // namespace numeric::detail
