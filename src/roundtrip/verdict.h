#pragma once
// What one step of the round trip did to a value, and how the first digit
// that did not survive is pointed out. The inspector and the report word
// and mark every verdict through these functions, so both read alike.
//
// The mark: the first digit (from the left) where the two values differ,
// a digit that is not written counting as 0, is enclosed in brackets in
// the text it came from, "1.234[5]6", and named by its place: "decimal 4"
// for 10^-4, "units", "10^3".

#include "roundtrip/exact_number.h"

#include <optional>
#include <string>

namespace roundtrip {

struct Verdict {
    enum class Kind {
        Exact,  // the same number
        Rounded,  // the nearest number with the decimals the step keeps (either one at a tie)
        DigitsLost,  // changed in a way no such rounding explains
        NoNumber,  // the step's text shows no number
        Refused,  // the step raised an error; message holds it
        Null,  // no value on either side
        BeyondDoubleRange,  // a finite number past the largest double became ±Infinity
        BelowDoubleRange,  // a number nearer 0 than the smallest double became 0
    };
    Kind kind = Kind::Exact;
    ExactNumber delta;  // result - source, for Rounded and DigitsLost
    std::optional<int> firstDifference;  // place of the first differing digit
    std::string message;  // Refused: the error

    bool keepsValue() const { return kind == Kind::Exact || kind == Kind::Null; }
};

// A text as the verdicts read it: NULL (the empty text), a number, or a
// text that shows none.
struct Reading {
    enum class State { Null, Number, NoNumber };
    State state = State::Null;
    ExactNumber number;
};
// '.' notation: the engine's text, a double's shortest text, a Decimal.
Reading readPlain(std::string_view text);
// Notation of the settings, grouping and literal text allowed: typed
// values and what the masks show.
Reading readShown(std::string_view text, const numeric::FormatSettings& fs);

// How a step may change a value without losing digits: not at all (a
// double carrying a value), by rounding to a given number of decimals (a
// column's scale), or to the decimals its result shows (a mask: rounding
// to them is what it is for).
struct Rounding {
    enum class Mode { None, ToDecimals, ToShownDecimals };
    Mode mode = Mode::None;
    int decimals = 0;
    static Rounding none() { return {}; }
    static Rounding to(int decimals) { return {Mode::ToDecimals, decimals}; }
    static Rounding toShown() { return {Mode::ToShownDecimals, 0}; }
};

Verdict judge(const Reading& source, const Reading& result, Rounding rounding);
Verdict refused(std::string message);

// The first place where the two differ; nullopt when they are equal or
// either is not finite.
std::optional<int> firstDifferingPlace(const ExactNumber& a, const ExactNumber& b);

// "decimal 4", "units", "10^3".
std::string placeName(int place);
// "exact", "rounded by +0.00004", "digits lost from decimal 17",
// "no number", "refused: <message>", "NULL", "beyond the double's range",
// "below the double's range". The difference is written with the decimal
// separator of `fs`.
std::string describe(const Verdict& verdict, const numeric::FormatSettings& fs = {});
// A plain number text ('.' notation: the engine's, a double's) with the
// decimal separator of `fs`, for showing beside the texts the masks make.
std::string withDecimalSeparator(std::string_view plainText, const numeric::FormatSettings& fs);
// The text with the digit at `place` in brackets. A place below the text's
// last digit is reached by writing the zeros out ("1.2" at decimal 3 is
// "1.20[0]"); a place the text cannot show leaves it as it is with the
// place named after it.
std::string markPlace(std::string_view text, int place, const numeric::FormatSettings& fs);

}  // namespace roundtrip
