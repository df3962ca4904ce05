#pragma once
// How the data-aware edits turn a field's value into text of their own,
// through the one mask formatter of the numeric core.

#include <QString>

#include <optional>

namespace db {
class Field;
}
namespace numeric {
struct Decimal;
}

namespace widgets {

// The value under a FormatFloat mask; empty for NULL. Fields that are not
// numbers give their display text.
QString maskedText(const db::Field& field, const QString& mask);
// The value as a user types it: the locale's separator, no grouping, every
// exact digit of a decimal, the shortest round trip of a double. Empty for NULL.
QString plainText(const db::Field& field);
// "#,##0.00" for 2: grouping and a fixed number of decimals.
QString fixedMask(unsigned decimals);
// A plain text with the locale's separator as a Decimal; nullopt if it is none.
std::optional<numeric::Decimal> decimalFromPlain(const QString& text);
// A Decimal in the form plainText gives.
QString plainFromDecimal(const numeric::Decimal& value);

}  // namespace widgets
