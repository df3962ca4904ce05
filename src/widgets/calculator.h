#pragma once
// The arithmetic behind the calculator dialog: a pocket calculator that
// keeps every value as an exact decimal, so that 0.1 + 0.2 gives 0.3 and a
// result can go into a DECIMAL/NUMERIC column without a detour through double.

#include "numeric/decimal.h"

#include <optional>
#include <string>

namespace widgets {

class Calculator {
public:
    enum class Operation { None, Add, Subtract, Multiply, Divide };

    // The shown text, always with '.' as separator ("Error" after a fault).
    const std::string& display() const { return display_; }
    bool hasError() const { return error_; }
    // The shown value; nullopt after an error.
    std::optional<numeric::Decimal> value() const;
    // Starts over from a value (the field's), as if it had just been computed.
    void setValue(const numeric::Decimal& value);

    void digit(int d);
    void point();
    void operation(Operation op);
    void equals();
    void percent();
    void squareRoot();
    void reciprocal();
    void changeSign();
    void clear();
    void clearEntry();
    void backspace();

    void memoryClear() { memory_.reset(); }
    void memoryRecall();
    void memoryStore();
    void memoryAdd();
    bool hasMemory() const { return memory_.has_value(); }

private:
    numeric::Decimal current() const;
    void show(const numeric::Decimal& value);
    void fail();

    std::string display_ = "0";
    bool entering_ = false;  // the display is a number being typed
    bool error_ = false;
    std::optional<numeric::Decimal> accumulator_;
    Operation pending_ = Operation::None;
    std::optional<numeric::Decimal> memory_;
};

// Exact decimal arithmetic on the 38 digits a Decimal holds. A result with
// more digits is rounded half away from zero at its last decimals; one whose
// integer part needs more than 38 digits throws std::overflow_error, as does
// a division by zero. Quotients and roots carry as many decimals as fit, with
// trailing zeros removed.
namespace exact {
numeric::Decimal add(const numeric::Decimal& a, const numeric::Decimal& b);
numeric::Decimal subtract(const numeric::Decimal& a, const numeric::Decimal& b);
numeric::Decimal multiply(const numeric::Decimal& a, const numeric::Decimal& b);
numeric::Decimal divide(const numeric::Decimal& a, const numeric::Decimal& b);
// Truncated to the decimals that fit; a negative operand throws std::domain_error.
numeric::Decimal squareRoot(const numeric::Decimal& a);
numeric::Decimal negate(const numeric::Decimal& a);
// Without trailing zeros after the point.
numeric::Decimal normalized(const numeric::Decimal& a);
}  // namespace exact

}  // namespace widgets
