#include "numeric/decimal_count.h"
namespace numeric {
int GetFrmtDecPoints(std::string_view) { return 0; }
int GetDecPoints(std::string_view, const FormatSettings&) { return 0; }
FieldKind numericFieldKind(std::string_view) { return FieldKind::None; }
}
