#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "numeric/decimal.h"
#include "numeric/field_kind.h"
#include "numeric/format_settings.h"

namespace numeric {

// What a numeric dataset field knows about presenting its value.
struct NumericFieldFormat {
    FieldKind kind = FieldKind::None;
    bool currency = false;  // float fields: currency presentation
    int precision = 0;  // float: significant digits of the general format; BCD: total digits
    int size = 0;  // BCD/FMTBCD: number of decimals (the column's scale)
    std::string editFormat, displayFormat;
};

// The format lookup by kind: a field of a numeric kind gives its formats, a
// field of no kind empty ones, whatever it carries.
std::string_view editFormatByKind(const NumericFieldFormat& f);
std::string_view displayFormatByKind(const NumericFieldFormat& f);

// DisplayFormat, else the default number text of the field: a float the general
// format with at most `precision` significant digits (15 when 0), or with
// `currency` the grouped currency format; an exact value its digits without
// trailing zeros.
std::string displayText(const NumericFieldFormat& f, double value, const FormatSettings& fs = defaultFormatSettings());
std::string displayText(const NumericFieldFormat& f, const Decimal& value,
                        const FormatSettings& fs = defaultFormatSettings());

// EditFormat, else DisplayFormat, else the default edit text of the field:
// a currency float in fixed format with the currency decimals and no grouping
// (1234.57), another float as the shortest text that reads back to the same
// double, an exact value as its digits without trailing zeros.
std::string editText(const NumericFieldFormat& f, double value, const FormatSettings& fs = defaultFormatSettings());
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
// More integer digits than precision - scale raise ParseError. A precision of 0
// (the FMTBCD fields carry none) means the 38 digits of the widest column.
// An exponent is read exactly and rounded with the rest, once: "1.5E3" is
// 1500, "1.602176634E-19" at scale 4 is 0.0000; no double on the way, and
// an exponent of any size costs no more than its digits. Grouping
// separators must stand between groups of three digits, so that with '.'
// grouping "12.50" is refused rather than read as 1250.
std::optional<Decimal> parseDecimalText(std::string_view fieldName, std::string_view text, int precision, int scale,
                                        const FormatSettings& fs = defaultFormatSettings());

// The double nearest to a number as the engine writes it ('.', optional
// exponent): correctly rounded; beyond the double's range it is ±Infinity,
// below its smallest subnormal ±0 (the sign kept). NaN, sNaN and Infinity
// with an optional sign read as those. nullopt for a text that is no number.
std::optional<double> nearestDouble(std::string_view text);

// Where a number lies against the doubles: inside their range, beyond the
// largest (it reads as ±Infinity) or below the smallest subnormal (±0).
enum class DoubleRange { Inside, Beyond, Below };
DoubleRange doubleRangeOf(std::string_view text);

// The text a column of `digits` significant digits (16 for DECFLOAT(16))
// is given for a double, so that the engine's one rounding stores what the
// user meant. The shortest round-trip text when it has at most `digits`
// digits: that is the number typed or read (8.2, not the 8.199999999999999
// its binary value rounds to). Otherwise the double's exact binary value, cut
// to enough digits that the engine's rounding of it is the rounding of the
// exact value: `digits` + 3 digits exactly, then one that is 1 when anything
// non-zero follows. The 17-digit shortest text would be a rounding rounded
// again (-4302.5157082169032 would end in ...904, not ...903).
std::string textForRounding(double value, int digits);

// The shortest text with '.' that reads back to the same double, for sending to the engine.
std::string shortestRoundTrip(double value);

}  // namespace numeric
