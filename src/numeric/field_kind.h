#pragma once

namespace numeric {

// What a numeric field's texts go by: a float's general and currency formats,
// or the exact digits of a scaled integer of 64 (Bcd) or 128 bits (FmtBcd).
// None: a field without masks. Which engine type gets which kind is the
// engine types' table's to say (db/column_type.cpp).
enum class FieldKind { None, FmtBcd, Bcd, Float };

// A float field's significant digits where it is given none: what a new
// float field starts with and what its general format shows at precision 0.
inline constexpr int FloatFieldPrecision = 15;

}  // namespace numeric
