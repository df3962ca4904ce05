#include "numeric/mask_format.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "numeric/compiled_mask.h"
#include "numeric/digit_string.h"
#include "numeric/number_text.h"

namespace numeric {

using namespace detail;

namespace {

// Appends to a buffer whose size was bounded beforehand: the formatter runs
// for every cell of a grid, and one exact allocation (none for short texts)
// is much of what it can save.
class Out {
public:
    explicit Out(char* p) : p_(p) { }
    void put(char c) { *p_++ = c; }
    void put(const char* s, std::size_t n)
    {
        if (n == 1)
            *p_ = *s;  // separators: not worth a call into memcpy
        else
            std::memcpy(p_, s, n);
        p_ += n;
    }
    void put(const std::string& s) { put(s.data(), s.size()); }
    void fill(std::size_t n, char c)
    {
        std::memset(p_, c, n);
        p_ += n;
    }
    char* end() const { return p_; }

private:
    char* p_;
};

// Writes one section for digits already rounded to what the section asks.
class SectionWriter {
public:
    SectionWriter(const CompiledSection& s, const DigitString& d, const FormatSettings& fs)
        : s_(s),
          l_(s.layout),
          d_(d),
          fs_(fs)
    {
        if (l_.scientific) {
            intShown_ = l_.intPlaces;
            fracStart_ = l_.intPlaces;
            // The exponent that leaves intPlaces digits before the point.
            exponent_ = d.zero ? 0 : d.exponent - (l_.intPlaces - 1);
        } else {
            intShown_ = l_.hasPlaces() ? std::max(d.intCount, l_.intMin) : 0;
            fracStart_ = d.intCount;
        }
        // '#' places drop the trailing zeros beyond the last '0' place.
        int stored = std::clamp(d.count - fracStart_, 0, l_.fracPlaces);
        fracShown_ = l_.fracMin;
        for (int k = stored - 1; k >= fracShown_; --k) {
            if (d.digits[fracStart_ + k] != '0') {
                fracShown_ = k + 1;
                break;
            }
        }
        // Scientific masks group their integer places too, as FormatFloat
        // does: #,##0.00E+00 shows 1000000 as 1,000.00E+03.
        grouping_ = l_.grouping && !fs.thousandSeparator.empty();
    }

    // Most bytes write() can produce.
    std::size_t bound() const
    {
        std::size_t sep = grouping_ ? fs_.thousandSeparator.size() : 0;
        return 1 + s_.literals.size() + std::size_t(intShown_) * (1 + sep) + fs_.decimalSeparator.size()
            + std::size_t(fracShown_) + s_.exponentBound;
    }

    void write(Out& out) const
    {
        int intIndex = 0, fracIndex = 0;
        for (const MaskOp& op : s_.ops) {
            switch (op.kind) {
            case MaskOp::Literal: out.put(s_.literals.data() + op.a, op.b); break;
            case MaskOp::IntRun: {
                // Places take the digits right-aligned; the first place also
                // takes every digit without a place, so the integer part is never cut.
                int first = intShown_ - l_.intPlaces + intIndex;
                int last = first + int(op.a);
                integerDigits(intIndex == 0 ? 0 : std::max(first, 0), std::max(last, 0), out);
                intIndex += int(op.a);
                break;
            }
            case MaskOp::FracRun: {
                int to = std::min(fracIndex + int(op.a), fracShown_);
                if (to > fracIndex)
                    storedDigits(fracStart_ + fracIndex, to - fracIndex, out);
                fracIndex += int(op.a);
                break;
            }
            case MaskOp::Point:
                // Without integer places the integer digits stand before the point.
                if (l_.intPlaces == 0)
                    integerDigits(0, intShown_, out);
                if (fracShown_ > 0)
                    out.put(fs_.decimalSeparator);
                break;
            case MaskOp::Exponent: exponent(op, out); break;
            }
        }
    }

private:
    // Digits [from, from + n) of d, with the zeros it does not store.
    void storedDigits(int from, int n, Out& out) const
    {
        if (n <= 0)
            return;
        int stored = std::clamp(d_.count - from, 0, n);
        out.put(d_.digits + from, std::size_t(stored));
        if (stored < n)
            out.fill(std::size_t(n - stored), '0');
    }

