// Mask formatting against the cheapest way to get the same digits:
// std::to_chars with the mask's number of decimals (doubles), and
// std::to_chars of the 128-bit coefficient with the point put in (exact values).
// Figures go to bench/README.md.

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "numeric/mask_format.h"

using namespace numeric;

namespace {

constexpr int kValues = 4096;

const char* const kMasks[] = {"#,##0.00", "0.0000000000", "#,##0.00;(#,##0.00);\"zero\""};
constexpr int kDecimals[] = {2, 10, 2};

FormatSettings settings() { return FormatSettings{}; }  // '.' and ',' whatever the machine's locale

// Magnitudes from 0.01 to 10^7, a fifth negative and a few zeros, so every
// section of the three-section mask is taken.
const std::vector<double>& doubles()
{
    static const std::vector<double> values = [] {
        std::mt19937_64 rng(7);
        std::uniform_real_distribution<double> exponent(-2, 7);
        std::vector<double> v(kValues);
        for (int i = 0; i < kValues; ++i) {
            double x = std::pow(10.0, exponent(rng));
            v[i] = i % 50 == 0 ? 0.0 : (i % 5 == 0 ? -x : x);
        }
        return v;
    }();
    return values;
}

// The same spread as exact values with the mask's scale and 128-bit coefficients
// (a quarter of them beyond 64 bits: 20 to 38 digits).
const std::vector<Decimal>& decimals(int scale)
{
    static std::vector<Decimal> byScale[39];
    std::vector<Decimal>& values = byScale[scale];
    if (values.empty()) {
        std::mt19937_64 rng(11);
        std::uniform_int_distribution<int> digits(1, 38);
        values.resize(kValues);
        for (int i = 0; i < kValues; ++i) {
            int n = i % 4 == 0 ? std::uniform_int_distribution<int>(20, 38)(rng) : std::min(digits(rng), 9 + scale);
            __int128 c = 0;
            for (int k = 0; k < n; ++k)
                c = c * 10 + __int128(rng() % 10);
            values[i] = Decimal{i % 50 == 0 ? 0 : (i % 5 == 0 ? -c : c), scale};
        }
    }
    return values;
}

void FormatFloat(benchmark::State& state)
{
    const char* mask = kMasks[state.range(0)];
    const auto& values = doubles();
    const FormatSettings fs = settings();
    std::size_t i = 0;
    for (auto _ : state) {
        std::string s = formatFloat(values[i++ % kValues], mask, fs);
        benchmark::DoNotOptimize(s.data());
    }
    state.SetLabel(mask);
    state.SetItemsProcessed(state.iterations());
}

void ToCharsDouble(benchmark::State& state)
{
    const int places = kDecimals[state.range(0)];
    const auto& values = doubles();
    char buf[64];
    std::size_t i = 0;
    for (auto _ : state) {
        auto r = std::to_chars(buf, buf + sizeof buf, values[i++ % kValues], std::chars_format::fixed, places);
        benchmark::DoNotOptimize(r.ptr);
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::to_string(places) + " decimals");
    state.SetItemsProcessed(state.iterations());
}

void FormatDecimal(benchmark::State& state)
{
    const char* mask = kMasks[state.range(0)];
    const auto& values = decimals(kDecimals[state.range(0)]);
    const FormatSettings fs = settings();
    std::size_t i = 0;
    for (auto _ : state) {
        std::string s = formatDecimal(values[i++ % kValues], mask, fs);
        benchmark::DoNotOptimize(s.data());
    }
    state.SetLabel(mask);
    state.SetItemsProcessed(state.iterations());
}

void ToCharsInt128(benchmark::State& state)
{
    const int scale = kDecimals[state.range(0)];
    const auto& values = decimals(scale);
    char buf[96];
    std::size_t i = 0;
    for (auto _ : state) {
        const Decimal& d = values[i++ % kValues];
        // Digits behind a run of zeros, so that a point always has a digit before it.
        char* start = buf + 48;
        std::memset(start - 48, '0', 48);
        unsigned __int128 m = d.coefficient < 0 ? -(unsigned __int128)d.coefficient : d.coefficient;
        auto r = std::to_chars(start, buf + sizeof buf - 1, m);
        if (r.ptr - start <= scale)
            start = r.ptr - scale - 1;
        char* point = r.ptr - scale;
        std::memmove(point + 1, point, std::size_t(scale));
        *point = '.';
        if (d.coefficient < 0)
            *--start = '-';
        benchmark::DoNotOptimize(start);
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::to_string(scale) + " decimals");
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(FormatFloat)->DenseRange(0, 2);
BENCHMARK(ToCharsDouble)->DenseRange(0, 2);
BENCHMARK(FormatDecimal)->DenseRange(0, 2);
BENCHMARK(ToCharsInt128)->DenseRange(0, 2);

}  // namespace
