// The input is text typed into a field. The first byte picks the locale and
// the column; the rest is the text. Whatever parses must survive the trip
// back: the value's text reads back to the same value.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "numeric/decimal_count.h"
#include "numeric/field_text.h"
#include "numeric/input_limits.h"
#include "numeric/mask_format.h"

using namespace numeric;

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

struct Column {
    int precision, scale;
};
const Column kColumns[] = {{16, 4}, {22, 12}, {25, 15}, {38, 0}, {38, 38}, {0, 2}, {5, 5}, {18, 0}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t pick = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    FormatSettings fs;
    switch (pick % 3) {
    case 1:
        fs.decimalSeparator = ",";
        fs.thousandSeparator = ".";
        break;
    case 2:
        fs.decimalSeparator = ",";
        fs.thousandSeparator = "\xE2\x80\xAF";
        break;
    default: break;
    }
    const Column column = kColumns[(pick / 3) % 8];

    try {
        if (auto v = parseFloatText("ITEMTEST1", text, fs)) {
            NumericFieldFormat f{FieldKind::Float, false, 15, 0, "", ""};
            auto back = parseFloatText("ITEMTEST1", editText(f, *v, fs), fs);
            check(back && (*back == *v || (std::isnan(*back) && std::isnan(*v))));
        }
    } catch (const ParseError&) {
    }
    try {
        if (auto d = parseDecimalText("ITEMDECIMAL8", text, column.precision, column.scale, fs)) {
            check(d->scale == std::clamp(column.scale, 0, 38));
            auto back = Decimal::fromString(d->toString());
            check(back && *back == *d && back->toString() == d->toString());
            NumericFieldFormat f{FieldKind::FmtBcd, false, column.precision, column.scale, "", ""};
            auto again = parseDecimalText("ITEMDECIMAL8", editText(f, *d, fs), column.precision, column.scale, fs);
            check(again && *again == *d);
            // the same digits with an exponent are the same value: "-00050E-4" is -0.0050
            std::string digits = d->toString();
            digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
            auto scaled = parseDecimalText("ITEMDECIMAL8", digits + "E-" + std::to_string(d->scale), column.precision,
                                           column.scale, fs);
            check(scaled && *scaled == *d);
        }
    } catch (const ParseError&) {
    }
    const int decimals = GetDecPoints(text, fs);
    check(decimals >= 0 && (text.empty() || decimals <= int(text.size()) - 1));
    // the key filter: what it refuses under a limit it refuses under every smaller one
    constexpr int kEnd = 1 << 30;  // the caret at the end, whatever the text's length
    const char32_t key = pick % 2 ? U'5' : U'E';
    if (keyExceedsDecimals(text, kEnd, 0, key, 10, fs))
        check(keyExceedsDecimals(text, kEnd, 0, key, 3, fs) && keyExceedsDecimals(text, kEnd, 0, key, 0, fs));
    check(!keyExceedsDecimals(text, kEnd, 0, key, -1, fs));
    return 0;
}
