#include "numeric/decimal_count.h"

#include <string>

namespace numeric {

namespace {

// Bytes after the first occurrence of `separator`, counted from its first byte.
int bytesAfter(std::string_view text, std::string_view separator)
{
    if (separator.empty())
        return 0;
    auto p = text.find(separator);
    if (p == std::string_view::npos)
        return 0;
    return int(text.size() - p - 1);
}

}  // namespace

int GetFrmtDecPoints(std::string_view format) { return bytesAfter(format, "."); }

int GetDecPoints(std::string_view text, const FormatSettings& fs) { return bytesAfter(text, fs.decimalSeparator); }

}  // namespace numeric
