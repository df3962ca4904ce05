#include "numeric/int128_digits.h"

#include <cstdint>
#include <cstring>

namespace numeric::detail {

namespace {

constexpr std::uint64_t kChunk = 10000000000000000000ULL; // 10^19

constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Exactly `width` digits of v, zero-padded on the left, written backwards from end.
void writeFixed(std::uint64_t v, char* end, int width) {
    while (width >= 2) {
        std::memcpy(end - 2, kPairs + 2 * (v % 100), 2);
        v /= 100;
        end -= 2;
        width -= 2;
    }
    if (width == 1) *--end = char('0' + v % 10);
}

int countDigits(std::uint64_t v) {
    int n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

} // namespace

u128 pow10u128(int n) {
    static const auto table = [] {
        struct T { u128 p[39]; } t{};
        t.p[0] = 1;
        for (int i = 1; i <= 38; ++i) t.p[i] = t.p[i - 1] * 10;
        return t;
    }();
    return table.p[n];
}

int writeDigits(u128 v, char* out) {
    if (v == 0) return 0;
    if (v <= UINT64_MAX) {
        auto x = std::uint64_t(v);
        int n = countDigits(x);
        writeFixed(x, out + n, n);
        return n;
    }
    // Up to three chunks: top (at most 1 digit beyond 38), middle, low.
    u128 upper = v / kChunk;
    auto low = std::uint64_t(v - upper * kChunk);
    int n = 0;
    if (upper <= UINT64_MAX) {
        auto hi = std::uint64_t(upper);
        int hn = countDigits(hi);
        writeFixed(hi, out + hn, hn);
        n = hn;
    } else {
        auto top = std::uint64_t(upper / kChunk);
        auto mid = std::uint64_t(upper - u128(top) * kChunk);
        int tn = countDigits(top);
        writeFixed(top, out + tn, tn);
        writeFixed(mid, out + tn + 19, 19);
        n = tn + 19;
    }
    writeFixed(low, out + n + 19, 19);
    return n + 19;
}

} // namespace numeric::detail
