#pragma once
// A field's numeric kind and its masks, as the field answers them. Fields of
// no kind have no masks.

#include "db/field.h"
#include "numeric/field_kind.h"

#include <string>

namespace db {

struct NumericFormats {
    numeric::FieldKind kind = numeric::FieldKind::None;
    std::string editFormat;
    std::string displayFormat;
};

NumericFormats numericFormatsOf(const Field& field);

}  // namespace db
