#pragma once

#include <string>
#include <string_view>

#include "numeric/decimal.h"
#include "numeric/format_settings.h"

namespace numeric {

// The FormatFloat mask language of Delphi/Lazarus programs. An empty mask, or an
// empty section chosen for the value, gives the default number text:
// formatFloat the general format with 15 significant digits, formatDecimal the
// exact digits without trailing zeros. Any mask gives a result; NaN and the
// infinities give "NaN", "Infinity", "-Infinity" whatever the mask.
// formatDecimal throws std::out_of_range for a scale outside 0..38.
std::string formatFloat(double value, std::string_view mask, const FormatSettings& fs = defaultFormatSettings());
std::string formatDecimal(const Decimal& value, std::string_view mask,
                          const FormatSettings& fs = defaultFormatSettings());

}  // namespace numeric
