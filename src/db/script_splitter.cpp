#include "db/script_splitter.h"

#include <algorithm>

namespace db {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The engine's lexer classes, which differ from C's: '{' and '}' are
// letters, '$' may follow in a name but starts none, and only space, tab,
// carriage return and line feed are white space to it.
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '{' || c == '}'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
bool isNameCharacter(char c) { return isLetter(c) || isDigit(c) || c == '_' || c == '$'; }

// Length of the name, keyword or number that starts at `pos`, or 0 when
// none starts there. A number ends where the engine's does, so that a word
// written straight after it ("1q'...'", "1ALTER") starts a token of its own
// here as it does there.
size_t wordLength(std::string_view s, size_t pos)
{
    const char c = s[pos];
    size_t i = pos + 1;
    if (isLetter(c) || c == '_') {
        while (i < s.size() && isNameCharacter(s[i]))
            ++i;
        return i - pos;
    }
    if (!isDigit(c))
        return 0;
    if (c == '0' && i + 1 < s.size() && (s[i] == 'x' || s[i] == 'X') && isHexDigit(s[i + 1])) {
        i += 2;
        while (i < s.size() && isHexDigit(s[i]))
            ++i;
        return i - pos;
    }
    while (i < s.size() && (isDigit(s[i]) || s[i] == '.'))
        ++i;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        while (i < s.size() && isDigit(s[i]))
            ++i;
    }
    return i - pos;
}

// Firebird's other string form, q'<text>' with any one character around the
// text ({ ( [ < closed by their partners): a quote inside does not end it.
// The length, or 0 when `pos` starts none; as in the engine's lexer, a q'
// that is never closed is no such string but the name q and a plain string.
// Only where a token starts: a q inside a name is a letter of it.
size_t alternativeStringLength(std::string_view s, size_t pos)
{
    const char c = s[pos];
    if ((c != 'q' && c != 'Q') || pos + 3 >= s.size() || s[pos + 1] != '\'')
        return 0;
    char close = s[pos + 2];
    switch (close) {
    case '{': close = '}'; break;
    case '(': close = ')'; break;
    case '[': close = ']'; break;
    case '<': close = '>'; break;
    }
    for (size_t i = pos + 3; i + 1 < s.size(); ++i)
        if (s[i] == close && s[i + 1] == '\'')
            return i + 2 - pos;
    return 0;
}

// Length of the comment or quoted text starting at `pos`, or 0 when none
// starts there. An unterminated one runs to the end of the script. `pos`
// must be where a token may start, not inside a name or number.
size_t skippableLength(std::string_view s, size_t pos)
{
    const char c = s[pos];
    const char next = pos + 1 < s.size() ? s[pos + 1] : '\0';
    if (const size_t length = alternativeStringLength(s, pos))
        return length;
    if (c == '/' && next == '*') {
        const auto end = s.find("*/", pos + 2);
        return end == std::string_view::npos ? s.size() - pos : end + 2 - pos;
    }
    if (c == '-' && next == '-') {
        // the engine ends it at a carriage return too: code after a lone
        // one runs
        const auto end = s.find_first_of("\r\n", pos + 2);
        return end == std::string_view::npos ? s.size() - pos : end - pos;
    }
    if (c == '\'' || c == '"') {
        // a doubled quote inside stays inside
        size_t i = pos + 1;
        while (i < s.size()) {
            if (s[i] == c) {
                if (i + 1 < s.size() && s[i + 1] == c) {
                    i += 2;
                    continue;
                }
                return i + 1 - pos;
            }
            ++i;
        }
        return s.size() - pos;
    }
    return 0;
}

bool isComment(std::string_view s, size_t pos)
{
    return pos + 1 < s.size() && ((s[pos] == '/' && s[pos + 1] == '*') || (s[pos] == '-' && s[pos + 1] == '-'));
}

// True when the text holds something besides white space and comments.
bool hasCode(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        if (isBlank(text[i])) {
            ++i;
            continue;
        }
        const size_t skip = skippableLength(text, i);
        if (skip == 0 || !isComment(text, i))
            return true;
        i += skip;
    }
    return false;
}

// Pieces are views into the script, so each one knows where it stands.
void addStatement(std::vector<ScriptPiece>& statements, std::string_view script, std::string_view piece)
{
    piece = trimmed(piece);
    if (hasCode(piece))
        statements.push_back({static_cast<size_t>(piece.data() - script.data()), piece.size()});
}

std::vector<ScriptPiece> splitAtDelimiter(std::string_view script, std::string_view delimiter)
{
    std::vector<ScriptPiece> statements;
    size_t start = 0;
    size_t i = 0;
    while (i < script.size()) {
        if (const size_t skip = skippableLength(script, i)) {
            i += skip;
        } else if (!delimiter.empty() && script.substr(i, delimiter.size()) == delimiter) {
            addStatement(statements, script, script.substr(start, i - start));
            i += delimiter.size();
            start = i;
        } else if (const size_t word = wordLength(script, i)) {
            i += word;
        } else {
            ++i;
        }
    }
    addStatement(statements, script, script.substr(start));
    return statements;
}

std::vector<ScriptPiece> splitAtEmptyLines(std::string_view script, std::string_view delimiter)
{
    std::vector<ScriptPiece> statements;
    size_t start = 0;
    size_t i = 0;
    while (i < script.size()) {
        if (!isBlank(script[i])) {
            ++i;
            continue;
        }
        size_t runEnd = i;
        int lineFeeds = 0;
        while (runEnd < script.size() && isBlank(script[runEnd]))
            lineFeeds += script[runEnd++] == '\n';
        if (lineFeeds >= 2) {
            std::string_view piece = trimmed(script.substr(start, i - start));
            if (!delimiter.empty() && piece.ends_with(delimiter))
                piece.remove_suffix(delimiter.size());
            addStatement(statements, script, piece);
            start = runEnd;
        }
        i = runEnd;
    }
    addStatement(statements, script, script.substr(start));
    return statements;
}

}  // namespace

std::vector<ScriptPiece> splitScriptPieces(std::string_view script, DelimiterType type, std::string_view delimiter)
{
    return type == DelimiterType::Default ? splitAtDelimiter(script, delimiter) : splitAtEmptyLines(script, delimiter);
}

std::vector<std::string> splitScript(std::string_view script, DelimiterType type, std::string_view delimiter)
{
    std::vector<std::string> statements;
    for (const ScriptPiece& piece : splitScriptPieces(script, type, delimiter))
        statements.emplace_back(script.substr(piece.offset, piece.length));
    return statements;
}

std::vector<ScriptToken> scriptTokens(std::string_view statement)
{
    std::vector<ScriptToken> tokens;
    for (size_t i = 0; i < statement.size();) {
        if (isBlank(statement[i])) {
            ++i;
            continue;
        }
        if (const size_t skip = skippableLength(statement, i)) {
            if (!isComment(statement, i))
                tokens.push_back(
                    {statement[i] == '"' ? ScriptToken::Kind::QuotedName : ScriptToken::Kind::Text, i, skip});
            i += skip;
            continue;
        }
        const size_t word = wordLength(statement, i);
        tokens.push_back({word ? ScriptToken::Kind::Word : ScriptToken::Kind::Other, i, word ? word : 1});
        i += word ? word : 1;
    }
    return tokens;
}

int lineAt(std::string_view script, size_t offset)
{
    const std::string_view before = script.substr(0, std::min(offset, script.size()));
    return 1 + static_cast<int>(std::count(before.begin(), before.end(), '\n'));
}

std::vector<std::string> linesOfText(std::string_view text)
{
    std::vector<std::string> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        lines.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

}  // namespace db
