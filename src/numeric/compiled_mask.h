#pragma once

// A mask read once into a short list of operations. A grid formats the same
// mask for every cell of a column, so the masks seen last are kept per thread
// and the characters of a mask are looked at only when it first arrives.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "numeric/mask_section.h"

namespace numeric::detail {

struct MaskOp {
    enum Kind : std::uint8_t { Literal, IntRun, FracRun, Point, Exponent };
    Kind kind;
    char letter = 0;  // Exponent: 'E' or 'e'
    bool plus = false;  // Exponent: the sign shows for positive exponents too
    std::uint32_t a = 0;  // Literal: offset in literals; runs: number of places; Exponent: least digits
    std::uint32_t b = 0;  // Literal: length
};

struct CompiledSection {
    bool empty = true;  // the section has no characters at all: default number text
    SectionLayout layout;
    std::vector<MaskOp> ops;
    std::string literals;
    std::size_t exponentBound = 0;  // most bytes the exponent can take
};

struct CompiledMask {
    std::string mask;
    CompiledSection section[3];
    int count = 0;
};

CompiledSection compileSection(std::string_view section);

// The compiled form of `mask`, from the calling thread's cache of recent masks.
// The reference stays valid until the same thread compiles a few other masks.
const CompiledMask& compiledMask(std::string_view mask);

}  // namespace numeric::detail
