#include "db/field_order.h"

namespace db {

std::partial_ordering compareFieldValues(const FieldValue& a, const FieldValue& b)
{
    if (a.index() != b.index()) {
        // NULL first; mixed kinds do not occur within one column
        return a.index() <=> b.index();
    }
    return std::visit(
        [&](const auto& x) -> std::partial_ordering {
            using T = std::decay_t<decltype(x)>;
            const T& y = std::get<T>(b);
            if constexpr (std::is_same_v<T, std::monostate>)
                return std::partial_ordering::equivalent;
            else
                return x <=> y;
        },
        a);
}

}  // namespace db
