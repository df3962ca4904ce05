/*
 * Splits a FormatFloat mask into at most three sections and measures one section's digit places.
 * It uses the shared scanSection tokenizer, so the layout agrees with what the output pass later
 * reads.
 */
#include "numeric/mask_section.h"

namespace numeric::detail {

MaskSections splitSections(std::string_view mask)
{
    MaskSections out;
    std::size_t start = 0, i = 0;
    const std::size_t n = mask.size();
    // The loop stops after the second split, so "0;(0);'-';x" yields "0", "(0)" and "'-'". Quoted
    // text is skipped whole, so a ';' inside quotes never splits.
    while (i < n && out.count < 2) {
        char c = mask[i];
        if (c == '"' || c == '\'') {
            std::size_t close = mask.find(c, i + 1);
            i = close == std::string_view::npos ? n : close + 1;
        } else if (c == ';') {
            out.section[out.count++] = mask.substr(start, i - start);
            start = ++i;
        } else {
            ++i;
        }
    }
    // The last section ends at the next unquoted ';' (anything after it is dropped).
    std::size_t end = start;
    while (end < n) {
        char c = mask[end];
        if (c == '"' || c == '\'') {
            std::size_t close = mask.find(c, end + 1);
            end = close == std::string_view::npos ? n : close + 1;
        } else if (c == ';') {
            break;
        } else {
            ++end;
        }
    }
    out.section[out.count++] = mask.substr(start, end - start);
    return out;
}

SectionLayout analyseSection(std::string_view section)
{
    SectionLayout l;
    int firstIntZero = -1;
    scanSection(section, [&](const MaskToken& t) {
        switch (t.kind) {
        case Token::IntPlace:
            if (t.text[0] == '0' && firstIntZero < 0)
                firstIntZero = l.intPlaces;
            ++l.intPlaces;
            break;
        case Token::FracPlace:
            ++l.fracPlaces;
            if (t.text[0] == '0')
                l.fracMin = l.fracPlaces;
            break;
        case Token::Point: l.point = true; break;
        case Token::Comma: l.grouping = true; break;
        case Token::Exponent: l.scientific = true; break;
        case Token::Literal:
        case Token::Ignored: break;
        }
    });
    // intMin counts the places from the first '0' on, so "##00" always shows 2 integer digits.
    // fracMin is moved at each '0' and so ends at the last one, so ".0#0#" always shows 3
    // decimals.
    l.intMin = firstIntZero < 0 ? 0 : l.intPlaces - firstIntZero;
    return l;
}

}  // namespace numeric::detail
