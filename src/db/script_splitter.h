#pragma once
// Cuts a script into the statements that reach the engine one by one.

#include <string>
#include <string_view>
#include <vector>

namespace db {

enum class DelimiterType {
    // A statement ends at every delimiter outside quoted text and comments;
    // the delimiter is dropped and the statement trimmed.
    Default,
    // A statement ends at an empty line (white space holding two or more
    // line feeds), so a trigger body full of ';' stays whole. A delimiter
    // directly before the empty line is dropped.
    EmptyLine,
};

// Comments stay in the statement text (the engine ignores them); pieces
// that hold nothing but white space and comments are not statements.
std::vector<std::string> splitScript(std::string_view script, DelimiterType type,
                                     std::string_view delimiter = ";");

// The lines of a text whose every line ends in a line feed (the form the
// default pane scripts are kept in); a last line without one counts too.
std::vector<std::string> linesOfText(std::string_view text);

}  // namespace db
