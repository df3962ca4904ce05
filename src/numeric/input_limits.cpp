/*
 * Decides how many decimals typed number text carries and whether a keypress would push it past a
 * field's limit. textAfterKey rebuilds the text as it would be after the key: byteOffset turns
 * character positions into UTF-8 byte offsets, and appendUtf8 encodes the key. keyExceedsDecimals
 * then measures that text with valueDecimals, which strips a trailing exponent before passing the
 * mantissa to GetDecPoints.
 */
#include "numeric/input_limits.h"

#include "numeric/decimal_count.h"

#include <algorithm>

namespace numeric {

namespace {

// Byte offset of the `index`-th character of UTF-8 text, clamped to its end.
size_t byteOffset(std::string_view text, int index)
{
    // Each step passes one lead byte and then every continuation byte (10xxxxxx). For "é1", index
    // 1 gives offset 2, and an index past the end stops at text.size().
    size_t offset = 0;
    for (int i = 0; i < index && offset < text.size(); ++i) {
        ++offset;
        while (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80)
            ++offset;
    }
    return offset;
}

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

constexpr std::string_view ZeroSource = "000000000000000";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

long long valueDecimals(std::string_view text, const FormatSettings& fs)
{
    // Walks back over trailing digits and then one sign to see whether an exponent letter comes
    // before them. For "1.5E-3", digits is 5, the '-' makes it negative, and start ends just after
    // 'E'.
    std::size_t start = text.size();
    while (start > 0 && isDigit(text[start - 1]))
        --start;
    const std::size_t digits = start;
    const bool negative = start > 0 && text[start - 1] == '-';
    if (start > 0 && (text[start - 1] == '+' || text[start - 1] == '-'))
        --start;
    if (start == 0 || (text[start - 1] != 'E' && text[start - 1] != 'e'))
        return GetDecPoints(text, fs);
    // no column has a billion decimals: a longer exponent stays refused
    long long exponent = 0;
    for (std::size_t i = digits; i < text.size(); ++i)
        exponent = std::min(exponent * 10 + (text[i] - '0'), 1'000'000'000LL);
    const long long mantissa = GetDecPoints(text.substr(0, start - 1), fs);
    // A negative exponent adds to the mantissa's decimals and a positive one takes them away,
    // floored at 0. So 1.5E-3 gives 1 + 3 = 4, 1.5E3 gives max(0, 1 - 3) = 0, and "12.34E" has
    // exponent 0 and keeps 2.
    return std::max(0LL, negative ? mantissa + exponent : mantissa - exponent);
}

int allowedDecimals(std::string_view editFormat) { return editFormat.empty() ? -1 : GetFrmtDecPoints(editFormat); }

std::string textAfterKey(std::string_view text, int selectionStart, int selectionLength, char32_t key)
{
    const size_t start = byteOffset(text, std::max(0, selectionStart));
    const size_t end = start + byteOffset(text.substr(start), std::max(0, selectionLength));
    std::string result(text.substr(0, start));
    appendUtf8(result, key);
    result.append(text.substr(end));
    return result;
}

bool keyExceedsDecimals(std::string_view text, int selectionStart, int selectionLength, char32_t key, int limit,
                        const FormatSettings& fs)
{
    // A negative limit, which allowedDecimals gives for an empty format, lets any key through.
    if (limit < 0 || key < 32)
        return false;
    return valueDecimals(textAfterKey(text, selectionStart, selectionLength, key), fs) > limit;
}

std::string formatWithZeroDecimals(std::string_view format, int zeros)
{
    const int decimals = GetFrmtDecPoints(format);
    std::string result(format.substr(0, format.size() - static_cast<size_t>(decimals)));
    result.append(ZeroSource.substr(0, static_cast<size_t>(std::clamp(zeros, 0, 15))));
    return result;
}

}  // namespace numeric
