#pragma once

// The texts a value gets without a mask: the general format of float fields,
// the exact digits of BCD fields, the currency format, and the words for
// values that are not numbers.

#include <string>

#include "numeric/digit_string.h"
#include "numeric/format_settings.h"

namespace numeric::detail {

// "NaN", "Infinity", "-Infinity": the engine's own words for DECFLOAT specials.
const char* specialText(Special s);

// At most `precision` significant digits, trailing zeros dropped; exponent form
// ("1.2E3", "1E-6") when the exponent reaches the precision or is below -5.
std::string generalText(const DoubleDigits& v, int precision, const FormatSettings& fs);
std::string generalText(const DecimalDigits& v, int precision, const FormatSettings& fs);

// Every digit, trailing zeros of the fraction dropped ("1234.5678", "12").
std::string plainText(const Decimal& v, const FormatSettings& fs);

// Fixed `decimals` places, with grouping if asked; a value that rounds to zero
// has no minus sign.
std::string fixedText(const DoubleDigits& v, int decimals, bool grouping, const FormatSettings& fs);
std::string fixedText(const DecimalDigits& v, int decimals, bool grouping, const FormatSettings& fs);

// Grouped fixed text with the currency decimals and the currency string placed
// by fs.currencyFormat; the minus sign leads.
std::string currencyText(const DoubleDigits& v, const FormatSettings& fs);
std::string currencyText(const DecimalDigits& v, const FormatSettings& fs);

// Appends the integer digits of d (fixed layout, at least `minDigits` of them,
// zero-padded) with the thousands separator if `grouping`.
void appendIntegerDigits(std::string& out, const DigitString& d, int minDigits, bool grouping,
                         const FormatSettings& fs);

}  // namespace numeric::detail
