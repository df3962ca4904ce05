/*
 * Carries out exact decimal arithmetic and the pocket-calculator logic built on it. Each exact::
 * function widens its Decimal operands into Wide values whose magnitudes are unbounded digit
 * strings. It computes with schoolbook digit routines and narrows the result back into a Decimal,
 * rounding away excess decimals or throwing when the integer part does not fit. Calculator keeps
 * the display text, a flag saying whether that text is being typed or was computed, an accumulator
 * with a pending operation, and an error state. Every computed value goes through show(), and any
 * exception from the arithmetic goes through fail().
 */
#include "widgets/calculator.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace widgets {

namespace {

using numeric::Decimal;

// Unsigned integers as decimal digit strings, most significant first, no
// leading zeros ("0" for zero). Products and quotients of two 38-digit
// coefficients need more than 128 bits, and a calculator has time to spare.
using Digits = std::string;

Digits trimmed(Digits d)
{
    // An empty or all-zero string becomes "0", which keeps every routine's result in the
    // no-leading-zeros form that compare relies on.
    const auto first = d.find_first_not_of('0');
    return first == Digits::npos ? Digits("0") : d.substr(first);
}

int compare(const Digits& a, const Digits& b)
{
    // Without leading zeros a longer string is the larger number, and strings of equal length
    // compare as text in numeric order.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

Digits addDigits(const Digits& a, const Digits& b)
{
    Digits sum;
    int carry = 0;
    // Works from the least significant end and keeps going while a carry is left: "95" + "7" gives
    // 2 carry 1, then 0 carry 1, then 1, so "102".
    for (size_t i = 0; i < std::max(a.size(), b.size()) || carry; ++i) {
        const int x = i < a.size() ? a[a.size() - 1 - i] - '0' : 0;
        const int y = i < b.size() ? b[b.size() - 1 - i] - '0' : 0;
        const int s = x + y + carry;
        sum.push_back(char('0' + s % 10));
        carry = s / 10;
    }
    std::reverse(sum.begin(), sum.end());
    return trimmed(sum);
}

// a >= b
Digits subtractDigits(const Digits& a, const Digits& b)
{
    Digits difference;
    int borrow = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        int x = a[a.size() - 1 - i] - '0' - borrow;
        const int y = i < b.size() ? b[b.size() - 1 - i] - '0' : 0;
        // A borrow is taken from the next digit up: "100" - "1" yields 9, 9, 0, giving "099",
        // which trims to "99".
        borrow = x < y;
        if (borrow)
            x += 10;
        difference.push_back(char('0' + x - y));
    }
    std::reverse(difference.begin(), difference.end());
    return trimmed(difference);
}

Digits multiplyDigits(const Digits& a, const Digits& b)
{
    // Cell i+j+1 collects the products of digit pairs, most significant cell first, and a cell may
    // exceed 9 until the carry pass below. The product of an m-digit and an n-digit number has at
    // most m+n digits, so the first cell ends as a single digit.
    std::vector<int> product(a.size() + b.size(), 0);
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < b.size(); ++j)
            product[i + j + 1] += (a[i] - '0') * (b[j] - '0');
    for (size_t k = product.size() - 1; k > 0; --k) {
        product[k - 1] += product[k] / 10;
        product[k] %= 10;
    }
    Digits result;
    for (int d : product)
        result.push_back(char('0' + d));
    return trimmed(result);
}

// Quotient and remainder of a / b, b not zero.
std::pair<Digits, Digits> divideDigits(const Digits& a, const Digits& b)
{
    Digits quotient, remainder = "0";
    // Long division one digit at a time: since the remainder stays below b, each quotient digit is
    // 0 to 9, found by repeated subtraction. 157 / 12 gives digits 0, 1, 3 with remainder 1, so
    // quotient "13" and remainder "1".
    for (char c : a) {
        remainder = trimmed(remainder + c);
        int q = 0;
        while (compare(remainder, b) >= 0) {
            remainder = subtractDigits(remainder, b);
            ++q;
        }
        quotient.push_back(char('0' + q));
    }
    return {trimmed(quotient), remainder};
}

