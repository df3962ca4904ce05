#include "numeric/mask_format.h"
#include <stdexcept>
namespace numeric {
std::string formatFloat(double, std::string_view, const FormatSettings&) { throw std::logic_error("not yet"); }
std::string formatDecimal(const Decimal&, std::string_view, const FormatSettings&) { throw std::logic_error("not yet"); }
}
