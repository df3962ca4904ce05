#pragma once
// What became of one value on its way through an access layer, compared
// with what the engine itself stored. Every reading falls into exactly one
// class; the classes are ordered from best to worst.

#include <optional>
#include <string>
#include <string_view>

namespace conformance {

enum class Outcome {
    Exact,  // the same number: every digit, or a double whose shortest text is that number
    WrongSignOfZero,  // -0 as 0 or 0 as -0: equal in value, the sign gone
    NearestDouble,  // a double, the correctly rounded one of the engine's value: all a double can keep
    OneUlpOff,  // a double one unit in the last place away from the correctly rounded one
    DoublePrintedShort,  // a double written out with fewer digits than it needs to be read back
    Rounded,  // a decimal or text rounded at a coarser place than the engine keeps (or the program gave)
    Cut,  // a decimal or text truncated toward zero at a coarser place
    BeyondDoubleRange,  // a finite value beyond a double's range, handed over as ±Infinity or 0
    WrongScaleOrLow64,  // the digits at another power of ten, or only the low 64 bits of the coefficient
    OtherValue,  // a number, and none of the above
    NotFound,  // a WHERE with the value bound found no row
    OtherRowFound,  // a WHERE with the value bound found rows, but not the value's own
    NullOrPlaceholder,  // NULL, or a text that is no number at all ("** unknown **")
    RawBytes,  // the stored bytes handed over as they are
    Error,  // the layer refused the value or the column with an error
    CrashOrHang,  // the layer's process died or did not end in time
};
inline constexpr int OutcomeCount = 16;

// "exact", "nearest double", ... as the matrix prints them and its JSON
// keys its counts.
std::string_view outcomeName(Outcome outcome);
// What a program that relies on the layer sees, in a sentence or two.
std::string_view outcomeMeaning(Outcome outcome);
// The class of that name; nullopt for a name no class has.
std::optional<Outcome> outcomeNamed(std::string_view name);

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
    // A lookup (find): whether the value's own row came back, and how many.
    bool found = false;
    int rows = 0;
};

// "double", "decimal", "scaled integer", "text"; "" for Unknown.
std::string_view handedAsName(Reading::HandedAs as);

// The class follows what the program holds. Alike for every kind: the same
// number is exact (a trailing zero adds nothing to a value, but a zero's sign
// does); a finite value beyond a double's range that arrives as ±Infinity
// or 0 went through a double whatever the layer calls it.
// - A double is judged as a double: the one the engine's value rounds to, a
//   neighbour of it, or the value rounded to fewer digits than that double
//   needs (printed short). Its text is taken as the shortest that reads back
//   to it, which is how the adapters print doubles.
// - A decimal, a scaled integer or a text is held to every digit it shows,
//   trailing zeros included: it is the value rounded (half away from zero)
//   or, where only that explains it, cut toward zero at the place of its
//   last digit, or it is another number. A tie rounded to even is either.
// - Unknown (an adapter that does not say) is held like a text first; only
//   when no cut or rounding explains it is the shortest text of the nearest
//   double, or of a neighbour, recognised as that double.
// Then, for any kind: the digits at another power of ten or the low 64 bits
// of the coefficient, else another value.

// A read: `reading` is what the layer handed the program, `engineText`
// the engine's text of the value the column holds.
Outcome classify(std::string_view engineText, const Reading& reading);

// A write: `stored` is what the engine holds after the layer bound `bound`
// (its text and what it was: `bound.as`), `literal` the text the program
// started from and `engineText` what the engine itself makes of it. The
// stored text shows the column's scale, so a cut or a rounding is looked
// for there and at the last digit of what was bound, of the literal (and,
// for a double, of the double's own value); a double stored is what the
// engine makes of it, its value rounded at the column's last place.
Outcome classifyWrite(std::string_view literal, std::string_view engineText, const Reading& bound,
                      const Reading& stored);

// A value of a binary float column (`bits` 64 for DOUBLE PRECISION, 32 for
// FLOAT), whose `engineText` is the shortest text of the value the engine
// holds: judged as a binary value, whatever the digits of its text. Exact is
// the same value (for a FLOAT also any text that reads back to the same
// float); a neighbour is one ulp off; the value rounded to fewer digits than
// it needs is printed short. A read and what a write stored are judged
// alike, against the engine's own value of the program's literal.
Outcome classifyBinary(std::string_view engineText, int bits, const Reading& seen);

// A lookup: the value bound in `WHERE column = ?` found its own row (exact),
// no row, or only others.
Outcome classifyFind(const Reading& reading);

}  // namespace conformance
