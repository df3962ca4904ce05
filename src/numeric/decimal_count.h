#pragma once

#include <string_view>

#include "numeric/format_settings.h"

namespace numeric {

// Bytes after the first '.' of a format string; 0 without one.
int GetFrmtDecPoints(std::string_view format);

// Bytes after the first decimal separator of fs in a typed value text; 0 without one.
int GetDecPoints(std::string_view text, const FormatSettings& fs = defaultFormatSettings());

}  // namespace numeric
