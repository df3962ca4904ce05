/*
 * Turns a text into one CSV field, quoting it only when needed and doubling each quote inside.
 */
#include "roundtrip/csv_field.h"

namespace roundtrip {

std::string csvField(const std::string& text)
{
    if (text.find_first_of(",\"\n\r") == std::string::npos
        && (text.empty() || (text.front() != ' ' && text.back() != ' ')))
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

}  // namespace roundtrip
