/*
 * Writes the decimal digits of unsigned 128-bit values by cutting them into 19-digit chunks that
 * 64-bit arithmetic can handle. writeDigits does the chunking, and countDigits sizes the leading
 * chunk. writeFixed writes zero-padded chunks of a fixed width from right to left, two digits at a
 * time, through write8 and write2. pow10u128 returns powers of ten from a table built on first
 * use.
 */
#include "numeric/int128_digits.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace numeric::detail {

namespace {

constexpr std::uint64_t kChunk = 10000000000000000000ULL;  // 10^19

constexpr char kPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                          "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                          "8081828384858687888990919293949596979899";

void write2(std::uint32_t v, char* p) { std::memcpy(p, kPairs + 2 * v, 2); }

// Exactly 8 digits of v < 10^8: two independent halves, so the divisions overlap.
void write8(std::uint32_t v, char* p)
{
    std::uint32_t hi = v / 10000, lo = v % 10000;
    write2(hi / 100, p);
    write2(hi % 100, p + 2);
    write2(lo / 100, p + 4);
    write2(lo % 100, p + 6);
}

// Exactly `width` digits of v, zero-padded on the left, written backwards from end.
void writeFixed(std::uint64_t v, char* end, int width)
{
    // Each pass takes eight digits with one 64-bit division. A 19-digit chunk therefore takes two
    // passes and leaves 3 digits, which the pair loop and the single-digit tail finish.
    while (width >= 8) {
        std::uint64_t q = v / 100000000;
        write8(std::uint32_t(v - q * 100000000), end - 8);
        v = q;
        end -= 8;
        width -= 8;
    }
    auto r = std::uint32_t(v);  // below 10^7 now
    while (width >= 2) {
        write2(r % 100, end - 2);
        r /= 100;
        end -= 2;
        width -= 2;
    }
    if (width == 1)
        *--end = char('0' + r % 10);
}

constexpr std::uint64_t kPow10[20] = {1ULL,
                                      10ULL,
                                      100ULL,
                                      1000ULL,
                                      10000ULL,
                                      100000ULL,
                                      1000000ULL,
                                      10000000ULL,
                                      100000000ULL,
                                      1000000000ULL,
                                      10000000000ULL,
                                      100000000000ULL,
                                      1000000000000ULL,
                                      10000000000000ULL,
                                      100000000000000ULL,
                                      1000000000000000ULL,
                                      10000000000000000ULL,
                                      100000000000000000ULL,
                                      1000000000000000000ULL,
                                      10000000000000000000ULL};

// log10 from the bit width (1233/4096 is just above log10(2)), corrected by one comparison.
int countDigits(std::uint64_t v)
{
    // OR-ing 1 makes 0 count as one bit. For 1000, bits is 10 and t = 12330 >> 12 = 3, and 1000 >=
    // 10^3 adds one, giving 4. For 999 the comparison fails and the result stays 3. For 0, the
    // last term gives 1.
    int bits = 64 - std::countl_zero(v | 1);
    int t = (bits * 1233) >> 12;
    return t + (v >= kPow10[t]) + (v == 0);
}

}  // namespace

u128 pow10u128(int n)
{
    // The table is built on the first call. n must stay within 0..38, because 10^38 is the largest
    // power of ten below 2^128.
    static const auto table = [] {
        struct T {
            u128 p[39];
        } t{};
        t.p[0] = 1;
        for (int i = 1; i <= 38; ++i)
            t.p[i] = t.p[i - 1] * 10;
        return t;
    }();
    return table.p[n];
}

int writeDigits(u128 v, char* out)
{
    if (v == 0)
        return 0;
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
    // The lower chunks are written at the full 19 digits so that zeros inside the number survive.
    // For example, 10^20 gives upper 10 and low 0, which prints as "10" followed by 19 zeros.
    writeFixed(low, out + n + 19, 19);
    return n + 19;
}

}  // namespace numeric::detail
