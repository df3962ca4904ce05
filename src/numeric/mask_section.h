#pragma once

// Reading a FormatFloat mask: splitting it into sections and walking one
// section token by token. The layout pass and the output pass share the one
// tokenizer, so they cannot disagree about what a character means.

#include <cstddef>
#include <string_view>

namespace numeric::detail {

struct MaskSections {
    std::string_view section[3];  // positive, negative, zero
    int count = 0;  // sections present (1..3); a fourth and later are dropped
};

// ';' splits outside quotes; an unclosed quote runs to the end of the mask.
MaskSections splitSections(std::string_view mask);

enum class Token {
    Literal,  // text to copy (quotes already removed)
    IntPlace,  // '0' or '#' before the decimal point
    FracPlace,  // '0' or '#' after it
    Point,  // the first '.'
    Comma,  // ',' anywhere in the section: grouping on; prints nothing
    Ignored,  // a later '.'
    Exponent,  // E+00 and the like: text = the whole run
};

struct MaskToken {
    Token kind;
    std::string_view text;
};

// Calls visit(MaskToken) for each token of one section, in order.
template <class Visit> void scanSection(std::string_view s, Visit&& visit)
{
    const std::size_t n = s.size();
    bool point = false, exponent = false;
    std::size_t i = 0;
    while (i < n) {
        const char c = s[i];
        switch (c) {
        case '"':
        case '\'': {
            std::size_t close = s.find(c, i + 1);
            std::size_t end = close == std::string_view::npos ? n : close;
            if (end > i + 1)
                visit(MaskToken{Token::Literal, s.substr(i + 1, end - i - 1)});
            i = close == std::string_view::npos ? n : close + 1;
            continue;
        }
        case '0':
        case '#':
            visit(MaskToken{point ? Token::FracPlace : Token::IntPlace, s.substr(i, 1)});
            ++i;
            continue;
        case '.':
            visit(MaskToken{point ? Token::Ignored : Token::Point, s.substr(i, 1)});
            point = true;
            ++i;
            continue;
        case ',':
            // FormatFloat groups when a ',' stands anywhere in the section,
            // "0.00," included
            visit(MaskToken{Token::Comma, s.substr(i, 1)});
            ++i;
            continue;
        case 'E':
        case 'e':
            if (!exponent && i + 2 < n && (s[i + 1] == '+' || s[i + 1] == '-') && s[i + 2] == '0') {
                std::size_t end = i + 2;
                while (end < n && s[end] == '0')
                    ++end;
                visit(MaskToken{Token::Exponent, s.substr(i, end - i)});
                exponent = true;
                i = end;
                continue;
            }
            break;
        default: break;
        }
        // A run of plain characters, copied byte for byte (UTF-8 included:
        // no byte of a multi-byte character is one of the special ASCII ones).
        std::size_t end = i + 1;
        while (end < n) {
            char d = s[end];
            if (d == '"' || d == '\'' || d == '0' || d == '#' || d == '.' || d == ',' || d == 'E' || d == 'e')
                break;
            ++end;
        }
        visit(MaskToken{Token::Literal, s.substr(i, end - i)});
        i = end;
    }
}

// What one section asks for.
struct SectionLayout {
    int intPlaces = 0;  // digit places before the point
    int intMin = 0;  // integer digits always shown: places from the first '0' on
    int fracPlaces = 0;  // digit places after the point: the rounding position
    int fracMin = 0;  // decimals always shown: up to the last '0'
    bool grouping = false;
    bool point = false;
    bool scientific = false;
    bool hasPlaces() const { return intPlaces + fracPlaces > 0; }
};

SectionLayout analyseSection(std::string_view section);

}  // namespace numeric::detail