// Multiplies by 10^zeros; zero stays "0" so that it gets no trailing zeros and keeps its
// single-digit form.
Digits shifted(const Digits& d, int zeros) { return d == "0" ? d : d + Digits(size_t(zeros), '0'); }

// A signed exact value of any size: magnitude digits / 10^scale.
struct Wide {
    bool negative = false;
    Digits digits = "0";
    int scale = 0;
};

Wide widen(const Decimal& value)
{
    const bool negative = value.coefficient < 0;
    // Negating in unsigned 128-bit arithmetic gives the magnitude even for the most negative
    // coefficient.
    unsigned __int128 magnitude = negative ? -static_cast<unsigned __int128>(value.coefficient)
                                           : static_cast<unsigned __int128>(value.coefficient);
    Digits digits;
    do {
        digits.push_back(char('0' + int(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude);
    std::reverse(digits.begin(), digits.end());
    // A zero is never marked negative.
    return {negative && digits != "0", digits, value.scale};
}

// Drops decimals (rounding half away from zero, or cutting) until the value
// fits 38 digits and a scale of 38 at most, then drops trailing zeros.
Decimal narrow(Wide w, bool truncate = false)
{
    // Only decimals are dropped (drop is capped at scale), so an integer part too long for the
    // limit still reaches the throw below. Example: 40 digits at scale 5 give drop 2.
    const int tooMany = std::max(w.scale - Decimal::kMaxScale, int(w.digits.size()) - Decimal::kMaxDigits);
    const int drop = std::min(std::max(tooMany, 0), w.scale);
    if (drop > 0) {
        // half away from zero: only the first digit dropped decides
        const bool up = !truncate && size_t(drop) <= w.digits.size() && w.digits[w.digits.size() - size_t(drop)] >= '5';
        w.digits = size_t(drop) < w.digits.size() ? w.digits.substr(0, w.digits.size() - size_t(drop)) : "0";
        if (up)
            w.digits = addDigits(w.digits, "1");
        w.scale -= drop;
        // a carry that added a digit leaves a zero to drop
        if (w.digits.size() > size_t(Decimal::kMaxDigits) && w.scale > 0) {
            w.digits.pop_back();
            --w.scale;
        }
    }
    if (w.digits.size() > size_t(Decimal::kMaxDigits))
        throw std::overflow_error("Overflow");
    // Removes trailing zeros after the point, so 1.500 becomes 1.5; a zero also gets scale 0.
    while (w.scale > 0 && w.digits.size() > 1 && w.digits.back() == '0') {
        w.digits.pop_back();
        --w.scale;
    }
    if (w.digits == "0")
        w.scale = 0;
    __int128 coefficient = 0;
    for (char c : w.digits)
        coefficient = coefficient * 10 + (c - '0');
    return Decimal{w.negative && w.digits != "0" ? -coefficient : coefficient, w.scale};
}

Wide addWide(const Wide& a, const Wide& b)
{
    // Scales are aligned by appending zeros. Example: 1.5 + -2.25 works on 150 and 225 at scale 2;
    // the larger magnitude is negative, so the result is -75 at scale 2, that is -0.75.
    const int scale = std::max(a.scale, b.scale);
    const Digits x = shifted(a.digits, scale - a.scale), y = shifted(b.digits, scale - b.scale);
    if (a.negative == b.negative)
        return {a.negative, addDigits(x, y), scale};
    const int order = compare(x, y);
    if (order == 0)
        return {false, "0", 0};
    return order > 0 ? Wide{a.negative, subtractDigits(x, y), scale} : Wide{b.negative, subtractDigits(y, x), scale};
}

// Decimals given to a quotient or a root before it is narrowed to 38 digits.
constexpr int ExtraDecimals = 40;

}  // namespace

namespace exact {

Decimal add(const Decimal& a, const Decimal& b) { return narrow(addWide(widen(a), widen(b))); }

Decimal subtract(const Decimal& a, const Decimal& b) { return add(a, negate(b)); }

Decimal multiply(const Decimal& a, const Decimal& b)
{
    const Wide x = widen(a), y = widen(b);
    // Digit strings multiply and scales add: 1.5 * 0.2 gives 30 at scale 2, which narrows to 0.3.
    return narrow({x.negative != y.negative, multiplyDigits(x.digits, y.digits), x.scale + y.scale});
}

Decimal divide(const Decimal& a, const Decimal& b)
{
    const Wide x = widen(a), y = widen(b);
    if (y.digits == "0")
        throw std::overflow_error("Division by zero");
    // x/y = (dx * 10^(sy + E)) / dy / 10^(sx + E)
    const auto [quotient, remainder] = divideDigits(shifted(x.digits, y.scale + ExtraDecimals), y.digits);
    // one more digit decides the rounding of the last one kept
    const Digits next = divideDigits(shifted(remainder, 1), y.digits).first;
    Wide w{x.negative != y.negative, trimmed(quotient + next), x.scale + ExtraDecimals + 1};
    return narrow(w);
}

Decimal squareRoot(const Decimal& a)
{
    if (a.coefficient < 0)
        throw std::domain_error("Invalid input");
    Wide x = widen(a);
    // sqrt(d / 10^s) = sqrt(d * 10^(2E - s)) / 10^E, with 2E - s >= 0
    const int e = ExtraDecimals + (x.scale + 1) / 2;
    const Digits n = shifted(x.digits, 2 * e - x.scale);
    if (n == "0")
        return Decimal{};
    // Newton's method from above converges to the integer root
    Digits r = "1" + Digits((n.size() + 1) / 2, '0');
    for (;;) {
        const Digits next = divideDigits(addDigits(r, divideDigits(n, r).first), "2").first;
        if (compare(next, r) >= 0)
            break;
        r = next;
    }
    // Truncating keeps the root rounded down, matching the integer root.
    return narrow({false, r, e}, true);
}

Decimal negate(const Decimal& a) { return Decimal{-a.coefficient, a.scale}; }

Decimal normalized(const Decimal& a) { return narrow(widen(a)); }

}  // namespace exact

// ---------------------------------------------------------------- Calculator

std::optional<Decimal> Calculator::value() const
{
    // After an error the display reads "Error", so no value is given.
    if (error_)
        return std::nullopt;
    return current();
}

Decimal Calculator::current() const
{
    auto text = display_;
    // A number typed up to its point, such as "12.", is read as "12".
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return Decimal::fromString(text).value_or(Decimal{});
}

void Calculator::show(const Decimal& value)
{
    // Normalizing drops trailing zeros, and clearing entering_ makes the next digit start a new
    // number instead of extending this one.
    display_ = exact::normalized(value).toString();
    entering_ = false;
}

void Calculator::fail()
{
    // The memory survives an error; the pending calculation does not.
    display_ = "Error";
    error_ = true;
    entering_ = false;
    accumulator_.reset();
    pending_ = Operation::None;
}

void Calculator::setValue(const Decimal& value)
{
    clear();
    show(value);
}

void Calculator::digit(int d)
{
    if (error_)
        clear();
    // The first digit after a result or an operator replaces the display.
    if (!entering_) {
        display_ = "0";
        entering_ = true;
    }
    const auto significant
        = std::count_if(display_.begin(), display_.end(), [](char c) { return c >= '0' && c <= '9'; });
    // Keys beyond the digit limit are ignored; the leading "0" of "0." counts as one.
    if (significant >= Decimal::kMaxDigits)
        return;
    // A lone zero is replaced rather than extended, and "-0" (a sign changed before any digit)
    // keeps its sign.
    if (display_ == "0")
        display_ = std::to_string(d);
    else if (display_ == "-0")
        display_ = "-" + std::to_string(d);
    else
        display_ += char('0' + d);
}

void Calculator::point()
{
    if (error_)
        clear();
    if (!entering_) {
        display_ = "0";
        entering_ = true;
    }
    // A second point is ignored; a point as the first key gives "0.".
    if (display_.find('.') == std::string::npos)
        display_ += '.';
}

void Calculator::operation(Operation op)
{
    if (error_)
        return;
    // Chains operations: in 2 + 3 *, the 2 + 3 is worked out first. An operator pressed straight
    // after another only replaces the pending one, with the shown value as accumulator.
    if (pending_ != Operation::None && entering_)
        equals();
    // The chained evaluation may itself have failed, as with a division by zero.
    if (error_)
        return;
    accumulator_ = current();
    pending_ = op;
    entering_ = false;
}

void Calculator::equals()
{
    if (error_ || pending_ == Operation::None || !accumulator_)
        return;
    const Decimal a = *accumulator_, b = current();
    try {
        switch (pending_) {
        case Operation::Add: show(exact::add(a, b)); break;
        case Operation::Subtract: show(exact::subtract(a, b)); break;
        case Operation::Multiply: show(exact::multiply(a, b)); break;
        case Operation::Divide: show(exact::divide(a, b)); break;
        case Operation::None: break;
        }
    } catch (const std::exception&) {
        fail();
        return;
    }
    // The calculation is done, so pressing = again does nothing.
    accumulator_.reset();
    pending_ = Operation::None;
}

void Calculator::percent()
{
    if (error_)
        return;
    try {
        const Decimal hundredth = exact::divide(current(), Decimal{100, 0});
        // 200 + 10 % adds 10 % of 200; with * and / the percentage is a factor
        const bool ofAccumulator = accumulator_ && (pending_ == Operation::Add || pending_ == Operation::Subtract);
        show(ofAccumulator ? exact::multiply(*accumulator_, hundredth) : hundredth);
    } catch (const std::exception&) {
        fail();
    }
}

void Calculator::squareRoot()
{
    if (error_)
        return;
    try {
        // A negative value makes the root throw, which shows Error.
        show(exact::squareRoot(current()));
    } catch (const std::exception&) {
        fail();
    }
}

void Calculator::reciprocal()
{
    if (error_)
        return;
    try {
        // Zero throws a division by zero, which shows Error.
        show(exact::divide(Decimal{1, 0}, current()));
    } catch (const std::exception&) {
        fail();
    }
}

void Calculator::changeSign()
{
    if (error_)
        return;
    // While typing, only the text's sign flips, so typing continues: "0." becomes "-0.".
    if (entering_) {
        display_ = display_.front() == '-' ? display_.substr(1) : "-" + display_;
        return;
    }
    show(exact::negate(current()));
}

void Calculator::clear()
{
    display_ = "0";
    entering_ = false;
    error_ = false;
    accumulator_.reset();
    pending_ = Operation::None;
}

void Calculator::clearEntry()
{
    if (error_) {
        clear();
        return;
    }
    // Keeps the accumulator and pending operation, so 5 + 3 CE 4 = gives 9.
    display_ = "0";
    entering_ = true;
}

void Calculator::backspace()
{
    // Only a number being typed can be edited; "-5" loses its digit and falls back to "0" rather
    // than a bare sign.
    if (error_ || !entering_)
        return;
    display_.pop_back();
    if (display_.empty() || display_ == "-")
        display_ = "0";
}

void Calculator::memoryRecall()
{
    // The recalled value counts as computed, so the next digit starts a new number.
    if (memory_ && !error_)
        show(*memory_);
}

void Calculator::memoryStore()
{
    if (!error_)
        memory_ = current();
}

void Calculator::memoryAdd()
{
    if (error_)
        return;
    try {
        // Empty memory counts as zero. On overflow the assignment is skipped, so the memory keeps
        // its old value while the display shows Error.
        memory_ = exact::add(memory_.value_or(Decimal{}), current());
    } catch (const std::exception&) {
        fail();
    }
}

}  // namespace widgets
