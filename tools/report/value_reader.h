#pragma once
// The values of a run, one at a time, in the order they were given:
// arguments as they are, files line by line. Only the line being read is
// held, so a file of any size, or one that never ends, costs the same
// memory. Text that cannot be a value is refused with its place.

#include <cstddef>
#include <fstream>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace report_tool {

// Longer than any number a column can hold, short enough that a stray
// binary file or an endless line is caught at once.
inline constexpr std::size_t MaxValueLength = 1000;

struct ValueSource {
    enum class Kind { Argument, File, StandardInput };
    Kind kind;
    std::string text;  // the value, or the file's path
    int position = 0;  // the argument's place on the command line, from 1
};

// Why `text` cannot be a value ("holds a NUL byte", ...), or nothing when it
// may be one: too long, control characters, not UTF-8.
std::optional<std::string> notAValue(std::string_view text);

class ValueReader {
public:
    // `standardInput` serves the StandardInput sources.
    ValueReader(std::vector<ValueSource> sources, std::istream& standardInput);
    ~ValueReader();

    // The next value, nothing at the end (or when a signal ended the
    // reading). Empty and blank lines are skipped, a line's CR dropped.
    // Throws UsageError naming the file and line of text that is no value,
    // or a file that cannot be read.
    std::optional<std::string> next();

private:
    bool openNext();

    std::vector<ValueSource> sources_;
    std::istream& standardInput_;
    std::size_t sourceIndex_ = 0;
    std::unique_ptr<std::streambuf> file_;
    std::streambuf* reading_ = nullptr;  // the file or standard input being read
    std::string name_;
    std::size_t line_ = 0;
    std::string text_;
};

}  // namespace report_tool
