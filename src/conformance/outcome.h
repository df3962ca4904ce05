#pragma once
// What became of one value on its way through an access layer, compared
// with what the engine itself stored. Every reading falls into exactly one
// class; the classes are ordered from best to worst.

#include <string>
#include <string_view>

namespace conformance {

enum class Outcome {
    Exact,  // the same number, every digit
    NearestDouble,  // the correctly rounded double of the engine's value: all a double can keep
    OneUlpOff,  // a double one unit in the last place away from the correctly rounded one
    TextCutShort,  // the leading digits only, cut or rounded to fewer digits
    WrongScaleOrLow64,  // the digits at another power of ten, or only the low 64 bits of the coefficient
    NullOrPlaceholder,  // NULL, or a text that is no number at all ("** unknown **")
    RawBytes,  // the stored bytes handed over as they are
    OtherValue,  // a number, and none of the above
    Error,  // the layer refused the value or the column with an error
    CrashOrHang,  // the layer's process died or did not end in time
};
inline constexpr int OutcomeCount = 10;

// "exact", "nearest double", ... as the matrix prints them.
std::string_view outcomeName(Outcome outcome);
// One sentence on what the class means for a program that relies on it.
std::string_view outcomeMeaning(Outcome outcome);

// What a layer handed a program for one value.
struct Reading {
    enum class Kind { Value, Null, Error };
    // What the program holds: a binary double can only be judged against
    // the double nearest the engine's value; a decimal, a scaled integer or
    // a string is held to every digit. Unknown for an adapter that does not
    // say ("as" in its output).
    enum class HandedAs { Unknown, Double, Decimal, ScaledInteger, Text };
    Kind kind = Kind::Value;
    std::string type;  // the layer's own name for it
    std::string text;  // the value as the program prints it; the message of an error
    HandedAs as = HandedAs::Unknown;
};

// `engineText`: the engine's text of the value the column holds.
Outcome classify(std::string_view engineText, const Reading& reading);

}  // namespace conformance
