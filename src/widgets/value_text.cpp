/*
 * Turns a db::Field's value into text by the alternative its FieldValue holds: doubles and
 * Decimals go through the numeric core's formatters, and other values fall back to the field's own
 * display or edit text. Plain text swaps '.' for the default format settings' decimal separator,
 * and decimalFromPlain swaps it back, so it reads what plainText and plainFromDecimal write.
 */
#include "widgets/value_text.h"

#include "db/field.h"
#include "numeric/decimal.h"
#include "numeric/field_text.h"
#include "numeric/format_settings.h"
#include "numeric/mask_format.h"

#include <variant>

namespace widgets {

namespace {
// Read again on each call, so a change to the default settings shows in the next text.
QString separator() { return QString::fromStdString(numeric::defaultFormatSettings().decimalSeparator); }
}  // namespace

QString maskedText(const db::Field& field, const QString& mask)
{
    const db::FieldValue value = field.value();
    if (const auto* d = std::get_if<double>(&value))
        return QString::fromStdString(numeric::formatFloat(*d, mask.toStdString()));
    if (const auto* d = std::get_if<numeric::Decimal>(&value))
        return QString::fromStdString(numeric::formatDecimal(*d, mask.toStdString()));
    return QString::fromStdString(field.displayText());
}

QString plainText(const db::Field& field)
{
    const db::FieldValue value = field.value();
    if (const auto* d = std::get_if<double>(&value)) {
        QString text = QString::fromStdString(numeric::shortestRoundTrip(*d));
        // The core writes '.' as its separator; it becomes the locale's one here, e.g. ',' in
        // "0,1".
        return text.replace('.', separator());
    }
    if (const auto* d = std::get_if<numeric::Decimal>(&value))
        return plainFromDecimal(*d);
    return QString::fromStdString(field.editText());
}

QString plainFromDecimal(const numeric::Decimal& value)
{
    return QString::fromStdString(value.toPlainString()).replace('.', separator());
}

QString fixedMask(unsigned decimals)
{
    QString mask = "#,##0";
    if (decimals > 0)
        mask += "." + QString(int(decimals), '0');
    return mask;
}

std::optional<numeric::Decimal> decimalFromPlain(const QString& text)
{
    QString plain = text.trimmed();
    const QString sep = separator();
    // Skipped when the separator already is '.', since there is nothing to swap.
    if (sep != ".")
        plain.replace(sep, ".");
    return numeric::Decimal::fromString(plain.toStdString());
}

}  // namespace widgets
