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

// Where one statement stands in its script: script.substr(offset, length).
struct ScriptPiece {
    size_t offset = 0;
    size_t length = 0;
    friend bool operator==(const ScriptPiece&, const ScriptPiece&) = default;
};

// Comments stay in the statement text (the engine ignores them); pieces
// that hold nothing but white space and comments are not statements.
// Every piece is non-empty, trimmed, and follows the one before it.
std::vector<ScriptPiece> splitScriptPieces(std::string_view script, DelimiterType type,
                                           std::string_view delimiter = ";");
// The same pieces as text.
std::vector<std::string> splitScript(std::string_view script, DelimiterType type, std::string_view delimiter = ";");

// One token of a statement's code as the engine's lexer cuts it: a word
// (a keyword or name, which starts with a letter, '{', '}' or '_' and goes
// on in those, digits and '$'; or a number, which ends where the engine's
// does), quoted text ('...' or q'{...}'), a quoted name ("..."), or any
// other single character. White space and comments (a line comment ends
// at a carriage return too) are no tokens.
struct ScriptToken {
    enum class Kind { Word, Text, QuotedName, Other };
    Kind kind;
    size_t offset = 0;  // in the statement
    size_t length = 0;
};

std::vector<ScriptToken> scriptTokens(std::string_view statement);

// The 1-based line of the script on which `offset` stands.
int lineAt(std::string_view script, size_t offset);

// The lines of a text whose every line ends in a line feed (the form the
// default pane scripts are kept in); a last line without one counts too.
std::vector<std::string> linesOfText(std::string_view text);

}  // namespace db
