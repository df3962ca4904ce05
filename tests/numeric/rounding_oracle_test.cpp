// The formatter takes its digits from std::to_chars and corrects the ties
// itself. Here a plain schoolbook expansion of the double's exact binary value
// checks that correction across random values and constructed ties.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "numeric/mask_format.h"

using namespace numeric;

namespace {

// Exact decimal expansion of |v|: all integer digits and all fraction digits.
struct Expansion {
    std::string integer;  // no leading zeros, "0" for none
    std::string fraction;  // every digit of the exact value
};

Expansion expand(double v)
{
    auto bits = std::bit_cast<std::uint64_t>(std::fabs(v));
    int biased = int(bits >> 52);
    std::uint64_t m = bits & ((std::uint64_t(1) << 52) - 1);
    int e = -1074;
    if (biased) {
        m |= std::uint64_t(1) << 52;
        e = biased - 1075;
    }
    std::vector<int> d;  // little-endian decimal digits of m
    for (; m; m /= 10)
        d.push_back(int(m % 10));
    auto times = [&](int f) {
        int carry = 0;
        for (int& x : d) {
            int y = x * f + carry;
            x = y % 10;
            carry = y / 10;
        }
        for (; carry; carry /= 10)
            d.push_back(carry % 10);
    };
    int k = 0;  // decimals: v = d / 10^k
    if (e >= 0)
        for (int i = 0; i < e; ++i)
            times(2);
    if (e < 0) {
        k = -e;
        for (int i = 0; i < k; ++i)
            times(5);
    }
    std::string all;
    for (auto it = d.rbegin(); it != d.rend(); ++it)
        all.push_back(char('0' + *it));
    if (int(all.size()) <= k)
        all.insert(0, std::size_t(k + 1 - int(all.size())), '0');
    Expansion x{all.substr(0, all.size() - std::size_t(k)), all.substr(all.size() - std::size_t(k))};
    x.integer.erase(0, std::min(x.integer.find_first_not_of('0'), x.integer.size() - 1));
    return x;
}

// Adds one to the last digit of a digit string; returns true on a carry out.
bool increment(std::string& s)
{
    for (auto i = s.size(); i-- > 0;) {
        if (s[i] != '9') {
            ++s[i];
            return false;
        }
        s[i] = '0';
    }
    return true;
}

std::string expectedFixed(double v, int places)
{
    Expansion x = expand(v);
    std::string frac = x.fraction + std::string(std::size_t(places) + 1, '0');
    std::string digits = x.integer + frac.substr(0, std::size_t(places));
    if (frac[std::size_t(places)] >= '5' && increment(digits))
        digits.insert(0, 1, '1');
    std::string integer = digits.substr(0, digits.size() - std::size_t(places));
    integer.erase(0, std::min(integer.find_first_not_of('0'), integer.size() - 1));
    std::string out = integer;
    if (places > 0)
        out.append(".").append(digits, digits.size() - std::size_t(places));
    bool zero = out.find_first_not_of("0.") == std::string::npos;
    if (std::signbit(v) && !zero)
        out.insert(out.begin(), '-');
    return out;
}

std::string expectedScientific(double v, int significant)
{
    Expansion x = expand(v);
    std::string all = x.integer + x.fraction;
    auto first = all.find_first_not_of('0');
    int exponent = int(x.integer.size()) - 1 - int(first);
    std::string digits = all.substr(first) + std::string(std::size_t(significant) + 1, '0');
    bool up = digits[std::size_t(significant)] >= '5';
    digits.resize(std::size_t(significant));
    if (up && increment(digits)) {
        digits.pop_back();
        digits.insert(digits.begin(), '1');
        ++exponent;
    }
    std::string out = std::signbit(v) ? "-" : "";
    out += digits.substr(0, 1);
    if (significant > 1)
        out.append(".").append(digits, 1);
    out += exponent < 0 ? "E-" : "E+";
    std::string e = std::to_string(std::abs(exponent));
    return out + std::string(e.size() < 3 ? 3 - e.size() : 0, '0') + e;
}

std::string fixedMask(int places) { return places ? "0." + std::string(std::size_t(places), '0') : "0"; }

std::string scientificMask(int significant)
{
    return (significant > 1 ? "0." + std::string(std::size_t(significant - 1), '0') : "0") + "E+000";
}

std::vector<double> sampleValues()
{
    std::mt19937_64 rng(20240611);
    std::vector<double> values;
    std::uniform_int_distribution<int> exponent(-40, 40);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    for (int i = 0; i < 400; ++i) {
        double v = mantissa(rng) * std::pow(10.0, exponent(rng));
        values.push_back(i % 2 ? -v : v);
    }
    // Exact ties at one to twelve decimals: odd / 2^(places + 1).
    std::uniform_int_distribution<std::int64_t> odd(0, 1 << 20);
    for (int places = 0; places <= 12; ++places)
        for (int i = 0; i < 10; ++i)
            values.push_back(double(2 * odd(rng) + 1) / double(std::int64_t(1) << (places + 1)));
    // Integers that end in 5 are ties for the significant digits before it.
    for (double v : {15.0, 25.0, 125.0, 1e15 + 5, 4503599627370497.0 * 2, 2.5e-300, 5e-324, 1.7976931348623157e308})
        values.push_back(v);
    return values;
}

TEST(RoundingOracle, FixedPlacesMatchTheExactBinaryValue)
{
    for (double v : sampleValues())
        for (int places : {0, 1, 2, 3, 5, 8, 12, 17, 25, 27, 28, 40})
            ASSERT_EQ(formatFloat(v, fixedMask(places), FormatSettings{}), expectedFixed(v, places))
                << std::hexfloat << v << " places " << places;
}

TEST(RoundingOracle, SignificantDigitsMatchTheExactBinaryValue)
{
    for (double v : sampleValues())
        for (int significant : {1, 2, 3, 4, 6, 10, 15, 16, 17, 20, 30})
            ASSERT_EQ(formatFloat(v, scientificMask(significant), FormatSettings{}), expectedScientific(v, significant))
                << std::hexfloat << v << " digits " << significant;
}

}  // namespace
