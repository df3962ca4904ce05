#pragma once

// Decimal digits of 128-bit magnitudes without going through a 128-bit
// division per digit: the value is cut into 19-digit chunks that 64-bit
// arithmetic handles.

namespace numeric::detail {

using u128 = unsigned __int128;

// Writes the decimal digits of v (no sign, no leading zeros, "" for 0) to out,
// which must hold 39 characters. Returns the number written.
int writeDigits(u128 v, char* out);

// 10^n for 0 <= n <= 38.
u128 pow10u128(int n);

// |v| without overflow for the most negative value.
inline u128 magnitude(__int128 v) { return v < 0 ? u128(0) - u128(v) : u128(v); }

}  // namespace numeric::detail
