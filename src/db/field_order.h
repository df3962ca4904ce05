#pragma once
// The one order of field values that sorting and filtering share.

#include "db/field.h"

#include <compare>

namespace db {

// NULL before every value; values of one kind in their natural order
// (decimals exactly, strings by their bytes).
std::partial_ordering compareFieldValues(const FieldValue& a, const FieldValue& b);

}  // namespace db
