#pragma once
// The connection's extra parameters: "name=value" text lines handed to the
// driver at connect time.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace db {

class PropertyList {
public:
    void clear() { lines_.clear(); }
    void add(std::string line) { lines_.push_back(std::move(line)); }
    const std::vector<std::string>& lines() const { return lines_; }
    size_t count() const { return lines_.size(); }

    // The value of the first line whose name (trimmed, case-insensitive)
    // is `name`; nullopt when there is none.
    std::optional<std::string> value(std::string_view name) const;
    // Replaces the value of the first line named `name`, or adds a line.
    void setValue(std::string_view name, std::string_view value);

private:
    std::optional<size_t> find(std::string_view name) const;
    std::vector<std::string> lines_;
};

}  // namespace db
