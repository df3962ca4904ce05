/*
 * Reads a field's numeric kind and masks, giving defaults for non-numeric fields.
 */
#include "db/field_formats.h"

namespace db {

NumericFormats numericFormatsOf(const Field& field)
{
    const NumericField* numericField = field.numeric();
    if (!numericField)
        return {};
    return {numericField->kind(), numericField->editFormat(), numericField->displayFormat()};
}

}  // namespace db
