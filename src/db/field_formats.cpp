#include "db/field_formats.h"

namespace db {

namespace {
template <typename F>
NumericFormats formatsThrough(const Field& field, numeric::FieldKind kind)
{
    // the class of a kind is fixed by its data type; a mismatch is a bug
    const auto& typed = dynamic_cast<const F&>(field);
    return {kind, typed.editFormat(), typed.displayFormat()};
}
}  // namespace

NumericFormats numericFormatsOf(const Field& field)
{
    switch (const auto kind = numeric::numericFieldKind(fieldTypeName(field.dataType()))) {
    case numeric::FieldKind::FmtBcd: return formatsThrough<FMTBCDField>(field, kind);
    case numeric::FieldKind::Bcd: return formatsThrough<BCDField>(field, kind);
    case numeric::FieldKind::Float: return formatsThrough<FloatField>(field, kind);
    case numeric::FieldKind::None: break;
    }
    return {};
}

}  // namespace db