    // Shown integer digits [from, to): zeros padded on the left up to the
    // mask's minimum, then the value's own digits, grouped if asked.
    void integerDigits(int from, int to, Out& out) const
    {
        if (from >= to)
            return;
        const int padding = l_.scientific ? 0 : intShown_ - d_.intCount;
        if (!grouping_) {
            int zeros = std::clamp(padding - from, 0, to - from);
            out.fill(std::size_t(zeros), '0');
            storedDigits(from + zeros - padding, to - from - zeros, out);
            return;
        }
        int left = intShown_ - 1 - from;  // digits after this one
        int phase = left % 3;
        for (int t = from; t < to; ++t, --left) {
            out.put(t < padding ? '0' : d_.at(t - padding));
            if (phase == 0) {
                if (left > 0)
                    out.put(fs_.thousandSeparator);
                phase = 2;
            } else {
                --phase;
            }
        }
    }

    void exponent(const MaskOp& op, Out& out) const
    {
        out.put(op.letter);
        int e = exponent_;
        if (e < 0)
            out.put('-');
        else if (op.plus)
            out.put('+');
        char buf[12];
        int n = 0;
        for (unsigned u = unsigned(std::abs(e)); u != 0 || n == 0; u /= 10)
            buf[n++] = char('0' + u % 10);
        if (int(op.a) > n)
            out.fill(std::size_t(int(op.a) - n), '0');
        while (n > 0)
            out.put(buf[--n]);
    }

    const CompiledSection& s_;
    const SectionLayout& l_;
    const DigitString& d_;
    const FormatSettings& fs_;
    int intShown_ = 0, fracStart_ = 0, fracShown_ = 0, exponent_ = 0;
    bool grouping_ = false;
};

std::string render(const CompiledSection& section, const DigitString& d, bool minus, const FormatSettings& fs)
{
    SectionWriter writer(section, d, fs);
    const std::size_t bound = writer.bound();
    char small[512];
    std::string large;
    char* begin = small;
    if (bound > sizeof small) {
        large.resize(bound);
        begin = large.data();
    }
    Out out(begin);
    if (minus)
        out.put('-');
    writer.write(out);
    if (begin == small)
        return std::string(small, out.end());
    large.resize(std::size_t(out.end() - begin));
    return large;
}

template <class Source> void roundFor(const Source& v, const SectionLayout& l, DigitString& d)
{
    if (l.scientific)
        v.scientific(std::max(1, l.intPlaces + l.fracPlaces), d);
    else
        v.fixed(l.fracPlaces, d);
}

std::string defaultText(const DoubleDigits& v, const Decimal*, const FormatSettings& fs)
{
    return generalText(v, 15, fs);
}

std::string defaultText(const DecimalDigits&, const Decimal* exact, const FormatSettings& fs)
{
    return plainText(*exact, fs);
}

template <class Source>
std::string format(const Source& v, const Decimal* exact, std::string_view mask, const FormatSettings& fs)
{
    if (v.special() != Special::None)
        return specialText(v.special());
    const CompiledMask& m = compiledMask(mask);
    const CompiledSection& positive = m.section[0];
    const CompiledSection& zeroSection = m.count >= 3 && !m.section[2].empty ? m.section[2] : positive;

    auto renderZero = [&] {
        if (zeroSection.empty)
            return std::string("0");
        DigitString zero;  // nothing stored: every digit reads as 0
        return render(zeroSection, zero, false, fs);
    };
    if (v.isZero())
        return renderZero();

    const CompiledSection* section = &positive;
    bool minus = v.negative();
    if (minus && m.count >= 2 && !m.section[1].empty) {
        section = &m.section[1];
        minus = false;  // the negative section carries its own marks
    }
    if (section->empty)
        return defaultText(v, exact, fs);

    DigitString d;
    roundFor(v, section->layout, d);
    if (d.zero)
        return renderZero();  // rounded to nothing: no minus sign
    return render(*section, d, minus, fs);
}

}  // namespace

std::string formatFloat(double value, std::string_view mask, const FormatSettings& fs)
{
    return format(DoubleDigits(value), nullptr, mask, fs);
}

std::string formatDecimal(const Decimal& value, std::string_view mask, const FormatSettings& fs)
{
    return format(DecimalDigits(value), &value, mask, fs);
}

}  // namespace numeric
