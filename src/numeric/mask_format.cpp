#include "numeric/mask_format.h"

#include <algorithm>
#include <cstdlib>

#include "numeric/digit_string.h"
#include "numeric/mask_section.h"
#include "numeric/number_text.h"

namespace numeric {

using namespace detail;

namespace {

// Writes one section for digits already rounded to what the section asks.
class SectionWriter {
public:
    SectionWriter(const SectionLayout& l, const DigitString& d, const FormatSettings& fs)
        : l_(l), d_(d), fs_(fs) {
        if (l.scientific) {
            intShown_ = l.intPlaces;
            fracStart_ = l.intPlaces;
            // The exponent that leaves intPlaces digits before the point.
            exponent_ = d.zero ? 0 : d.exponent - (l.intPlaces - 1);
        } else {
            intShown_ = l.hasPlaces() ? std::max(d.intCount, l.intMin) : 0;
            fracStart_ = d.intCount;
        }
        // '#' places drop the trailing zeros beyond the last '0' place.
        int stored = std::clamp(d.count - fracStart_, 0, l.fracPlaces);
        fracShown_ = l.fracMin;
        for (int k = stored - 1; k >= fracShown_; --k) {
            if (d.digits[fracStart_ + k] != '0') {
                fracShown_ = k + 1;
                break;
            }
        }
        grouping_ = l.grouping && !l.scientific && !fs.thousandSeparator.empty();
    }

    void write(std::string_view section, std::string& out) {
        scanSection(section, [&](const MaskToken& t) {
            switch (t.kind) {
            case Token::Literal: out.append(t.text); break;
            case Token::IntPlace: intPlace(out); break;
            case Token::FracPlace:
                if (fracIndex_ < fracShown_) out.push_back(d_.at(fracStart_ + fracIndex_));
                ++fracIndex_;
                break;
            case Token::Point:
                // Without integer places the integer digits stand before the point.
                if (l_.intPlaces == 0) integerDigits(0, intShown_, out);
                if (fracShown_ > 0) out += fs_.decimalSeparator;
                break;
            case Token::Exponent: exponent(t.text, out); break;
            case Token::Comma:
            case Token::Ignored: break;
            }
        });
    }

private:
    // Integer digit number t of the shown ones (left-padded with zeros).
    char integerDigit(int t) const {
        if (l_.scientific) return d_.at(t);
        int padding = intShown_ - d_.intCount;
        return t < padding ? '0' : d_.digits[t - padding];
    }

    void integerDigits(int from, int to, std::string& out) const {
        for (int t = from; t < to; ++t) {
            out.push_back(integerDigit(t));
            int left = intShown_ - 1 - t;
            if (grouping_ && left > 0 && left % 3 == 0) out += fs_.thousandSeparator;
        }
    }

    // Places take the digits right-aligned; the first place also takes every
    // digit that has no place of its own, so the integer part is never cut.
    void intPlace(std::string& out) {
        int t = intShown_ - l_.intPlaces + intIndex_;
        if (intIndex_ == 0 && t > 0) integerDigits(0, t + 1, out);
        else if (t >= 0) integerDigits(t, t + 1, out);
        ++intIndex_;
    }

    void exponent(std::string_view token, std::string& out) const {
        out.push_back(token[0]);
        int e = exponent_;
        if (e < 0) out.push_back('-');
        else if (token[1] == '+') out.push_back('+');
        char buf[12];
        int n = 0;
        for (unsigned u = unsigned(std::abs(e)); u != 0 || n == 0; u /= 10) buf[n++] = char('0' + u % 10);
        int minDigits = int(token.size()) - 2;
        if (minDigits > n) out.append(std::size_t(minDigits - n), '0');
        while (n > 0) out.push_back(buf[--n]);
    }

    const SectionLayout& l_;
    const DigitString& d_;
    const FormatSettings& fs_;
    int intShown_ = 0, fracStart_ = 0, fracShown_ = 0, exponent_ = 0;
    int intIndex_ = 0, fracIndex_ = 0;
    bool grouping_ = false;
};

void roundFor(const DoubleDigits& v, const SectionLayout& l, DigitString& d) {
    if (l.scientific) v.scientific(std::max(1, l.intPlaces + l.fracPlaces), d);
    else v.fixed(l.fracPlaces, d);
}

void roundFor(const DecimalDigits& v, const SectionLayout& l, DigitString& d) {
    if (l.scientific) v.scientific(std::max(1, l.intPlaces + l.fracPlaces), d);
    else v.fixed(l.fracPlaces, d);
}

std::string defaultText(const DoubleDigits& v, const Decimal*, const FormatSettings& fs) {
    return generalText(v, 15, fs);
}

std::string defaultText(const DecimalDigits&, const Decimal* exact, const FormatSettings& fs) {
    return plainText(*exact, fs);
}

template <class Source>
std::string format(const Source& v, const Decimal* exact, std::string_view mask, const FormatSettings& fs) {
    if (v.special() != Special::None) return specialText(v.special());
    const MaskSections sections = splitSections(mask);
    const std::string_view positive = sections.section[0];
    const std::string_view zeroSection =
        sections.count >= 3 && !sections.section[2].empty() ? sections.section[2] : positive;

    auto render = [&](std::string_view section, const SectionLayout& l, const DigitString& d, bool minus) {
        std::string out;
        out.reserve(section.size() + std::size_t(std::max(d.intCount, 0)) * 2 + 8);
        if (minus) out.push_back('-');
        SectionWriter(l, d, fs).write(section, out);
        return out;
    };
    auto renderZero = [&] {
        if (zeroSection.empty()) return std::string("0");
        SectionLayout l = analyseSection(zeroSection);
        DigitString d; // no stored digits: all zeros
        return render(zeroSection, l, d, false);
    };

    if (v.isZero()) return renderZero();

    std::string_view section = positive;
    bool minus = v.negative();
    if (minus && sections.count >= 2 && !sections.section[1].empty()) {
        section = sections.section[1];
        minus = false; // the negative section carries its own marks
    }
    if (section.empty()) return defaultText(v, exact, fs);

    const SectionLayout l = analyseSection(section);
    DigitString d;
    roundFor(v, l, d);
    if (d.zero) return renderZero();
    return render(section, l, d, minus);
}

} // namespace

std::string formatFloat(double value, std::string_view mask, const FormatSettings& fs) {
    return format(DoubleDigits(value), nullptr, mask, fs);
}

std::string formatDecimal(const Decimal& value, std::string_view mask, const FormatSettings& fs) {
    return format(DecimalDigits(value), &value, mask, fs);
}

} // namespace numeric
