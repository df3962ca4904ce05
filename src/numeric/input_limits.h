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

// True when typing `key` would leave the text with more decimals than
// `limit`. Control characters (below 32) always pass, as does any key
// under a negative limit.
bool keyExceedsDecimals(std::string_view text, int selectionStart, int selectionLength, char32_t key, int limit,
                        const FormatSettings& fs = defaultFormatSettings());

// A format whose part after its first '.' is replaced by `zeros` zeros (at
// most 15); a format without '.' gains the zeros at its end.
std::string formatWithZeroDecimals(std::string_view format, int zeros);

}  // namespace numeric
