/*
 * Keeps the connection parameters as raw "name=value" lines and looks them up by name. find scans
 * the lines in order for the first whose text before its first '=' matches the name once trimmed
 * and compared case-insensitively; lines without '=' never match. value and setValue both go
 * through find, so a read and an update touch the same line, and later duplicates stay unread.
 */
#include "db/property_list.h"

#include <algorithm>
#include <cctype>

namespace db {

namespace {
std::string_view trim(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

bool sameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}
}  // namespace

std::optional<size_t> PropertyList::find(std::string_view name) const
{
    for (size_t i = 0; i < lines_.size(); ++i) {
        const std::string_view line = lines_[i];
        const auto eq = line.find('=');
        if (eq != std::string_view::npos && sameName(trim(line.substr(0, eq)), name))
            return i;
    }
    return std::nullopt;
}

std::optional<std::string> PropertyList::value(std::string_view name) const
{
    const auto index = find(name);
    if (!index)
        return std::nullopt;
    const std::string_view line = lines_[*index];
    // The value is everything after the first '=', untrimmed: for " Port = 3050" it is " 3050".
    return std::string(line.substr(line.find('=') + 1));
}

void PropertyList::setValue(std::string_view name, std::string_view value)
{
    std::string line = std::string(name) + "=" + std::string(value);
    if (const auto index = find(name))
        lines_[*index] = std::move(line);
    else
        lines_.push_back(std::move(line));
}

}  // namespace db
