#include "numeric/field_text.h"
namespace numeric {
std::string displayText(const NumericFieldFormat&, double, const FormatSettings&) { throw std::logic_error("not yet"); }
std::string displayText(const NumericFieldFormat&, const Decimal&, const FormatSettings&) { throw std::logic_error("not yet"); }
std::string editText(const NumericFieldFormat&, double, const FormatSettings&) { throw std::logic_error("not yet"); }
std::string editText(const NumericFieldFormat&, const Decimal&, const FormatSettings&) { throw std::logic_error("not yet"); }
std::optional<double> parseFloatText(std::string_view, std::string_view, const FormatSettings&) { throw std::logic_error("not yet"); }
std::optional<Decimal> parseDecimalText(std::string_view, std::string_view, int, int, const FormatSettings&) { throw std::logic_error("not yet"); }
std::string shortestRoundTrip(double) { throw std::logic_error("not yet"); }
}
