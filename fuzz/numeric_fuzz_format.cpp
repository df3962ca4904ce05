// The input is a mask. Every value of a fixed set, chosen for the corners of
// the digit code (zero, ties, the largest and smallest doubles, 38-digit
// decimals, not-a-numbers), is formatted with it under three locales.
// Sanitizers find the faults; the checks below find wrong answers that do not crash.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "numeric/decimal.h"
#include "numeric/decimal_count.h"
#include "numeric/mask_format.h"

using namespace numeric;

namespace {

__int128 digits38()
{
    __int128 v = 0;
    for (int i = 0; i < 38; ++i)
        v = v * 10 + 9;
    return v;
}

const double kDoubles[] = {0.0,
                           -0.0,
                           0.5,
                           -2.5,
                           0.125,
                           1234.5678,
                           -0.001,
                           9.995,
                           1e20,
                           -1e300,
                           std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::quiet_NaN(),
                           -std::numeric_limits<double>::infinity()};

const Decimal kDecimals[]
    = {{0, 0}, {0, 38}, {-5, 1}, {12345678, 4}, {-1, 38}, {digits38(), 0}, {-digits38(), 38}, {digits38(), 19}};

FormatSettings locale(int which)
{
    FormatSettings fs;
    if (which == 1) {
        fs.decimalSeparator = ",";
        fs.thousandSeparator = ".";
    } else if (which == 2) {
        fs.decimalSeparator = ",";
        fs.thousandSeparator = "\xE2\x80\xAF";
    }
    return fs;
}

void check(bool ok)
{
    if (!ok)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096)
        return 0;  // long masks are fine, but slow the search down
    const std::string_view mask(reinterpret_cast<const char*>(data), size);
    for (int which = 0; which < 3; ++which) {
        const FormatSettings fs = locale(which);
        for (double v : kDoubles) {
            std::string s = formatFloat(v, mask, fs);
            // Same mask, same value: same text (the compiled-mask cache must not mix masks up).
            check(s == formatFloat(v, mask, fs));
            if (std::isnan(v))
                check(s == "NaN");
        }
        for (const Decimal& d : kDecimals)
            formatDecimal(d, mask, fs);
    }
    const int decimals = GetFrmtDecPoints(mask);
    check(decimals >= 0 && (size == 0 || decimals <= int(size) - 1));
    return 0;
}
