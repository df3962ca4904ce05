/*
 * Turns a mask section into ops by merging neighbouring tokens of the same kind, and keeps up to
 * eight compiled masks per thread in a round-robin cache keyed by the mask text.
 */
#include "numeric/compiled_mask.h"

#include <array>
#include <memory>

namespace numeric::detail {

CompiledSection compileSection(std::string_view section)
{
    CompiledSection c;
    c.empty = section.empty();
    c.layout = analyseSection(section);
    // True when the last op has the same kind, so the token lengthens it instead of starting a new
    // op: adjacent literals become one slice of `literals`, adjacent places of one kind become one
    // run.
    auto extend = [&](MaskOp::Kind kind) -> bool {
        if (c.ops.empty() || c.ops.back().kind != kind)
            return false;
        return true;
    };
    scanSection(section, [&](const MaskToken& t) {
        switch (t.kind) {
        case Token::Literal:
            if (extend(MaskOp::Literal)) {
                c.ops.back().b += std::uint32_t(t.text.size());
            } else {
                c.ops.push_back(
                    {MaskOp::Literal, 0, false, std::uint32_t(c.literals.size()), std::uint32_t(t.text.size())});
            }
            c.literals.append(t.text);
            break;
        case Token::IntPlace:
        case Token::FracPlace: {
            auto kind = t.kind == Token::IntPlace ? MaskOp::IntRun : MaskOp::FracRun;
            if (extend(kind))
                ++c.ops.back().a;
            else
                c.ops.push_back({kind, 0, false, 1, 0});
            break;
        }
        case Token::Point: c.ops.push_back({MaskOp::Point, 0, false, 0, 0}); break;
        case Token::Exponent:
            // For a token "E+00": letter 'E', plus shown, at least 2 digits, exponentBound 16.
            c.ops.push_back({MaskOp::Exponent, t.text[0], t.text[1] == '+', std::uint32_t(t.text.size() - 2), 0});
            c.exponentBound = t.text.size() + 12;  // letter, sign, digits of any int
            break;
        case Token::Comma:
        case Token::Ignored: break;  // print nothing, so runs go on across them
        }
    });
    return c;
}

const CompiledMask& compiledMask(std::string_view mask)
{
    constexpr std::size_t kSlots = 8;
    thread_local std::array<std::unique_ptr<CompiledMask>, kSlots> cache;
    thread_local std::size_t next = 0;
    // A hit does not move `next`, so a miss overwrites the slot filled eight misses earlier: a
    // returned reference survives seven more misses on the same thread.
    for (const auto& slot : cache)
        if (slot && slot->mask == mask)
            return *slot;

    auto compiled = std::make_unique<CompiledMask>();
    compiled->mask.assign(mask);
    MaskSections sections = splitSections(mask);
    compiled->count = sections.count;
    for (int i = 0; i < sections.count; ++i)
        compiled->section[i] = compileSection(sections.section[i]);
    auto& slot = cache[next];
    next = (next + 1) % kSlots;
    slot = std::move(compiled);
    return *slot;
}

}  // namespace numeric::detail
