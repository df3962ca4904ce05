#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "numeric/decimal.h"
#include "numeric/decimal_count.h"
#include "numeric/format_settings.h"

namespace numeric {

// What a numeric dataset field knows about presenting its value.
struct NumericFieldFormat {
    FieldKind kind = FieldKind::None;
    bool currency = false;  // float fields: currency presentation
    int precision = 0;      // float: significant digits of the general format; BCD: total digits
    int size = 0;           // BCD/FMTBCD: number of decimals (the column's scale)
    std::string editFormat, displayFormat;
};

// DisplayFormat, else the default number text of the field.
std::string displayText(const NumericFieldFormat& f, double value,
                        const FormatSettings& fs = defaultFormatSettings());
std::string displayText(const NumericFieldFormat& f, const Decimal& value,
                        const FormatSettings& fs = defaultFormatSettings());

// EditFormat, else DisplayFormat, else the default edit text of the field.
std::string editText(const NumericFieldFormat& f, double value,
                     const FormatSettings& fs = defaultFormatSettings());
std::string editText(const NumericFieldFormat& f, const Decimal& value,
                     const FormatSettings& fs = defaultFormatSettings());

// The message names the field and the text: Invalid value "12x" for field ITEMTEST1
struct ParseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Typed text back to a value. Blank text is NULL (nullopt); anything that is not
// a number raises ParseError. "NaN", "Infinity" and "-Infinity", the texts shown
// for DECFLOAT's specials, read back as those values.
std::optional<double> parseFloatText(std::string_view fieldName, std::string_view text,
                                     const FormatSettings& fs = defaultFormatSettings());

// Exact; rounds half away from zero to `scale` as the engine does on assignment.
// More integer digits than precision - scale raise ParseError.
std::optional<Decimal> parseDecimalText(std::string_view fieldName, std::string_view text,
                                        int precision, int scale,
                                        const FormatSettings& fs = defaultFormatSettings());

// The shortest text with '.' that reads back to the same double, for sending to the engine.
std::string shortestRoundTrip(double value);

} // namespace numeric
