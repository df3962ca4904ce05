#pragma once
// The decisions behind the decimal key filters and the decimals spinner:
// how many decimals a field lets the user type, and whether one more key
// would exceed them.

#include "numeric/format_settings.h"

#include <string>
#include <string_view>

namespace numeric {

// The decimals of an edit format, or -1 (no limit) when it is empty.
int allowedDecimals(std::string_view editFormat);

// The text an edit holds after typing `key` with `selectionLength`
// characters selected from `selectionStart` (positions count characters,
// not bytes; out-of-range positions are clamped).
std::string textAfterKey(std::string_view text, int selectionStart, int selectionLength, char32_t key);

// The decimals that typed text gives its value. An exponent at its end (E or
// e, a sign, digits, as far as they are typed yet) moves the point instead
// of adding decimals: 1.5E3 has none, 1.5E-3 four. Without one, every
// character after the separator counts, as GetDecPoints has it.
long long valueDecimals(std::string_view text, const FormatSettings& fs = defaultFormatSettings());

// True when typing `key` would leave the text with more decimals than
// `limit`. Control characters (below 32) always pass, as does any key
// under a negative limit. Every character after the decimal separator
// counts, letters and signs too, except an exponent at the end: it moves
// the point, so 1.5E3 has no decimals, 1.5E-3 four, and 12.34E may be
// typed under a limit of 2.
bool keyExceedsDecimals(std::string_view text, int selectionStart, int selectionLength, char32_t key, int limit,
                        const FormatSettings& fs = defaultFormatSettings());

// A format whose part after its first '.' is replaced by `zeros` zeros (at
// most 15); a format without '.' gains the zeros at its end.
std::string formatWithZeroDecimals(std::string_view format, int zeros);

}  // namespace numeric
