#include "numeric/decimal.h"
#include <stdexcept>
namespace numeric {
std::optional<Decimal> Decimal::fromString(std::string_view) { throw std::logic_error("not yet"); }
std::string Decimal::toString() const { throw std::logic_error("not yet"); }
Decimal Decimal::rescaled(int) const { throw std::logic_error("not yet"); }
std::string Decimal::toPlainString() const { throw std::logic_error("not yet"); }
bool operator==(const Decimal&, const Decimal&) { throw std::logic_error("not yet"); }
std::strong_ordering operator<=>(const Decimal&, const Decimal&) { throw std::logic_error("not yet"); }
}
