#pragma once
// Parameterised tests named after their case rather than numbered, so
// that the ctest list and a failure say which case it is. A case prints
// itself through its PrintTo; the name keeps the letters and digits of
// that text, the marks of numbers and masks spelt out, behind the case's index, which keeps
// names unique.

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace testing_names {

inline std::string identifierFrom(const std::string& text, size_t maxLength = 64)
{
    std::string name, word;
    auto flush = [&](const std::string& next) {
        if (!word.empty())
            name += (name.empty() ? "" : "_") + word;
        word = next;
    };
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            word += c;
            continue;
        }
        switch (c) {
        case '.': flush("pt"); break;
        case ',': flush("comma"); break;
        case '-': flush("minus"); break;
        case '#': flush("hash"); break;
        case '+': flush("plus"); break;
        case '*': flush("times"); break;
        case '/': flush("over"); break;
        case ';': flush("semicolon"); break;
        default: flush(""); continue;
        }
        flush("");
    }
    flush("");
    return name.substr(0, maxLength);
}

struct ReadableName {
    template <typename Param> std::string operator()(const testing::TestParamInfo<Param>& info) const
    {
        const std::string words = identifierFrom(testing::PrintToString(info.param));
        return std::to_string(info.index) + (words.empty() ? std::string() : "_" + words);
    }
};

}  // namespace testing_names
