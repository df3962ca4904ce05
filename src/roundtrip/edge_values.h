#pragma once
// Numbers to throw at a numeric column, most of them where columns, doubles
// and drivers go wrong: the column's largest and smallest values, its scale
// boundaries and ties, 15 to 17 significant digits, 2^53, the double's own
// limits and DECFLOAT's specials. Written in '.' notation, as SQL literals
// and as typed text under '.' and ',' separators alike. The same seed gives
// the same values, so a failing run can be repeated.

#include "db/column_type.h"

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace roundtrip {

enum class EdgeClass {
    Largest,  // the column's largest magnitude
    Smallest,  // its smallest non-zero magnitude
    ScaleBoundary,  // decimals at, one below and beyond the scale; integer digits at the limit
    TieAtScale,  // exactly half a unit of the last kept place, or just off it
    SignificantDigits,  // 15 to 17 significant digits: where doubles stop being exact
    NearPow53,  // around 2^53, where doubles stop holding every integer
    NearDoubleMax,  // around the largest double
    NearDoubleMin,  // around the smallest normal and subnormal doubles
    Special,  // NaN, ±Infinity, -0 (DECFLOAT only)
    Ordinary,  // anything else of the column's range
};
std::string_view edgeClassName(EdgeClass edge);

struct EdgeValue {
    std::string text;  // '.' notation, no grouping; "NaN", "-Infinity" for specials
    EdgeClass edge = EdgeClass::Ordinary;
};

class EdgeValues {
public:
    // DECFLOAT and NUMERIC/DECIMAL columns; DECIMAL behaves as NUMERIC here.
    EdgeValues(db::ColumnType type, std::uint64_t seed);
    EdgeValue next();

private:
    std::string digits(int count, bool leadingNonZero);
    std::string sign();
    std::string scaled(std::string integer, std::string fraction) const;
    EdgeValue largest();
    EdgeValue smallest();
    EdgeValue scaleBoundary();
    EdgeValue tie();
    EdgeValue significant();
    EdgeValue nearPow53();
    EdgeValue nearDoubleMax();
    EdgeValue nearDoubleMin();
    EdgeValue special();
    EdgeValue ordinary();

    db::ColumnType type_;
    std::mt19937_64 random_;
};

}  // namespace roundtrip
